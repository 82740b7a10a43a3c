// The processors this process may use: its affinity mask and its control group's CPU quota.

#include "platform/processors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace TS50
{

namespace
{

std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The smallest quota set on the group or any group above it: a parent's limit holds for its children.
int TightestQuota(const std::string& mount, std::string group, bool v2)
{
    int best = 0;
    for (;;)
    {
        const std::string dir = mount + group;
        const std::string text =
            v2 ? FirstLine(dir + "/cpu.max")
               : FirstLine(dir + "/cpu.cfs_quota_us") + " " + FirstLine(dir + "/cpu.cfs_period_us");
        const int n = QuotaProcessors(text);
        if (n > 0 && (best == 0 || n < best))
            best = n;
        if (group.empty() || group == "/")
            return best;
        const size_t slash = group.find_last_of('/');
        group = slash == std::string::npos ? std::string() : group.substr(0, slash);
    }
}

int AffinityProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

int QuotaProcessors(const std::string& quotaAndPeriod)
{
    std::istringstream in(quotaAndPeriod);
    std::string quota, period;
    if (!(in >> quota >> period) || quota == "max")
        return 0;
    char* end = nullptr;
    const double q = std::strtod(quota.c_str(), &end);
    if (*end != '\0' || !(q > 0))
        return 0; // version 1 says -1 for no limit
    const double p = std::strtod(period.c_str(), &end);
    if (*end != '\0' || !(p > 0))
        return 0;
    return int(std::min(4096.0, std::ceil(q / p)));
}

int UsableProcessors(int affinityProcessors, const std::string& root)
{
    int n = std::max(1, affinityProcessors);
    // "/proc/self/cgroup": "0::/path" for the unified hierarchy, "N:cpu,cpuacct:/path" for version 1's.
    std::ifstream groups(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line))
    {
        const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controllers = line.substr(a + 1, b - a - 1), group = line.substr(b + 1);
        int quota = 0;
        if (controllers.empty())
        {
            quota = TightestQuota(root + "/sys/fs/cgroup", group, true);
            if (quota == 0)
                quota = TightestQuota(root + "/sys/fs/cgroup/unified", group, true);
        }
        else
        {
            std::istringstream list(controllers);
            std::string c;
            bool cpu = false;
            while (std::getline(list, c, ','))
                cpu = cpu || c == "cpu";
            if (!cpu)
                continue;
            // Mounted under its own name, or with cpuacct beside it.
            for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"})
                if (quota == 0)
                    quota = TightestQuota(root + mount, group, false);
        }
        if (quota > 0)
            n = std::min(n, quota);
    }
    return n;
}

int UsableProcessors()
{
    return UsableProcessors(AffinityProcessors(), "");
}

bool RequestShortSlice(uint64_t nanoseconds)
{
#if defined(__linux__) && defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
    // The kernel's own layout of the call's record (version 1, with the utilisation clamps).
    struct Attr
    {
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
        uint32_t utilMin, utilMax;
    } attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, unsigned(sizeof attr), 0u) != 0 || attr.policy != SCHED_OTHER)
        return false;
    // Kept as they are: the nice value and the policy read above; only the slice changes.
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = nanoseconds;
    return syscall(SYS_sched_setattr, 0, &attr, 0u) == 0;
#else
    (void)nanoseconds;
    return false;
#endif
}

std::vector<int> AffinityProcessorList()
{
    std::vector<int> list;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                list.push_back(c);
#endif
    return list;
}

int HelperProcessor(const std::vector<int>& processors, int avoid, int worker)
{
    if (worker < 1)
        return -1;
    const size_t count = processors.size();
    if (size_t(worker) > count)
        return -1;
    const auto at = std::find(processors.begin(), processors.end(), avoid);
    if (at == processors.end())
        return processors[size_t(worker - 1)];
    // Going round from the processor after the waker's, so that programs whose threads run on
    // different processors spread their helpers over different ones.
    return processors[(size_t(at - processors.begin()) + size_t(worker)) % count];
}

bool KeepToProcessors(const std::vector<int>& processors)
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int p : processors)
        if (p < 0 || p >= CPU_SETSIZE)
            return false;
        else
            CPU_SET(p, &set);
    return !processors.empty() && sched_setaffinity(0, sizeof(set), &set) == 0;
#else
    (void)processors;
    return false;
#endif
}

bool KeepToProcessor(int processor)
{
    return KeepToProcessors({processor});
}

int CurrentProcessor()
{
#if defined(__linux__)
    return sched_getcpu();
#else
    return -1;
#endif
}

} // namespace TS50
