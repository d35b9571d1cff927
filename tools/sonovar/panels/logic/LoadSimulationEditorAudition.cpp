#include "sonovar/panels/logic/LoadSimulationEditor.h"

// The audition of single stages. Muting a stage writes its neutral values into every
// point of live; a stage's Mute box takes a snapshot of the stage from reference that
// unticking the box writes back. A Solo mutes the other two stages. reference is never
// changed here.

namespace
{
std::vector<float> loadsOf(const LoadSimulationRuntimeSettings& settings)
{
    std::vector<float> loads;
    loads.reserve(settings.loadPoints.size());
    for (const LoadPoint& point : settings.loadPoints)
        loads.push_back(point.load);
    return loads;
}
}

void LoadSimulationEditor::untickSolos()
{
    boxes.equalizerSolo = false;
    boxes.distortionSolo = false;
    boxes.oscillatorSolo = false;
}

void LoadSimulationEditor::restoreFromCopy()
{
    boxes.equalizerMute = false;
    boxes.distortionMute = false;
    boxes.oscillatorMute = false;
    ++versions.boxes;
    copyReferenceIntoLive();
}

// Also with no box ticked: a stage Mute unticked by hand writes back its snapshot, which
// may be older than reference (or, for a Mute a Solo ticked, nothing at all), so live can
// still hold auditioned values.
void LoadSimulationEditor::endStageAudition()
{
    untickSolos();
    restoreFromCopy();
}

void LoadSimulationEditor::resetAudition()
{
    boxes = Boxes();
    restoreFromCopy();
    play();
}

void LoadSimulationEditor::muteEqualizer()
{
    boxes.equalizerSolo = false;
    boxes.equalizerMute = true;
    // A flat copy: workingBands keeps its gains for the rows' "Paste".
    std::vector<EqBand> flat = workingBands;
    for (EqBand& band : flat)
        band.gain = 0.0f;
    for (float load : loadsOf(*live))
        live->setLoadPointEqualizer(load, flat);
}

void LoadSimulationEditor::muteDistortion()
{
    boxes.distortionSolo = false;
    boxes.distortionMute = true;
    for (float load : loadsOf(*live))
    {
        live->setLoadPointDriveLow(load, 0.0f);
        live->setLoadPointDriveMid(load, 0.0f);
        live->setLoadPointDriveHigh(load, 0.0f);
    }
}

void LoadSimulationEditor::muteOscillator()
{
    boxes.oscillatorSolo = false;
    boxes.oscillatorMute = true;
    for (float load : loadsOf(*live))
    {
        live->setLoadPointLfoAmplitudeDb(load, 0.0f);
        live->setLoadPointLfoOffsetDb(load, 0.0f);
    }
}

// A snapshot entry is written back only where live still has the point: a point removed
// meanwhile stays removed.

void LoadSimulationEditor::setEqualizerMute(bool ticked)
{
    if (ticked == boxes.equalizerMute)
        return;
    untickSolos();
    if (ticked)
    {
        equalizerSnapshot.clear();
        for (const LoadPoint& point : reference.loadPoints)
            equalizerSnapshot.push_back({point.load, point.bands});
        muteEqualizer();
    }
    else
    {
        for (const EqualizerEntry& entry : equalizerSnapshot)
        {
            if (livePointExists(entry.load))
                live->setLoadPointEqualizer(entry.load, entry.bands);
        }
        boxes.equalizerMute = false;
    }
    ++versions.boxes;
    publish();
}

void LoadSimulationEditor::setDistortionMute(bool ticked)
{
    if (ticked == boxes.distortionMute)
        return;
    untickSolos();
    if (ticked)
    {
        distortionSnapshot.clear();
        for (const LoadPoint& point : reference.loadPoints)
            distortionSnapshot.push_back({point.load, point.driveLow, point.driveMid, point.driveHigh});
        muteDistortion();
    }
    else
    {
        for (const DistortionEntry& entry : distortionSnapshot)
        {
            if (!livePointExists(entry.load))
                continue;
            live->setLoadPointDriveLow(entry.load, entry.low);
            live->setLoadPointDriveMid(entry.load, entry.mid);
            live->setLoadPointDriveHigh(entry.load, entry.high);
        }
        boxes.distortionMute = false;
    }
    ++versions.boxes;
    publish();
}

void LoadSimulationEditor::setOscillatorMute(bool ticked)
{
    if (ticked == boxes.oscillatorMute)
        return;
    untickSolos();
    if (ticked)
    {
        oscillatorSnapshot.clear();
        for (const LoadPoint& point : reference.loadPoints)
            oscillatorSnapshot.push_back({point.load, point.lfoAmplitudeDb, point.lfoOffsetDb});
        muteOscillator();
    }
    else
    {
        for (const OscillatorEntry& entry : oscillatorSnapshot)
        {
            if (!livePointExists(entry.load))
                continue;
            live->setLoadPointLfoAmplitudeDb(entry.load, entry.amplitudeDb);
            live->setLoadPointLfoOffsetDb(entry.load, entry.offsetDb);
        }
        boxes.oscillatorMute = false;
    }
    ++versions.boxes;
    publish();
}

void LoadSimulationEditor::setEqualizerSolo(bool ticked)
{
    if (ticked == boxes.equalizerSolo)
        return;
    boxes.equalizerSolo = ticked;
    restoreFromCopy();
    if (ticked)
    {
        muteOscillator();
        muteDistortion();
    }
    publish();
}

void LoadSimulationEditor::setDistortionSolo(bool ticked)
{
    if (ticked == boxes.distortionSolo)
        return;
    boxes.distortionSolo = ticked;
    restoreFromCopy();
    if (ticked)
    {
        muteOscillator();
        muteEqualizer();
    }
    publish();
}

void LoadSimulationEditor::setOscillatorSolo(bool ticked)
{
    if (ticked == boxes.oscillatorSolo)
        return;
    boxes.oscillatorSolo = ticked;
    restoreFromCopy();
    if (ticked)
    {
        muteDistortion();
        muteEqualizer();
    }
    publish();
}
