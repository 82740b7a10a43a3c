/*
 * Runs worker threads against the engine's thread, mutex, semaphore and thread-local slot classes
 * and checks what each side sees. A worker publishes its findings through atomics and raises a
 * flag last, and the test thread polls that flag before it asserts. Plain variables are shared
 * only with a std::thread that is joined before they are read. The semaphore tests replace the
 * single system wait with scripted results, so error paths can be reached without a real failure.
 */
#include "core/base/thread.h"

#include "core/base/log.h"
#include "core/base/mutex.h"

#include <gtest/gtest.h>

#include <atomic>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace TS50;

namespace
{
// Records what it saw on its own thread, then waits for the stop flag.
class TProbeThread : public TThread
{
public:
    // The wait has to happen in this destructor: Run uses the atomics below, and they are gone by
    // the time the base destructor runs.
    ~TProbeThread() override { Wait(); }

    // Started is stored after number, policy and nice, so whoever sees it set can read the other
    // three.
    void Run(const std::atomic<bool>* stop) override
    {
        number = GetThreadIndex();
        policy = sched_getscheduler(0);
        errno = 0;
        // On Linux the nice value belongs to the single thread, so it is asked for by thread id;
        // the process id would give the main thread's value.
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        started = true;
        while (!stop->load() && !returnAtOnce)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counted after the loop, so runs tells how many runs have finished, not how many have
        // begun.
        ++runs;
    }

    // Polls without a time limit. Nothing here clears started, so before a restart the caller must
    // reset it or this returns at once on the previous run's value.
    void WaitUntilStarted()
    {
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<bool> started{false};
    std::atomic<bool> returnAtOnce{false};
    std::atomic<int> runs{0};
    // Starts at -1 because 0 is a real answer, the one an unregistered thread gets.
    std::atomic<int> number{-1};
    std::atomic<int> policy{-1};
    std::atomic<int> nice{0};
};

// A semaphore whose system waits answer scripted results.
class TScriptedSemaphore : public TVtSemaphore
{
public:
    // Consumed from the front, one per system wait; once empty, waits go to the real semaphore
    // again.
    std::vector<int> results;

protected:
    // The result is 0 for a unit taken, otherwise an errno value such as EINTR.
    int WaitOnce() override
    {
        if (results.empty())
            return TVtSemaphore::WaitOnce();
        const int r = results.front();
        results.erase(results.begin());
        return r;
    }
};
} // namespace

TEST(ThreadNumbers, MainIsZeroAndWorkersCountUpInRegistrationOrder)
{
    // Needs a fresh process: the numbers are handed out once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code adds one bit per failed check: 1 for the main thread's number, 2 for the first
    // worker, 4 for the second, 8 if the main thread's number changed later. An exit code of 6
    // would mean both workers were wrong. Each worker is seen started before the next one starts,
    // which fixes the registration order. Leaving through _Exit skips destructors, hence the
    // explicit waits.
    EXPECT_EXIT(
        {
            RegisterThread();
            int failures = GetThreadIndex() == 0 ? 0 : 1;
            TProbeThread first;
            first.Start();
            first.WaitUntilStarted();
            TProbeThread second;
            second.Start();
            second.WaitUntilStarted();
            failures += first.number == 1 ? 0 : 2;
            failures += second.number == 2 ? 0 : 4;
            failures += GetThreadIndex() == 0 ? 0 : 8;
            first.Wait();
            second.Wait();
            std::_Exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ThreadNumbers, UnregisteredThreadReadsZero)
{
    // Preset to a value the call does not return here, so a 0 can only have been written by the
    // thread.
    int seen = -1;
    std::thread([&] { seen = GetThreadIndex(); }).join();
    EXPECT_EQ(0, seen);
}

// A thread-local object made before the thread registers ends after the thread's own thread-locals: the main
// thread's static objects end the same way at exit, and a mutex they lock reads the thread's number.
TEST(ThreadNumbers, TheNumberStaysReadableWhileTheThreadsLastObjectsEnd)
{
    struct TLateReader
    {
        int* seen = nullptr;
        ~TLateReader()
        {
            if (seen)
                *seen = GetThreadIndex();
        }
    };
    // One registration first, so the thread below reads a number other than an unregistered thread's 0.
    std::thread([] { RegisterThread(); }).join();
    int during = -1;
    int atEnd = -1;
    std::thread(
        [&]
        {
            // Thread-locals are destroyed in reverse order of construction. This one is made
            // before RegisterThread runs, so its destructor runs after those of thread-locals the
            // registration creates.
            thread_local TLateReader reader;
            reader.seen = &atEnd;
            RegisterThread();
            during = GetThreadIndex();
        })
        .join();
    EXPECT_GT(during, 0);
    EXPECT_EQ(during, atEnd);
}

TEST(Thread, WaitStopsTheWorkerAndAllowsARestart)
{
    TProbeThread worker;
    worker.Wait(); // never started: returns at once
    EXPECT_FALSE(worker.IsStopping());
    worker.Start();
    worker.WaitUntilStarted();
    EXPECT_FALSE(worker.IsStopping());
    worker.Wait();
    EXPECT_EQ(1, worker.runs.load());
    EXPECT_FALSE(worker.IsStopping()); // cleared for the next run
    // The record, with the thread's id in it, is still there after the thread has ended.
    EXPECT_NE(0u, worker.Record()->threadId.load());

    // Without this reset WaitUntilStarted would be satisfied by the first run.
    worker.started = false;
    worker.Start();
    worker.WaitUntilStarted();
    worker.Wait();
    EXPECT_EQ(2, worker.runs.load());
}

TEST(Thread, WaitOnAFinishedWorkerSleepsOnce)
{
    TProbeThread worker;
    worker.returnAtOnce = true;
    worker.Start();
    // A non-zero count means Run has passed its last statement that matters, so the Wait below has
    // nothing to stop.
    while (worker.runs == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto begin = std::chrono::steady_clock::now();
    worker.Wait();
    const auto took = std::chrono::steady_clock::now() - begin;
    // Only a lower bound is checked: Wait takes at least 20 ms even though the work is done, and a
    // busy machine may make it longer.
    EXPECT_GE(took, std::chrono::milliseconds(20));
}

TEST(Thread, PriorityValues)
{
    errno = 0;
    // The test process may itself run at a changed nice value, so expectations are relative to it.
    // With a base of 0 the SCHED_OTHER cases expect 0, 0 and 1.
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    struct Case
    {
        int priority;
        int policy;
        int nice;
    };
    for (const Case& c : {Case{5, SCHED_OTHER, base}, Case{0, SCHED_OTHER, base},
                          Case{-1, SCHED_OTHER, base + 1}, Case{-2, SCHED_IDLE, base}})
    {
        TProbeThread worker;
        worker.Start(c.priority);
        worker.WaitUntilStarted();
        worker.Wait();
        EXPECT_EQ(c.policy, worker.policy.load()) << c.priority;
        // For the SCHED_IDLE case only the policy is compared.
        if (c.policy == SCHED_OTHER)
        {
            EXPECT_EQ(c.nice, worker.nice.load()) << c.priority;
        }
    }
}

TEST(Mutex, OnlyTheHoldingThreadCountsAsHoldingIt)
{
    // Two threads that never registered share the number 0, so the owner's number cannot tell them apart;
    // a thread that took another's hold for its own would unlock a lock it does not hold.
    TMutex mutex;
    EXPECT_FALSE(mutex.IsHeldByThisThread());
    // Handshake: the holder sets 1 once it has the lock, the test sets 2 when it may let go.
    // Between the two the mutex is certainly held by the other thread.
    std::atomic<int> stage{0};
    std::thread holder(
        [&]
        {
            mutex.Lock();
            stage = 1;
            while (stage != 2)
                std::this_thread::yield();
            mutex.Unlock();
        });
    while (stage != 1)
        std::this_thread::yield();
    // Starts as true, so the false expected below must come from the call.
    bool seenHeld = true;
    std::thread([&] { seenHeld = mutex.IsHeldByThisThread(); }).join(); // also number 0
    EXPECT_FALSE(seenHeld);
    stage = 2;
    holder.join();

    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    // Locked twice, so the first Unlock must leave it held and only the second gives it up.
    EXPECT_TRUE(mutex.IsHeldByThisThread());
    mutex.Unlock();
    EXPECT_TRUE(mutex.IsHeldByThisThread());
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsHeldByThisThread());
}

TEST(Mutex, RecursiveWithOwnerAndCount)
{
    TMutex mutex;
    EXPECT_EQ(0, mutex.GetLockCount());
    EXPECT_EQ(0, std::string(mutex.GetName().CStr()).find("TesseraMutex."));
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_EQ(2, mutex.GetLockCount());
    EXPECT_EQ(GetThreadIndex(), mutex.GetOwner());

    // The attempt needs a thread of its own, since the test thread already holds the mutex and
    // would simply enter again. The argument is the time limit in milliseconds; 0 tries once
    // without waiting.
    auto tryFromAnotherThread = [&](unsigned ms)
    {
        bool got = false;
        std::thread(
            [&]
            {
                got = mutex.Lock(ms);
                if (got)
                    mutex.Unlock();
            })
            .join();
        return got;
    };
    EXPECT_FALSE(tryFromAnotherThread(0));
    mutex.Unlock();
    EXPECT_FALSE(tryFromAnotherThread(30)); // still held once
    EXPECT_EQ(1, mutex.GetLockCount());
    mutex.Unlock();
    EXPECT_TRUE(tryFromAnotherThread(0));
    EXPECT_EQ(0, mutex.GetLockCount());
}

TEST(Mutex, OwnerIsTheEngineNumberOfTheLastThreadToObtainIt)
{
    class TLocker : public TThread
    {
    public:
        explicit TLocker(TMutex& m) : mutex(m) {}
        ~TLocker() override { Wait(); }
        void Run(const std::atomic<bool>*) override
        {
            number = GetThreadIndex();
            if (mutex.Lock(kInfinite))
                mutex.Unlock();
            done = true;
        }
        // Held by reference, so the mutex must outlive the locker; the test declares it first, and
        // the lockers are destroyed, and waited for, before it.
        TMutex& mutex;
        std::atomic<int> number{-1};
        std::atomic<bool> done{false};
    };
    TMutex mutex;
    TLocker first(mutex), second(mutex);
    for (TLocker* locker : {&first, &second})
    {
        locker->Start();
        while (!locker->done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Done is set after Unlock, so the mutex is free here: the owner number is not cleared on
        // release.
        EXPECT_EQ(locker->number.load(), mutex.GetOwner());
    }
    EXPECT_NE(first.number.load(), second.number.load());
}

TEST(Mutex, ScopedLockUnlocksOnlyWhatItObtained)
{
    TMutex mutex;
    {
        TMutexLock hold(mutex);
        EXPECT_TRUE(hold.IsObtained());
        std::thread(
            [&]
            {
                TMutexLock refused(mutex, 0);
                EXPECT_FALSE(refused.IsObtained());
            })
            .join();
        EXPECT_EQ(1, mutex.GetLockCount()); // the refused lock did not unlock ours
    }
    EXPECT_EQ(0, mutex.GetLockCount());
    bool free = false;
    std::thread(
        [&]
        {
            TMutexLock again(mutex, 0);
            free = again.IsObtained();
        })
        .join();
    EXPECT_TRUE(free);
}

TEST(Semaphore, ReleaseWakesAWaiter)
{
    TVtSemaphore semaphore;
    std::atomic<int> taken{0};
    std::thread waiter(
        [&]
        {
            for (int k = 0; k < 3; ++k)
                if (semaphore.Acquire())
                    ++taken;
        });
    // The releases may all come before the waiter's first Acquire. Units add up, so three releases
    // satisfy three waits in either order.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(semaphore.Release());
    waiter.join();
    EXPECT_EQ(3, taken.load());
}

TEST(Semaphore, FailedWaitIsReportedAndLogged)
{
    // The process id in the name keeps test processes running side by side out of each other's
    // log.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vt_semaphore_" + std::to_string(getpid()));
    SetLogFolder(folder.string().c_str());

    TScriptedSemaphore semaphore;
    // The first wait answers EINTR and the retry answers 0, so one Acquire uses up both entries.
    semaphore.results = {EINTR, 0};
    EXPECT_TRUE(semaphore.Acquire()); // an interrupted wait is retried
    semaphore.results = {EINVAL};
    EXPECT_FALSE(semaphore.Acquire()); // not taken as acquired
    // The unit released afterwards is still there: the failed wait took nothing.
    semaphore.Release();
    // The script is empty again, so this is a real wait on the unit just released.
    EXPECT_TRUE(semaphore.Acquire());

    std::ifstream log(folder / "logfile.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find(": Acquire error # 22: Invalid argument")) << text.str();
    // The log is pointed away from the folder before the folder is deleted.
    SetLogFolder(static_cast<const char*>(nullptr));
    std::filesystem::remove_all(folder);
}

TEST(ThreadLocalSlot, EachThreadSeesItsOwnValue)
{
    TVtTLS slot;
    int here = 1, there = 2;
    slot.SetValue(&here);
    // Preset to a real address, so the null expected below shows that a thread which has set
    // nothing reads null.
    void* seenBefore = &here;
    void* seenAfter = nullptr;
    std::thread(
        [&]
        {
            seenBefore = slot.GetValue();
            slot.SetValue(&there);
            seenAfter = slot.GetValue();
        })
        .join();
    EXPECT_EQ(nullptr, seenBefore);
    EXPECT_EQ(&there, seenAfter);
    EXPECT_EQ(&here, slot.GetValue());
}
