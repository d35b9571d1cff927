/*
 * Renders a half-amplitude mono sine and stores it as Ogg or 16-bit WAV.
 */
#include "LoopFixtures.h"

#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <cmath>

std::string writeSineLoop(const std::string& path, double frequency, double seconds)
{
    const uint32_t frames = static_cast<uint32_t>(std::lround(seconds * 44100.0));
    const std::vector<float> samples = sineFrames(frames, 44100, {frequency}, 0.5);
    // The comparison is case-sensitive, and the length test keeps the subtraction from wrapping on
    // short names.
    const bool ogg = path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
    writeFileBytes(path, ogg ? encodeOgg(samples, 1, 44100) : pcm16Wav(toPcm16(samples), 1, 44100));
    return path;
}
