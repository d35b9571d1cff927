#pragma once

#include "audio/AudioFileInfo.h"
#include "synthesis/StaticSoundRuntimeSettings.h"

#include <string>

class DomXMLFile;

// The start, alternative start or stop sound as the designer edits it. A copy
// copies the sound and the flags; the scratch record is never copied (the
// copy gets an empty one).
class StaticSoundSettings : public StaticSoundRuntimeSettings
{
public:
    StaticSoundSettings(bool isStop, bool isAlternative);
    StaticSoundSettings(const StaticSoundSettings& other);
    StaticSoundSettings& operator=(const StaticSoundSettings& other);

    // Loads the recording at path as this sound; formatText, when given,
    // receives its describeAudioFormat. False at once, silently, for an empty
    // path; on any other failure the previous sound stays.
    bool readSoundFile(const std::string& path, std::string* formatText = nullptr);

    // The model's values before any are read: 0 dB, no fade, RPM 0, no
    // equal-power fade (a new project in the window takes its page's fades).
    void resetValues();
    bool hasDefaultValues() const;

    // Project file (.kvtp): this sound's element. The reader empties the sound
    // first; an element without a file name means no sound, with its values
    // still read; a missing element or attribute gives the model's value, so
    // files saved before the values were kept without a sound read as they did.
    // The writer removes the element when there is no sound and the values are
    // the model's; otherwise it keeps the values, with no file name without a sound.
    bool readXML(const std::string& projectPath, DomXMLFile& document);
    bool writeXML(const std::string& projectPath, DomXMLFile& document) const;

    // The record files are loaded into; it holds no buffers between calls.
    const AudioFileInfo& scratch() const { return m_scratch; }

    // Why the last readSoundFile refused its file: "<file>: <reason in words>";
    // empty after a success.
    const std::string& lastRefusal() const { return m_lastRefusal; }

    // Choose the project element: "stop", "startAlternative" or "start".
    bool isStop = false;
    bool isAlternative = false;

private:
    AudioFileInfo m_scratch;
    std::string m_lastRefusal;
};
