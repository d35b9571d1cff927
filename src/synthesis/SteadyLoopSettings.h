#pragma once

#include "audio/AudioFileInfo.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <map>
#include <string>
#include <vector>

class DomXMLFile;

// The steady loops of the engine or of the exhaust as the designer edits
// them. A loop of a project whose recording did not load stays in the list
// with its file name and values but without sound (it plays silent), so that
// the rows show it and a save writes it; the list notes why each such
// recording was refused. A copy copies the loops, those notes and isEngine;
// the scratch record is never copied (the copy gets an empty one).
class SteadyLoopSettings : public SteadyLoopRuntimeSettings
{
public:
    // isEngine 1: engine loops, 0: exhaust loops.
    explicit SteadyLoopSettings(int isEngine);
    SteadyLoopSettings(const SteadyLoopSettings& other);
    SteadyLoopSettings& operator=(const SteadyLoopSettings& other);

    // Frees every loop, empties the list and forgets the refused recordings.
    void clear();

    // Loads the recording at path as a new loop (gain linear) and adds it to
    // the list, which sorts and checks it; false when the file cannot be read
    // or the list refuses the loop (the list is then empty). With
    // keepWithoutSound, a recording that cannot be read leaves the loop in the
    // list without sound, its refusal noted, and the list's checks decide.
    bool addLoopData(const std::string& path, float rpmMin, float rpmMax, float rpmRoot, float gain,
                     float curveAlpha, bool keepWithoutSound = false);

    // The list becomes built's loops with their notes; built is left empty.
    void takeLoops(SteadyLoopSettings& built);

    // Why the recording of the loop named name did not load, in words ("file
    // not found"); null when no loop of that name is without its sound.
    const std::string* missingRecordingReason(const std::string& name) const;
    // "<file>: <reason in words>" for each loop without sound, in list order.
    std::vector<std::string> missingRecordings() const;
    bool hasMissingRecordings() const;

    // Project file (.kvtp): the loop list element. The reader replaces the list
    // with every loop of the file: a loop whose recording cannot be read is
    // kept without sound and fails the reader, which reads on; a loop that
    // does not fit the list stops it (the list is then empty). The writer
    // removes the element when there are no loops.
    bool loadKVTP(const std::string& projectPath, DomXMLFile& document);
    // A loop without a file name is left out, named in notWritten when given
    // ("engine loop at 1500 RPM"), and makes the result false; the others are written.
    bool writeKVTP(const std::string& projectPath, DomXMLFile& document,
                   std::vector<std::string>* notWritten = nullptr) const;

    // Why the last addLoopData refused its loop: "<file>: <reason in words>";
    // empty after a success or when the list refused the loop.
    const std::string& lastRefusal() const { return m_lastRefusal; }

    // The record files are loaded into; it holds no buffers between calls.
    const AudioFileInfo& scratch() const { return m_scratch; }

    int isEngine = 1;

private:
    AudioFileInfo m_scratch;
    std::string m_lastRefusal;
    // File name -> why its recording did not load, for loops without sound.
    std::map<std::string, std::string> m_missingReasons;
};

// The check the loop panels run on each row before adding it. The previous
// row's values are all -1 for the first row. Logs the first rule broken.
bool validateLoopRpms(float previousRpmRoot, float previousRpmMin, float previousRpmMax, float rpmRoot, float rpmMin,
                      float rpmMax);
