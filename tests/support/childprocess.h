// Starting a program of the build as a child process with an environment of its own, and waiting for it.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TS50
{
namespace testsupport
{
// Starts program with the arguments after its own name and exactly the given environment; its standard
// error goes to errorFile (made anew), /dev/null unless given. Answers the process id, or -1 when it could
// not be started.
inline pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment,
                          const std::string& errorFile = "/dev/null")
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = environment;
    std::vector<char*> a, e;
    for (std::string& s : argv)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env)
        e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int r = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Exit codes of WaitForProgram beside the program's own.
constexpr int kProgramTimedOut = -1000;
constexpr int kProgramKilled = -2000;

// The exit status, kProgramKilled when a signal ended it, or kProgramTimedOut when it did not end within the
// time (it is left running).
inline int WaitForProgram(pid_t pid, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : kProgramKilled;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kProgramTimedOut;
}
} // namespace testsupport
} // namespace TS50
