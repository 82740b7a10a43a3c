// The mouse pointer as a picture chosen by the game.
#pragma once

#include "core/base/point.h"
#include "core/base/task.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <cstdint>

struct lua_State;

namespace TS50
{
// The mouse pointer as a picture chosen by the game: a full-screen overlay window that follows the
// mouse. The picture is converted into a cursor image with transparency (from its alpha channel, or from
// a magenta colour key); a 32 x 32 image with only opaque and clear pixels becomes the device's hardware
// cursor, anything else is drawn as a sprite above every other window.
class TCustomCursor : public TWindow
{
public:
    // The device cursor is a 32 x 32 image.
    static constexpr int32_t kHardwareSize = 32;
    // The name the cursor image is cached under while it is the device cursor.
    static constexpr const char* kCursorTextureName = "__customcursor__";

    TCustomCursor();
    ~TCustomCursor() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    // Sizes the window to the root window.
    bool Activate() override;
    void Draw() override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    static TClassId ClassId();

    void SetImage(const TPoint& hotSpot, const TTexturePtr& texture);
    // Converts the source texture into the cursor image and chooses hardware or sprite drawing.
    void Rebuild();

    const TPoint& GetHotSpot() const { return m_hotSpot; }
    const TPoint& GetMousePosition() const { return m_mousePosition; }
    const TSpritePtr& GetSprite() const { return m_sprite; }
    const TTexturePtr& GetSourceTexture() const { return m_sourceTexture; }
    const TTexturePtr& GetCursorImage() const { return m_cursorImage; }
    bool IsMouseOutside() const { return m_mouseOutside != 0; }
    bool IsHardware() const { return m_hardware != 0; }

private:
    void ShowDeviceCursor() const;
    void MakeDeviceCursor();

    TPoint m_hotSpot;
    TPoint m_mousePosition;
    TSpritePtr m_sprite;
    TTexturePtr m_sourceTexture;
    TTexturePtr m_cursorImage;
    uint8_t m_mouseOutside = 1;
    uint8_t m_hardware = 0;
    // Each new cursor image is cached under a new name so the device never keeps an old one.
    int32_t m_imageSerial = 0;
    TSharedString m_cachedName;
};

// Rebuilds the cursor image after every device reset (the device cursor is lost with the device).
class TCustomCursorTextureListener : public TTask
{
public:
    bool Run() override;
};

// Shows the texture as the mouse cursor with the hot spot at the mouse position, making the cursor
// window on first use.
void SetCustomCursor(const TTexturePtr& texture, const TPoint& hotSpot);
// Makes the cursor window, adds it as an overlay and registers the refresh listener.
TCustomCursor* CreateCustomCursorWindow();
// The process's cursor window, or none before the first SetCustomCursor (or after the window manager
// that held it was destroyed).
TCustomCursor* GetCustomCursorWindow();
// Binds the script global "SetCustomCursor"(image name, hot spot x, hot spot y).
void BindCustomCursorGlobal(lua_State* L);
} // namespace TS50
