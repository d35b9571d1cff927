#pragma once

#include "support/SineLoops.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/RuntimeFile.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Projects and runtime files that the project command tests open and import.

// A WAV of ten periods of a sine at frequency (Hz), so that it loops seamlessly.
inline std::string writeSineLoopWav(const std::string& path, double frequency)
{
    const uint32_t samples = static_cast<uint32_t>(10.0 * 44100.0 / frequency + 0.5);
    writeFileBytes(path, pcm16Wav(toPcm16(sineFrames(samples, 44100, {frequency}, 0.5)), 1, 44100));
    return path;
}

// A steady-loop project at folder/name.kvtp: one engine loop, a 100 Hz sine
// recorded at 1200 RPM and played from 800 to 3000 RPM, a fade time of 100 ms;
// with exhaust an exhaust loop beside it (name_exhaust.wav), with ramps the
// two ramp recordings name_acc.wav and name_dec.wav.
inline std::string writeLoopProject(const std::string& folder, const std::string& name, bool exhaust = false,
                                    bool ramps = false)
{
    ProjectData project;
    project.fadeMaxTimeMs = 100;
    if (ramps)
    {
        EXPECT_TRUE(project.acceleration.loadSource(writeSineLoopWav(folder + "/" + name + "_acc.wav", 80.0)));
        EXPECT_TRUE(project.deceleration.loadSource(writeSineLoopWav(folder + "/" + name + "_dec.wav", 90.0)));
    }
    EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(folder + "/" + name + "_engine.wav", 100.0), 800.0f,
                                                3000.0f, 1200.0f, 1.0f, 0.0f));
    if (exhaust)
    {
        EXPECT_TRUE(project.exhaustLoops.addLoopData(writeSineLoopWav(folder + "/" + name + "_exhaust.wav", 50.0),
                                                     800.0f, 3000.0f, 1200.0f, 1.0f, 0.0f));
    }
    const std::string path = folder + "/" + name + ".kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    return path;
}

// An Ogg Vorbis sound of a sine for a start or stop sound.
inline void setOggSound(StaticSoundRuntimeSettings& sound, double frequency)
{
    const std::string bytes = encodeOgg(sineFrames(4410, 44100, {frequency}, 0.5), 1, 44100);
    sound.format = 1;
    sound.bytes = static_cast<uint32_t>(bytes.size());
    sound.numSamples = 4410;
    sound.oggData.reset(new uint8_t[bytes.size()]);
    std::memcpy(sound.oggData.get(), bytes.data(), bytes.size());
    sound.fadeMs = 50;
}

// A steady-loop runtime file at path: Ogg start and stop sounds, PCM engine
// loops recorded at 1500.7 and 3000 RPM.
inline void writeLoopRuntimeFile(const std::string& path)
{
    ProjectData project;
    project.fadeMaxTimeMs = 200;
    setOggSound(project.start, 300.0);
    project.start.rpm = 900;
    setOggSound(project.stop, 200.0);
    project.engineLoops.loops.push_back(pcmSineLoop(100.0, 800.0f, 2000.0f, 1500.7f));
    project.engineLoops.loops.push_back(pcmSineLoop(200.0, 1900.0f, 4000.0f, 3000.0f));
    ASSERT_TRUE(exportRuntimeData(path, project, 2, false));
}
