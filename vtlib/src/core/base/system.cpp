// The system-services seam and its standard-library stand for the time before the platform installs one.
#include "core/base/system.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <system_error>
#include <thread>

namespace TS50
{
namespace
{
// Holds no state of its own, so one shared instance can serve callers on different threads.
// Services that need the platform answer failure or do nothing, and callers have to cope with that
// until SetSystem is called.
class TStandardSystem final : public ISystem
{
public:
    // The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 ms; 1234567 microseconds
    // give 1234.
    uint32_t MonotonicMilliseconds() override { return uint32_t(MonotonicMicroseconds() / 1000u); }
    uint64_t MonotonicMicroseconds() override
    {
        using namespace std::chrono;
        // The steady clock does not jump when the wall clock is set, which keeps differences
        // between two readings meaningful.
        return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMilliseconds(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool GetRandomBytes(void* buffer, size_t size) override
    {
        std::random_device device;
        auto* p = static_cast<uint8_t*>(buffer);
        // Each draw from the device fills one byte with its low eight bits.
        for (size_t i = 0; i < size; ++i)
            p[i] = uint8_t(device());
        return true;
    }
    bool GetFirstAdapterAddress(uint8_t*, size_t, size_t* size) override
    {
        *size = 0;
        return false;
    }
    uint32_t CurrentThreadId() override
    {
        // The standard thread id is opaque, so its hash, cut to 32 bits, serves as the number; 0
        // becomes 1 because callers are promised a nonzero id.
        const uint32_t id = uint32_t(std::hash<std::thread::id>()(std::this_thread::get_id()));
        return id ? id : 1;
    }
    void SetCurrentThreadPriority(int) override {}
    bool CanAccess(const std::string& path, int mode) override
    {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::perms perms = fs::status(path, error).permissions();
        if (error || !fs::exists(fs::status(path, error)))
            return false;
        const bool readable = (perms & fs::perms::owner_read) != fs::perms::none;
        const bool writable = (perms & fs::perms::owner_write) != fs::perms::none;
        // Each requested bit must be granted: mode 6 needs both, while mode 0 passes on existence
        // alone.
        return (!(mode & 4) || readable) && (!(mode & 2) || writable);
    }
    bool MakeFolder(const std::string& path) override
    {
        std::error_code error;
        // For a folder that already exists this returns false without setting the error, so the
        // error code decides the answer.
        std::filesystem::create_directory(path, error);
        return !error;
    }
    // Without the platform a mapping is a copy of the file in memory.
    const void* MapFile(const std::string& path, size_t* size) override
    {
        *size = 0;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return nullptr;
        std::error_code error;
        const uintmax_t length = std::filesystem::file_size(path, error);
        // An empty file or a failed size query leaves the copy null, which skips the read and ends
        // as null with size 0.
        uint8_t* copy = !error && length > 0 && length <= SIZE_MAX ? new uint8_t[size_t(length)] : nullptr;
        if (copy && std::fread(copy, 1, size_t(length), file) != size_t(length))
        {
            // A short read discards the whole copy, so a caller never sees a partly filled view.
            delete[] copy;
            copy = nullptr;
        }
        std::fclose(file);
        if (copy)
            *size = size_t(length);
        return copy;
    }
    // Must match the new[] of MapFile, hence the cast back to the byte type; null is harmless.
    void UnmapFile(const void* view, size_t) override { delete[] static_cast<const uint8_t*>(view); }
    void* OpenModule(const std::string&, std::string* error) override
    {
        if (error)
            *error = "no system services installed";
        return nullptr;
    }
    void* FindModuleSymbol(void*, const char*) override { return nullptr; }
    void CloseModule(void*) override {}
    bool StartProgram(const std::vector<std::string>&) override { return false; }
    bool RunProgram(const std::vector<std::string>&, std::string*) override { return false; }
};

TStandardSystem g_standard;
std::atomic<ISystem*> g_system{nullptr};
} // namespace

ISystem& GetSystem()
{
    // Pairs with the release store in SetSystem: a thread that sees the new pointer also sees the
    // object's construction.
    ISystem* system = g_system.load(std::memory_order_acquire);
    return system ? *system : g_standard;
}

void SetSystem(ISystem* system)
{
    g_system.store(system, std::memory_order_release);
}
} // namespace TS50
