// Stand-in for the cursor manager singleton.
#include "shell/cursormanager.h"

#include <memory>

namespace
{
std::unique_ptr<TCursorManager> g_cursors;
} // namespace

TCursorManager* TCursorManager::Get()
{
    if (!g_cursors)
        g_cursors.reset(new TCursorManager());
    return g_cursors.get();
}

// Makes nothing, unlike Get: null before the first Get and again after Destroy.
TCursorManager* TCursorManager::Peek()
{
    return g_cursors.get();
}

void TCursorManager::Destroy()
{
    g_cursors.reset();
}

void TCursorManager::SetMode(int mode)
{
    // A mode out of range keeps the previous one: after SetMode(4), SetMode(10) leaves 4.
    if (mode >= 0 && mode <= 9)
        m_mode = mode;
}
