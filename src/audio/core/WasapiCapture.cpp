/*
 * Keeps the core's capture records in step with the platform's endpoints and pulls mono float
 * frames from an opened one. enumerateCaptureDevices matches endpoints to records by identity
 * hash, so a record that is still present keeps its stream and device id when its place in the
 * list changes. openCaptureDevice negotiates a stream for such a record, and readCaptureDevice
 * then drains its packets until the buffer is full or no packet is left. A failed read marks the
 * record as not present, and the next enumeration replaces or clears it.
 */
#include "audio/core/Core.h"
#include "audio/core/WasapiBackend.h"
#include "base/Utf8Util.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace SoLoud
{
namespace
{
constexpr unsigned int kMaxCaptureDevices = 8;
constexpr size_t kMaxIdUnits = 128;
constexpr int64_t kCaptureBufferDuration = 10000000; // one second

// Device ids of capture records, unique in the process.
std::atomic<unsigned int> nextCaptureDeviceId{1};

// The id cut to 128 UTF-16 units, and its identity hash over those units
// (h = h * 33 + unit from 5381).
std::string identity(const std::string& aId, uint64_t* aHash)
{
    uint64_t hash = 5381;
    size_t units = 0;
    size_t i = 0;
    while (i < aId.size())
    {
        const uint32_t length = utf8SequenceLength(aId.c_str() + i);
        uint32_t codePoint = 0xFFFD;
        if (length == 1)
            codePoint = static_cast<unsigned char>(aId[i]);
        else if (length > 1)
        {
            // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the mask
            // 0x0F, which leaves 2; the two continuation bytes make that 0x82 and then 0x20AC.
            codePoint = static_cast<unsigned char>(aId[i]) & (0xFF >> (length + 1));
            for (uint32_t k = 1; k < length; ++k)
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(aId[i + k]) & 0x3F);
        }
        // A length of 0 counts as one U+FFFD unit and moves on by one byte; without that the loop
        // would never end.
        const size_t step = length == 0 ? 1 : length;
        if (codePoint >= 0x10000)
        {
            // A surrogate pair is never split: with 127 units used it would need 129, so the id
            // ends before this character.
            if (units + 2 > kMaxIdUnits)
                break;
            // Hashes the two UTF-16 surrogates. U+1F600 becomes 0xF600, which gives 0xD83D and
            // 0xDE00.
            codePoint -= 0x10000;
            hash = hash * 33 + (0xD800 + (codePoint >> 10));
            hash = hash * 33 + (0xDC00 + (codePoint & 0x3FF));
            units += 2;
        }
        else
        {
            if (units + 1 > kMaxIdUnits)
                break;
            hash = hash * 33 + codePoint;
            units += 1;
        }
        i += step;
    }
    *aHash = hash;
    // i is the byte offset of the first character left out, so the cut falls between characters
    // and the text covers the same units as the hash.
    return aId.substr(0, i);
}

// At most 63 bytes of the name, not cutting a character, and the terminator.
void copyName(const std::string& aName, char (&aOut)[64])
{
    size_t length = 0;
    while (length < aName.size())
    {
        // At least 1, so a byte that starts no sequence still moves the loop on. With 62 bytes
        // taken, a three-byte character would reach 65 and is left out whole.
        const uint32_t sequence = std::max<uint32_t>(utf8SequenceLength(aName.c_str() + length), 1);
        if (length + sequence > sizeof(aOut) - 1)
            break;
        length += sequence;
    }
    std::memcpy(aOut, aName.data(), length);
    aOut[length] = 0;
}

// 0 32-bit float, 1 16-bit integer, 2 32-bit integer, 3 anything else.
unsigned int sampleFormatOf(const AudioStreamFormat& aFormat)
{
    switch (audioSampleType(aFormat))
    {
    case AudioSampleType::Float32:
        return 0;
    case AudioSampleType::Pcm16:
        return 1;
    case AudioSampleType::Pcm32:
        return 2;
    case AudioSampleType::Unsupported:
        break;
    }
    return 3;
}

bool isPresent(const CaptureDevice& aDevice)
{
    // A record whose endpoint was lost still has its capture object but counts as absent, so the
    // next listing gives a returning endpoint a new record and device id.
    const WasapiCapture* capture = static_cast<const WasapiCapture*>(aDevice.mBackendData);
    return capture && capture->mPresent;
}

// Stops and releases the endpoint's stream; the record stays.
void releaseStream(WasapiCapture* aCapture)
{
    if (aCapture->mClient)
        aCapture->mClient->stop();
    aCapture->mClient.reset();
    aCapture->mHasEndpoint = false;
}

void clearRecord(CaptureDevice& aDevice)
{
    WasapiCapture* capture = static_cast<WasapiCapture*>(aDevice.mBackendData);
    if (capture)
    {
        // The assignment below overwrites mBackendData, so the stream and the capture object have
        // to go first.
        releaseStream(capture);
        delete capture;
    }
    aDevice = CaptureDevice();
}

// Puts the endpoint at record aPosition; false when it takes no record.
bool addCaptureDevice(Core* aCore, WasapiBackend* aBackend, const AudioEndpoint& aEndpoint, unsigned int aPosition)
{
    uint64_t hash = 0;
    const std::string id = identity(aEndpoint.id, &hash);
    for (unsigned int i = 0; i < kMaxCaptureDevices; ++i)
    {
        if (!isPresent(aCore->mCaptureDevice[i]) || aCore->mCaptureDevice[i].mIdHash != hash)
            continue;
        // Records below aPosition were filled by this listing: an endpoint listed twice
        // keeps its first record and takes no second one.
        if (i < aPosition)
            return false;
        // The whole record moves, with its open stream and device id. If the endpoint in record 2
        // is now listed first, records 0 and 2 trade places, and the displaced one can still be
        // matched by its hash later in the listing.
        if (i != aPosition && aPosition < kMaxCaptureDevices)
            std::swap(aCore->mCaptureDevice[i], aCore->mCaptureDevice[aPosition]);
        return aPosition < kMaxCaptureDevices;
    }
    if (aPosition >= kMaxCaptureDevices)
        return false;
    // The listing's format stands for the endpoint's own: opening a stream here would show
    // the microphone as in use, and a sound server that does not answer would hold the
    // caller. A stream is opened only when a recording is asked for.
    const AudioStreamFormat& mixFormat = aEndpoint.mixFormat;

    if (isPresent(aCore->mCaptureDevice[aPosition]))
    {
        // The occupant has not been matched yet and may be listed later, so it moves to a free
        // record if there is one. With records A, B and a listing of C, A: A moves to record 2 and
        // C takes record 0; A is then found in record 2 and swapped with B, which the final
        // clearing removes. With no free record, the occupant is dropped.
        unsigned int free = aPosition + 1;
        while (free < kMaxCaptureDevices && isPresent(aCore->mCaptureDevice[free]))
            ++free;
        if (free < kMaxCaptureDevices)
            std::swap(aCore->mCaptureDevice[aPosition], aCore->mCaptureDevice[free]);
    }
    CaptureDevice& device = aCore->mCaptureDevice[aPosition];
    clearRecord(device);
    WasapiCapture* capture = new WasapiCapture;
    capture->mPresent = true;
    capture->mEndpointId = id;
    capture->mLock = &aBackend->mLock;
    // These values are provisional: openCaptureDevice uses the sample format to choose what to ask
    // for, then replaces all three with those of the opened stream.
    capture->mChannels = mixFormat.channels;
    capture->mBytesPerSample = mixFormat.bitsPerSample / 8;
    capture->mDeviceSampleFormat = sampleFormatOf(mixFormat);
    device.mBackendData = capture;
    device.mDeviceId = nextCaptureDeviceId.fetch_add(1);
    device.mIdHash = hash;
    copyName(aEndpoint.name, device.mName);
    device.mNativeSampleRate = mixFormat.samplesPerSec;
    return true;
}

// Reads frame aFrame's first channel of a packet as float.
float firstChannel(const uint8_t* aData, uint32_t aFrame, unsigned int aSampleFormat, unsigned int aChannels)
{
    // Samples are interleaved, so frame 3 of a stereo packet starts at sample 6.
    const size_t index = static_cast<size_t>(aFrame) * aChannels;
    switch (aSampleFormat)
    {
    case 0:
    {
        float value;
        std::memcpy(&value, aData + index * 4, 4);
        return value;
    }
    case 1:
    {
        int16_t value;
        std::memcpy(&value, aData + index * 2, 2);
        // 32767 maps to exactly 1, while -32768 comes out slightly below -1.
        return value / 32767.0f;
    }
    case 2:
    {
        int32_t value;
        std::memcpy(&value, aData + index * 4, 4);
        // Divided as double because a float cannot hold every 32-bit integer exactly; only the
        // quotient is rounded.
        return static_cast<float>(value / 2147483647.0);
    }
    default:
        return 0.0f;
    }
}
}

result enumerateCaptureDevices(Core* aCore)
{
    WasapiBackend* backend = static_cast<WasapiBackend*>(aCore->mBackendData);
    if (!backend)
        return UNKNOWN_ERROR;
    std::vector<AudioEndpoint> endpoints;
    const int listed = backend->mPlatform->getActiveEndpoints(AudioFlow::Capture, &endpoints);
    unsigned int count = 0;
    for (const AudioEndpoint& endpoint : endpoints)
    {
        // count is both the next position and the number of records accepted, so a duplicate or an
        // endpoint beyond the eighth leaves no gap.
        if (addCaptureDevice(aCore, backend, endpoint, count))
            ++count;
    }
    // Records past the listed ones belong to endpoints that are gone; clearing them also stops any
    // stream still open there.
    for (unsigned int i = count; i < kMaxCaptureDevices; ++i)
        clearRecord(aCore->mCaptureDevice[i]);
    aCore->mCaptureDeviceCount = count;

    // Stays -1 when there is no record, when the default cannot be queried or when its endpoint is
    // not among the records.
    aCore->mDefaultCaptureDevice = -1;
    // Without records the caller gets the listing's status, otherwise that of the default endpoint
    // query. The records may therefore be filled even when the result is an error.
    int lastResult = listed;
    if (count > 0)
    {
        AudioEndpoint endpoint;
        lastResult = backend->mPlatform->getDefaultEndpoint(AudioFlow::Capture, &endpoint);
        if (lastResult == kAudioPlatformOk)
        {
            uint64_t hash = 0;
            // Hashed through the same cut as the stored ids, so the two compare equal for ids
            // longer than 128 units as well.
            identity(endpoint.id, &hash);
            for (unsigned int i = 0; i < count; ++i)
            {
                if (aCore->mCaptureDevice[i].mIdHash == hash)
                {
                    aCore->mDefaultCaptureDevice = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    return static_cast<result>(lastResult);
}

result openCaptureDevice(Core* aCore, CaptureDevice* aDevice, unsigned int aSampleRate)
{
    WasapiBackend* backend = static_cast<WasapiBackend*>(aCore->mBackendData);
    WasapiCapture* capture = static_cast<WasapiCapture*>(aDevice->mBackendData);
    if (!backend || !capture)
        return UNKNOWN_ERROR;
    // Opening a record that is already open closes its stream and reports an error; it takes
    // another call to open it again.
    if (capture->mHasEndpoint)
    {
        releaseStream(capture);
        return UNKNOWN_ERROR;
    }
    const int found = backend->mPlatform->findEndpoint(AudioFlow::Capture, capture->mEndpointId, &capture->mEndpoint);
    if (found != kAudioPlatformOk)
        return static_cast<result>(found);
    capture->mHasEndpoint = true;
    std::unique_ptr<IAudioClient> client = backend->mPlatform->activate(AudioFlow::Capture, capture->mEndpoint);
    if (!client)
    {
        releaseStream(capture);
        return UNKNOWN_ERROR;
    }

    AudioStreamFormat format;
    // Asks for one channel in the encoding known for the endpoint. Both 0 and 3 fall to the
    // default case, so an unsupported encoding is requested as float.
    switch (capture->mDeviceSampleFormat)
    {
    case 1:
        format = makeExtensibleAudioFormat(AudioSubFormat::Pcm, 16, 1, aSampleRate, 0x4);
        break;
    case 2:
        format = makeExtensibleAudioFormat(AudioSubFormat::Pcm, 32, 1, aSampleRate, 0x4);
        break;
    default:
        format = makeExtensibleAudioFormat(AudioSubFormat::IeeeFloat, 32, 1, aSampleRate, 0x4);
        break;
    }
    AudioStreamFormat closest;
    // Only a counter-offer changes the request. An unsupported answer is not final here:
    // initialize below decides.
    if (client->isFormatSupported(format, &closest) == AudioFormatSupport::ClosestMatch)
    {
        AudioStreamFormat extensible = closest;
        // Filling in the extensible fields lets the code below rely on subFormat whichever tag was
        // offered.
        if (closest.formatTag != kAudioFormatExtensible)
        {
            extensible.formatTag = kAudioFormatExtensible;
            extensible.extraSize = kAudioFormatExtensibleSize;
            extensible.validBitsPerSample = closest.bitsPerSample;
            extensible.subFormat =
                closest.formatTag == kAudioFormatIeeeFloat ? AudioSubFormat::IeeeFloat : AudioSubFormat::Pcm;
        }
        extensible.channelMask = closest.channels == 1 ? 0x4 : 0x3;
        format = extensible;
    }
    if (!client->initialize(format, kCaptureBufferDuration))
    {
        // Some endpoints take the plain tag only.
        AudioStreamFormat plain = format;
        plain.formatTag = format.subFormat == AudioSubFormat::IeeeFloat ? kAudioFormatIeeeFloat : kAudioFormatPcm;
        plain.extraSize = 0;
        plain.validBitsPerSample = 0;
        plain.channelMask = 0;
        plain.subFormat = AudioSubFormat::None;
        if (!client->initialize(plain, kCaptureBufferDuration))
        {
            releaseStream(capture);
            return UNKNOWN_ERROR;
        }
    }
    // Packets come in the format the stream was opened with, which the endpoint may have
    // chosen: read them as such.
    capture->mDeviceSampleFormat = sampleFormatOf(format);
    // format still describes the packets after the plain retry, which changed the tag and the
    // extension fields but not the channels, rate or sample size.
    capture->mChannels = format.channels;
    capture->mBytesPerSample = format.bitsPerSample / 8;
    // A count left over from an earlier stream would skip frames in this stream's first packet.
    capture->mPacketFramesDelivered = 0;
    aDevice->mBackendSampleRate = format.samplesPerSec;
    // A hundredth of a second, so 480 frames at 48000.
    aDevice->mBackendBufferLength = format.samplesPerSec / 100;
    if (!client->start())
    {
        releaseStream(capture);
        return UNKNOWN_ERROR;
    }
    // Handed over only once the stream runs. Until then the local owns the client, so the failure
    // paths above destroy it on return.
    capture->mClient = std::move(client);
    return SO_NO_ERROR;
}

void closeCaptureDevice(Core*, CaptureDevice* aDevice)
{
    WasapiCapture* capture = static_cast<WasapiCapture*>(aDevice->mBackendData);
    if (capture)
        releaseStream(capture);
}

int readCaptureDevice(Core*, CaptureDevice* aDevice, float* aBuffer, unsigned int aLength)
{
    WasapiCapture* capture = static_cast<WasapiCapture*>(aDevice->mBackendData);
    if (!capture)
        return -1;
    // Reading a record that was never opened, or was closed, counts as a lost endpoint and marks
    // it absent.
    if (!capture->mClient)
    {
        releaseStream(capture);
        capture->mPresent = false;
        return -1;
    }
    std::lock_guard<std::mutex> lock(*capture->mLock);
    IAudioClient& client = *capture->mClient;
    unsigned int delivered = 0;
    for (;;)
    {
        uint8_t* data = nullptr;
        uint32_t frames = 0;
        bool silent = false;
        if (!client.getNextPacket(&data, &frames, &silent))
        {
            // Frames already copied in this call are given up: the caller gets -1, not a partial
            // count.
            releaseStream(capture);
            capture->mPresent = false;
            return -1;
        }
        if (frames == 0)
            return static_cast<int>(delivered);
        // Frames of this packet that an earlier call took. With a 480-frame packet and room for
        // 300, the first call copies 300 and keeps the packet; the next skips 300, copies 180 and
        // goes on to the following packet. The min keeps frames - skip from wrapping if a packet
        // is shorter than the stored count.
        const uint32_t skip = std::min(capture->mPacketFramesDelivered, frames);
        const uint32_t count = std::min(frames - skip, aLength - delivered);
        // The packet's bytes are not read here, but its frames still count as delivered, so the
        // recording keeps its timing.
        if (silent || capture->mDeviceSampleFormat == 3)
            std::fill(aBuffer + delivered, aBuffer + delivered + count, 0.0f);
        else if (capture->mDeviceSampleFormat == 0 && capture->mChannels == 1)
            std::memcpy(aBuffer + delivered, data + static_cast<size_t>(skip) * 4, count * sizeof(float));
        else
        {
            // Takes the first channel alone; the others are dropped, not mixed in.
            for (uint32_t i = 0; i < count; ++i)
                aBuffer[delivered + i] = firstChannel(data, skip + i, capture->mDeviceSampleFormat, capture->mChannels);
        }
        delivered += count;
        if (skip + count < frames)
        {
            capture->mPacketFramesDelivered = skip + count;
            // Releasing 0 frames leaves the packet queued, so the next call gets it again and
            // continues after the stored count. A call with aLength 0 also ends here when a packet
            // is waiting.
            client.releasePacket(0);
            return static_cast<int>(delivered);
        }
        client.releasePacket(frames);
        capture->mPacketFramesDelivered = 0;
        // A buffer filled exactly at the packet's end returns before another packet is fetched.
        if (delivered == aLength)
            return static_cast<int>(delivered);
    }
}
}
