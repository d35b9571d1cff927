// The play panel's 16 ms refresh runs only while something plays or previews,
// and its ticks do not send idle events through the window tree: an idle
// window costs next to nothing, a playing one only what its read-outs need.
// The event loop runs here as the application runs it (the toolkit decides
// when idle processing happens), and the window thread's own CPU time is read
// back; the checks are on the timer, with a generous bound on the CPU share.

#include "PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace
{
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct IdleCounter
{
    void onIdle(wxIdleEvent& event)
    {
        event.Skip();
        ++passes;
    }
    int passes = 0;
};

struct LoopRun
{
    double seconds = 0.0;
    double cpuShare = 0.0;  // of one core, on the window thread
    int idlePasses = 0;     // idle rounds that reached the window
};

// Runs the toolkit's event loop for the duration as the application's loop
// does: it blocks until an event, a timer or the toolkit's idle processing.
LoopRun runEventLoopFor(wxWindow* window, std::chrono::milliseconds duration)
{
    IdleCounter counter;
    window->Bind(wxEVT_IDLE, &IdleCounter::onIdle, &counter);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    for (auto now = start; now < start + duration; now = std::chrono::steady_clock::now())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + duration - now);
        loop->DispatchTimeout(static_cast<unsigned long>(std::max<long long>(left.count(), 1)));
    }
    LoopRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuShare = (threadCpuSeconds() - cpuStart) / run.seconds;
    window->Unbind(wxEVT_IDLE, &IdleCounter::onIdle, &counter);
    run.idlePasses = counter.passes;
    return run;
}

class PlayPanelRefreshTimerTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        if (HasFatalFailure())
            return;
        openFrame(TestOutput::Kind::RealTime);
        // The rig holds the timer for tests that step it; these let it run.
        panel->getTimer()->hold(false);
        runUntilIdle();
    }

    void addLoops()
    {
        std::vector<LoopData>& loops = frame->getEngineLoops()->loops;
        loops.push_back(pcmSineLoop(100.0, 800.0f, 2000.0f, 1200.0f));
        loops.push_back(pcmSineLoop(150.0, 1600.0f, 3000.0f, 2400.0f));
    }

    std::string writeSound(const std::string& name, uint32_t samples)
    {
        const std::string path = folders->file(name);
        writeFileBytes(path, pcm16Wav(std::vector<int16_t>(samples, 8000), 1, 44100));
        return path;
    }

    bool ticking() const { return panel->getTimer()->isTicking(); }
};
}

TEST_F(PlayPanelRefreshTimerTest, AnIdleWindowLeavesTheRefreshTimerStopped)
{
    const struct
    {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"fresh start", [] {}},
        {"loops loaded, nothing playing", [&] { addLoops(); }},
        {"after playback has ended", [&] {
             pressToggle(panel->playToggle, true);
             ASSERT_TRUE(ticking());
             pressToggle(panel->playToggle, false);
             ASSERT_TRUE(waitUntil([&] { return !panel->engineVoice->isPlaying(); }));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.prepare();
        EXPECT_TRUE(waitUntil([&] { return !ticking(); })) << "the refresh timer runs with nothing to show";
        runUntilIdle();
        const LoopRun run = runEventLoopFor(frame, std::chrono::milliseconds(3000));
        EXPECT_FALSE(ticking());
        // A timer of 16 ms with idle rounds through the window tree costs several
        // per cent of a core; idle, the window thread sleeps.
        EXPECT_LT(run.cpuShare, 0.01) << "an idle window busies its thread: " << run.cpuShare * 100 << " % over "
                                      << run.seconds << " s";
        EXPECT_LT(run.idlePasses, 10) << "idle rounds in " << run.seconds << " s of an idle window";
    }
}

TEST_F(PlayPanelRefreshTimerTest, PlaybackRunsTheTimerWithoutIdleRoundsAndItStopsOnceTheSoundHasEnded)
{
    addLoops();
    ASSERT_FALSE(ticking());
    pressToggle(panel->playToggle, true);
    pressToggle(panel->loudnessToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_TRUE(ticking()) << "playback starts the refresh";

    const LoopRun run = runEventLoopFor(frame, std::chrono::milliseconds(2000));
    EXPECT_TRUE(ticking());
    // The read-outs need the output thread's blocks, which a loaded machine may deliver late.
    EXPECT_TRUE(waitUntil([&] { return !panel->momentaryText->GetValue().empty(); }))
        << "the read-outs move while the sound plays";
    // About 125 ticks in two seconds; none of them may send the window tree idle events (the
    // window thread's cost while playing is printed, not asserted: it depends on the build).
    EXPECT_LT(run.idlePasses, 15) << "idle rounds in " << run.seconds << " s of playback";
    // Standard output is the log view's while the frame lives.
    std::fprintf(stderr, "[ measured ] window thread while playing: %.2f %% of a core, %d idle rounds in %.2f s\n",
                 run.cpuShare * 100, run.idlePasses, run.seconds);

    // Play released: the stop request ends the stream, the timer stops the voice, then itself.
    pressToggle(panel->playToggle, false);
    EXPECT_TRUE(waitUntil([&] { return !ticking(); })) << "the refresh runs on after the sound has ended";
    EXPECT_FALSE(panel->engineVoice->isPlaying());

    // Space starts it again; stop cuts playback and the timer follows.
    sendCommand(CommandId::PlayStop);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_TRUE(ticking());
    panel->stop();
    EXPECT_TRUE(waitUntil([&] { return !ticking(); }));
}

TEST_F(PlayPanelRefreshTimerTest, APreviewRunsTheTimerUntilItHasPlayed)
{
    ASSERT_TRUE(panel->prepareStaticSound(writeSound("preview.wav", 4410), 0.0f));
    EXPECT_FALSE(ticking()) << "a prepared preview does not play yet";
    ASSERT_TRUE(panel->restartStaticSound());
    EXPECT_TRUE(ticking()) << "the preview starts the refresh";
    EXPECT_TRUE(waitUntil([&] { return !ticking(); })) << "the refresh runs on after the preview has played";
    EXPECT_FALSE(panel->staticVoice->isPlaying()) << "the timer ends the preview's voice at its end";

    // The frame's Play/Stop Source, and a preview stopped early.
    panel->togglePreview();
    EXPECT_TRUE(ticking());
    panel->togglePreview();
    EXPECT_TRUE(waitUntil([&] { return !ticking(); }));
}
