#pragma once

#include <cstdint>

// Format tags of a stream format record.
constexpr uint16_t kAudioFormatPcm = 1;
constexpr uint16_t kAudioFormatIeeeFloat = 3;
constexpr uint16_t kAudioFormatExtensible = 0xFFFE;

// Size of the extension that an extensible record carries.
constexpr uint16_t kAudioFormatExtensibleSize = 22;

// Sample encoding named by an extensible record.
enum class AudioSubFormat : uint8_t
{
    None,       // not an extensible record
    Pcm,
    IeeeFloat,
    Other,
};

// A stream format: the fields of a wave format record that the audio code reads
// and writes. Interleaved samples; a frame is blockAlign bytes.
struct AudioStreamFormat
{
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;           // bytes of extension: 0, or 22 when extensible
    uint16_t validBitsPerSample = 0;  // extensible only
    uint32_t channelMask = 0;         // extensible only
    AudioSubFormat subFormat = AudioSubFormat::None;
};

// The encodings the audio layers convert from and to.
enum class AudioSampleType
{
    Float32,
    Pcm16,
    Pcm32,
    Unsupported,
};

// Sample encoding of a record, from its tag (or sub-format) and sample size.
AudioSampleType audioSampleType(const AudioStreamFormat& format);

// A plain PCM or IEEE float record (no extension).
AudioStreamFormat makeAudioFormat(uint16_t formatTag, uint16_t bitsPerSample, uint16_t channels, uint32_t rate);

// An extensible record with its sub-format, channel mask and every sample bit valid.
AudioStreamFormat makeExtensibleAudioFormat(AudioSubFormat subFormat, uint16_t bitsPerSample, uint16_t channels,
                                            uint32_t rate, uint32_t channelMask);

// Same channels, rate and sample encoding (the tag, extension and mask aside).
bool sameAudioEncoding(const AudioStreamFormat& a, const AudioStreamFormat& b);
