/*
 * Checks a lock file that admits one holder at a time, between processes as well as between
 * objects in one process. A holder runs from Acquire to Release or destruction, and the file
 * disappears at the end of that span. A refused start can leave a request with AskHolderToRaise,
 * which the holder collects through TakeRaiseRequest. Forked children report through their exit
 * status, since a failed expectation in a child would not reach the parent's test result.
 */
#include "platform/window/instancelock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace TS50;

namespace
{
// mkdtemp replaces the X's in place, so the template has to be a writable array. The lock file
// itself is not made here.
std::string TempLockPath()
{
    char dir[] = "/tmp/vtlockXXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    return std::string(dir) + "/game_MUTEX";
}
} // namespace

TEST(InstanceLock, SecondInstanceIsRefusedUntilTheFirstEnds)
{
    const std::string path = TempLockPath();
    TInstanceLock first;
    ASSERT_EQ(first.Acquire(path), TInstanceLock::kAcquired);

    // Another process sees the first instance.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // _exit ends the child without running exit handlers or flushing output buffers copied
        // from the parent by fork.
        TInstanceLock second;
        _exit(second.Acquire(path) == TInstanceLock::kHeldElsewhere ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The same process is refused too; an fcntl record lock alone would not do that, as it never
    // conflicts within one process.
    TInstanceLock second;
    EXPECT_EQ(second.Acquire(path), TInstanceLock::kHeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_EQ(second.Acquire(path), TInstanceLock::kAcquired);
}

TEST(InstanceLock, ASecondStartAsksTheHolderToBringItsWindowForward)
{
    const std::string path = TempLockPath();
    // What a crashed holder leaves: its file, with a request nobody took.
    std::ofstream(path) << "R";
    // The temporary stream above ends at its semicolon, so the byte is in the file before Acquire
    // opens it.
    TInstanceLock first;
    ASSERT_EQ(first.Acquire(path), TInstanceLock::kAcquired);
    EXPECT_FALSE(first.TakeRaiseRequest()) << "an old request is none to a new holder";

    // Two starts in another process, one after the other before the holder looks: one raise.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        bool asked = true;
        for (int start = 0; start < 2; ++start)
        {
            TInstanceLock second;
            // asked stands last so that the second start still runs both calls after a failed
            // first one.
            asked = second.Acquire(path) == TInstanceLock::kHeldElsewhere &&
                    TInstanceLock::AskHolderToRaise(path) && asked;
        }
        _exit(asked ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_FALSE(first.TakeRaiseRequest());

    first.Release();
    EXPECT_FALSE(TInstanceLock::AskHolderToRaise(path)) << "no holder, no file to ask through";
    EXPECT_FALSE(TInstanceLock::AskHolderToRaise(""));
}

TEST(InstanceLock, UnusableLockFileIsAnErrorNotAnotherInstance)
{
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire("/nonexistent-folder/x_MUTEX"), TInstanceLock::kError);
}

TEST(InstanceLock, LockPathFollowsTheRuntimeFolder)
{
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because setenv may invalidate the pointer; afterwards old only tells
    // whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(TInstanceLock::MakeLockPath("optgamebin", "/home/p/glen"), "/run/user/1234/optgamebin_MUTEX");
    // Without a runtime folder the lock goes to the user folder, never a shared temporary folder.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(TInstanceLock::MakeLockPath("g", "/home/p/glen/"), "/home/p/glen/g_MUTEX");
    EXPECT_EQ(TInstanceLock::MakeLockPath("g", "/home/p/glen"), "/home/p/glen/g_MUTEX");
    EXPECT_EQ(TInstanceLock::MakeLockPath("g", ""), "");
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(InstanceLock, FileIsRemovedOnReleaseAndAStaleOpenerTriesAgain)
{
    const std::string path = TempLockPath();
    {
        TInstanceLock lock;
        ASSERT_EQ(lock.Acquire(path), TInstanceLock::kAcquired);
        EXPECT_EQ(access(path.c_str(), F_OK), 0);
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0); // gone at exit

    TInstanceLock first;
    ASSERT_EQ(first.Acquire(path), TInstanceLock::kAcquired);
    first.Release();
    // A file left at the path by something else is simply used.
    FILE* planted = fopen(path.c_str(), "w");
    ASSERT_NE(planted, nullptr);
    fclose(planted);
    TInstanceLock second;
    EXPECT_EQ(second.Acquire(path), TInstanceLock::kAcquired);
    TInstanceLock third;
    EXPECT_EQ(third.Acquire(path), TInstanceLock::kHeldElsewhere);
    second.Release();
    // second.Release removed the file, so third has to create it again. A lock on an unlinked file
    // would let another start lock a new file at the same path.
    EXPECT_EQ(third.Acquire(path), TInstanceLock::kAcquired);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(TInstanceLock().Acquire(""), TInstanceLock::kError);
}
