#pragma once

#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// libpulse hands its objects between its own threads through atomics that ThreadSanitizer
// cannot see (the library is not instrumented), so it reports races on the library's own
// memory. A test program whose process talks to the daemon through the pulse plugin
// writes this once, at namespace scope.
#define SONOVAR_IGNORE_LIBPULSE_RACES()                                                                  \
    extern "C" const char* __tsan_default_suppressions()                                                \
    {                                                                                                   \
        return "race:libpulse\n";                                                                       \
    }

// A child process of a test, killed should the test process die first.
class TestChildProcess
{
public:
    // Starts `argv` (the program looked up in PATH) with the environment `env` (the whole
    // of it), its output written to outPath (or dropped when empty). pid() is -1 when the
    // program cannot be started.
    TestChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& outPath = std::string())
    {
        const std::string program = findProgram(argv.at(0));
        if (program.empty())
            return;
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : env)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const std::string out = outPath.empty() ? std::string("/dev/null") : outPath;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0)
        {
            // Only async-signal-safe calls until exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int devNull = open("/dev/null", O_RDWR);
            if (fd < 0 || devNull < 0)
                _exit(127);
            dup2(devNull, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            execve(program.c_str(), args.data(), envp.data());
            _exit(127);
        }
    }
    ~TestChildProcess()
    {
        if (m_pid <= 0 || m_ended)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    TestChildProcess(const TestChildProcess&) = delete;
    TestChildProcess& operator=(const TestChildProcess&) = delete;

    int pid() const { return m_pid; }
    bool running() const { return m_pid > 0 && !m_ended; }
    // Whether the process has ended (it is reaped then).
    bool hasEnded()
    {
        if (m_pid <= 0 || m_ended)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_ended = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    void signal(int number)
    {
        if (running())
            kill(m_pid, number);
    }

    // Waits at most `limit` for the process to end; its exit code, or -1 when it did not
    // exit normally or is still running (it is killed then).
    int wait(std::chrono::milliseconds limit)
    {
        if (m_pid <= 0)
            return -1;
        if (m_ended)
            return m_exitCode;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            status = -1;
        }
        m_ended = true;
        m_exitCode = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_exitCode;
    }

    // The program's path from PATH, or empty.
    static std::string findProgram(const std::string& name)
    {
        if (name.find('/') != std::string::npos)
            return access(name.c_str(), X_OK) == 0 ? name : std::string();
        const char* path = std::getenv("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size())
        {
            size_t end = folders.find(':', start);
            if (end == std::string::npos)
                end = folders.size();
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (end > start && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return std::string();
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
};

// A PulseAudio user daemon of the test's own with one null sink, its socket and runtime
// files in a temporary folder of its own, so that tests running side by side never meet.
// While the object exists alsa-lib in this process reads only a configuration whose
// "default" PCM leads to it through the pulse plugin, next to a hinted "jack" PCM (whose
// library complains on the standard error stream when no JACK server runs); environment()
// gives a child process the same. The daemon ends with the object, also when a test fails.
class PulseTestServer
{
public:
    static constexpr const char* kSink = "sonovar_test";

    static bool isInstalled() { return !TestChildProcess::findProgram("pulseaudio").empty(); }

    PulseTestServer()
    {
        const std::string config = "pcm.!default { type pulse server \"" + server() +
                                   "\" hint { show on description \"Sound server\" } }\n"
                                   "ctl.!default { type pulse server \"" + server() + "\" }\n"
                                   "pcm.jack { type jack playback_ports { 0 system:playback_1 1 system:playback_2 }"
                                   " capture_ports { 0 system:capture_1 1 system:capture_2 }"
                                   " hint { show on description \"JACK Audio Connection Kit\" } }\n";
        writeFileBytes(m_dir.file("asound.conf"), config);
        // The daemon runs as whoever runs the tests (root on CI, which it allows with a
        // warning), without a session bus, a display or a configuration of the user's.
        std::vector<std::string> env = {"HOME=" + m_dir.path(), "XDG_RUNTIME_DIR=" + m_dir.path(),
                                        "XDG_CONFIG_HOME=" + m_dir.file("config"),
                                        "PULSE_RUNTIME_PATH=" + m_dir.path(), "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                        "DBUS_SYSTEM_BUS_ADDRESS=disabled:"};
        if (const char* path = std::getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        m_daemon = std::make_unique<TestChildProcess>(
            std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                     "--use-pid-file=no", "--disable-shm=yes", "--log-level=warning",
                                     std::string("--load=module-null-sink rate=48000 sink_name=") + kSink,
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socketPath()},
            env, m_dir.file("pulseaudio.log"));
        m_started = m_daemon->pid() > 0 && waitUntilAccepting();
        setenv("ALSA_CONFIG_PATH", m_dir.file("asound.conf").c_str(), 1);
    }
    ~PulseTestServer()
    {
        unsetenv("ALSA_CONFIG_PATH");
        m_daemon->signal(SIGCONT);
        m_daemon->signal(SIGTERM);
        m_daemon->wait(std::chrono::seconds(10));
    }
    PulseTestServer(const PulseTestServer&) = delete;
    PulseTestServer& operator=(const PulseTestServer&) = delete;

    // Whether the daemon runs and takes connections; its log otherwise.
    bool started() const { return m_started; }
    std::string log() const { return readFileBytes(m_dir.file("pulseaudio.log")); }

    std::string socketPath() const { return m_dir.file("native"); }
    std::string server() const { return "unix:" + socketPath(); }
    std::string configPath() const { return m_dir.file("asound.conf"); }

    // For a child process: the same ALSA configuration and server.
    std::vector<std::string> environment() const
    {
        return {"ALSA_CONFIG_PATH=" + configPath(), "PULSE_SERVER=" + server()};
    }

    // Freezes the daemon (it keeps its socket, and answers nobody), and lets it go on.
    void pause() { m_daemon->signal(SIGSTOP); }
    void resume() { m_daemon->signal(SIGCONT); }

    // Runs a client program of the daemon (pactl, parec) to its end; its output.
    std::string run(std::vector<std::string> argv, const std::string& name) const
    {
        argv.insert(argv.begin() + 1, "--server=" + server());
        TestChildProcess child(argv, clientEnvironment(), m_dir.file(name));
        child.wait(std::chrono::seconds(20));
        return readFileBytes(m_dir.file(name));
    }

    // The recording streams the daemon has, one line each.
    std::string sourceOutputs() const { return run({"pactl", "list", "short", "source-outputs"}, "outputs.txt"); }

    // Records the null sink's monitor as mono float at 48 kHz until stopped.
    class MonitorRecording
    {
    public:
        explicit MonitorRecording(const PulseTestServer& server)
            : m_path(server.m_dir.file("monitor.raw")),
              m_child({"parec", "--server=" + server.server(), std::string("--device=") + kSink + ".monitor",
                       "--format=float32le", "--rate=48000", "--channels=1", "--latency-msec=20", "--raw"},
                      server.clientEnvironment(), m_path)
        {
        }
        bool running() const { return m_child.running(); }
        // Bytes recorded so far.
        size_t recordedBytes() const { return readFileBytes(m_path).size(); }
        std::vector<float> stop()
        {
            m_child.signal(SIGINT);
            m_child.wait(std::chrono::seconds(10));
            const std::string bytes = readFileBytes(m_path);
            std::vector<float> samples(bytes.size() / sizeof(float));
            std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
            return samples;
        }

    private:
        std::string m_path;
        TestChildProcess m_child;
    };

    // Hears of every stream, client and device the daemon makes or drops from the moment
    // it is made.
    class EventWatch
    {
    public:
        explicit EventWatch(const PulseTestServer& server)
            : m_path(server.m_dir.file("events.txt")),
              m_child({"pactl", "--server=" + server.server(), "subscribe"}, server.clientEnvironment(), m_path)
        {
            // A change made after the watch subscribed is heard: the watch is ready once it
            // hears one.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_child.hasEnded() && std::chrono::steady_clock::now() < deadline)
            {
                server.run({"pactl", "set-sink-mute", kSink, "toggle"}, "mute.txt");
                if (readFileBytes(m_path).find("Event 'change' on sink") != std::string::npos)
                {
                    m_ready = true;
                    break;
                }
            }
            server.run({"pactl", "set-sink-mute", kSink, "0"}, "mute.txt");
        }
        bool ready() const { return m_ready; }
        std::string events() const { return readFileBytes(m_path); }

    private:
        std::string m_path;
        TestChildProcess m_child;
        bool m_ready = false;
    };

private:
    std::vector<std::string> clientEnvironment() const
    {
        std::vector<std::string> env = {"HOME=" + m_dir.path(), "XDG_RUNTIME_DIR=" + m_dir.path(),
                                        "PULSE_SERVER=" + server()};
        if (const char* path = std::getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        return env;
    }

    bool waitUntilAccepting() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath().c_str(), sizeof(address.sun_path) - 1);
        while (!m_daemon->hasEnded() && std::chrono::steady_clock::now() < deadline)
        {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            if (accepted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TempDir m_dir;
    std::unique_ptr<TestChildProcess> m_daemon;
    bool m_started = false;
};
