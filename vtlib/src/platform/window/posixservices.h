// The POSIX system services: the clock, random bytes, adapters, threads, files, modules and programs, and
// their installer.
#pragma once

#include "core/base/system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TS50
{
// The small system services the engine takes from the platform, on POSIX.

// The monotonic clock: the engine's millisecond timer (1 ms resolution, wraps after 49 days like the
// 32-bit timer it stands in for) and the microseconds the frame clock reads.
uint32_t MonotonicMilliseconds();
uint64_t MonotonicMicroseconds();
void SleepMilliseconds(uint32_t milliseconds);

// Fills the buffer from the system's random source; false when it cannot.
bool GetRandomBytes(void* buffer, size_t size);

// The hardware address of the first network adapter that has one (loopback skipped): up to maxSize bytes
// into address, the count into *size. False when there is no such adapter.
bool GetFirstAdapterAddress(uint8_t* address, size_t maxSize, size_t* size);

// The calling thread's kernel id, and its priority (nice values are per thread here; raising one needs a
// privilege the game usually lacks, and then the thread stays at normal priority).
uint32_t CurrentThreadId();
void SetCurrentThreadPriority(int priority);

// access() with the engine's modes (4 read, 2 write, 6 both, 0 exists); mkdir with mode 755, already there
// counting as made.
bool CanAccess(const std::string& path, int mode);
bool MakeFolder(const std::string& path);

// A shared read-only mapping of a whole file; null for an empty or unreadable file.
const void* MapFile(const std::string& path, size_t* size);
void UnmapFile(const void* view, size_t size);

// Shared objects, by absolute path only, so the library search path never decides which code runs.
// OpenModule answers null for a relative path or a load failure; "error" then says why.
void* OpenModule(const std::string& absolutePath, std::string* error = nullptr);
void* FindModuleSymbol(void* module, const char* name);
void CloseModule(void* module);

// Starts a program detached from this process (it is not left as a zombie), by fork and exec, never
// through a shell.
bool StartDetachedProgram(const std::vector<std::string>& argv);
// Runs a program without a shell, waits for it and answers its standard output (up to 8 KiB); false when
// it could not start or did not exit with 0.
bool RunProgramForOutput(const std::vector<std::string>& argv, std::string* output);

// The services above behind core's system interface.
class TPosixSystem final : public ISystem
{
public:
    uint32_t MonotonicMilliseconds() override { return TS50::MonotonicMilliseconds(); }
    uint64_t MonotonicMicroseconds() override { return TS50::MonotonicMicroseconds(); }
    void SleepMilliseconds(uint32_t milliseconds) override { TS50::SleepMilliseconds(milliseconds); }
    bool GetRandomBytes(void* buffer, size_t size) override { return TS50::GetRandomBytes(buffer, size); }
    bool GetFirstAdapterAddress(uint8_t* address, size_t maxSize, size_t* size) override
    {
        return TS50::GetFirstAdapterAddress(address, maxSize, size);
    }
    uint32_t CurrentThreadId() override { return TS50::CurrentThreadId(); }
    void SetCurrentThreadPriority(int priority) override { TS50::SetCurrentThreadPriority(priority); }
    bool CanAccess(const std::string& path, int mode) override { return TS50::CanAccess(path, mode); }
    bool MakeFolder(const std::string& path) override { return TS50::MakeFolder(path); }
    const void* MapFile(const std::string& path, size_t* size) override { return TS50::MapFile(path, size); }
    void UnmapFile(const void* view, size_t size) override { TS50::UnmapFile(view, size); }
    void* OpenModule(const std::string& absolutePath, std::string* error = nullptr) override
    {
        return TS50::OpenModule(absolutePath, error);
    }
    void* FindModuleSymbol(void* module, const char* name) override
    {
        return TS50::FindModuleSymbol(module, name);
    }
    void CloseModule(void* module) override { TS50::CloseModule(module); }
    bool StartProgram(const std::vector<std::string>& argv) override { return StartDetachedProgram(argv); }
    bool RunProgram(const std::vector<std::string>& argv, std::string* output) override
    {
        return RunProgramForOutput(argv, output);
    }
};

// Installs the POSIX services as core's system (once per process; later calls change nothing).
void InstallPosixSystem();
} // namespace TS50
