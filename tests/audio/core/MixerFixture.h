#pragma once

#include "audio/core/Core.h"

#include <memory>
#include <mutex>
#include <vector>

// A core set up the way the device and its backend do it (audio mutex, postinit,
// 256 active voices) whose blocks the tests mix by hand.
struct MixerFixture
{
    explicit MixerFixture(unsigned int rate = 44100, unsigned int framesPerMix = 441,
                          unsigned int speakerMode = SoLoud::Core::SPEAKERS_STEREO,
                          unsigned int flags = SoLoud::Core::CLIP_ROUNDOFF)
        : core(std::make_unique<SoLoud::Core>())
    {
        core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
        core->postinit(rate, framesPerMix, flags, speakerMode);
        core->setMaxActiveVoiceCount(256);
    }

    // One block, clipped: channel c of the result at c * frames.
    std::vector<float> mix(unsigned int frames)
    {
        core->mix(frames);
        return std::vector<float>(core->mScratch.mData, core->mScratch.mData + static_cast<size_t>(frames) * core->mChannels);
    }

    // One block, before clipping and the global volume.
    std::vector<float> mixUnclipped(unsigned int frames)
    {
        core->mix(frames);
        return std::vector<float>(core->mOutputScratch.mData,
                                  core->mOutputScratch.mData + static_cast<size_t>(frames) * core->mChannels);
    }

    std::unique_ptr<SoLoud::Core> core;
};
