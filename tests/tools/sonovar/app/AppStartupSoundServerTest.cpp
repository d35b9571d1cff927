#include "Subprocess.h"

#include "audio/IAudioDevice.h"
#include "audio/ProcessAudioDevice.h"
#include "platform/AlsaPcmOpener.h"
#include "platform/AudioPlatform.h"
#include "sonovar/app/AppStartup.h"
#include "support/CapturedLog.h"
#include "support/PulseTestServer.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

// Last: X11 defines None.
#include "ToolWindow.h"

// Start-up on a desktop's sound path: ALSA's "default" through the pulse plugin to a
// sound server (the tests' own), next to a hinted JACK PCM with no JACK server.
namespace
{
using Clock = std::chrono::steady_clock;

const char* const kFallBack = "Warning: Failed to initialize sound system. Defaulting to NULL device.\n";
const char* const kTitle = "KORVEL Sonovar Tool 10.0.1";
// What the start-up may take beyond waiting for the server, on a loaded machine under a
// sanitizer. A start that waits for a stopped server's own time-out (half a minute per PCM)
// takes longer than the bound and this together.
constexpr std::chrono::seconds kStartSlack{25};

class AppStartupSoundServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PulseTestServer::isInstalled())
            GTEST_SKIP() << "needs the pulseaudio binary (scripts/install-deps installs it)";
        m_server = std::make_unique<PulseTestServer>();
        ASSERT_TRUE(m_server->started()) << m_server->log();
        writeFileBytes(m_dir.file("loop.wav"), pcm16Wav(std::vector<int16_t>(4410, 1000), 1, 44100));
        writeFileBytes(m_dir.file("car.kvtp"),
                       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar><source><loops>"
                       "<loop filename=\"loop.wav\" rpmMin=\"800\" rpmMax=\"1600\" rpmRecorded=\"1000\"/></loops>"
                       "</source></korvelSonovar>\n");
        // A user folder that keeps the window from asking the network for updates.
        const std::string userFolder = m_dir.file(std::string("data/") + kTitle + "/");
        std::filesystem::create_directories(userFolder);
        writeFileBytes(userFolder + "sonovarTool.xml",
                       "<sonovarTool><notificationUpdate enable=\"false\"/></sonovarTool>");
    }

    // The tool on ALSA (SONOVAR_AUDIO empty), pointed at the test's server.
    ProcessOptions toolOptions(bool withDisplay) const
    {
        ProcessOptions options;
        options.withDisplay = withDisplay;
        options.environment = m_server->environment();
        options.environment.insert(options.environment.end(),
                                   {"SONOVAR_AUDIO=", "HOME=" + m_dir.path(), "XDG_DATA_HOME=" + m_dir.file("data"),
                                    "XDG_CONFIG_HOME=" + m_dir.file("config")});
        return options;
    }

    struct BatchRun
    {
        int exitCode = -1;
        Clock::duration took{};
        std::string out;
        std::string err;
    };

    // A batch export of the project, killed should it run for a minute.
    BatchRun exportProject() const
    {
        BatchRun run;
        const Clock::time_point start = Clock::now();
        const int pid = startTool({"-file", m_dir.file("car.kvtp"), "-export"}, toolOptions(false),
                                  m_dir.file("out.txt"), m_dir.file("err.txt"));
        bool ended = false;
        while (!(ended = tryWaitTool(pid, run.exitCode)) && Clock::now() - start < std::chrono::minutes(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.took = Clock::now() - start;
        if (!ended)
        {
            kill(pid, SIGKILL);
            waitTool(pid);
        }
        run.out = readFileBytes(m_dir.file("out.txt"));
        run.err = readFileBytes(m_dir.file("err.txt"));
        return run;
    }

    // The project loader reports on the error stream; nothing else may be there.
    std::string loaderReport() const
    {
        const std::string path = m_dir.file("car.kvtp");
        return "Loading... '" + path + "'.\nOK: '" + path + "'.\n";
    }

    // The software device's loader table warns of raw WAV data; the null device's does not.
    std::string rawWarning() const { return "Warning (performance): Raw audio format " + m_dir.file("loop.wav") + ".\n"; }

    std::unique_ptr<PulseTestServer> m_server;
    TempDir m_dir;
};

// The process-wide device as start-up makes it on the ALSA platform; released afterwards.
class InProcessStartup
{
public:
    InProcessStartup() : m_audio("SONOVAR_AUDIO", nullptr) { installAudioPlatform(nullptr); }
    ~InProcessStartup()
    {
        ProcessAudioDevice::instance().install(nullptr);
        m_startup.exit();
    }
    AppStartup& startup() { return m_startup; }
    IAudioDevice* device() { return ProcessAudioDevice::instance().get(); }

private:
    ScopedEnvironment m_audio;
    AppStartup m_startup;
};
}

TEST_F(AppStartupSoundServerTest, AStoppedServerGivesTheNullDeviceWithTheWarningWithinTheBound)
{
    m_server->pause();
    InProcessStartup process;
    CapturedLog log;
    const Clock::time_point start = Clock::now();
    process.startup().initialise({"sonovarTool"});
    const Clock::duration took = Clock::now() - start;
    EXPECT_LT(took, kAlsaOpenTimeout + kStartSlack)
        << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ASSERT_NE(process.device(), nullptr);
    EXPECT_STREQ(process.device()->getDeviceName(), "NullAudioDevice");
    EXPECT_EQ(log.logged, std::string(kFallBack) + "Sound System\n  Driver: NULL\n");
}

TEST_F(AppStartupSoundServerTest, ABatchExportWithAStoppedServerEndsWithinTheBoundOnTheNullDevice)
{
    m_server->pause();
    const BatchRun run = exportProject();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_LT(run.took, kAlsaOpenTimeout + kStartSlack)
        << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(run.took).count() << " ms";
    EXPECT_EQ(run.out.find(rawWarning()), std::string::npos) << "not on the null device: " << run.out;
    EXPECT_EQ(run.err, loaderReport());
    m_server->resume();
    EXPECT_EQ(m_server->sourceOutputs(), "") << "a recording stream was left behind";
}

TEST_F(AppStartupSoundServerTest, ABatchExportWithTheServerOpensNoRecordingStreamAndPrintsNoComplaint)
{
    PulseTestServer::EventWatch watch(*m_server);
    ASSERT_TRUE(watch.ready());
    const BatchRun run = exportProject();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(rawWarning()), std::string::npos) << "not on the software device: " << run.out;
    EXPECT_EQ(run.err, loaderReport());
    // The playback stream comes and goes; no recording stream ever appears.
    EXPECT_NE(watch.events().find("Event 'new' on sink-input"), std::string::npos) << watch.events();
    EXPECT_EQ(watch.events().find("source-output"), std::string::npos) << watch.events();
    EXPECT_EQ(m_server->sourceOutputs(), "");
}

TEST_F(AppStartupSoundServerTest, TheWindowAppearsWithinTheBoundWithAStoppedServer)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the test command runs the suite under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XErrorHandler previousErrorHandler = XSetErrorHandler(ignoreXError);

    struct WindowRun
    {
        Window window = 0;
        Clock::duration took{};
        bool ended = false;
        int exitCode = -1;
    };
    const auto startAndClose = [&](const std::string& err) {
        WindowRun run;
        const Clock::time_point start = Clock::now();
        const int pid = startTool({}, toolOptions(true), m_dir.file("out.txt"), err);
        run.window = waitForWindowNamed(display, kTitle, pid, std::chrono::minutes(2));
        run.took = Clock::now() - start;
        run.ended = closeToolWindow(display, run.window, pid, run.exitCode, std::chrono::minutes(1));
        return run;
    };
    // A window start with the server answering is the measure of this machine's load at
    // the moment: a sanitized window start on a loaded machine takes tens of seconds.
    const WindowRun answered = startAndClose(m_dir.file("err-answered.txt"));
    m_server->pause();
    const WindowRun stopped = startAndClose(m_dir.file("err.txt"));
    XCloseDisplay(display);
    XSetErrorHandler(previousErrorHandler);
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    ASSERT_NE(answered.window, 0u) << "no window appeared with the server answering";
    ASSERT_NE(stopped.window, 0u) << "no window appeared";
    EXPECT_LT(stopped.took - answered.took, kAlsaOpenTimeout + kStartSlack)
        << "the window took " << ms(stopped.took) << " ms, against " << ms(answered.took)
        << " ms with the server answering";
    EXPECT_TRUE(answered.ended && stopped.ended) << "the window did not close";
    EXPECT_EQ(answered.exitCode, 0);
    EXPECT_EQ(stopped.exitCode, 0);
    EXPECT_EQ(readFileBytes(m_dir.file("err.txt")), "");
}
