// The three-part speech bubble around a laid-out text, and its shared table of padded textures.
#pragma once

#include "core/base/color.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"

#include <map>
#include <memory>
#include <string>

namespace TS50
{
class TTextLayout;
}

// A top cap, a middle piece stretched to the text (and icon) height and a bottom cap whose centre is the
// tip. Placements: 0 above the anchor, 1 right of it, 2 left of it, 3 below it, 4 centred on it.
class TTextBubble
{
public:
    TTextBubble(const TS50::TSharedString& topName, const TS50::TSharedString& middleName,
                const TS50::TSharedString& bottomName, const TS50::TSharedString& fontPath, int fontSize,
                const TS50::TColor& colour);
    ~TTextBubble();
    TTextBubble(const TTextBubble&) = delete;
    TTextBubble& operator=(const TTextBubble&) = delete;

    void SetText(const TS50::TSharedString& text);
    TS50::TSharedString GetText() const;
    // (0, 0, 0, 0) when a texture is missing.
    TS50::TRect GetScreenRect(const TS50::TVec2& anchor, int placement, bool screenSpace) const;
    // The anchor moved just far enough that the whole bubble lies inside the area of the screen (the whole
    // 800 x 600 screen unless given); the anchor itself when it already does or a texture is missing.
    TS50::TVec2 KeepOnScreen(const TS50::TVec2& anchor, int placement, bool screenSpace,
                             const TS50::TRect& area = TS50::TRect(0, 0, 800, 600)) const;
    // Where the text layout is drawn for a bubble at the anchor, without an icon.
    TS50::TVec2 GetTextPosition(const TS50::TVec2& anchor, int placement, bool screenSpace) const;
    void Draw(const TS50::TVec2& anchor, float alpha, int placement, bool screenSpace,
              const TS50::TSprite::TSpritePtr& icon) const;

    const TS50::TTextLayout* GetLayout() const { return m_layout.get(); }
    const TS50::TRect& GetTextBox() const { return m_textBox; }
    const TS50::TRect& GetTextBounds() const { return m_textBounds; }

    // The padded texture of the name from the shared table, fetched and padded on a miss; none when the
    // texture cannot be made.
    static TS50::TTexturePtr GetPaddedTexture(const TS50::TSharedString& name);
    // Empties the table and drops the device-reset listener.
    static void ReleaseSharedTextures();
    static std::map<std::string, TS50::TTexturePtr>& SharedTextures();
    // Copies the image's last row into the spare storage row below it, so filtering at the edge does not
    // bleed in garbage; nothing when the texture cannot be locked or has no spare row.
    static void PadTexture(const TS50::TTexturePtr& texture);

private:
    // The bubble's width and height without an icon.
    void GetSize(int* width, int* height) const;
    static TS50::TVec2 Place(const TS50::TVec2& anchor, int placement, int width, int height);
    // The layout's origin for a bubble whose tip is at the point (in its own space).
    TS50::TVec2 TextOrigin(const TS50::TVec2& tip, int iconHeight) const;

    TS50::TTexturePtr m_top;
    TS50::TTexturePtr m_bottom;
    TS50::TTexturePtr m_middle;
    std::unique_ptr<TS50::TTextLayout> m_layout;
    TS50::TRect m_textBounds;
    TS50::TRect m_textBox;
};
