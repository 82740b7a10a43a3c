// The three-part speech bubble around a laid-out text, and its shared table of padded textures.
#include "common/textbubble.h"

#include "common/levellink.h"
#include "core/app/engineapp.h"
#include "core/base/drawparams.h"
#include "core/base/task.h"
#include "core/render/enginefunctions.h"
#include "core/text/textlayout.h"

using namespace TS50;

namespace
{
// Pads every texture of the table again after a device reset, which refills the storage from the image.
class TTextBubbleRefreshListener : public TTask
{
public:
    bool Run() override
    {
        // An entry that holds no texture does no harm here, because PadTexture returns at once for
        // it.
        for (auto& [name, texture] : TTextBubble::SharedTextures())
            TTextBubble::PadTexture(texture);
        return true;
    }
};

TTextBubbleRefreshListener* g_listener = nullptr;
// The application the listener was given to; another application's list never held it.
TEngineApp* g_listenerApp = nullptr;

void EnsureListener()
{
    // A listener already given to the running application is kept, so making many bubbles
    // registers just one. If the application has changed, the old pointer is dropped without a
    // delete and a new listener is made.
    if (g_listener && TEngineApp::Get() == g_listenerApp)
        return;
    g_listener = nullptr;
    if (TEngineApp* app = TEngineApp::Get())
    {
        g_listener = new TTextBubbleRefreshListener();
        g_listenerApp = app;
        app->AddRefreshListener(g_listener);
    }
}

TDrawParams ViewParams()
{
    // Without a level the default draw parameters come back, so callers can apply the result
    // without asking whether a level exists.
    TDrawParams view;
    if (ILevelLink* level = GetLevelLink())
        level->GetViewDrawParams(view);
    return view;
}

// A texture of the name, padded and stored in the table the first time the name is seen.
TTexturePtr GetStoredTexture(const TSharedString& name)
{
    auto& table = TTextBubble::SharedTextures();
    auto found = table.find(name.CStr());
    // An entry with an empty pointer counts as a miss and is fetched again.
    if (found != table.end() && found->second)
        return found->second;
    TTexturePtr texture = GetTexture(name);
    // A failed fetch leaves the table untouched, so the next request for the name tries again.
    if (!texture)
        return nullptr;
    TTextBubble::PadTexture(texture);
    table[name.CStr()] = texture;
    return texture;
}
} // namespace

std::map<std::string, TTexturePtr>& TTextBubble::SharedTextures()
{
    static std::map<std::string, TTexturePtr> table;
    return table;
}

void TTextBubble::PadTexture(const TTexturePtr& texture)
{
    if (!texture)
        return;
    int32_t storageWidth = 0, storageHeight = 0;
    texture->GetDeviceSize(&storageWidth, &storageHeight);
    const int32_t width = texture->GetWidth(), height = texture->GetHeight();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(&pixels, &pitch, 0))
        return;
    // The row is copied only if the storage has one below the image and the width fits the pitch,
    // which counts pixels here, not bytes. An image 50 rows high in a storage of 64 has row 49
    // copied to row 50; rows 51 to 63 stay as they are.
    if (pixels && height >= 1 && storageHeight > height && width <= pitch)
    {
        const uint32_t* last = pixels + size_t(height - 1) * size_t(pitch);
        uint32_t* below = pixels + size_t(height) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x)
            below[x] = last[x];
    }
    texture->Unlock();
}

TTexturePtr TTextBubble::GetPaddedTexture(const TSharedString& name)
{
    return GetStoredTexture(name);
}

void TTextBubble::ReleaseSharedTextures()
{
    SharedTextures().clear();
    // A listener whose application is gone went with that application's list.
    if (g_listener && TEngineApp::Get() == g_listenerApp)
    {
        // The listener leaves the application's list before it is deleted, or the list would keep
        // a pointer to a dead object. With both pointers cleared afterwards, the next bubble made
        // registers a new one.
        g_listenerApp->RemoveRefreshListener(g_listener);
        delete g_listener;
    }
    g_listener = nullptr;
    g_listenerApp = nullptr;
}

TTextBubble::TTextBubble(const TSharedString& topName, const TSharedString& middleName,
                         const TSharedString& bottomName, const TSharedString& fontPath, int fontSize,
                         const TColor& colour)
{
    EnsureListener();
    m_top = GetStoredTexture(topName);
    // Unlike the other two pieces, the bottom cap is neither padded here nor entered in the shared
    // table.
    m_bottom = GetTexture(bottomName);
    m_middle = GetStoredTexture(middleName);
    if (m_top)
    {
        // The text box is inset by 6 on each side: a top cap 200 wide gives a box 188 wide, from 6
        // to 194. Without a top texture there is no layout, and SetText then does nothing.
        const int boxWidth = m_top->GetWidth() - 12;
        m_layout = std::make_unique<TTextLayout>(TSharedString(), boxWidth, 600, TTextLayout::kCentre,
                                                 fontPath, fontSize, colour);
        m_textBox = TRect(6, 0, 6 + boxWidth, 600);
    }
}

TTextBubble::~TTextBubble()
{
    // The layout is released first, so that DeleteTextLayout alone destroys it and the unique_ptr
    // has nothing left to delete.
    DeleteTextLayout(m_layout.release());
}

void TTextBubble::SetText(const TSharedString& text)
{
    if (!m_layout)
        return;
    m_layout->SetText(text);
    // The bounds are measured once per text and kept; the bubble's height, its placement and the
    // stretch of the middle piece all follow from them.
    m_textBounds = m_layout->GetBounds(1.0f);
}

TSharedString TTextBubble::GetText() const
{
    return m_layout ? m_layout->GetText() : TSharedString();
}

// Uses all three textures unchecked, so a caller must first make sure that none is missing.
void TTextBubble::GetSize(int* width, int* height) const
{
    *width = m_middle->GetWidth();
    *height = m_top->GetHeight() + m_bottom->GetHeight() + m_textBounds.Height();
}

// Turns the anchor into the tip, the middle of the bubble's bottom edge, with y growing downwards.
// For a bubble of 100 x 60 at anchor (200, 300), placement 1 gives the tip (250, 330): the bubble
// then spans x 200 to 300 and y 270 to 330.
TVec2 TTextBubble::Place(const TVec2& anchor, int placement, int width, int height)
{
    TVec2 p = anchor;
    switch (placement)
    {
    case 1:
        p.x += float(width / 2);
        p.y += float(height / 2);
        break;
    case 2:
        p.x -= float(width / 2);
        p.y += float(height / 2);
        break;
    case 3:
        p.y += float(height);
        break;
    case 4:
        p.y += float(height / 2);
        break;
    // Placement 0 and unknown values leave the tip on the anchor.
    default:
        break;
    }
    return p;
}

TRect TTextBubble::GetScreenRect(const TVec2& anchor, int placement, bool screenSpace) const
{
    if (!m_top || !m_middle || !m_bottom)
        return TRect();
    int width = 0, height = 0;
    GetSize(&width, &height);
    TDrawParams params(Place(anchor, placement, width, height));
    if (!screenSpace)
        params = params.Concat(ViewParams());
    const float x = params.transform[2].x, y = params.transform[2].y;
    // The rectangle is built from the tip: (250, 330) with a size of 100 x 60 gives left 200, top
    // 270, right 300, bottom 330.
    const int left = int(x - float(width / 2));
    return TRect(left, int(y - float(height)), left + width, int(y));
}

TVec2 TTextBubble::KeepOnScreen(const TVec2& anchor, int placement, bool screenSpace, const TRect& area) const
{
    if (!m_top || !m_middle || !m_bottom)
        return anchor;
    const TRect rect = GetScreenRect(anchor, placement, screenSpace);
    TVec2 position = anchor;
    // Each axis is corrected on one side at most. In an area 800 wide, a bubble from 750 to 850
    // moves its anchor 50 to the left.
    if (rect.left < area.left)
        position.x += float(area.left - rect.left);
    else if (rect.right > area.right)
        position.x -= float(rect.right - area.right);
    if (rect.top < area.top)
        position.y += float(area.top - rect.top);
    else if (rect.bottom > area.bottom)
        position.y -= float(rect.bottom - area.bottom);
    return position;
}

TVec2 TTextBubble::TextOrigin(const TVec2& tip, int iconHeight) const
{
    // The layout centres each line in the text box itself, so only the box's inset places it across.
    const float x = float(m_textBox.left) + tip.x - float(m_bottom->GetWidth() / 2);
    // The text ends where the bottom cap begins: with the tip at y 330, a cap 20 high and text
    // bounds 30 high starting at 0, the origin is at y 280. An icon 40 high lifts it to 240.
    const float y =
        float(m_textBounds.top) + tip.y - float(m_textBounds.Height()) - float(m_bottom->GetHeight());
    return TVec2(x, y - float(iconHeight));
}

TVec2 TTextBubble::GetTextPosition(const TVec2& anchor, int placement, bool screenSpace) const
{
    if (!m_top || !m_middle || !m_bottom)
        return anchor;
    int width = 0, height = 0;
    GetSize(&width, &height);
    TVec2 origin = TextOrigin(Place(anchor, placement, width, height), 0);
    if (!screenSpace)
    {
        const TDrawParams view = ViewParams();
        origin.x += view.transform[2].x;
        origin.y += view.transform[2].y;
    }
    return origin;
}

void TTextBubble::Draw(const TVec2& anchor, float alpha, int placement, bool screenSpace,
                       const TSprite::TSpritePtr& icon) const
{
    if (alpha <= 0.0f || !m_top || !m_middle || !m_bottom)
        return;
    const TDrawParams view = ViewParams();
    int width = 0, height = 0;
    GetSize(&width, &height);
    int iconHeight = 0;
    if (icon)
    {
        iconHeight = icon->GetRect(TDrawParams(), -1).Height();
        if (iconHeight < 0)
            iconHeight = 0;
        // The icon's height must be added before Place is called, since placements 1 to 4 shift
        // the tip by the height.
        height += iconHeight;
    }
    const TVec2 tip = Place(anchor, placement, width, height);
    const float bottomHeight = float(m_bottom->GetHeight());
    const float middleHeight = float(m_middle->GetHeight());

    TDrawParams params(tip);
    if (!screenSpace)
        params = params.Concat(view);
    // Set after Concat, so the caller's alpha replaces whatever the view brought along.
    params.alpha = alpha;
    params.flags = kDrawRegistration;
    params.registration = TVec2(float(m_bottom->GetWidth() / 2), bottomHeight);
    m_bottom->Draw(params);

    params.transform[2].y -= bottomHeight;
    // Stretches the middle piece to the text and icon height: 30 + 40 over a piece 14 high gives
    // 5. A piece without height gets 0 instead of a division by zero.
    const float scale = middleHeight > 0.0f ? float(m_textBounds.Height() + iconHeight) / middleHeight : 0.0f;
    params.transform[1].y = scale;
    params.registration.y = middleHeight;
    m_middle->Draw(params);

    params.transform[2].y -= middleHeight * scale;
    // The same parameters serve all three pieces, so the stretch must be undone before the top cap
    // is drawn.
    params.transform[1].y = 1.0f;
    params.registration.y = float(m_top->GetHeight());
    m_top->Draw(params);

    if (icon)
    {
        // The icon's centre lies half its height above the bottom cap, in the room that TextOrigin
        // leaves free under the text.
        TDrawParams iconParams(TVec2(tip.x, tip.y - bottomHeight - float(iconHeight / 2)));
        if (!screenSpace)
            iconParams = iconParams.Concat(view);
        iconParams.blendMode = -1;
        icon->Draw(iconParams, -1);
    }
    if (m_layout)
    {
        TVec2 origin = TextOrigin(tip, iconHeight);
        if (!screenSpace)
        {
            origin.x += view.transform[2].x;
            origin.y += view.transform[2].y;
        }
        m_layout->Draw(origin.x, origin.y, m_textBox.Height(), 1.0f, alpha);
    }
}
