/*
 * Holds the one sound manager the engine uses, gives the silent manager its state, and derives a
 * computer identifier. The global pointer owns its object, so callers of GetSoundManager must not
 * delete it or keep it across SetSoundManager.
 */
#include "core/app/soundservices.h"

#include "platform/window/posixservices.h"

#include <cstdio>
#include <memory>

namespace TS50
{
namespace
{
ISoundManager* g_soundManager = nullptr;
} // namespace

TNullSoundManager::TNullSoundManager() = default;
TNullSoundManager::~TNullSoundManager() = default;

void TNullSoundManager::PauseAll(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    ++pauseChanges_;
}

float TNullSoundManager::GetVolume(int) const
{
    return master_;
}

ISoundManager* GetSoundManager()
{
    return g_soundManager;
}

void SetSoundManager(ISoundManager* manager)
{
    ISoundManager* old = g_soundManager;
    // Cleared before the delete, so code reached from the old manager's destructor finds null
    // instead of a half-destroyed object.
    g_soundManager = nullptr;
    delete old;
    g_soundManager = manager;
}

void RegisterOggDataSource() {}

TSharedString ComputeComputerId()
{
    uint8_t bytes[16] = {};
    size_t size = 0;
    if (!GetFirstAdapterAddress(bytes, sizeof(bytes), &size) || size == 0)
    {
        // Without an address the identifier differs from call to call, so a caller needing a
        // stable one must store it.
        GetRandomBytes(bytes, sizeof(bytes));
        size = sizeof(bytes);
    }
    // FNV-1a over the address: 64 bits, written as 16 hexadecimal digits.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    // Sixteen digits, zero-padded, plus the terminator.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(hash));
    return text;
}
} // namespace TS50
