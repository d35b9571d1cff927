#pragma once

#include "ControlEvents.h"
#include "GuiTest.h"
#include "support/RenderedChannels.h"
#include "support/SineLoops.h"

#include "audio/NullAudioDevice.h"
#include "audio/ProcessAudioDevice.h"
#include "audio/SoftAudioDevice.h"
#include "platform/AudioPlatform.h"
#include "platform/PerformanceCounter.h"
#include "platform/VirtualAudioPlatform.h"
#include "audio/IAudioSource.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "synthesis/StaticSoundSettings.h"
#include "support/Goertzel.h"
#include "support/SoundFixtures.h"
#include "synthesis/MixerRig.h"

#include <wx/event.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The sound output of a window test: the process-wide device that the main
// frame takes when it is made, and the clock that moves it.
//  - Stepped: the software device on a virtual 44100 Hz stereo endpoint whose
//    clock moves only by tick; its output thread renders each step.
//  - RealTime: the same endpoint at real-time pace, the output thread mixing
//    all the time (threads tests).
//  - Null: the silent device on a stepped counter; the panel's timer pulls.
class TestOutput
{
public:
    enum class Kind
    {
        Stepped,
        RealTime,
        Null,
    };

    static constexpr uint32_t kRate = 44100;
    static constexpr int64_t kMs = VirtualAudioPlatform::kMillisecond;

    explicit TestOutput(Kind kind) : m_kind(kind)
    {
        if (kind == Kind::Null)
        {
            m_device = new NullAudioDevice(&m_counter);
            m_device->init(AudioDeviceSettings());
        }
        else
        {
            platform = std::make_shared<VirtualAudioPlatform>(kind == Kind::Stepped ? VirtualClock::Stepped
                                                                                    : VirtualClock::RealTime);
            installAudioPlatform(platform);
            VirtualEndpointConfig endpoint;
            endpoint.id = "out";
            endpoint.name = "Output out";
            endpoint.mixFormat = makeExtensibleAudioFormat(AudioSubFormat::IeeeFloat, 32, 2, kRate, 0x3);
            endpoint.policy = VirtualFormatPolicy::ProposeClosest;
            platform->addEndpoint(endpoint);
            platform->flushNotifications();
            m_device = new SoftAudioDevice();
            EXPECT_TRUE(m_device->init(AudioDeviceSettings()));
            settle();
        }
        ProcessAudioDevice::instance().install(m_device);
    }

    // After the frame has gone: the device stops its output thread.
    ~TestOutput()
    {
        ProcessAudioDevice::instance().install(nullptr);
        if (platform != nullptr)
            installAudioPlatform(nullptr);
    }

    IAudioDevice* device() const { return m_device; }

    // Notifications delivered and, on the stepped clock, the output thread
    // waiting with nothing left to do.
    void settle()
    {
        if (platform == nullptr)
            return;
        platform->flushNotifications();
        if (m_kind == Kind::Stepped)
        {
            EXPECT_TRUE(platform->settle());
        }
    }

    // 16 ms pass; the output thread has rendered them when this returns.
    void tick()
    {
        if (m_kind == Kind::Null)
        {
            m_counter.stepMilliseconds(16.0);
            return;
        }
        if (m_kind == Kind::Stepped)
        {
            platform->tick(16 * kMs);
            settle();
        }
    }

    // Left channel of what the endpoint received so far.
    std::vector<float> left() const
    {
        if (platform == nullptr)
            return {};
        return leftChannel(platform->renderedSamples("out"));
    }

    std::vector<float> lastLeft(double seconds) const
    {
        return lastSamples(left(), static_cast<size_t>(seconds * kRate));
    }

    void clearRendered()
    {
        if (platform != nullptr)
            platform->clearRendered("out");
    }

    std::shared_ptr<VirtualAudioPlatform> platform;

private:
    Kind m_kind;
    SteppedPerformanceCounter m_counter;
    IAudioDevice* m_device = nullptr;
};

// A test's step of the play panel: 16 ms of the output, then the panel's timer.
inline void step(TestOutput& output, PlayPanelLight* panel, int ticks = 1)
{
    for (int i = 0; i < ticks; ++i)
    {
        output.tick();
        panel->getTimer()->Notify();
    }
}

inline void stepSeconds(TestOutput& output, PlayPanelLight* panel, double seconds)
{
    step(output, panel, static_cast<int>(std::ceil(seconds * 1000.0 / 16.0)));
}

// What the core makes of a mixed value on a centred mono voice (each stereo
// channel gets 1/sqrt(2) of it, then the core's round-off clipping).
inline float heardFromCentre(float y)
{
    const float x = y * 0.70710677f;
    return (0.87f * x - 0.1f * (x * x * x)) * 0.95f;
}

// The strongest frequency of the output between lo and hi, in steps of 0.5 Hz.
inline double dominantFrequency(const std::vector<float>& samples, double lo, double hi)
{
    return dominantFrequency(samples, TestOutput::kRate, lo, hi, 0.5);
}

inline double meanOf(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float v : samples)
        sum += v;
    return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

// Spread of the samples about their mean.
inline double rippleOf(const std::vector<float>& samples)
{
    const double mean = meanOf(samples);
    double sum = 0.0;
    for (float v : samples)
        sum += (v - mean) * (v - mean);
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

inline double peakOf(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float v : samples)
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak;
}

// A main frame playing through a test output. The panel's own timer is
// stopped: the tests run it themselves, after each step of the output (or,
// at real-time pace, now and then).
class PlaybackTest : public GuiTest
{
protected:
    void openFrame(TestOutput::Kind kind = TestOutput::Kind::Stepped, const MainFrameOptions& options = {})
    {
        output.reset(new TestOutput(kind));
        frame = openMainFrame(options);
        panel = frame->getPlayPanel();
        panel->getTimer()->hold(true);
    }

    void TearDown() override
    {
        GuiTest::TearDown();
        output.reset();
    }

    void step(int ticks = 1) { ::step(*output, panel, ticks); }
    void stepSeconds(double seconds) { ::stepSeconds(*output, panel, seconds); }

    // Steps until the engine voice has stopped; false when it still plays after `ticks`.
    bool stepUntilVoiceStopped(int ticks = 200)
    {
        for (int i = 0; i < ticks && panel->engineVoice != nullptr && panel->engineVoice->isPlaying(); ++i)
            step();
        return panel->engineVoice == nullptr || !panel->engineVoice->isPlaying();
    }

    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
    }

    void setStartSound(StaticSoundRuntimeSettings sound)
    {
        static_cast<StaticSoundRuntimeSettings&>(*frame->getStartSound()) = std::move(sound);
    }

    void setStopSound(StaticSoundRuntimeSettings sound)
    {
        static_cast<StaticSoundRuntimeSettings&>(*frame->getStopSound()) = std::move(sound);
    }

    std::unique_ptr<TestOutput> output;
    TessaroFrame* frame = nullptr;
    PlayPanelLight* panel = nullptr;
};
