// The processors a process may use: quota texts of both control-group versions, and the tightest limit
// of a group and the groups above it.

#include "platform/processors.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace TS50
{
namespace
{

TEST(Processors, QuotaTextsGiveTheProcessorsRoundedUp)
{
    const struct
    {
        const char* text;
        int processors;
    } cases[] = {
        {"max 100000", 0},
        {"100000 100000", 1},
        {"150000 100000", 2},
        {"800000 100000", 8},
        {"-1 100000", 0},
        {"50000 100000", 1},
        {"", 0},
        {"abc 100000", 0},
        {"100000 0", 0},
        {"100000", 0},
        {"100000 x", 0},
        {"1 1000000", 1},
        {"12345678 1000", 4096}, // beyond any machine: capped, never an overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotaProcessors(c.text), c.processors) << '"' << c.text << '"';
}

class ProcessorFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() / ("vt_cpus_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    void Write(const std::string& path, const std::string& text)
    {
        const std::filesystem::path p = m_root / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text << "\n";
    }
    int Usable(int affinity) { return UsableProcessors(affinity, m_root.string()); }
    std::filesystem::path m_root;
};

TEST_F(ProcessorFiles, NoGroupFilesLeaveTheAffinityMask)
{
    EXPECT_EQ(Usable(6), 6);
    EXPECT_EQ(Usable(0), 1);
    Write("proc/self/cgroup", "0::/a/b");
    EXPECT_EQ(Usable(6), 6);
}

TEST_F(ProcessorFiles, UnifiedHierarchyTakesTheTightestQuotaOnThePath)
{
    Write("proc/self/cgroup", "0::/a/b");
    Write("sys/fs/cgroup/a/b/cpu.max", "max 100000");
    Write("sys/fs/cgroup/a/cpu.max", "300000 100000");
    EXPECT_EQ(Usable(15), 3);
    EXPECT_EQ(Usable(2), 2); // the mask is the tighter
    Write("sys/fs/cgroup/a/b/cpu.max", "150000 100000");
    EXPECT_EQ(Usable(15), 2);
}

TEST_F(ProcessorFiles, VersionOneQuotaUnderEitherMount)
{
    Write("proc/self/cgroup", "4:memory:/m\n2:cpu,cpuacct:/job\n0::/");
    Write("sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1");
    Write("sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000");
    EXPECT_EQ(Usable(15), 15);
    Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "400000");
    Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000");
    EXPECT_EQ(Usable(15), 4);
    Write("sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "100000");
    Write("sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000");
    EXPECT_EQ(Usable(15), 1);
}

// The slice request changes the slice alone: a raster thread made nicer by its process stays as nice.
TEST(Processors, AShortSliceKeepsTheThreadsNiceValue)
{
    std::thread t(
        []
        {
            const pid_t self = pid_t(syscall(SYS_gettid));
            ASSERT_EQ(setpriority(PRIO_PROCESS, id_t(self), 5), 0);
            RequestShortSlice(200000);
            errno = 0;
            EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(self)), 5);
            EXPECT_EQ(errno, 0);
            // An unreasonable slice is refused or clamped by the system, never a fault.
            RequestShortSlice(0);
            RequestShortSlice(uint64_t(1) << 62);
            EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(self)), 5);
        });
    t.join();
}

// Raster helpers keep to a processor each, going round from the one after that of the thread that hands
// them work, which comes last; those past the processors are left to the scheduler.
TEST(Processors, HelpersGetAProcessorEachTheirWakersLast)
{
    const std::vector<int> mask = {0, 2, 3, 7};
    const struct
    {
        int avoid, worker, processor;
    } cases[] = {
        {2, 1, 3},  {2, 2, 7},  {2, 3, 0},
        {2, 4, 2},  {2, 5, -1},              // round from the waker's, which comes last
        {7, 1, 0},  {7, 4, 7},               // the waker's the last of the mask
        {9, 1, 0},  {9, 4, 7},  {9, 5, -1},  // a waker outside the mask skips none
        {-1, 2, 2}, {0, 0, -1}, {0, -3, -1}, // no waker known; no such helper
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelperProcessor(mask, c.avoid, c.worker), c.processor) << c.avoid << " " << c.worker;
    EXPECT_EQ(HelperProcessor({}, -1, 1), -1);
    EXPECT_EQ(HelperProcessor({5}, 5, 1), 5);
    EXPECT_EQ(HelperProcessor({5}, 5, 2), -1);
}

// A thread kept to a processor of its mask runs there and its mask says so, and is let go to all of them
// again; a processor outside every mask is refused.
TEST(Processors, AThreadKeptToAProcessorRunsThere)
{
    const std::vector<int> mask = AffinityProcessorList();
    ASSERT_FALSE(mask.empty());
    std::thread t(
        [&]
        {
            ASSERT_TRUE(KeepToProcessor(mask.back()));
            EXPECT_EQ(AffinityProcessorList(), std::vector<int>{mask.back()});
            EXPECT_EQ(CurrentProcessor(), mask.back());
            EXPECT_FALSE(KeepToProcessor(-1));
            EXPECT_FALSE(KeepToProcessor(1 << 20));
            EXPECT_FALSE(KeepToProcessors({}));
            EXPECT_EQ(AffinityProcessorList(), std::vector<int>{mask.back()}); // refusals change nothing
            ASSERT_TRUE(KeepToProcessors(mask));                               // and the whole mask again
            EXPECT_EQ(AffinityProcessorList(), mask);
        });
    t.join();
    EXPECT_EQ(AffinityProcessorList(), mask); // the caller's own mask is untouched
}

} // namespace
} // namespace TS50
