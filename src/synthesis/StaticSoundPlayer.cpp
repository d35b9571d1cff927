#include "synthesis/StaticSoundPlayer.h"

#include "base/Logger.h"
#include "synthesis/SampleConversion.h"
#include "synthesis/StaticSoundRuntimeSettings.h"

#include <algorithm>

namespace
{
// Largest Ogg read per call, straight into the caller's buffer.
constexpr uint32_t kMaxDecodeSamples = 4096;

bool isOgg(const StaticSoundRuntimeSettings& sound)
{
    return sound.format == 1;
}
}

bool StaticSoundPlayer::openDecoder(const StaticSoundRuntimeSettings& value)
{
    if (!decoder.open(value.oggData.get(), value.bytes))
    {
        Logger::instance()->error("Ogg Vorbis decoder failed to initialize (is the ogg data broken?) '%s'\n",
                                  value.name.c_str());
        return false;
    }
    // A stream without a single audio frame opens but cannot seek; it then plays nothing.
    decoder.seekToStart();
    return true;
}

bool StaticSoundPlayer::setSound(const StaticSoundRuntimeSettings* value)
{
    decoder.close();
    sound = nullptr;
    if (value == nullptr)
    {
        Logger::instance()->error("No static sound settings.\n");
        return false;
    }
    if (isOgg(*value) && value->numSamples > 0 && !openDecoder(*value))
        return false;
    sound = value;
    position = 0;
    return true;
}

void StaticSoundPlayer::start()
{
    if (sound != nullptr && !decoder.isOpen() && isOgg(*sound) && sound->numSamples > 0)
        openDecoder(*sound);
}

void StaticSoundPlayer::stop()
{
    decoder.close();
}

void StaticSoundPlayer::rewind()
{
    position = 0;
    if (decoder.isOpen())
        decoder.seekToStart();
}

uint32_t StaticSoundPlayer::read(uint32_t count, float* out)
{
    if (sound == nullptr)
    {
        std::fill(out, out + count, 0.0f);
        return count;
    }
    if (silenceLength > 0)
    {
        // The mixer may shorten the silence while it plays; past its end there is nothing left.
        const uint32_t left = position < silenceLength ? silenceLength - position : 0;
        const uint32_t n = std::min(left, count);
        std::fill(out, out + n, 0.0f);
        position += n;
        return n;
    }
    const uint32_t n = decode(count, out);
    const float gain = sound->gain;
    for (uint32_t i = 0; i < n; ++i)
        out[i] *= gain;
    position += n;
    return n;
}

uint32_t StaticSoundPlayer::decode(uint32_t count, float* out)
{
    if (sound == nullptr)
        return 0;
    if (isOgg(*sound))
    {
        if (!decoder.isOpen() || count == 0)
            return 0;
        const uint32_t asked = std::min(count, kMaxDecodeSamples);
        const uint32_t got = decoder.readInterleaved(out, 1, asked);
        // End of the stream: ready for the next pass. What was delivered, even nothing,
        // is returned as it is; the caller ends its pass on a short read.
        if (got < asked)
            decoder.seekToStart();
        return got;
    }
    // A PCM buffer shorter than numSamples says (inconsistent data) plays only what it holds.
    const uint32_t stored = sound->pcmData != nullptr ? sound->bytes / sizeof(int16_t) : 0;
    const uint32_t end = std::min(sound->numSamples, stored);
    const uint32_t n = position < end ? std::min(end - position, count) : 0;
    if (n == 0)
        return 0;
    convertPcm16ToFloat(out, sound->pcmData.get() + position, n);
    return n;
}
