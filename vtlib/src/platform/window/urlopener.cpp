#include "platform/window/urlopener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <strings.h>

namespace TS50
{
TUrlOpener::TUrlOpener() : spawner_(&TUrlOpener::SpawnDetached) {}

TUrlOpener::TUrlOpener(TSpawner spawner) : spawner_(std::move(spawner)) {}

bool TUrlOpener::IsWebAddress(const std::string& address)
{
    const bool http = address.size() > 7 && strncasecmp(address.c_str(), "http://", 7) == 0;
    const bool https = address.size() > 8 && strncasecmp(address.c_str(), "https://", 8) == 0;
    if (!http && !https)
        return false;
    // Control characters have no place in an address and could confuse the handler's own parsing.
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool TUrlOpener::OpenUrlWith(const std::string& program, const std::string& address)
{
    if (program.empty() || !IsWebAddress(address) || !spawner_)
        return false;
    return spawner_({program, address});
}

bool TUrlOpener::SpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The grandchild reports a failed exec through a pipe that closes on a successful one.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
    {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0)
    {
        // Only async-signal-safe calls from here on.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            execvp(args[0], args.data());
            const int err = errno;
            (void)!write(report[1], &err, sizeof err);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    int err = 0;
    ssize_t n;
    while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR)
    {
    }
    close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}
} // namespace TS50
