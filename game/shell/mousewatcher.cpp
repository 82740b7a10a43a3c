// The mouse watcher overlay that releases the hover claims on each move, and the mouse-blocking bitmap.
#include "shell/mousewatcher.h"

#include "common/cursormanager.h"
#include "common/rollover.h"
#include "core/window/classid.h"
#include "core/window/windowmanager.h"
#include "shell/world.h"

using namespace TS50;

TMouseWatcher::TMouseWatcher()
{
    SetName("mousewatcher");
    // Without a window manager the object is built but joins no overlay list, so it stays with
    // whoever created it.
    if (TWindowManager* manager = GetWindowManager())
        manager->AddOverlayWindow(this);
}

TWindow* TMouseWatcher::Create()
{
    return new TMouseWatcher();
}
TClassId TMouseWatcher::ClassId()
{
    return MakeClassId(&TMouseWatcher::Create);
}
bool TMouseWatcher::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TMouseWatcher::OnMouseMove(const TPoint&)
{
    // Claims are dropped before the windows below see the move, so the one under the mouse can
    // claim again. That depends on the false result: returning true would end the move here with
    // nothing claimed.
    TCursorManager::Get()->Release();
    if (TWorld* world = TWorld::Get())
        if (TRollover* rollover = world->GetRollover())
            rollover->Release();
    return false;
}

TMouseBlockBitmap::TMouseBlockBitmap() : TImage(true) {}

TWindow* TMouseBlockBitmap::Create()
{
    return new TMouseBlockBitmap();
}
TClassId TMouseBlockBitmap::ClassId()
{
    return MakeClassId(&TMouseBlockBitmap::Create);
}
bool TMouseBlockBitmap::IsKindOf(TClassId id) const
{
    return id == ClassId() || TImage::IsKindOf(id);
}

void TMouseBlockBitmap::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    BuildMask();
}

void TMouseBlockBitmap::BuildMask()
{
    // The old mask goes first, so each early return below leaves no mask and a zero size.
    // GetMaskAt then answers false everywhere and the image blocks nothing.
    m_mask.reset();
    m_maskWidth = m_maskHeight = 0;
    TTexturePtr texture = GetTexture();
    if (!texture)
        return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(&pixels, &pitch, 1))
        return;
    const int width = texture->GetWidth(), height = texture->GetHeight();
    // The pitch counts pixels, not bytes, because it is added to a uint32_t pointer. A pitch below
    // the width leaves the mask empty, but the texture is still unlocked.
    if (pixels && width > 0 && height > 0 && pitch >= width)
    {
        m_mask.reset(new uint8_t[size_t(width) * size_t(height)]);
        m_maskWidth = width;
        m_maskHeight = height;
        for (int y = 0; y < height; ++y)
        {
            const uint32_t* row = pixels + size_t(y) * size_t(pitch);
            // Alpha is the top byte, so 0x01FFFFFF gives 1 and 0x00FFFFFF gives 0. Mask rows are
            // packed without the texture's padding: at width 10, the pixel at x 3, y 2 lands at
            // index 23.
            for (int x = 0; x < width; ++x)
                m_mask[size_t(y) * size_t(width) + size_t(x)] = (row[x] >> 24) > 0 ? 1 : 0;
        }
    }
    texture->Unlock();
}

bool TMouseBlockBitmap::GetMaskAt(const TPoint& point) const
{
    // A window larger than its texture gets points beyond the mask; they count as see-through, and
    // the check keeps the index inside the array.
    if (!m_mask || point.x < 0 || point.y < 0 || point.x >= m_maskWidth || point.y >= m_maskHeight)
        return false;
    return m_mask[size_t(point.y) * size_t(m_maskWidth) + size_t(point.x)] != 0;
}

bool TMouseBlockBitmap::OnMouseDown(const TPoint& point)
{
    if (GetMaskAt(point))
        return true;
    TWindow::OnMouseLeave();
    return false;
}

bool TMouseBlockBitmap::OnMouseUp(const TPoint& point)
{
    // The release is judged by its own point, not by where the press fell, so a press on an opaque
    // pixel can be swallowed and its release let through.
    return OnMouseDown(point);
}

bool TMouseBlockBitmap::OnMouseMove(const TPoint& point)
{
    if (GetMaskAt(point))
    {
        // Set again on every blocked move, because TMouseWatcher releases the cursor's claim on
        // each one.
        TCursorManager::Get()->SetMode(0);
        return true;
    }
    TWindow::OnMouseLeave();
    return false;
}
