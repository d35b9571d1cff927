#pragma once

#include <cstdint>

// Sample format of a sound, as held in AudioFileInfo::format.
enum AudioFormat : uint32_t
{
    AudioFormatPcm8Mono = 0,
    AudioFormatPcm8Stereo = 1,
    AudioFormatPcm16Mono = 2,
    AudioFormatPcm16Stereo = 3,
    AudioFormatFloatMono = 4,
    AudioFormatFloatStereo = 5,
    AudioFormatXma2 = 6,       // passed on undecoded, with its WAV format block
    AudioFormatOggVorbis = 7,  // the whole Ogg Vorbis file, still encoded
};

// Frame layout of a format as the audio devices hold it; formats without a layout of
// their own (XMA2, and anything unknown) count as 16-bit mono.
inline uint32_t audioFormatChannels(uint32_t format)
{
    return format == AudioFormatPcm8Stereo || format == AudioFormatPcm16Stereo || format == AudioFormatFloatStereo ? 2
                                                                                                                   : 1;
}

inline uint32_t audioFormatBytesPerFrame(uint32_t format)
{
    switch (format)
    {
    case AudioFormatPcm8Mono: return 1;
    case AudioFormatPcm8Stereo: return 2;
    case AudioFormatPcm16Stereo: return 4;
    case AudioFormatFloatMono: return 4;
    case AudioFormatFloatStereo: return 8;
    default: return 2;
    }
}
