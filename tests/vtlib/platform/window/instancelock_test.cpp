#include "platform/window/instancelock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace TS50;

namespace
{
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
        TInstanceLock second;
        _exit(second.Acquire(path) == TInstanceLock::kHeldElsewhere ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TInstanceLock second;
    EXPECT_EQ(second.Acquire(path), TInstanceLock::kHeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_EQ(second.Acquire(path), TInstanceLock::kAcquired);
}

TEST(InstanceLock, UnusableLockFileIsAnErrorNotAnotherInstance)
{
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire("/nonexistent-folder/x_MUTEX"), TInstanceLock::kError);
}

TEST(InstanceLock, LockPathFollowsTheRuntimeFolder)
{
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(TInstanceLock::MakeLockPath("optgamebin"), "/run/user/1234/optgamebin_MUTEX");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(TInstanceLock::MakeLockPath("g"), "/tmp/g_MUTEX." + std::to_string(getuid()));
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
