#pragma once

// The engine sound as the play panel plays it, for tests of what the load simulation
// panels make heard: a steady-loop model of one sine loop, the engine stream over a
// mixer, and the software device's real output thread rendering to a stepped virtual
// endpoint whose frames the test reads back (no sleeps).

#include "audio/AudioFileInfo.h"
#include "audio/IAudioBuffer.h"
#include "audio/IAudioSource.h"
#include "audio/SoftAudioDevice.h"
#include "audio/core/BackendFixture.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"
#include "support/Goertzel.h"
#include "support/RenderedChannels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The model objects a mixer plays in steady-loop mode: an engine loop of a sine at
// `frequency` (0.5 full scale) for 1000..5000 RPM rooted at 3000 RPM, no exhaust, start and
// stop sounds without samples, so that the engine sounds at once, at 3000 RPM, and stops
// at once.
struct SineEngineModel
{
    explicit SineEngineModel(double frequency)
    {
        // A whole number of periods, so that the loop repeats seamlessly.
        const double periods = std::max(1.0, std::round(frequency * 0.1));
        const uint32_t samples = static_cast<uint32_t>(std::lround(periods * 44100.0 / frequency));
        LoopData loop;
        loop.name = "sine.wav";
        loop.rpmMin = 1000.0f;
        loop.rpmMax = 5000.0f;
        loop.rpmRoot = 3000.0f;
        loop.format = 0;
        loop.numSamples = samples;
        loop.bytes = samples * 2;
        loop.pcmData.reset(new int16_t[samples]);
        for (uint32_t i = 0; i < samples; ++i)
        {
            const double phase = 6.283185307179586 * periods * i / samples;
            loop.pcmData[i] = static_cast<int16_t>(std::lround(16384.0 * std::sin(phase)));
        }
        engineLoops.loops.push_back(std::move(loop));
        for (StaticSoundRuntimeSettings* sound : {&start, &startAlternative, &stop})
        {
            sound->name = "silence.wav";
            sound->format = 0;
            sound->rpm = 3000;
        }
    }

    // The mixer plays these with the given load settings (the panels' live objects).
    bool configure(EngineSoundMixer& mixer, LoadSimulationRuntimeSettings* engineLoad,
                   LoadSimulationRuntimeSettings* exhaustLoad)
    {
        return mixer.configure(2, &acc, &dec, &engineLoops, &start, &startAlternative, &stop, engineLoad,
                               exhaustLoad, &exhaustLoops, &fadeMaxTimeMs);
    }

    GranularSynthesisRuntimeSettings acc;
    GranularSynthesisRuntimeSettings dec;
    SteadyLoopRuntimeSettings engineLoops;
    SteadyLoopRuntimeSettings exhaustLoops;
    StaticSoundRuntimeSettings start;
    StaticSoundRuntimeSettings startAlternative;
    StaticSoundRuntimeSettings stop;
    uint32_t fadeMaxTimeMs = 0;
};

// The software device on a stepped virtual endpoint at the model's rate (so what the
// mixer renders reaches the endpoint without resampling) and the engine stream over a
// mixer, its voice played endlessly at volume 1.
class EngineOutputRig
{
public:
    EngineOutputRig() : m_platform(std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped))
    {
        installAudioPlatform(m_platform);
        m_platform->addEndpoint(outputEndpoint("out", 44100));
        m_platform->flushNotifications();
        m_device = std::make_unique<SoftAudioDevice>();
        m_ready = m_device->init(AudioDeviceSettings()) && idle();
    }

    // The voice and the stream go before the device; the mixer is the caller's.
    ~EngineOutputRig()
    {
        m_source.reset();
        m_buffer.reset();
        m_stream.reset();
        m_device.reset();
        installAudioPlatform(nullptr);
    }

    EngineOutputRig(const EngineOutputRig&) = delete;
    EngineOutputRig& operator=(const EngineOutputRig&) = delete;

    // Starts the mixer at rpm and load and plays its stream.
    bool play(EngineSoundMixer& mixer, float rpm, float load)
    {
        if (!m_ready)
            return false;
        mixer.setUseMainGenerator(true);
        mixer.setRpm(rpm);
        mixer.setTargetLoad(load);
        mixer.startPlay();
        m_stream = std::make_unique<SonovarToolStreamSource>(&mixer);
        AudioFileInfo info;
        m_stream->describe(info);
        m_buffer.reset(m_device->createBuffer(info));
        AudioSourceDesc desc;
        desc.buffer = m_buffer.get();
        m_source.reset(m_device->createSource(desc));
        if (m_source == nullptr)
            return false;
        m_source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
        return true;
    }

    // 16 ms of the endpoint's clock pass; the output thread renders them meanwhile, and
    // is done with them when endTick returns. Between the two the caller may work
    // beside the rendering.
    void beginTick() { m_platform->tick(16 * kMs); }
    bool endTick()
    {
        const bool settled = idle();
        m_device->update();
        return settled;
    }
    bool tick()
    {
        beginTick();
        return endTick();
    }
    bool run(double seconds)
    {
        bool settled = true;
        const int ticks = static_cast<int>(std::ceil(seconds * 1000.0 / 16.0));
        for (int i = 0; i < ticks; ++i)
            settled = tick() && settled;
        return settled;
    }

    // Forgets what the endpoint received so far.
    void clear() { m_platform->clearRendered("out"); }
    // The left channel received since the last clear.
    std::vector<float> left() const { return leftChannel(m_platform->renderedSamples("out")); }
    // Root mean square of the last `seconds` of the left channel.
    double lastRms(double seconds) const
    {
        const std::vector<float> last = lastSamples(left(), static_cast<size_t>(seconds * 44100.0));
        if (last.empty())
            return 0.0;
        double sum = 0.0;
        for (float sample : last)
            sum += static_cast<double>(sample) * sample;
        return std::sqrt(sum / static_cast<double>(last.size()));
    }

    bool isReady() const { return m_ready; }
    IAudioSource* source() const { return m_source.get(); }
    SonovarToolStreamSource* stream() const { return m_stream.get(); }

private:
    bool idle()
    {
        m_platform->flushNotifications();
        return m_platform->settle();
    }

    std::shared_ptr<VirtualAudioPlatform> m_platform;
    std::unique_ptr<SoftAudioDevice> m_device;
    std::unique_ptr<SonovarToolStreamSource> m_stream;
    std::unique_ptr<IAudioBuffer> m_buffer;
    std::unique_ptr<IAudioSource> m_source;
    bool m_ready = false;
};

// Power of a signal at one frequency (Hz) at 44100 Hz, per sample squared.
inline double powerAt(const std::vector<float>& samples, double frequency)
{
    const double n = static_cast<double>(std::max<size_t>(samples.size(), 1));
    return goertzelPower(samples, frequency, 44100.0) / (n * n);
}
