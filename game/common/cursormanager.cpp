// The choice of which of the ten cursor images the engine's custom cursor shows.
#include "common/cursormanager.h"

#include "core/app/engineapp.h"
#include "core/base/point.h"
#include "core/window/customcursor.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"

#include <memory>

using namespace TS50;

namespace
{
// Keeps one shared manager that picks the custom cursor's image. Callers ask for an image with
// SetMode and give it up with Release; both only move a small hold count, which Update settles
// when the engine runs the reset task. The plain cursor, mode 0, returns when a release was not
// answered by a new request, or when the top modal window has changed.
std::unique_ptr<TCursorManager> g_cursors;

const char* const kModeTextures[TCursorManager::kModeCount] = {
    "cursor/cursor?colorkeyed",  "cursor/seedpacket?colorkeyed", "cursor/wateringcan?colorkeyed",
    "cursor/open?colorkeyed",    "cursor/shovel?colorkeyed",     "cursor/talkbubble?colorkeyed",
    "cursor/attack?colorkeyed",  "cursor/sell?colorkeyed",       "cursor/nodig?colorkeyed",
    "cursor/noclimb?colorkeyed",
};

TWindow* TopModal()
{
    TWindowManager* manager = GetWindowManager();
    return manager ? manager->GetTopModal() : nullptr;
}
} // namespace

bool MouseResetTask::Animate()
{
    TCursorManager::Get()->Update();
    return true;
}

TCursorManager* TCursorManager::Get()
{
    if (!g_cursors)
        g_cursors.reset(new TCursorManager());
    return g_cursors.get();
}

TCursorManager* TCursorManager::Peek()
{
    return g_cursors.get();
}

void TCursorManager::Destroy()
{
    g_cursors.reset();
}

const char* TCursorManager::GetModeTextureName(int mode)
{
    return mode >= 0 && mode < kModeCount ? kModeTextures[mode] : "";
}

TCursorManager::TCursorManager()
{
    for (int mode = 0; mode < kModeCount; ++mode)
        m_textures[size_t(mode)] = GetTexture(kModeTextures[mode]);
    // Needs the textures fetched above, and is called directly so that the first image counts as
    // no hold.
    ShowImage(0);
    m_task = new MouseResetTask();
    if (TEngineApp* app = TEngineApp::Get())
        app->AddTask(m_task);
    else
    {
        delete m_task;
        m_task = nullptr;
    }
}

TCursorManager::~TCursorManager()
{
    if (m_task)
    {
        TEngineApp* app = TEngineApp::Get();
        // The pointer is only compared until the list confirms that it still holds the task; only
        // then is it removed and deleted.
        if (app && app->GetTaskList() && app->GetTaskList()->Contains(m_task))
        {
            app->RemoveTask(m_task);
            delete m_task;
        }
    }
}

void TCursorManager::ShowImage(int mode)
{
    SetCustomCursor(m_textures[size_t(mode)], TPoint(1, 1));
}

void TCursorManager::SetMode(int mode)
{
    if (mode < 0 || mode >= kModeCount)
        return;
    if (mode != m_mode)
    {
        ShowImage(mode);
        m_mode = mode;
    }
    m_modal = TopModal();
    // Repeated requests count once. A Release followed by a SetMode before the next Update goes
    // from 0 to -1 and back to 0, so the new image stays.
    if (m_holdCount <= 0)
        ++m_holdCount;
}

void TCursorManager::Release()
{
    if (m_holdCount >= 0)
        --m_holdCount;
}

void TCursorManager::Update()
{
    // A lone Release leaves -1 and brings back mode 0; a SetMode and a Release between two updates
    // end at 0 and keep the image.
    if (m_holdCount < 0)
        SetMode(0);
    m_holdCount = 0;
    // SetMode also stores the new top modal, so one change resets the cursor once.
    if (TopModal() != m_modal)
        SetMode(0);
}
