// The POSIX system services behind core's system interface.
#include "platform/window/posixservices.h"

#include "core/base/thread.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace TS50
{
// Wraps Linux and POSIX calls for time, random bytes, threads, files, modules and child processes
// in free functions that keep no state between calls. Failures come back as false or null, and the
// waits that a signal can cut short are taken up again. InstallPosixSystem passes a TPosixSystem
// object to SetSystem, through which core reaches the system. Memory from MapFile and handles from
// OpenModule belong to the caller, who gives them back through UnmapFile and CloseModule.
uint64_t MonotonicMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

// The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days. Compare times by
// unsigned difference.
uint32_t MonotonicMilliseconds()
{
    return uint32_t(MonotonicMicroseconds() / 1000u);
}

void SleepMilliseconds(uint32_t milliseconds)
{
    // 1500 ms becomes 1 s and 500000000 ns, as nanosleep refuses a nanosecond part of a full
    // second or more. It writes the time left back into ts, so a signal does not lengthen the
    // sleep.
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

// Both loops share p and size, so the device fills only what getrandom left open. On false the
// buffer may be partly filled and must not be used.
bool GetRandomBytes(void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        const ssize_t n = getrandom(p, size, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        p += n;
        size -= size_t(n);
    }
    if (size == 0)
        return true;
    // Kernels without the call still have the device.
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (size > 0)
    {
        const ssize_t n = read(fd, p, size);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        p += n;
        size -= size_t(n);
    }
    close(fd);
    return size == 0;
}

bool GetFirstAdapterAddress(uint8_t* address, size_t maxSize, size_t* size)
{
    *size = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* it = list; it && !found; it = it->ifa_next)
    {
        // An interface may have no address at all, hence the null test first. Only AF_PACKET
        // entries carry the hardware address.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        bool allZero = true;
        for (int i = 0; i < ll->sll_halen; ++i)
            allZero = allZero && ll->sll_addr[i] == 0;
        if (ll->sll_halen == 0 || allZero)
            continue;
        // A longer address is cut to the caller's buffer, and *size tells how many bytes were
        // copied.
        const size_t n = ll->sll_halen < maxSize ? ll->sll_halen : maxSize;
        std::memcpy(address, ll->sll_addr, n);
        *size = n;
        found = true;
    }
    freeifaddrs(list);
    return found;
}

uint32_t CurrentThreadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

void SetCurrentThreadPriority(int priority)
{
    if (priority == kThreadPriorityIdle)
    {
        sched_param param{};
        // SCHED_IDLE accepts no static priority but 0.
        param.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        return;
    }
    if (priority != kThreadPriorityAboveNormal && priority != kThreadPriorityBelowNormal)
        return;
    // getpriority can return -1 as a valid nice value, so only errno tells a failure, and it has
    // to be cleared first.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0)
        return;
    // Linux takes a thread id here and changes that thread alone. A lower nice value means more
    // processor time: from a base of 0, above normal is -1 and below normal is 1. The base is read
    // from the main thread, so repeated calls on another thread do not add up.
    setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()),
                priority == kThreadPriorityAboveNormal ? base - 1 : base + 1);
}

bool CanAccess(const std::string& path, int mode)
{
    // Bit 4 asks for reading and bit 2 for writing, so 6 asks for both. With neither bit set, only
    // existence is tested.
    const int how = ((mode & 4) ? R_OK : 0) | ((mode & 2) ? W_OK : 0);
    return access(path.c_str(), how ? how : F_OK) == 0;
}

bool MakeFolder(const std::string& path)
{
    // An entry that already exists counts as success. Missing parent folders are not created.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

const void* MapFile(const std::string& path, size_t* size)
{
    *size = 0;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return nullptr;
    struct stat info;
    void* view = MAP_FAILED;
    // mmap refuses a length of 0, so an empty file yields null just like one that cannot be
    // opened.
    if (fstat(file, &info) == 0 && info.st_size > 0 && uint64_t(info.st_size) <= SIZE_MAX)
        view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, file, 0);
    // The mapping keeps the file; the descriptor is not needed for it.
    close(file);
    if (view == MAP_FAILED)
        return nullptr;
    *size = size_t(info.st_size);
    return view;
}

void UnmapFile(const void* view, size_t size)
{
    if (view)
        munmap(const_cast<void*>(view), size);
}

void* OpenModule(const std::string& absolutePath, std::string* error)
{
    // dlopen would look up a name without a slash in the library search path, so only a full path
    // is let through.
    if (absolutePath.empty() || absolutePath[0] != '/')
    {
        if (error)
            *error = "not an absolute path";
        return nullptr;
    }
    // RTLD_NOW resolves the functions at load, so a missing one fails here and not at its first
    // call. RTLD_LOCAL keeps the module's symbols from modules loaded later.
    void* module = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error)
    {
        const char* e = dlerror();
        *error = e ? e : "cannot load";
    }
    return module;
}

void* FindModuleSymbol(void* module, const char* name)
{
    // With glibc a null handle is RTLD_DEFAULT, and dlsym would search the whole program.
    return module ? dlsym(module, name) : nullptr;
}

void CloseModule(void* module)
{
    if (module)
        dlclose(module);
}

// Forks twice: the middle child exits at once, so the program is not our child and leaves no
// zombie for us to reap. True means the exec itself succeeded; how the program ends is not known.
bool StartDetachedProgram(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    // Built before the fork, since allocating memory in the child of a threaded process can
    // deadlock. The pointers refer to argv's own strings.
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
    // Our copy of the write end must go first, or the read below would never see the end of the
    // pipe.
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
    // Both tests are needed. A failed second fork also leaves the pipe empty (n is 0) but exits
    // with 1, while a failed exec delivers an errno, so n is above 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool RunProgramForOutput(const std::vector<std::string>& argv, std::string* output)
{
    output->clear();
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0)
    {
        // Only standard output goes into the pipe; standard error stays the parent's.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char chunk[512];
    ssize_t got;
    // The size is tested before a chunk is added, so output can end slightly above 8192 bytes, at
    // most 8191 + 512 = 8703.
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0 && output->size() < 8192)
        output->append(chunk, size_t(got));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void InstallPosixSystem()
{
    // Static, because SetSystem is given its address and the object has to outlive this call.
    static TPosixSystem system;
    SetSystem(&system);
}
} // namespace TS50
