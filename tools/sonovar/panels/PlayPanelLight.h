#pragma once

#include "sonovar/frame/Timer.h"

#include <wx/scrolwin.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CentralPanel;
class EngineSoundMixer;
class GranularSynthesisRuntimeSettings;
class IAudioBuffer;
class IAudioDevice;
class IAudioSource;
class IUserPrompts;
class LoadSimulationRuntimeSettings;
class PlayPanelLight;
class SonovarToolStreamSource;
class StaticSoundPlayer;
class StaticSoundRuntimeSettings;
class StaticSoundSettings;
class StaticSoundStreamSource;
class SteadyLoopRuntimeSettings;
class wxSizer;
class wxCheckBox;
class wxFocusEvent;
class wxRadioButton;
class wxSlider;
class wxTextCtrl;
class wxToggleButton;

// The frame's model objects that the play panel hands to the mixer (not owned).
struct PlayPanelModel
{
    GranularSynthesisRuntimeSettings* accSettings = nullptr;
    GranularSynthesisRuntimeSettings* decSettings = nullptr;
    SteadyLoopRuntimeSettings* engineLoops = nullptr;
    StaticSoundRuntimeSettings* startSound = nullptr;
    StaticSoundRuntimeSettings* startAlternativeSound = nullptr;
    StaticSoundRuntimeSettings* stopSound = nullptr;
    LoadSimulationRuntimeSettings* engineLoad = nullptr;
    LoadSimulationRuntimeSettings* exhaustLoad = nullptr;
    SteadyLoopRuntimeSettings* exhaustLoops = nullptr;
    uint32_t* fadeMaxTimeMs = nullptr;
    EngineSoundMixer* mixer = nullptr;
};

// The play panel's display refresh: every 16 ms, continuous, while something
// plays or previews; it stops itself once nothing does. On the null device its
// update is also what pulls the streams.
//
// It ticks on the toolkit's main loop directly: the toolkit's own timer wakes
// its idle processing after every tick, which sends idle events through the
// whole window tree, sixty times a second.
class TimerSound : public Timer
{
public:
    explicit TimerSound(PlayPanelLight* panel);
    ~TimerSound() override;
    void Notify() override;
    // Starts ticking unless it ticks already or is held.
    void startTimer() override;
    void stopTimer();
    bool isTicking() const { return m_sourceId != 0; }
    // Held, it does not start: a test then runs Notify itself, step by step.
    void hold(bool held);

private:
    static int tick(void* timer);

    unsigned m_sourceId = 0;
    bool m_held = false;
};

// The transport and monitor panel ("play_panel"): starts and stops the live
// engine sound, sets its RPM and load, chooses the ramp in granular mode and
// the alternative start sound, shows level and loudness, and previews one
// sound file through a second stream. It scrolls: the docked pane may be
// smaller than its rows.
//
// Threads. Everything here runs on the GUI thread. The engine sound and the
// preview are pulled by the output thread (or, on the null device, by the
// timer's update). Values for the render loop go through the mixer's atomic
// setters; configure runs while the engine plays (the mixer swaps under its
// render lock); the read-outs use the streams' atomic values and requests.
// Before anything the mixer or the preview player reads is replaced or freed,
// stopAndWait ends both voices so that no render call reaches them.
class PlayPanelLight : public wxScrolledWindow
{
public:
    PlayPanelLight(wxWindow* parent, const PlayPanelModel& model, IUserPrompts& prompts);
    ~PlayPanelLight() override;

    // Builds the controls; the timer starts with playback or a preview.
    void createControls();
    void setAudioDevice(IAudioDevice* device) { audioDevice = device; }
    void setCentralPanel(CentralPanel* panel) { centralPanel = panel; }
    // The frame's mode (1 granular, 2 steady loop) for the panel and the mixer;
    // in steady-loop mode the acceleration ramp, "Dec" disabled.
    void takeFrameMode(int frameMode);

    // Configures the mixer for the range and starts it; the engine stream is
    // made on first use. The voice is not played here.
    bool initPlay(int mode, int rampType, float rpmMin, float rpmMax, bool restart);
    bool startPlaying();
    // Space: start, or the stop sound.
    void togglePlay();
    // The mode's ramp has grains (granular) or there are engine loops (steady loop).
    bool hasEngineSound() const;
    // What Space says when there is nothing to play; for a ramp whose grains are
    // not extracted yet, how to extract them.
    std::string nothingToPlayMessage() const;
    // Cuts playback (1 ms fade), empties the read-outs, ends the measurement.
    void stop();
    // stop, and returns only once no render call can reach the mixer, its
    // generators and players, or the preview player: both voices end at once.
    // It never waits on the output thread.
    void stopAndWait();
    // stopAndWait, and back to no range; the next start builds a new stream.
    void reset();
    // reset for a mode switch, which frees nothing the output thread reads: the
    // engine sound fades out (10 ms) instead of ending in one sample, and its voice
    // ends after the fade. Returns at once. Call it before the mixer is configured
    // for the new mode: the fade is rendered by the generators that play now.
    void fadeOutAndReset();
    void setRpmRange(float rpm, uint32_t min, uint32_t max, bool acceleration);
    bool validateLoadSettings();
    bool createStream();
    void resetLoudness();
    void setPlayCursor(int position);
    // The sounding loops in the steady-loop rows' Volume/Pitch column.
    void showActiveLoops();
    void updateLevelDisplay();
    void updateLoudnessDisplay();
    // The preview's part of the timer: cursor and end.
    void updatePreviewDisplay();
    // True while the engine sound or the preview plays (a stopped voice still
    // fading out included): the read-outs and the cursor still move.
    bool needsRefresh() const;
    void setFadeTime(int ms);
    // The "Fade (ms)" text as a save takes it: its leading integer (0 when it
    // has none), a negative one wrapped.
    uint32_t getFadeMaxTimeMs() const;
    bool prepareStaticSound(const std::string& path, float gainDb);
    bool restartStaticSound();
    // The frame's Play/Stop Source: stops a playing preview, else restarts it.
    void togglePreview();
    int getMinRpmText() const;
    int getMaxRpmText() const;
    // Shutdown: both voices end, then sources, buffers and streams are deleted.
    void releaseStreams();
    // Holds the mixer's render loop off (nothing to hold without a mixer). Never
    // call the audio device while holding it.
    std::unique_lock<std::mutex> lockRender();

    TimerSound* getTimer() const { return timer.get(); }
    const PlayPanelModel& getModel() const { return model; }

    int mode = 0;
    int rampType = 0;
    int loadRampType = 0;
    wxTextCtrl* minText = nullptr;
    wxTextCtrl* maxText = nullptr;
    wxSlider* rpmSlider = nullptr;
    wxTextCtrl* fadeText = nullptr;
    wxToggleButton* playToggle = nullptr;
    wxRadioButton* accRadio = nullptr;
    wxRadioButton* decRadio = nullptr;
    wxSlider* loadFactorSlider = nullptr;
    CentralPanel* centralPanel = nullptr;
    float currentRpm = 0.0f;
    float previousRpm = 0.0f;
    int currentGrain = 0;
    int previousGrain = 0;
    wxCheckBox* alternativeStartCheckbox = nullptr;
    bool engineStreamReady = false;
    bool staticVoiceReady = false;
    IAudioDevice* audioDevice = nullptr;
    wxTextCtrl* levelText = nullptr;
    wxTextCtrl* integratedText = nullptr;
    wxTextCtrl* momentaryText = nullptr;
    wxTextCtrl* momentaryMaxText = nullptr;
    wxToggleButton* loudnessToggle = nullptr;

    // Streams, their buffers and voices; a voice goes before its buffer, a
    // buffer before its stream.
    std::unique_ptr<SonovarToolStreamSource> streamSource;
    std::unique_ptr<IAudioBuffer> engineBuffer;
    std::unique_ptr<IAudioSource> engineVoice;
    std::unique_ptr<StaticSoundStreamSource> staticStreamSource;
    std::unique_ptr<IAudioBuffer> staticBuffer;
    std::unique_ptr<IAudioSource> staticVoice;
    std::unique_ptr<StaticSoundSettings> previewSound;
    std::unique_ptr<StaticSoundPlayer> previewPlayer;

private:
    wxSlider* createRpmSlider(int value, int min, int max, bool inverted);
    // The RPM slider at value over min..max, made anew for another range or direction.
    void showRpmSlider(int value, int min, int max, bool inverted);
    void onFadeTimeEntry(wxFocusEvent& event);
    void onRpmSlider(wxCommandEvent& event);
    void onPlayToggle(wxCommandEvent& event);
    void onRampType(wxCommandEvent& event);
    void onLoadFactor(wxCommandEvent& event);
    void onAlternativeStartSound(wxCommandEvent& event);
    void onLoudnessToggle(wxCommandEvent& event);

    // The ramp the radio buttons choose, as a click on one of them does.
    void rampTypeChosen();
    // The load factor's target load and, in granular mode, its ramp.
    void applyLoadFactor();
    // True for the acceleration ramp, in steady-loop mode and without a
    // deceleration generator.
    bool useMainGenerator() const;
    // Granular mode: the grain recorded nearest to rpm in the views.
    void showGrainForRpm(float rpm);
    // Ends a voice at once. A reader that still holds its stream (a voice
    // fading out from an earlier stop, or the null device's source) goes with
    // the source, which is made anew over the same buffer.
    void endVoiceNow(std::unique_ptr<IAudioSource>& voice, IAudioBuffer* buffer,
                     const std::function<bool()>& streamHeld);
    // The engine stream of an earlier start: voice, buffer and stream deleted.
    void dropEngineStream();
    // What reset does once the voices are stopped: the preview rewound, no range,
    // a new stream at the next start.
    void forgetPlayback();
    // The transport and read-outs of a stopped panel; the measurement ends.
    void showStopped();
    IAudioSource* createVoice(IAudioBuffer* buffer);
    void showReadout(wxTextCtrl* text, float value, bool alarm);
    void clearReadout(wxTextCtrl* text);

    PlayPanelModel model;
    IUserPrompts& m_prompts;
    std::unique_ptr<TimerSound> timer;
    wxSizer* m_rpmRow = nullptr;
};
