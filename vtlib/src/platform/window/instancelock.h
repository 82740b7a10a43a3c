// The single-instance lock.
#pragma once

#include <string>

namespace TS50
{
// The single-instance lock: an exclusive advisory lock on a file, held for the life of the object. A
// second process (or a second lock object) asking for the same file learns that the first still runs; the
// lock goes with the process, so a crash never leaves a stale one behind, and the file is removed when the
// lock is released.
class TInstanceLock
{
public:
    enum TResult
    {
        kAcquired,
        kHeldElsewhere,
        kError, // the lock file cannot be opened; nothing is known of other instances
    };

    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Where the lock for a base name lives: $XDG_RUNTIME_DIR/<base>_MUTEX, or <userFolder>/<base>_MUTEX
    // when there is no runtime folder (a shared temporary folder would let others plant or keep the file).
    // Empty when there is neither.
    static std::string MakeLockPath(const std::string& baseName, const std::string& userFolder);

    TResult Acquire(const std::string& path);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // A second instance's request, through the lock file, that the holder bring its window to the front.
    // False when there is no lock file to ask through.
    static bool AskHolderToRaise(const std::string& path);
    // The holder's side: whether a request came since the last call (it is then taken).
    bool TakeRaiseRequest();

private:
    int m_fd = -1;
    std::string m_path;
};
} // namespace TS50
