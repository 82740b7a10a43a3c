#include "platform/window/posixservices.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace TS50
{
uint64_t MonotonicMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint32_t MonotonicMilliseconds()
{
    return uint32_t(MonotonicMicroseconds() / 1000u);
}

void SleepMilliseconds(uint32_t milliseconds)
{
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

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
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        bool allZero = true;
        for (int i = 0; i < ll->sll_halen; ++i)
            allZero = allZero && ll->sll_addr[i] == 0;
        if (ll->sll_halen == 0 || allZero)
            continue;
        const size_t n = ll->sll_halen < maxSize ? ll->sll_halen : maxSize;
        std::memcpy(address, ll->sll_addr, n);
        *size = n;
        found = true;
    }
    freeifaddrs(list);
    return found;
}

void* OpenModule(const std::string& absolutePath, std::string* error)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
    {
        if (error)
            *error = "not an absolute path";
        return nullptr;
    }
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
    return module ? dlsym(module, name) : nullptr;
}

void CloseModule(void* module)
{
    if (module)
        dlclose(module);
}
} // namespace TS50
