#pragma once

#include "audio/core/Core.h"
#include "audio/core/MixerFixture.h"
#include "audio/core/WasapiBackend.h"
#include "platform/AudioPlatform.h"
#include "platform/VirtualAudioPlatform.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

constexpr int64_t kMs = VirtualAudioPlatform::kMillisecond;

// An output endpoint whose mix format is the given layout and encoding, with 10 ms periods.
// Like a shared-mode device it takes only its mix format's rate, channels and encoding
// and proposes the mix format for anything else.
inline VirtualEndpointConfig outputEndpoint(const std::string& id, uint32_t rate = 48000, uint16_t channels = 2,
                                            uint32_t mask = 0x3, AudioSubFormat encoding = AudioSubFormat::IeeeFloat)
{
    VirtualEndpointConfig config;
    config.id = id;
    config.name = "Output " + id;
    config.mixFormat = makeExtensibleAudioFormat(encoding, encoding == AudioSubFormat::Pcm ? 16 : 32, channels, rate,
                                                 mask);
    config.policy = VirtualFormatPolicy::ProposeClosest;
    return config;
}

// An output endpoint that takes any format asked of it.
inline VirtualEndpointConfig acceptingEndpoint(const std::string& id, uint32_t rate = 48000, uint16_t channels = 2,
                                               uint32_t mask = 0x3)
{
    VirtualEndpointConfig config = outputEndpoint(id, rate, channels, mask);
    config.policy = VirtualFormatPolicy::Accept;
    return config;
}

// A core whose output backend runs on a stepped virtual platform installed for it.
struct BackendFixture
{
    BackendFixture()
        : platform(std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped)),
          core(std::make_unique<SoLoud::Core>())
    {
        core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
        installAudioPlatform(platform);
    }

    // The output thread is stopped before the core goes: the core's deinit checks its
    // mutex flag before it stops the backend, while the thread may still be mixing.
    ~BackendFixture()
    {
        SoLoud::cleanupWasapi(core.get());
        core.reset();
        installAudioPlatform(nullptr);
    }

    // As the device layer starts it: 4096 requested frames, then 256 active voices.
    SoLoud::result init(unsigned int rate = 0, unsigned int speakerMode = 0, unsigned int usage = 0)
    {
        // Endpoints added so far are announced before the backend listens.
        platform->flushNotifications();
        SoLoud::result result = SoLoud::initWasapi(core.get(), rate, 4096, speakerMode, usage);
        if (result == SoLoud::SO_NO_ERROR)
            core->setMaxActiveVoiceCount(256);
        return result;
    }

    SoLoud::WasapiBackend& backend() { return *static_cast<SoLoud::WasapiBackend*>(core->mBackendData); }

    // Notifications delivered and the output thread waiting with nothing left to do.
    bool idle()
    {
        platform->flushNotifications();
        return platform->settle();
    }

    // Plays `duration` of the endpoint's clock and lets the output thread answer.
    bool advance(int64_t duration = 10 * kMs)
    {
        platform->tick(duration);
        return idle();
    }

    std::shared_ptr<VirtualAudioPlatform> platform;
    std::unique_ptr<SoLoud::Core> core;
};

// What a core set up the same way renders in the given blocks when `sound` starts
// before block `startBlock`, interleaved.
inline std::vector<float> referenceOutput(unsigned int rate, unsigned int framesPerMix, unsigned int speakerMode,
                                          SoLoud::AudioSource& sound, const std::vector<unsigned int>& blocks,
                                          size_t startBlock = 0)
{
    SoLoud::Core* previous = sound.mSoloud;
    std::vector<float> interleaved;
    {
        MixerFixture mixer(rate, framesPerMix, speakerMode);
        for (size_t block = 0; block < blocks.size(); ++block)
        {
            if (block == startBlock)
                mixer.core->play(sound);
            const unsigned int frames = blocks[block];
            std::vector<float> planar = mixer.mix(frames);
            const unsigned int channels = mixer.core->mChannels;
            for (unsigned int i = 0; i < frames; ++i)
            {
                for (unsigned int c = 0; c < channels; ++c)
                    interleaved.push_back(planar[static_cast<size_t>(c) * frames + i]);
            }
        }
        mixer.core->stopAudioSource(sound);
    }
    sound.mSoloud = previous;
    return interleaved;
}
