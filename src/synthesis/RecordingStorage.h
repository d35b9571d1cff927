#pragma once

#include "audio/AudioFileInfo.h"
#include "audio/AudioFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

// How an accepted recording becomes the sound of a static sound or a loop.

// Puts a record back to the state files are loaded into: no buffers, 16-bit
// mono, interleaved, name "<unnamed>", gain 1.
inline void resetScratchRecord(AudioFileInfo& info)
{
    info = AudioFileInfo();
    info.format = AudioFormatPcm16Mono;
    info.interleaved = true;
    info.name = "<unnamed>";
}

// The 16-bit samples a PCM record really holds: its frames, but never more
// than its data bytes carry.
inline uint32_t pcm16SampleCount(const AudioFileInfo& info)
{
    return std::min(info.frames, info.dataBytes / 2);
}

// Stores the recording in sound (a StaticSoundRuntimeSettings or LoopData):
// an Ogg file as its encoded bytes (format 1), anything else as 16-bit PCM
// samples (format 0). The record's buffers are taken over or freed.
template <typename Sound>
void storeRecording(AudioFileInfo& info, Sound& sound)
{
    sound.oggData.reset();
    sound.pcmData.reset();
    if (info.format == AudioFormatOggVorbis)
    {
        sound.format = 1;
        sound.oggData.reset(info.data);
        sound.bytes = info.dataBytes;
        sound.numSamples = info.frames;
        info.data = nullptr;
        info.dataBytes = 0;
    }
    else
    {
        // The bytes are copied into an array of int16, rounded up to whole
        // samples and zero-padded, so a reader of `bytes` bytes or of
        // `numSamples` samples stays inside it even for an odd byte count.
        const size_t count = (static_cast<size_t>(info.dataBytes) + 1) / 2;
        sound.format = 0;
        sound.pcmData.reset(new int16_t[count]());
        if (info.data != nullptr && info.dataBytes > 0)
            memcpy(sound.pcmData.get(), info.data, info.dataBytes);
        sound.bytes = info.dataBytes;
        sound.numSamples = pcm16SampleCount(info);
    }
    info.release();
}
