/*
 * Builds stream format records and reduces them to the sample encodings that can be converted. The
 * extensible builder extends the plain one, and the comparison relies on the classification, so
 * different tags can describe the same encoding.
 */
#include "platform/AudioStreamFormat.h"

AudioSampleType audioSampleType(const AudioStreamFormat& format)
{
    bool isFloat = format.formatTag == kAudioFormatIeeeFloat ||
                   (format.formatTag == kAudioFormatExtensible && format.subFormat == AudioSubFormat::IeeeFloat);
    bool isPcm = format.formatTag == kAudioFormatPcm ||
                 (format.formatTag == kAudioFormatExtensible && format.subFormat == AudioSubFormat::Pcm);
    // The container size decides and validBitsPerSample is not looked at: 32-bit PCM with 24 valid
    // bits counts as Pcm32, while a 24-bit container is Unsupported.
    if (isFloat && format.bitsPerSample == 32)
        return AudioSampleType::Float32;
    if (isPcm && format.bitsPerSample == 16)
        return AudioSampleType::Pcm16;
    if (isPcm && format.bitsPerSample == 32)
        return AudioSampleType::Pcm32;
    return AudioSampleType::Unsupported;
}

AudioStreamFormat makeAudioFormat(uint16_t formatTag, uint16_t bitsPerSample, uint16_t channels, uint32_t rate)
{
    AudioStreamFormat format;
    format.formatTag = formatTag;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bitsPerSample;
    // Two channels of 32 bits give 2 * 32 / 8 = 8 bytes a frame, and at 48000 Hz 384000 bytes a
    // second.
    format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    return format;
}

AudioStreamFormat makeExtensibleAudioFormat(AudioSubFormat subFormat, uint16_t bitsPerSample, uint16_t channels,
                                            uint32_t rate, uint32_t channelMask)
{
    AudioStreamFormat format = makeAudioFormat(kAudioFormatExtensible, bitsPerSample, channels, rate);
    format.extraSize = kAudioFormatExtensibleSize;
    format.validBitsPerSample = bitsPerSample;
    format.channelMask = channelMask;
    format.subFormat = subFormat;
    return format;
}

bool sameAudioEncoding(const AudioStreamFormat& a, const AudioStreamFormat& b)
{
    // Two unsupported formats never match, even when their records are identical.
    return a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           audioSampleType(a) == audioSampleType(b) && audioSampleType(a) != AudioSampleType::Unsupported;
}
