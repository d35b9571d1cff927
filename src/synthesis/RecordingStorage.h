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
        // Whole samples only: the odd last byte of a data chunk is no sample, and
        // a runtime file whose raw sound holds other than two bytes per sample is
        // refused by its reader.
        const uint32_t count = info.data != nullptr ? pcm16SampleCount(info) : 0;
        sound.format = 0;
        sound.pcmData.reset(new int16_t[count]());
        if (count > 0)
            memcpy(sound.pcmData.get(), info.data, static_cast<size_t>(count) * 2);
        sound.bytes = count * 2;
        sound.numSamples = count;
    }
    info.release();
}
