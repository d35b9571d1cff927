/*
 * Settles the channel layout, sample encoding and pass size for an output endpoint. The functions
 * keep no state and work on the record or numbers passed in. Layout and encoding are judged by
 * channelMask and subFormat, so a plain PCM or float record has to pass through toExtensibleFormat
 * first.
 */
#include "audio/core/WasapiFormat.h"

#include "audio/core/Core.h"

namespace SoLoud
{
namespace
{
constexpr int64_t kUnitsPerSecond = 10000000;

// bitsPerSample and samplesPerSec must be set already, as the sizes derive from them: 6 channels
// of 16 bits give a blockAlign of 12, and at 48000 Hz 576000 bytes per second.
void setLayout(AudioStreamFormat* aFormat, uint16_t aChannels, uint32_t aMask)
{
    aFormat->channels = aChannels;
    aFormat->channelMask = aMask;
    aFormat->blockAlign = static_cast<uint16_t>(aChannels * aFormat->bitsPerSample / 8);
    aFormat->avgBytesPerSec = aFormat->samplesPerSec * aFormat->blockAlign;
}

void setEncoding(AudioStreamFormat* aFormat, AudioSubFormat aSubFormat, uint16_t aBits)
{
    aFormat->subFormat = aSubFormat;
    aFormat->bitsPerSample = aBits;
    aFormat->validBitsPerSample = aBits;
    // Must follow the new bitsPerSample: the layout stays, but its byte sizes change.
    setLayout(aFormat, aFormat->channels, aFormat->channelMask);
}
}

bool toExtensibleFormat(const AudioStreamFormat& aFormat, AudioStreamFormat* aExtensible)
{
    if (aFormat.formatTag == kAudioFormatExtensible)
    {
        *aExtensible = aFormat;
        return true;
    }
    if (aFormat.formatTag != kAudioFormatPcm && aFormat.formatTag != kAudioFormatIeeeFloat)
        return false;
    // Built apart and stored last, so the old formatTag can still be read below when both
    // arguments are one record.
    AudioStreamFormat format = aFormat;
    format.formatTag = kAudioFormatExtensible;
    format.extraSize = kAudioFormatExtensibleSize;
    format.validBitsPerSample = aFormat.bitsPerSample;
    // Above two channels the mask is 0, which speakerModeOfFormat matches to no mode, so such a
    // format ends as stereo.
    format.channelMask = aFormat.channels == 1 ? 0x4 : aFormat.channels == 2 ? 0x3 : 0;
    format.subFormat = aFormat.formatTag == kAudioFormatPcm ? AudioSubFormat::Pcm : AudioSubFormat::IeeeFloat;
    *aExtensible = format;
    return true;
}

unsigned int chooseLayout(unsigned int aSpeakerMode, const AudioStreamFormat& aMixFormat, uint16_t* aChannels,
                          uint32_t* aChannelMask)
{
    switch (aSpeakerMode)
    {
    case Core::SPEAKERS_MONO:
        *aChannels = 1;
        *aChannelMask = 0x4;
        return aSpeakerMode;
    case Core::SPEAKERS_STEREO:
    case Core::SPEAKERS_HEADPHONES:
        *aChannels = 2;
        *aChannelMask = 0x3;
        return aSpeakerMode;
    case Core::SPEAKERS_QUAD:
        *aChannels = 4;
        *aChannelMask = 0x33;
        return aSpeakerMode;
    case Core::SPEAKERS_5_1:
        *aChannels = 6;
        *aChannelMask = 0x60F;
        return aSpeakerMode;
    case Core::SPEAKERS_7_1:
        *aChannels = 8;
        *aChannelMask = 0x63F;
        return aSpeakerMode;
    default:
        break;
    }
    // speakerModeOfFormat rewrites its argument, so it gets a copy: a 6-channel mix format with
    // mask 0x3F yields 0x60F here.
    AudioStreamFormat layout = aMixFormat;
    unsigned int mode = speakerModeOfFormat(&layout, true);
    *aChannels = layout.channels;
    *aChannelMask = layout.channelMask;
    return mode;
}

unsigned int speakerModeOfFormat(AudioStreamFormat* aFormat, bool aSideMasks)
{
    const uint16_t channels = aFormat->channels;
    const uint32_t mask = aFormat->channelMask;
    if (channels == 1 && mask == 0x4)
        return Core::SPEAKERS_MONO;
    if (channels == 2 && mask == 0x3)
        return Core::SPEAKERS_STEREO;
    if (channels == 4 && mask == 0x33)
        return Core::SPEAKERS_QUAD;
    if (channels == 6 && (mask == 0x3F || mask == 0x60F))
    {
        if (aSideMasks)
            setLayout(aFormat, 6, 0x60F);
        return Core::SPEAKERS_5_1;
    }
    if (channels == 8 && (mask == 0xFF || mask == 0x63F))
    {
        if (aSideMasks)
            setLayout(aFormat, 8, 0x63F);
        return Core::SPEAKERS_7_1;
    }
    setLayout(aFormat, 2, 0x3);
    return Core::SPEAKERS_STEREO;
}

unsigned int settleSampleType(AudioStreamFormat* aFormat)
{
    if (aFormat->subFormat == AudioSubFormat::IeeeFloat)
    {
        setEncoding(aFormat, AudioSubFormat::IeeeFloat, 32);
        return 0;
    }
    setEncoding(aFormat, AudioSubFormat::Pcm, 16);
    return 1;
}

unsigned int framesPerPass(unsigned int aSampleRate, int64_t aDevicePeriod, unsigned int aRequestedFrames,
                           unsigned int aBufferFrames, unsigned int* aPassesPerBuffer)
{
    // Rounds up, in 64 bits: 44100 Hz and a period of 101587 give 447.998, so 448 frames. The next
    // line keeps at least 1, as frames is a divisor below.
    const int64_t periodFrames = (static_cast<int64_t>(aSampleRate) * aDevicePeriod + kUnitsPerSecond - 1) / kUnitsPerSecond;
    unsigned int frames = periodFrames > 0 ? static_cast<unsigned int>(periodFrames) : 1;
    const unsigned int quarter = aRequestedFrames / 4;
    if (frames < quarter)
    {
        // Half a period added before cutting to a multiple rounds to the nearest: period 128 and
        // quarter 500 give 564, then 512.
        const unsigned int nearest = quarter + frames / 2;
        frames = nearest - nearest % frames;
    }
    unsigned int passes = aBufferFrames / frames;
    // Fewer than two passes fit, so the buffer is halved: 800 frames with a 480-frame period give
    // 2 passes of 400.
    if (passes < 2)
    {
        frames = aBufferFrames / 2;
        passes = 2;
    }
    *aPassesPerBuffer = passes;
    return frames;
}

int64_t bufferDurationFor(unsigned int aRequestedFrames, unsigned int aSampleRate)
{
    // Cuts the request to a multiple of 4: 1026 becomes 1024, which at 48000 Hz is 213333.3 units,
    // returned as 213334.
    const int64_t frames = 4 * static_cast<int64_t>(aRequestedFrames / 4);
    return (frames * kUnitsPerSecond + aSampleRate - 1) / aSampleRate;
}
}
