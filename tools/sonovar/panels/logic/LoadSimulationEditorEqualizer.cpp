/*
 * Moves equalizer band lists between the rows, the presets, a clipboard and the two settings.
 * bandRows is what is shown, with whole clamped gains; workingBands holds the layout and gains
 * that get written. applyEqualizer carries the rows into workingBands, then into reference and
 * live for the selected load. Paths that copy live whole into reference end the stage audition
 * first, or muted values would become the stored ones.
 */
#include "sonovar/panels/logic/LoadSimulationEditor.h"

#include "base/Logger.h"
#include "sonovar/panels/logic/EqPresets.h"

#include <algorithm>
#include <cmath>

// The equalizer rows, the presets and the frame's copy and paste of a point's equalizer.

namespace
{
// Takes the list by value, so the caller's gains survive; frequency and quality pass through
// unchanged.
std::vector<EqBand> withoutGains(std::vector<EqBand> bands)
{
    for (EqBand& band : bands)
        band.gain = 0.0f;
    return bands;
}
}

bool LoadSimulationEditor::loadPresets()
{
    const bool read = readLoadEqPresets(presets, presetsPath, shippedPresetsPath);
    // The flat preset is added even after a failed read, since reloadPresets selects it by name.
    // The result still tells just whether the read worked.
    if (presets.presets.find(kFlatPresetName) != presets.presets.end())
        return read;
    presets.presets[kFlatPresetName] = flatPresetBands();
    writePresets();
    return read;
}

void LoadSimulationEditor::fillPresetItems()
{
    // Rebuilt from the stored presets, so a name that showPresetName added for display alone drops
    // out.
    presetItems.clear();
    for (const auto& preset : presets.presets)
        presetItems.push_back(preset.first);
    ++versions.presets;
}

void LoadSimulationEditor::showPresetName(const std::string& name)
{
    if (presetText == name)
        return;
    // A name without an item gets one, so the shown text can be found in the list.
    if (std::find(presetItems.begin(), presetItems.end(), name) == presetItems.end())
        presetItems.push_back(name);
    presetText = name;
    ++versions.presets;
}

void LoadSimulationEditor::selectMatchingPreset(const std::vector<EqBand>& bands)
{
    showPresetName(matchingPresetName(presets, bands));
}

void LoadSimulationEditor::setBandRows(const std::vector<EqBand>& bands)
{
    // Bands past maxBandRows get no row, and copyRows later gives them gain 0.
    const size_t count = std::min(bands.size(), static_cast<size_t>(maxBandRows));
    bandRows.assign(bands.begin(), bands.begin() + static_cast<std::ptrdiff_t>(count));
    for (EqBand& band : bandRows)
    {
        // Cut toward zero, then clamped: within the range 3.7 shows as 3 and -3.7 as -3. The
        // finite test comes first because clamp would let a NaN through.
        band.gain = std::isfinite(band.gain) ? std::clamp(std::trunc(band.gain), static_cast<float>(bandGainMin),
                                                          static_cast<float>(bandGainMax))
                                             : 0.0f;
    }
    ++versions.bandRows;
}

void LoadSimulationEditor::setRowGain(int row, int gain)
{
    // Changes the row alone; workingBands and the settings follow with applyEqualizer.
    if (row >= 0 && static_cast<size_t>(row) < bandRows.size())
        bandRows[static_cast<size_t>(row)].gain = static_cast<float>(std::clamp(gain, bandGainMin, bandGainMax));
}

void LoadSimulationEditor::copyRows()
{
    // Gains alone are taken, so frequency and quality stay those of workingBands.
    for (size_t j = 0; j < workingBands.size(); ++j)
        workingBands[j].gain = j < bandRows.size() ? bandRows[j].gain : 0.0f;
}

void LoadSimulationEditor::applyEqualizer()
{
    // First, because the preset match and both writes below read workingBands. The match runs even
    // when no load is selected.
    copyRows();
    selectMatchingPreset(workingBands);
    if (!hasSelectedLoad())
        return;
    // reference takes the real gains even during a mute, so ending the audition brings this edit
    // into live.
    reference.setLoadPointEqualizer(selectedLoad, workingBands);
    // While the equalizer is muted the point stays flat in what plays.
    if (boxes.equalizerMute)
        live->setLoadPointEqualizer(selectedLoad, withoutGains(workingBands));
    else
        live->setLoadPointEqualizer(selectedLoad, workingBands);
    publish();
}

void LoadSimulationEditor::choosePreset(const std::string& name)
{
    showPresetName(name);
    // Before the points are removed: ending the audition later would bring them back.
    endStageAudition();
    const auto preset = presets.presets.find(name);
    bool newLayout = false;
    // Compared before applyPresetBands replaces workingBands. With another layout the old points
    // are dropped and three new ones built; with the same layout they stay, and applyEqualizer
    // gives the selected one the preset's gains.
    if (preset != presets.presets.end() && !sameBandLayout(preset->second, workingBands))
    {
        live->loadPoints.clear();
        newLayout = true;
    }
    applyPresetBands(name, newLayout);
    applyEqualizer();
}

void LoadSimulationEditor::applyPreset(const std::string& name, bool newLayout)
{
    // reference takes live whole: no auditioned value may go with it.
    endStageAudition();
    applyPresetBands(name, newLayout);
}

// Callers must have ended the stage audition, because live becomes reference at the end.
void LoadSimulationEditor::applyPresetBands(const std::string& name, bool newLayout)
{
    // An unknown name leaves workingBands as it is, and the current bands are applied again.
    const auto preset = presets.presets.find(name);
    if (preset != presets.presets.end())
        workingBands = preset->second;
    setBandRows(workingBands);
    if (newLayout)
    {
        // Full load carries the gains while 0 and -1 are flat: a gain of 6 is written as 6 at load
        // 1 and as 0 at the other two.
        const std::vector<EqBand> flat = withoutGains(workingBands);
        live->setLoadPointEqualizer(0.0f, flat);
        live->setLoadPointEqualizer(1.0f, workingBands);
        live->setLoadPointEqualizer(-1.0f, flat);
    }
    play();
    copyLiveIntoReference();
}

void LoadSimulationEditor::savePreset(const std::string& name)
{
    // An empty name writes the stored presets out and takes nothing from the rows.
    if (name.empty())
    {
        writePresets();
        return;
    }
    // The preset stores workingBands, so the row edits must be in it first. At the end
    // applyEqualizer lets the band match decide which name is shown.
    copyRows();
    presets.presets[name] = workingBands;
    writePresets();
    showPresetName(name);
    applyEqualizer();
}

void LoadSimulationEditor::reloadPresets()
{
    // loadPresets makes sure the flat preset exists and fillPresetItems lists it, so its name can
    // be set directly and applyPreset finds it.
    loadPresets();
    fillPresetItems();
    presetText = kFlatPresetName;
    applyPreset(kFlatPresetName, true);
}

// Row edits not yet applied are replaced by the gains in workingBands.
void LoadSimulationEditor::pasteRows()
{
    if (workingBands.empty())
        return;
    // Copied: the rows take the list, and applyEqualizer writes the rows into it.
    const std::vector<EqBand> bands = workingBands;
    setBandRows(bands);
    applyEqualizer();
}

void LoadSimulationEditor::zeroGains()
{
    for (EqBand& band : bandRows)
        band.gain = 0.0f;
    ++versions.bandRows;
    applyEqualizer();
}

void LoadSimulationEditor::logBands(const std::vector<EqBand>& bands) const
{
    for (const EqBand& band : bands)
        Logger::instance()->log("\tfrequency=%.2f gain=%.2f quality=%.2f\n", band.frequency, band.gain, band.quality);
}

void LoadSimulationEditor::copyEqualizer()
{
    if (!hasSelectedLoad())
        return;
    // Read from reference, so a muted stage does not put flat gains on the clipboard. If no point
    // matches, the clipboard keeps what it had.
    for (const LoadPoint& point : reference.loadPoints)
    {
        if (point.load == selectedLoad)
        {
            clipboardLoad = selectedLoad;
            clipboardBands = point.bands;
            Logger::instance()->log("Copy EQ: Load point %d\n", LoadPointRows::wholePercentage(selectedLoad));
            logBands(clipboardBands);
            return;
        }
    }
}

// Logs the paste and gives the two percentages; pasteEqualizer does the writing. On false both
// outputs are left untouched.
bool LoadSimulationEditor::preparePaste(int& fromPercent, int& toPercent)
{
    if (clipboardLoad == noLoad || clipboardBands.empty() || !hasSelectedLoad())
        return false;
    Logger::instance()->log("Paste EQ: Load point %d\n", LoadPointRows::wholePercentage(selectedLoad));
    logBands(clipboardBands);
    fromPercent = LoadPointRows::wholePercentage(clipboardLoad);
    toPercent = LoadPointRows::wholePercentage(selectedLoad);
    return true;
}

void LoadSimulationEditor::pasteEqualizer()
{
    if (clipboardBands.empty() || !hasSelectedLoad())
        return;
    // reference takes live whole below: no auditioned value may go with it.
    endStageAudition();
    // The point receives the clipboard's exact gains; setBandRows cuts them to whole numbers for
    // display.
    live->setLoadPointEqualizer(selectedLoad, clipboardBands);
    copyLiveIntoReference();
    publish();
    setBandRows(clipboardBands);
}
