#pragma once

#include "support/TestSupport.h"

#include <cstdlib>
#include <string>

// While it exists, alsa-lib reads only this configuration: "default" writes every frame
// played to output() and hands it on to the "null" PCM, which plays it at once (capture
// comes from "null" directly, so that nothing else writes the file); "other" is a second
// hinted endpoint; "missing" (and "default" when made with noCard) is a card that no
// machine has.
class AlsaTestConfig
{
public:
    explicit AlsaTestConfig(bool noCard = false)
    {
        const std::string defaultPcm =
            noCard ? "pcm.!default { type hw card \"SonovarNoSuchCard\" }\n"
                   : "pcm.!default { type asym playback.pcm { type file slave.pcm \"null\" file \"" + output() +
                         "\" format \"raw\" } capture.pcm \"null\" hint { show on description \"Test output\" } }\n";
        writeFileBytes(m_dir.file("asound.conf"),
                       "pcm.null { type null hint { show on description \"Discard all samples\" } }\n" + defaultPcm +
                           "pcm.other { type plug slave.pcm \"null\" hint { show on description \"Other\" } }\n"
                           "pcm.missing { type hw card \"SonovarNoSuchCard\" }\n");
        setenv("ALSA_CONFIG_PATH", m_dir.file("asound.conf").c_str(), 1);
    }
    ~AlsaTestConfig() { unsetenv("ALSA_CONFIG_PATH"); }
    AlsaTestConfig(const AlsaTestConfig&) = delete;
    AlsaTestConfig& operator=(const AlsaTestConfig&) = delete;

    std::string output() const { return m_dir.file("out.raw"); }

private:
    TempDir m_dir;
};
