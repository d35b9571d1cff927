#pragma once

#include "sonovar/panels/logic/LoadPointRows.h"
#include "synthesis/LoadEqualizerPresetsManager.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class LoadSimulationProcessor;

// What the load simulation panel does to the settings, without the window: the edits of
// its controls, the load rows, the equalizer with its presets and clipboard, and the
// audition of single stages. The panel shows what this holds and hands it every event.
//
// Two settings objects: live, the model object that the processor plays (not owned), and
// reference, a private copy. An ordinary edit goes into both and is then handed to the
// processor (setSettings) unless the panel's Mute is ticked. An audition (the panel's
// Mute, and the Solo and Mute of the equalizer, distortion and oscillator stages) changes
// live only; reference never holds an auditioned value, so ending the audition brings
// live back from it and what is saved is never an auditioned state. Invariants:
// - while the panel's Mute is ticked, live's outputGain is 0 (reference keeps the real one);
// - a stage's controls are enabled exactly while its Mute is unticked.
//
// Threads: the GUI thread only. setSettings hands the processor a whole new state, so no
// lock is needed; the single values the processor reads where it uses them are written to
// live as atomic values (SharedValue.h), also by the whole copies into live.
class LoadSimulationEditor
{
public:
    static constexpr int rowCount = LoadPointRows::rowCount;
    static constexpr int defaultRow = LoadPointRows::defaultRow;
    static constexpr int maxBandRows = 60;
    static constexpr int bandGainMin = -16;
    static constexpr int bandGainMax = 16;
    // selectedLoad and clipboardLoad when they hold no load.
    static constexpr float noLoad = std::numeric_limits<float>::max();

    // What the per-point controls show.
    struct PointControls
    {
        std::string amplitudeText = "0";
        std::string offsetText = "0";
        int driveLow = 0;   // %
        int driveMid = 0;
        int driveHigh = 0;
        int wet = 100;      // %
        int dry = 0;
        int volumeDb = 0;
    };

    // The audition boxes.
    struct Boxes
    {
        bool panelMute = false;
        bool equalizerSolo = false;
        bool equalizerMute = false;
        bool distortionSolo = false;
        bool distortionMute = false;
        bool oscillatorSolo = false;
        bool oscillatorMute = false;

        bool anyStage() const
        {
            return equalizerSolo || equalizerMute || distortionSolo || distortionMute || oscillatorSolo ||
                   oscillatorMute;
        }
    };

    enum class Fade
    {
        StartRpm,
        EndRpm,
        MinScale,
    };

    enum class DistortionBand
    {
        Low,
        Mid,
        High,
    };

    // live and processor are not owned; processor may be null. The presets are read from
    // presetsPath (or, while that file does not exist, from shippedPresetsPath); when they
    // hold no "Flat" it is added and the file written at once.
    LoadSimulationEditor(LoadSimulationRuntimeSettings* live, LoadSimulationProcessor* processor,
                         const std::string& presetsPath, const std::string& shippedPresetsPath);
    LoadSimulationEditor(const LoadSimulationEditor&) = delete;
    LoadSimulationEditor& operator=(const LoadSimulationEditor&) = delete;

    // ---- The panel as a whole ----
    // New project, and before a project is loaded: every audition box unticked (live is
    // fresh or about to be replaced, so nothing is restored), the rows and point controls
    // to their initial state, "Flat" with a new layout, the default row selected.
    void reset();
    // After a project was loaded into live: reference becomes live, the rows are filled
    // from its points and the default row selected.
    void refreshFromSettings();
    // Ends every audition; live equals reference and the processor plays it.
    void resetAudition();
    // Writes the presets file (the panel's destruction).
    bool writePresets();
    // The copy a write kept of a presets file that did not parse, once: empty when
    // none was kept since the last call. The panel says so in a box.
    std::string takeKeptPresetsCopy();

    // ---- General and distortion settings ----
    void setInputGainDb(int db);
    void setOutputGainDb(int db);
    void setInvertWet(bool value);
    void setDistortionBeforeEqualizer(bool value);
    void setBandType(DistortionBand band, int type);
    // Written only when it differs from live's waveform.
    void setWaveform(int waveform);
    // Each frequency written only when it differs from live's; then setSettings.
    void setCrossovers(float lowMid, float midHigh);
    // A negative value is ignored. No setSettings: the processor reads these where used.
    void setFade(Fade field, long value);
    // The panel's Mute box.
    void setPanelMute(bool ticked);

    // ---- Load rows ----
    // Focus lost by an editable row with text; a rejected entry empties the row.
    void onLoadPointText(int row, const std::string& text);
    // Labels from the texts; points of no shown row removed; setSettings.
    void syncLoadPointRows();
    // The row's radio clicked: show its point (from reference).
    void selectLoadPoint(int row);
    // Selects a row as if its radio had been clicked, then applies the equalizer.
    void selectLoadPointRow(int row);
    // The per-point controls to neutral values.
    void clearPointControls();

    // ---- Per-point values, at the shown point; nothing while no point is shown ----
    void setDrive(DistortionBand band, int percent);
    void setWetDry(int wetPercent, int dryPercent);
    void setVolumeDb(int db);
    // false (nothing written) for a malformed value; the panel then shows "0.000000".
    bool setLfoAmplitudeText(const std::string& text);
    bool setLfoOffsetText(const std::string& text);

    // ---- Equalizer ----
    // Shows a band list in the rows (at most 60; gains as whole dB within the slider range).
    void setBandRows(const std::vector<EqBand>& bands);
    // A band row's gain slider moved.
    void setRowGain(int row, int gain);
    // The rows' gains into workingBands and into the shown point.
    void applyEqualizer();
    // The combo's choice.
    void choosePreset(const std::string& name);
    void applyPreset(const std::string& name, bool newLayout);
    // "Save": an empty name (or Cancel) writes the file unchanged.
    void savePreset(const std::string& name);
    void reloadPresets();
    void copyRows();
    void pasteRows();
    void zeroGains();
    // The frame's Copy EQ.
    void copyEqualizer();
    // The frame's Paste EQ, in two steps around the question: false (nothing to ask) unless
    // a point was copied and a point is shown; else the loads as whole percentages.
    bool preparePaste(int& fromPercent, int& toPercent);
    void pasteEqualizer();

    // ---- Audition ----
    void setEqualizerMute(bool ticked);
    void setDistortionMute(bool ticked);
    void setOscillatorMute(bool ticked);
    void setEqualizerSolo(bool ticked);
    void setDistortionSolo(bool ticked);
    void setOscillatorSolo(bool ticked);
    // Stage boxes off and live back from reference.
    void restoreFromCopy();

    // ---- What the panel shows ----
    const LoadSimulationRuntimeSettings& getLive() const { return *live; }
    const LoadSimulationRuntimeSettings& getReference() const { return reference; }
    const LoadPointRows& getRows() const { return rows; }
    int getCheckedRow() const { return checkedRow; }
    const PointControls& getPointControls() const { return pointControls; }
    // The band rows: frequency and quality labels, the gain slider's value as gain.
    const std::vector<EqBand>& getBandRows() const { return bandRows; }
    const std::vector<EqBand>& getWorkingBands() const { return workingBands; }
    float getSelectedLoad() const { return selectedLoad; }
    bool hasSelectedLoad() const { return selectedLoad != noLoad; }
    float getClipboardLoad() const { return clipboardLoad; }
    const Boxes& getBoxes() const { return boxes; }
    const std::vector<std::string>& getPresetItems() const { return presetItems; }
    const std::string& getPresetText() const { return presetText; }
    const LoadEqualizerPresetsManager& getPresets() const { return presets; }
    const std::string& getPresetsPath() const { return presetsPath; }
    // Count up whenever the rows, point controls, band rows, preset combo or boxes change,
    // so that the panel updates only what changed.
    uint32_t rowsVersion() const { return versions.rows; }
    uint32_t pointControlsVersion() const { return versions.pointControls; }
    uint32_t bandRowsVersion() const { return versions.bandRows; }
    uint32_t presetsVersion() const { return versions.presets; }
    uint32_t boxesVersion() const { return versions.boxes; }

private:
    struct OscillatorEntry
    {
        float load;
        float amplitudeDb;
        float offsetDb;
    };
    struct EqualizerEntry
    {
        float load;
        std::vector<EqBand> bands;
    };
    struct DistortionEntry
    {
        float load;
        float low;
        float mid;
        float high;
    };
    struct Versions
    {
        uint32_t rows = 0;
        uint32_t pointControls = 0;
        uint32_t bandRows = 0;
        uint32_t presets = 0;
        uint32_t boxes = 0;
    };

    // setSettings unless the panel's Mute is ticked; play always.
    void publish();
    void play();
    // live = reference, its output gain held at 0 while the panel's Mute is ticked.
    void copyReferenceIntoLive();
    // reference = live, keeping reference's output gain while the panel's Mute is ticked.
    void copyLiveIntoReference();
    // The stage boxes unticked and live back from reference.
    void endStageAudition();
    // The preset's bands into the rows (with a new layout also into the points at -1, 0
    // and 1 of live), then reference = live; the caller has ended any audition.
    void applyPresetBands(const std::string& name, bool newLayout);
    void muteEqualizer();
    void muteDistortion();
    void muteOscillator();
    void untickSolos();
    // Both settings objects through the same setter.
    template <typename Setter>
    void writeBoth(Setter setter);
    template <typename Setter>
    void writePoint(Setter setter);
    bool loadPresets();
    void fillPresetItems();
    void selectMatchingPreset(const std::vector<EqBand>& bands);
    void showPresetName(const std::string& name);
    void logBands(const std::vector<EqBand>& bands) const;
    bool livePointExists(float load) const;

    LoadSimulationRuntimeSettings* live;
    LoadSimulationRuntimeSettings reference;
    LoadSimulationProcessor* processor;
    LoadEqualizerPresetsManager presets;
    std::string presetsPath;
    std::string shippedPresetsPath;
    std::string keptPresetsCopy;

    LoadPointRows rows;
    int checkedRow = defaultRow;
    PointControls pointControls;
    std::vector<EqBand> bandRows;
    std::vector<EqBand> workingBands;
    float selectedLoad = noLoad;
    float clipboardLoad = noLoad;
    std::vector<EqBand> clipboardBands;
    std::vector<std::string> presetItems;
    std::string presetText;

    Boxes boxes;
    std::vector<OscillatorEntry> oscillatorSnapshot;
    std::vector<EqualizerEntry> equalizerSnapshot;
    std::vector<DistortionEntry> distortionSnapshot;

    Versions versions;
};
