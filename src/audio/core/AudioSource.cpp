/*
 * Base behaviour for sounds and their playing instances, chiefly a generic seek that works by
 * playing audio into a scratch buffer and dropping it.
 */
#include "audio/core/AudioSource.h"

#include "audio/core/Core.h"
#include "audio/core/Filter.h"

#include <algorithm>
#include <cmath>

namespace SoLoud
{
AudioCollider::~AudioCollider() = default;

AudioAttenuator::~AudioAttenuator() = default;

AudioSourceInstance::AudioSourceInstance() = default;

AudioSourceInstance::~AudioSourceInstance()
{
    // Filter instances belong to the playing instance, unlike the Filter pointers in AudioSource,
    // which are not deleted here.
    for (FilterInstance* filter : mFilter)
        delete filter;
}

result AudioSourceInstance::seek(double aSeconds, float* aScratch, unsigned int aScratchSize)
{
    double distance = aSeconds - mStreamPosition;
    // Audio can only be skipped forwards: from 3 s to 5 s skips 2 s, while going to 1 s rewinds
    // and skips 1 s. A failed rewind leaves mStreamPosition unchanged.
    if (distance <= 0.0)
    {
        const result rewound = rewind();
        if (rewound != SO_NO_ERROR)
            return rewound;
        distance = aSeconds;
    }
    // Frames of the sound itself, so the base rate (not the rate after speed changes).
    double frames = std::floor(static_cast<double>(mBaseSamplerate) * distance);
    const unsigned int piece = std::max(1u, aScratchSize / std::max(1u, mChannels));
    while (frames > 0.0)
    {
        const unsigned int count = static_cast<unsigned int>(std::min(frames, static_cast<double>(piece)));
        // Passing count as the buffer size packs the channels closely, so 2048 scratch floats hold
        // 1024 stereo frames.
        getAudio(aScratch, count, count);
        frames -= count;
    }
    mStreamPosition = aSeconds;
    return SO_NO_ERROR;
}

result AudioSourceInstance::rewind()
{
    return NOT_IMPLEMENTED;
}

float AudioSourceInstance::getInfo(unsigned int)
{
    return 0.0f;
}

AudioSource::AudioSource() = default;

void AudioSource::setFilter(unsigned int aFilterId, Filter* aFilter)
{
    if (aFilterId >= FILTERS_PER_STREAM)
        return;
    mFilter[aFilterId] = aFilter;
}

AudioSource::~AudioSource()
{
    if (mSoloud)
        mSoloud->stopAudioSource(*this);
}
}
