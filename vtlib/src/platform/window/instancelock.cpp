// The single-instance lock.
#include "platform/window/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace TS50
{
TInstanceLock::~TInstanceLock()
{
    Release();
}

std::string TInstanceLock::MakeLockPath(const std::string& baseName, const std::string& userFolder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/" + baseName + "_MUTEX";
    if (userFolder.empty())
        return std::string();
    return userFolder + (userFolder.back() == '/' ? "" : "/") + baseName + "_MUTEX";
}

TInstanceLock::TResult TInstanceLock::Acquire(const std::string& path)
{
    Release();
    if (path.empty())
        return kError;
    // The holder removes the file on release, so a lock won on a file that is no longer the one at the
    // path is worthless: try again on the new file.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return kError;
        int locked;
        while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
        {
        }
        if (locked != 0)
        {
            const bool held = errno == EWOULDBLOCK;
            close(fd);
            return held ? kHeldElsewhere : kError;
        }
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino)
        {
            // What a crashed holder was asked is no request to this one.
            if (ftruncate(fd, 0) != 0)
            {
                // An old request left in the file only brings the window up once more.
            }
            m_fd = fd;
            m_path = path;
            return kAcquired;
        }
        close(fd);
    }
    return kError;
}

bool TInstanceLock::AskHolderToRaise(const std::string& path)
{
    // The holder keeps its lock file empty: a byte in it is a request, however many starts have asked.
    const int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const char request = 'R';
    const bool written = write(fd, &request, 1) == 1;
    close(fd);
    return written;
}

bool TInstanceLock::TakeRaiseRequest()
{
    struct stat info;
    if (m_fd < 0 || fstat(m_fd, &info) != 0 || info.st_size == 0)
        return false;
    // One that cannot be cleared is not taken, or it would be taken on every call.
    return ftruncate(m_fd, 0) == 0;
}

void TInstanceLock::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked: whoever opened the old file finds it gone once it wins the lock.
    unlink(m_path.c_str());
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
    m_path.clear();
}
} // namespace TS50
