#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Shared objects, by absolute path only, so the library search path never decides which code runs.
// OpenModule answers null for a relative path or a load failure; "error" then says why.
void* OpenModule(const std::string& absolutePath, std::string* error = nullptr);
void* FindModuleSymbol(void* module, const char* name);
void CloseModule(void* module);
} // namespace TS50
