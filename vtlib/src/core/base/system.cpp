// The system-services seam and its standard-library stand for the time before the platform installs one.
#include "core/base/system.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace TS50
{
namespace
{
class TStandardSystem final : public ISystem
{
public:
    uint32_t MonotonicMilliseconds() override { return uint32_t(MonotonicMicroseconds() / 1000u); }
    uint64_t MonotonicMicroseconds() override
    {
        using namespace std::chrono;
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
        for (size_t i = 0; i < size; ++i)
            p[i] = uint8_t(device());
        return true;
    }
    bool GetFirstAdapterAddress(uint8_t*, size_t, size_t* size) override
    {
        *size = 0;
        return false;
    }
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
    ISystem* system = g_system.load(std::memory_order_acquire);
    return system ? *system : g_standard;
}

void SetSystem(ISystem* system)
{
    g_system.store(system, std::memory_order_release);
}
} // namespace TS50
