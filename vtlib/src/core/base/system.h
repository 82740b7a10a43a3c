// The operating-system services the engine takes from the platform, behind one interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TS50
{
// What core needs of the operating system: the clock, sleeping, random bytes, thread priorities, file access
// tests, folders, file mappings, code modules and starting programs. The platform implements it and
// installs it at start-up; until then a standard-library stand keeps the clock, sleep, random bytes,
// folders, access tests and mappings (as a read copy) working, leaves priorities alone and refuses modules
// and programs. Every member may be called from any thread.
class ISystem
{
public:
    virtual ~ISystem() = default;

    // The engine's millisecond timer (wraps after 49 days like the 32-bit timer it stands in for) and the
    // microseconds the frame clock reads; both monotonic.
    virtual uint32_t MonotonicMilliseconds() = 0;
    virtual uint64_t MonotonicMicroseconds() = 0;
    virtual void SleepMilliseconds(uint32_t milliseconds) = 0;

    // Fills the buffer from the system's random source; false when it cannot.
    virtual bool GetRandomBytes(void* buffer, size_t size) = 0;

    // The hardware address of the first network adapter that has one (loopback skipped): up to maxSize
    // bytes into address, the count into *size. False when there is no such adapter.
    virtual bool GetFirstAdapterAddress(uint8_t* address, size_t maxSize, size_t* size) = 0;

    // The calling thread: its system id (never 0), and its priority (kThreadPriority* of core/base/thread.h;
    // anything else is normal). A priority the process may not take leaves the thread as it is.
    virtual uint32_t CurrentThreadId() = 0;
    virtual void SetCurrentThreadPriority(int priority) = 0;

    // Whether the path can be opened as the mode asks: 4 reading, 2 writing, 6 both, 0 only that it exists.
    virtual bool CanAccess(const std::string& path, int mode) = 0;
    // Makes one folder (mode 755); true when it was made or is already there.
    virtual bool MakeFolder(const std::string& path) = 0;

    // A read-only view of a whole file, kept until UnmapFile; null (size 0) for an empty or unreadable file.
    virtual const void* MapFile(const std::string& path, size_t* size) = 0;
    virtual void UnmapFile(const void* view, size_t size) = 0;

    // Shared objects, by absolute path only, so the library search path never decides which code runs.
    // OpenModule answers null for a relative path or a load failure; "error" then says why.
    virtual void* OpenModule(const std::string& absolutePath, std::string* error = nullptr) = 0;
    virtual void* FindModuleSymbol(void* module, const char* name) = 0;
    virtual void CloseModule(void* module) = 0;

    // Starts argv[0] (a path, or a name looked up in PATH) with the arguments, never through a shell, and
    // detached from this process. Answers whether it could be started.
    virtual bool StartProgram(const std::vector<std::string>& argv) = 0;
    // Runs argv the same way, waits for it and answers its standard output (at most a few kilobytes);
    // false when it could not start or did not exit with 0.
    virtual bool RunProgram(const std::vector<std::string>& argv, std::string* output) = 0;
};

// The installed system services, else the standard-library stand.
ISystem& GetSystem();
// Installs the platform's services (not owned); null goes back to the stand.
void SetSystem(ISystem* system);
} // namespace TS50
