// How soon a slider reaches the sound, counted in blocks on the stepped
// endpoint, and the timer's independence from the render loop's lock.

#include "PlaybackRig.h"

#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/SteadyLoopSettings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
class PlayPanelResponseTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        if (HasFatalFailure())
            return;
        openFrame();
        frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
        *frame->getFadeMaxTimeMs() = 1000;
        pressToggle(panel->playToggle, true);
        // The meter counts the blocks the stream delivers.
        panel->streamSource->setMetering(true);
        stepSeconds(0.3);
    }

    // Steps the output (not the timer) until the stream has delivered one more block.
    void renderOneBlock()
    {
        const uint32_t before = panel->streamSource->getMeterBlockCount();
        for (int i = 0; i < 10 && panel->streamSource->getMeterBlockCount() == before; ++i)
            output->tick();
        ASSERT_EQ(panel->streamSource->getMeterBlockCount(), before + 1);
    }
};
}

TEST_F(PlayPanelResponseTest, TheFirstBlockAfterAnRpmMoveHeadsForTheNewRpm)
{
    EngineSoundMixer* mixer = frame->getMixer();
    ASSERT_EQ(mixer->getRpm(), 800.0f);
    moveSlider(panel->rpmSlider, 2800);
    renderOneBlock();
    // 2200 RPM over the 1000 ms fade time: 2200 RPM/s, 1024 samples a block.
    const float perBlock = 2200.0f * 1024.0f / 44100.0f;
    EXPECT_NEAR(mixer->getRpm(), 800.0f + perBlock, 0.01f);
    renderOneBlock();
    EXPECT_NEAR(mixer->getRpm(), 800.0f + 2.0f * perBlock, 0.01f);
}

TEST_F(PlayPanelResponseTest, TheFirstBlockAfterALoadMoveTakesAFifthOfTheWay)
{
    EngineSoundMixer* mixer = frame->getMixer();
    ASSERT_EQ(mixer->getLoad(), 0.0f);
    moveSlider(panel->loadFactorSlider, 100);
    for (float expected : {0.2f, 0.4f, 0.6f})
    {
        renderOneBlock();
        EXPECT_NEAR(mixer->getLoad(), expected, 1e-6f);
    }
}

TEST_F(PlayPanelResponseTest, TheTimerRunsWhileTheRenderLoopIsHeldOff)
{
    // Another thread holds the render loop's lock, as a long render would; the
    // timer's read-outs do not wait for it.
    std::mutex gate;
    std::condition_variable changed;
    bool locked = false;
    bool notified = false;
    bool timedOut = false;
    std::thread holder([&] {
        std::unique_lock<std::mutex> render = panel->lockRender();
        std::unique_lock<std::mutex> state(gate);
        locked = true;
        changed.notify_all();
        // Bounded, so that a timer that does wait fails the test instead of hanging it.
        timedOut = !changed.wait_for(state, std::chrono::seconds(5), [&] { return notified; });
    });
    {
        std::unique_lock<std::mutex> state(gate);
        changed.wait(state, [&] { return locked; });
    }
    for (int i = 0; i < 5; ++i)
        panel->getTimer()->Notify();
    {
        std::lock_guard<std::mutex> state(gate);
        notified = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_FALSE(timedOut) << "the timer waited for the render loop";
}
