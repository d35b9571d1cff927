#pragma once

#include "audio/core/AudioSource.h"
#include "audio/core/CoreTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

// A sound held in memory (planar: channel c's frames follow channel c - 1's) that the
// mixer core can play: short reads at its end, and it can rewind (for looping) unless
// told otherwise.
class MemorySound : public SoLoud::AudioSource
{
public:
    MemorySound(std::vector<float> planar, unsigned int channels, float sampleRate = 44100.0f)
        : m_data(std::move(planar)), m_frames(static_cast<unsigned int>(m_data.size()) / channels)
    {
        mChannels = channels;
        mBaseSamplerate = sampleRate;
    }

    // `frames` frames of one value on every channel.
    static MemorySound constant(float value, unsigned int frames, unsigned int channels = 1,
                                float sampleRate = 44100.0f)
    {
        return MemorySound(std::vector<float>(static_cast<size_t>(frames) * channels, value), channels, sampleRate);
    }

    class Instance : public SoLoud::AudioSourceInstance
    {
    public:
        explicit Instance(const MemorySound& sound) : m_sound(sound) {}

        unsigned int getAudio(float* buffer, unsigned int frames, unsigned int stride) override
        {
            const unsigned int count = std::min(frames, m_sound.m_frames - m_position);
            for (unsigned int c = 0; c < mChannels; ++c)
                std::memcpy(buffer + static_cast<size_t>(c) * stride,
                            m_sound.m_data.data() + static_cast<size_t>(c) * m_sound.m_frames + m_position,
                            count * sizeof(float));
            m_position += count;
            return count;
        }
        bool hasEnded() override { return m_position >= m_sound.m_frames; }
        SoLoud::result rewind() override
        {
            if (!m_sound.m_canRewind)
                return SoLoud::NOT_IMPLEMENTED;
            m_position = 0;
            mStreamPosition = 0.0;
            return SoLoud::SO_NO_ERROR;
        }

    private:
        const MemorySound& m_sound;
        unsigned int m_position = 0;
    };

    SoLoud::AudioSourceInstance* createInstance() override { return new Instance(*this); }

    bool m_canRewind = true;

private:
    std::vector<float> m_data;
    unsigned int m_frames;
};
