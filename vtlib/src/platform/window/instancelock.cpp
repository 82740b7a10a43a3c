#include "platform/window/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace TS50
{
TInstanceLock::~TInstanceLock()
{
    Release();
}

std::string TInstanceLock::MakeLockPath(const std::string& baseName)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/" + baseName + "_MUTEX";
    return "/tmp/" + baseName + "_MUTEX." + std::to_string(getuid());
}

TInstanceLock::TResult TInstanceLock::Acquire(const std::string& path)
{
    Release();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return kError;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? kHeldElsewhere : kError;
    }
    fd_ = fd;
    return kAcquired;
}

void TInstanceLock::Release()
{
    if (fd_ < 0)
        return;
    // The file stays: removing it would let a third process lock a new file while the second still
    // holds the old one.
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}
} // namespace TS50
