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
