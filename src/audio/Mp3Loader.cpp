#include "audio/AudioFileBytes.h"
#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"

#include <mpg123.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
struct Mpg123Deleter
{
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

// A decoder that prints nothing and gives 32-bit float samples at any rate,
// mono or stereo.
Mpg123Handle openFloatDecoder()
{
    int error = MPG123_OK;
    Mpg123Handle handle(mpg123_new(nullptr, &error));
    if (!handle)
        return nullptr;
    if (mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
        mpg123_format_none(handle.get()) != MPG123_OK)
        return nullptr;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
    {
        if (mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK)
            return nullptr;
    }
    return handle;
}

// Decodes the whole stream to interleaved floats. False on a decoder error,
// on output that is not 32-bit float, or when the channel count or rate
// changes within the stream (one record cannot describe both parts).
bool decodeAll(mpg123_handle* handle, const uint8_t* bytes, uint32_t size, std::vector<float>& samples,
               long& sampleRate, int& channels)
{
    if (mpg123_open_feed(handle) != MPG123_OK || mpg123_feed(handle, bytes, size) != MPG123_OK)
        return false;

    sampleRate = 0;
    channels = 0;
    float chunk[8192];
    for (;;)
    {
        size_t done = 0;
        int result = mpg123_read(handle, chunk, sizeof(chunk), &done);
        samples.insert(samples.end(), chunk, chunk + done / sizeof(float));
        if (result == MPG123_OK)
            continue;
        if (result == MPG123_NEED_MORE || result == MPG123_DONE)
            return true;
        if (result != MPG123_NEW_FORMAT)
            return false;

        long rate = 0;
        int count = 0;
        int encoding = 0;
        if (mpg123_getformat(handle, &rate, &count, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32)
            return false;
        if (channels != 0 && (count != channels || rate != sampleRate))
            return false;
        sampleRate = rate;
        channels = count;
    }
}
} // namespace

bool loadMp3(const char* path, AudioFileInfo& info)
{
    info.release();

    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!readAudioFileBytes(path, bytes, size))
        return false;
    std::unique_ptr<uint8_t[]> file(bytes);

    Mpg123Handle handle = openFloatDecoder();
    if (!handle)
        return false;

    std::vector<float> samples;
    long sampleRate = 0;
    int channels = 0;
    try
    {
        if (!decodeAll(handle.get(), file.get(), size, samples, sampleRate, channels))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (channels != 1 && channels != 2)
        return false;
    // dataBytes is 32-bit.
    if (samples.size() > UINT32_MAX / sizeof(float))
        return false;

    uint32_t sampleCount = static_cast<uint32_t>(samples.size());
    uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(sampleCount) * sizeof(float)];
    if (data == nullptr)
        return false;
    // A stream may state its format and then hold no sample at all.
    if (sampleCount > 0)
        memcpy(data, samples.data(), static_cast<size_t>(sampleCount) * sizeof(float));

    info.sampleRate = static_cast<uint32_t>(sampleRate);
    info.channels = static_cast<uint32_t>(channels);
    info.interleaved = true;
    // Frames count per channel: a stereo frame is two samples.
    info.frames = sampleCount / static_cast<uint32_t>(channels);
    info.format = channels == 1 ? AudioFormatFloatMono : AudioFormatFloatStereo;
    info.data = data;
    info.dataBytes = sampleCount * static_cast<uint32_t>(sizeof(float));
    return true;
}
