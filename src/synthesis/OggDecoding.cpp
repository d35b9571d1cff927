#include "synthesis/OggDecoding.h"

#include "audio/OggVorbisDecoder.h"
#include "base/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kChunkFrames = 4096;

// Full scale 1.0 is 32768, one above the largest sample, so it is clamped
// rather than wrapped to -32768.
int16_t floatToPcm16(float value)
{
    const float scaled = value * 32768.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (!(scaled > -32768.0f))
        return -32768;
    return static_cast<int16_t>(std::lrint(scaled));
}
} // namespace

bool decodeOggToShort(const uint8_t* bytes, uint32_t byteCount, uint32_t frames, uint32_t channels, int16_t* out)
{
    const size_t total = static_cast<size_t>(frames) * channels;
    if (out != nullptr && total > 0)
        memset(out, 0, total * sizeof(int16_t));

    OggVorbisDecoder decoder;
    if (!decoder.open(bytes, byteCount))
    {
        Logger::instance()->error("Ogg Vorbis decoder failed to initialize (is the ogg data broken?)");
        return false;
    }
    if (channels == 0)
        return frames == 0;

    // Decoded a chunk at a time so the float buffer stays small; never asks
    // for more than the frames still missing.
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * channels);
    uint32_t decoded = 0;
    while (decoded < frames)
    {
        const uint32_t wanted = std::min(kChunkFrames, frames - decoded);
        const uint32_t read = decoder.readInterleaved(chunk.data(), channels, wanted);
        if (read == 0)
            break;
        int16_t* target = out + static_cast<size_t>(decoded) * channels;
        const size_t count = static_cast<size_t>(read) * channels;
        for (size_t i = 0; i < count; ++i)
            target[i] = floatToPcm16(chunk[i]);
        decoded += read;
    }
    return decoded == frames;
}
