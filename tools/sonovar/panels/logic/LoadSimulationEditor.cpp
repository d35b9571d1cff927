/*
 * Carries the general and distortion edits into live and reference and, setFade apart, on to the
 * processor through publish. Two copy functions move whole settings between those objects and
 * treat the output gain separately while the panel is muted, so setPanelMute depends on when its
 * box flips. reset and refreshFromSettings clear the boxes before anything is copied, then rebuild
 * the rows and finish by selecting the default one.
 */
#include "sonovar/panels/logic/LoadSimulationEditor.h"

#include "sonovar/panels/logic/EqPresets.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/LoadSimulationSettingsCopy.h"
#include "synthesis/SharedValue.h"

#include <cmath>

// The panel as a whole, its general and distortion settings and the panel's Mute.

LoadSimulationEditor::LoadSimulationEditor(LoadSimulationRuntimeSettings* liveSettings,
                                           LoadSimulationProcessor* loadProcessor, const std::string& presetsFile,
                                           const std::string& shippedPresetsFile)
    : live(liveSettings),
      reference(*liveSettings),
      processor(loadProcessor),
      presetsPath(presetsFile),
      shippedPresetsPath(shippedPresetsFile)
{
    loadPresets();
    fillPresetItems();
    presetText = kFlatPresetName;
}

void LoadSimulationEditor::reset()
{
    // Must come before applyPresetBands, which copies live into reference: with the panel's Mute
    // still ticked, reference would keep its former output gain.
    boxes = Boxes();
    ++versions.boxes;
    clearPointControls();
    rows.reset();
    ++versions.rows;
    applyPresetBands(kFlatPresetName, true);
    selectLoadPointRow(defaultRow);
}

void LoadSimulationEditor::refreshFromSettings()
{
    // live holds what was just loaded; an audition of the settings it replaced is over.
    boxes = Boxes();
    ++versions.boxes;
    play();
    // The boxes are already clear, so reference takes the loaded output gain too.
    copyLiveIntoReference();
    clearPointControls();
    rows.fill(live->loadPoints);
    ++versions.rows;
    // The first point at exactly 0 supplies workingBands; without one they keep the bands they
    // had.
    for (const LoadPoint& point : live->loadPoints)
    {
        if (point.load == 0.0f)
        {
            workingBands = point.bands;
            break;
        }
    }
    selectLoadPointRow(defaultRow);
}

bool LoadSimulationEditor::writePresets()
{
    std::string kept;
    const bool written = writeLoadEqPresets(presets, presetsPath, &kept);
    // Replaced only by a new name, so a later write that keeps no copy does not erase one the
    // panel has not taken yet.
    if (!kept.empty())
        keptPresetsCopy = kept;
    return written;
}

std::string LoadSimulationEditor::takeKeptPresetsCopy()
{
    std::string kept;
    // The swap leaves the member empty, which is what makes the name come out once.
    kept.swap(keptPresetsCopy);
    return kept;
}

void LoadSimulationEditor::publish()
{
    // While muted, an edit is still stored in the settings; unticking the box plays them.
    if (!boxes.panelMute)
        play();
}

void LoadSimulationEditor::play()
{
    if (processor != nullptr)
        processor->setSettings(live);
}

void LoadSimulationEditor::copyReferenceIntoLive()
{
    copyLoadSimulationSettings(*live, reference);
    // The copy has just brought in reference's real gain, which would end the mute.
    if (boxes.panelMute)
        live->outputGain = 0.0f;
}

void LoadSimulationEditor::copyLiveIntoReference()
{
    // Saved before the assignment, because live's gain is 0 while muted and would overwrite the
    // real one.
    const float outputGain = reference.outputGain;
    reference = *live;
    if (boxes.panelMute)
        reference.outputGain = outputGain;
}

template <typename Setter>
void LoadSimulationEditor::writeBoth(Setter setter)
{
    setter(*live);
    setter(reference);
}

void LoadSimulationEditor::setInputGainDb(int db)
{
    // 0 dB gives a gain of 1, -6 dB about 0.501.
    const float gain = std::pow(10.0f, static_cast<float>(db) * 0.05f);
    writeBoth([gain](LoadSimulationRuntimeSettings& s) { storeSharedValue(s.inputGain, gain); });
    publish();
}

void LoadSimulationEditor::setOutputGainDb(int db)
{
    const float gain = std::pow(10.0f, static_cast<float>(db) * 0.05f);
    reference.outputGain = gain;
    // Held at 0 in live while the panel is muted; unmuting brings it from reference.
    if (!boxes.panelMute)
        live->outputGain = gain;
    publish();
}

void LoadSimulationEditor::setInvertWet(bool value)
{
    writeBoth([value](LoadSimulationRuntimeSettings& s) { s.invertWet = value; });
    publish();
}

void LoadSimulationEditor::setDistortionBeforeEqualizer(bool value)
{
    writeBoth([value](LoadSimulationRuntimeSettings& s) { storeSharedValue(s.distortionBeforeEqualizer, value); });
    publish();
}

void LoadSimulationEditor::setBandType(DistortionBand band, int type)
{
    writeBoth([band, type](LoadSimulationRuntimeSettings& s) {
        switch (band)
        {
        case DistortionBand::Low:
            s.lowType = type;
            break;
        case DistortionBand::Mid:
            s.midType = type;
            break;
        case DistortionBand::High:
            s.highType = type;
            break;
        }
    });
    publish();
}

void LoadSimulationEditor::setWaveform(int waveform)
{
    if (waveform == live->waveform)
        return;
    writeBoth([waveform](LoadSimulationRuntimeSettings& s) { s.waveform = waveform; });
    publish();
}

void LoadSimulationEditor::setCrossovers(float lowMid, float midHigh)
{
    if (lowMid != live->lowMaxFrequency)
        writeBoth([lowMid](LoadSimulationRuntimeSettings& s) { s.lowMaxFrequency = lowMid; });
    if (midHigh != live->midMaxFrequency)
        writeBoth([midHigh](LoadSimulationRuntimeSettings& s) { s.midMaxFrequency = midHigh; });
    publish();
}

void LoadSimulationEditor::setFade(Fade field, long value)
{
    if (value < 0)
        return;
    const float n = static_cast<float>(value);
    writeBoth([field, n](LoadSimulationRuntimeSettings& s) {
        switch (field)
        {
        case Fade::StartRpm:
            storeSharedValue(s.fadeStartRpm, n);
            break;
        case Fade::EndRpm:
            storeSharedValue(s.fadeEndRpm, n);
            break;
        case Fade::MinScale:
            // Hundredths become a fraction: 25 is stored as 0.25.
            storeSharedValue(s.fadeMinScale, n * 0.01f);
            break;
        }
    });
}

void LoadSimulationEditor::setPanelMute(bool ticked)
{
    // A repeated tick must stop here, or it would end a stage audition begun while the panel was
    // muted.
    if (ticked == boxes.panelMute)
        return;
    if (ticked)
    {
        // A stage audition ends first: reference takes live whole here, and must not
        // take auditioned values with it.
        endStageAudition();
        // Runs while the box is still unticked and live's gain not yet 0, so reference receives
        // the real output gain that unmuting needs.
        copyLiveIntoReference();
        boxes.panelMute = true;
        live->outputGain = 0.0f;
    }
    else
    {
        // Unticked before the copy, which would otherwise set the gain to 0 again. Edits made
        // while muted are in reference and come back with it.
        boxes.panelMute = false;
        copyReferenceIntoLive();
    }
    ++versions.boxes;
    // Not publish, which does nothing while the box is ticked: the processor would never be handed
    // the muted state.
    play();
}
