// The mouse pointer as a picture chosen by the game.
#include "core/window/customcursor.h"

#include "core/asset/assetmanager.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"

namespace TS50
{
namespace
{
// Shows the game's pointer picture either as the platform's device cursor or as a sprite drawn by
// an overlay window. SetImage keeps the source texture and hot spot, and Rebuild converts the
// source into an image with transparency and decides which of the two ways applies. Mouse moves
// and Draw then switch the device cursor on or off to match. SetCustomCursor makes the window on
// first use and reaches it through g_cursor afterwards, and a refresh listener repeats SetImage
// from the kept source.
TCustomCursor* g_cursor = nullptr;
// Made along with the cursor window when there is an application, and taken down by the destructor
// of the window g_cursor points to.
TCustomCursorTextureListener* g_listener = nullptr;

constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr uint32_t kMagenta = 0x00FF00FFu;

bool IsKeyColour(uint32_t pixel)
{
    // Alpha is ignored, so 0xFFFF00FF and 0x00FF00FF both count as the key colour.
    return (pixel & kColourMask) == kMagenta;
}

// Locks a texture and unlocks it when the scope ends.
class TTextureLock
{
public:
    // The texture must not be null. The copy of the pointer keeps it alive until the unlock.
    TTextureLock(const TTexturePtr& texture, int32_t mode) : m_texture(texture)
    {
        m_locked = texture->Lock(&m_pixels, &m_pitch, mode);
    }
    ~TTextureLock()
    {
        if (m_locked)
            m_texture->Unlock();
    }
    // A copy would unlock the same texture a second time.
    TTextureLock(const TTextureLock&) = delete;
    TTextureLock& operator=(const TTextureLock&) = delete;

    bool IsLocked() const { return m_locked; }
    // Valid only while IsLocked is true. The pitch counts pixels: with a pitch of 64, row 2 starts
    // 128 pixels in.
    uint32_t* Row(int32_t y) const
    {
        return m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_pitch);
    }

private:
    TTexturePtr m_texture;
    uint32_t* m_pixels = nullptr;
    int32_t m_pitch = 0;
    bool m_locked = false;
};
} // namespace

TCustomCursor::TCustomCursor()
{
    SetName("TCustomCursor");
    if (TWindowManager* manager = GetWindowManager())
        manager->AddMouseWatcher(this);
}

TCustomCursor::~TCustomCursor()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->RemoveMouseWatcher(this);
    // Takes the image out of the asset cache, where MakeDeviceCursor put it under this name.
    if (!m_cachedName.IsEmpty())
        if (TAssetManager* assets = GetAssetManager())
            assets->RemoveAsset(m_cachedName);
    if (g_cursor == this)
    {
        g_cursor = nullptr;
        // Without the application its refresh list, and the listener with it, are already gone.
        if (IApplication* app = GetApplication(); app && g_listener)
        {
            app->RemoveRefreshListener(g_listener);
            delete g_listener;
        }
        g_listener = nullptr;
    }
}

TClassId TCustomCursor::ClassId()
{
    return MakeClassId(&TCustomCursor::ClassId);
}

const char* TCustomCursor::GetClassName() const
{
    return "TCustomCursor";
}

bool TCustomCursor::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TCustomCursor::Activate()
{
    if (TWindowManager* manager = GetWindowManager())
        if (TWindow* root = manager->GetRootWindow())
        {
            // Covers the whole root window, so the sprite can be drawn wherever the pointer goes.
            const TRect& rect = root->GetRect();
            SetPosition(rect.left, rect.top);
            SetSize(rect.Width(), rect.Height());
        }
    return true;
}

void TCustomCursor::ShowDeviceCursor() const
{
    if (IApplication* app = GetApplication())
        app->ShowCursor(IsHardware());
}

void TCustomCursor::SetImage(const TPoint& hotSpot, const TTexturePtr& texture)
{
    // Stored before Rebuild, which passes the hot spot on to the device cursor.
    m_hotSpot = hotSpot;
    m_sourceTexture = texture;
    Rebuild();
    // An image from an earlier call survives a failed rebuild or a null texture, so this returns
    // only when there has never been one.
    if (!m_cursorImage)
        return;
    if (!m_sprite)
        m_sprite = TSprite::Create(0, m_cursorImage);
    m_sprite->SetTexture(m_cursorImage);
    TDrawParams& params = m_sprite->GetDrawParams();
    // The hot spot becomes the sprite's registration point. With a hot spot of (4, 2) and the
    // mouse at (100, 50), the picture's corner lands at (96, 48).
    params.registration = TVec2(static_cast<float>(hotSpot.x), static_cast<float>(hotSpot.y));
    params.flags = kDrawRegistration;
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

void TCustomCursor::Rebuild()
{
    if (!m_sourceTexture)
        return;
    TTextureLock source(m_sourceTexture, 1);
    if (!source.IsLocked())
    {
        LogMessage("Texturelock failed for TCustomCursor");
        return;
    }
    const int32_t width = m_sourceTexture->GetWidth();
    const int32_t height = m_sourceTexture->GetHeight();

    // Alpha counts only if some pixel is not fully opaque. A texture with an alpha channel that is
    // opaque throughout is treated like one without, and magenta marks its transparent parts.
    bool useAlpha = false;
    if (m_sourceTexture->HasAlpha())
        for (int32_t y = 0; y < height && !useAlpha; ++y)
        {
            const uint32_t* row = source.Row(y);
            for (int32_t x = 0; x < width; ++x)
                if ((row[x] & kAlphaMask) != kAlphaMask)
                {
                    useAlpha = true;
                    break;
                }
        }
    auto visible = [useAlpha](uint32_t pixel)
    { return useAlpha ? (pixel & kAlphaMask) != 0 : !IsKeyColour(pixel); };

    // A visible pixel outside the top-left corner of the device cursor's size keeps the whole picture.
    bool fitsCorner = true;
    for (int32_t y = 0; y < height && fitsCorner; ++y)
    {
        const uint32_t* row = source.Row(y);
        for (int32_t x = 0; x < width; ++x)
            if ((x >= kHardwareSize || y >= kHardwareSize) && visible(row[x]))
            {
                fitsCorner = false;
                break;
            }
    }
    // Cropped or padded to the device size when nothing visible lies beyond it. A picture twice as
    // wide as kHardwareSize with a clear right half is cut to the square; one visible pixel at x =
    // kHardwareSize keeps the full width.
    const int32_t imageWidth = fitsCorner ? kHardwareSize : width;
    const int32_t imageHeight = fitsCorner ? kHardwareSize : height;

    // An image of the right size is reused and keeps its serial. Only a new one raises the serial,
    // which gives it a new asset name in MakeDeviceCursor.
    if (!m_cursorImage || m_cursorImage->GetWidth() != imageWidth ||
        m_cursorImage->GetHeight() != imageHeight)
    {
        TTexturePtr image = CreateTexture(imageWidth, imageHeight, true, 0);
        if (!image)
            return;
        m_cursorImage = image;
        ++m_imageSerial;
    }

    bool partialAlpha = false;
    {
        // The enclosing block ends this lock before the image is handed over as the device cursor.
        TTextureLock target(m_cursorImage, 2);
        if (!target.IsLocked())
        {
            LogMessage("Texturelock failed for TCustomCursor");
            return;
        }
        // Every pixel is written: a reused image must not keep parts of the previous picture where the
        // new one is smaller.
        for (int32_t y = 0; y < imageHeight; ++y)
        {
            uint32_t* out = target.Row(y);
            const uint32_t* in = y < height ? source.Row(y) : nullptr;
            for (int32_t x = 0; x < imageWidth; ++x)
            {
                if (!in || x >= width)
                {
                    out[x] = 0;
                    continue;
                }
                const uint32_t pixel = in[x];
                if (useAlpha)
                {
                    const uint32_t alpha = pixel & kAlphaMask;
                    // Alpha between clear and opaque, such as 0x80, rules out the device cursor
                    // further down.
                    if (alpha != 0 && alpha != kAlphaMask)
                        partialAlpha = true;
                    out[x] = pixel;
                }
                else
                    out[x] = (pixel & kColourMask) | (IsKeyColour(pixel) ? 0u : kAlphaMask);
            }
        }
    }

    // The device cursor needs an image with an alpha channel, exactly the device size, and pixels
    // that are either clear or opaque. Anything else is drawn as a sprite.
    if (m_cursorImage->HasAlpha() && imageWidth == kHardwareSize && imageHeight == kHardwareSize &&
        !partialAlpha)
    {
        m_hardware = 1;
        MakeDeviceCursor();
    }
    else
        m_hardware = 0;
}

void TCustomCursor::MakeDeviceCursor()
{
    TAssetManager* assets = GetAssetManager();
    IApplication* app = GetApplication();
    if (!assets || !app)
        return;
    // The device cursor is chosen by texture name; a new image gets a new name so the platform cannot
    // hold on to the texture of an earlier name.
    const TSharedString name = FormatString("%s%d", kCursorTextureName, m_imageSerial);
    if (name != m_cachedName)
    {
        // The old name leaves the cache before the new one enters, so this window has no more than
        // one image cached.
        if (!m_cachedName.IsEmpty())
            assets->RemoveAsset(m_cachedName);
        assets->CacheAsset(name, m_cursorImage);
        m_cachedName = name;
    }
    // Called even when the name is unchanged, because the hot spot may be new.
    app->SetCursor(name, m_hotSpot.x, m_hotSpot.y);
}

bool TCustomCursor::OnMouseMove(const TPoint& point)
{
    if (TWindowManager* manager = GetWindowManager())
        if (TModalWindow* top = manager->GetTopModal())
            top->AddCapture(this);
    ShowDeviceCursor();
    // Redraws only if the pointer moved or has just come back, not for a repeated position.
    if (point != m_mousePosition || m_mouseOutside)
        if (TWindowManager* manager = GetWindowManager())
            manager->Invalidate();
    m_mousePosition = point;
    m_mouseOutside = 0;
    return false;
}

bool TCustomCursor::OnMouseLeave()
{
    if (TWindowManager* manager = GetWindowManager())
    {
        if (TModalWindow* top = manager->GetTopModal())
            top->ReleaseCapture(this);
        manager->Invalidate();
    }
    // Draw shows nothing while this is set; the invalidation above clears the sprite from its last
    // place.
    m_mouseOutside = 1;
    return false;
}

void TCustomCursor::Draw()
{
    if (m_mouseOutside)
        return;
    ShowDeviceCursor();
    if (m_hardware || !m_sprite)
        return;
    // The third row of the transform holds the translation, so a mouse at (100, 50) gives (100,
    // 50, 1).
    m_sprite->GetDrawParams().transform[2] =
        TVec3(static_cast<float>(m_mousePosition.x), static_cast<float>(m_mousePosition.y), 1.0f);
    TRender2dScope scope(GetFrontRenderer());
    if (!scope.Began())
        return;
    m_sprite->Draw(TDrawParams(TVec2(0.0f, 0.0f), 1.0f, 1.0f), -1);
}

bool TCustomCursorTextureListener::Run()
{
    // Runs the same texture and hot spot through SetImage again, which rewrites the cursor image
    // from its source.
    if (g_cursor)
        g_cursor->SetImage(g_cursor->GetHotSpot(), g_cursor->GetSourceTexture());
    return true;
}

TCustomCursor* CreateCustomCursorWindow()
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return nullptr;
    auto* cursor = new TCustomCursor();
    // Overwrites the global pointer, so it is called while there is no cursor yet, as
    // SetCustomCursor does.
    g_cursor = cursor;
    manager->AddOverlayWindow(cursor);
    if (IApplication* app = GetApplication())
    {
        app->ShowCursor(cursor->IsHardware());
        g_listener = new TCustomCursorTextureListener();
        app->AddRefreshListener(g_listener);
    }
    return cursor;
}

TCustomCursor* GetCustomCursorWindow()
{
    return g_cursor;
}

void SetCustomCursor(const TTexturePtr& texture, const TPoint& hotSpot)
{
    // Without a window manager no window can be made, and the request is dropped.
    TCustomCursor* cursor = g_cursor ? g_cursor : CreateCustomCursorWindow();
    if (cursor)
        cursor->SetImage(hotSpot, texture);
}
} // namespace TS50
