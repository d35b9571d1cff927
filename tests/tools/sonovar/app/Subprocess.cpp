/*
 * Starts the tool as a child process with a controlled environment and collects its exit code and
 * output. Both runTool and startTool go through spawn, which builds the argument and environment
 * arrays and redirects the streams. runTool waits and reads the output back, while a caller of
 * startTool has to reap the process itself with waitTool or tryWaitTool.
 */
#include "Subprocess.h"

#include "support/TestSupport.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
std::vector<std::string> environmentFor(const ProcessOptions& options)
{
    auto replaced = [&options](const char* entry) {
        for (const std::string& own : options.environment)
        {
            // The length includes the '=', so "HOME=" does not match "HOMEDIR=x". Entries need the
            // NAME=value form, as the comparison rests on finding that sign.
            const size_t nameLength = own.find('=') + 1;
            if (std::strncmp(entry, own.c_str(), nameLength) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        if (!options.withDisplay && std::strncmp(*e, "DISPLAY=", 8) == 0)
            continue;
        // The inherited SONOVAR_AUDIO is dropped in any case; the value comes from the options or
        // from the default below.
        if (replaced(*e) || std::strncmp(*e, "SONOVAR_AUDIO=", 14) == 0)
            continue;
        env.emplace_back(*e);
    }
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    if (!replaced("SONOVAR_AUDIO="))
        env.emplace_back("SONOVAR_AUDIO=none");
    return env;
}

int spawn(const std::vector<std::string>& args, const ProcessOptions& options, const std::string* outPath,
          const std::string* errPath)
{
    std::vector<std::string> argv = {SONOVAR_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer into the strings of argv, so they are taken only once that vector is
    // complete: growing it later could move the strings.
    std::vector<char*> argp;
    for (std::string& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = environmentFor(options);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outPath != nullptr)
        posix_spawn_file_actions_addopen(&actions, 1, outPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errPath != nullptr)
        posix_spawn_file_actions_addopen(&actions, 2, errPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added. The output files are opened before the folder
    // changes, so relative output paths still count from the test's folder.
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself rather than setting errno.
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}
}

int waitTool(int pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool tryWaitTool(int pid, int& exitCode)
{
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR)
    {
    }
    if (ended == 0)
        return false;
    // A failed waitpid also counts as ended, with -1. After a true result the child is reaped and
    // its id must not be waited for again.
    exitCode = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

ProcessResult runTool(const std::vector<std::string>& args, const ProcessOptions& options)
{
    TempDir dir;
    std::string outPath = dir.file("out"), errPath = dir.file("err");
    ProcessResult result;
    // The streams go to files, not pipes, so a long output cannot block the child while the test
    // waits.
    result.exitCode = waitTool(spawn(args, options, &outPath, &errPath));
    result.out = readFileBytes(outPath);
    result.err = readFileBytes(errPath);
    return result;
}

int startTool(const std::vector<std::string>& args, const ProcessOptions& options, const std::string& outPath,
              const std::string& errPath)
{
    return spawn(args, options, outPath.empty() ? nullptr : &outPath, errPath.empty() ? nullptr : &errPath);
}
