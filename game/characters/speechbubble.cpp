// The speech bubble: opens its windows from the dialog script, places the text, draws its three pieces
// and keeps the average time bubbles stay open.
#include "characters/speechbubble.h"
#include "common/dialogparts.h"

#include "characters/speechbubblebackground.h"
#include "characters/speechbubblerefreshlistener.h"
#include "core/base/application.h"
#include "core/base/drawparams.h"
#include "core/gamestate/gamestate.h"
#include "core/render/enginefunctions.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"

#include <algorithm>

using namespace TS50;

namespace
{
// The host window the bubble's dialog is built in; it goes with the bubble.
constexpr const char* kHostName = "speechbubblehost";

// KeepOnScreen holds the bubble inside these bounds, in the same screen pixels as the anchor.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// The constructor counts a bubble and the destructor adds its time, so an open bubble is in the
// count but not yet in the milliseconds.
int g_opened = 0;
int g_totalMs = 0;

} // namespace

int TSpeechBubble::GetOpenedCount()
{
    return g_opened;
}

int TSpeechBubble::GetTotalOpenMs()
{
    return g_totalMs;
}

// The order matters: the windows come first so that the text can be measured, then the pieces,
// because KeepOnScreen needs their sizes and the text's height, and last the text window, placed
// from the moved anchor.
TSpeechBubble::TSpeechBubble(int x, int y, const TSharedString& text, bool facing)
    : m_facing(facing), m_text(text)
{
    m_refresh.Add(new TSpeechBubbleRefreshListener(this));
    TWindowManager* manager = GetWindowManager();
    if (manager)
        manager->RegisterWindowType("SpeechBubbleBackground", &TSpeechBubbleBackground::Create);

    TWindow* window = nullptr;
    if (TWindow* game = FindUnderRoot("thegame"))
    {
        window = new TWindow();
        window->SetName(kHostName);
        // A host that could not be added is deleted here; one that was added is found again by its
        // name in the destructor.
        if (game->AddChild(window, true))
        {
            manager->RunScriptInWindow(window, "scripts/speechbubble.lua");
            window->FitToChildren();
        }
        else
        {
            delete window;
            window = nullptr;
        }
    }
    if (window)
        if (TWindow* click = window->FindChild("click", -1))
            click->OnMouseMove(TPoint(0, 0));

    m_top = LoadTexture("ui/speechbubble_top");
    m_bottom = LoadTexture("ui/speechbubble_bottom");
    m_middle = LoadTexture("ui/speechbubble_middle");
    PreparePieces();

    const int h = m_bottom ? m_bottom->GetHeight() : 0;
    TText* shown = window ? WindowCast<TText>(window->FindChild("speechtext", -1)) : nullptr;
    if (shown)
    {
        shown->SetText(text);
        m_textRect = shown->GetTextExtent();
    }
    KeepOnScreen(x, y);
    // Stored after KeepOnScreen has moved x and y, but before x is shifted to the bubble's axis
    // below: DrawBackground makes that same shift itself.
    m_anchor = TVec2(static_cast<float>(x), static_cast<float>(y));
    if (shown)
    {
        if (m_bottom)
            x = m_facing ? x - m_bottom->GetWidth() / 2 : x + m_bottom->GetWidth() / 2;
        // Centres the text on the axis and stands it on the bottom piece: at y 300, a text 40 high
        // over a bottom piece 30 high starts at 230.
        shown->SetPosition(x - shown->GetWidth() / 2, y - m_textRect.Height() - h);
    }
    ++g_opened;
    m_opened = GetTimer();
}

TSpeechBubble::~TSpeechBubble()
{
    // The listener keeps a plain pointer to this bubble, so it is taken out before anything is
    // torn down.
    m_refresh.Remove();
    g_totalMs += GetTimer() - m_opened;
    // Whole milliseconds: 3 bubbles open for 10000 ms together give 3333.
    if (g_opened > 0)
        TGameState::Get()->SetStateInt("AvgSpeechBubbleTime", g_totalMs / g_opened);
    if (GetWindowManager())
    {
        RemoveAndDestroy(FindUnderRoot("speechbubble"));
        RemoveAndDestroy(FindUnderRoot(kHostName));
    }
    m_top.reset();
    m_bottom.reset();
    m_middle.reset();
}

void TSpeechBubble::KeepOnScreen(int& x, int& y) const
{
    if (!m_top || !m_bottom || !m_middle)
        return;
    // The pieces share an axis half the tail's width beside the anchor and stand on it, the widest one
    // deciding how far the bubble reaches to either side.
    const int bw = m_bottom->GetWidth();
    const int half = std::max({m_top->GetWidth(), bw, m_middle->GetWidth()}) / 2;
    const int axis = m_facing ? x - bw / 2 : x + bw / 2;
    const int height = m_bottom->GetHeight() + m_textRect.Height() + m_top->GetHeight();
    // With a tail 60 wide, a widest piece of 200 and a facing bubble at x 50, the axis is 20 and
    // the left edge -80, so x becomes 130 and the edge 0. A bubble wider than the screen is
    // aligned to the left.
    if (axis - half < 0)
        x -= axis - half;
    else if (axis + half > kScreenWidth)
        x -= axis + half - kScreenWidth;
    if (y - height < 0)
        y = height;
    else if (y > kScreenHeight)
        y = kScreenHeight;
}

void TSpeechBubble::PreparePieces()
{
    for (const TTexturePtr& piece : {m_top, m_middle})
    {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        // Unlock follows only a lock that succeeded; a piece that is absent is passed over.
        if (piece && piece->Lock(&pixels, &pitch, 1))
            piece->Unlock();
    }
}

void TSpeechBubble::DrawBackground()
{
    if (!m_top || !m_bottom || !m_middle)
        return;
    const float bw = static_cast<float>(m_bottom->GetWidth());
    const float bottomHeight = static_cast<float>(m_bottom->GetHeight());
    const float middleHeight = static_cast<float>(m_middle->GetHeight());
    // The pieces are stacked upwards from the anchor with one set of params: after the bottom and
    // the middle the position rises by the height just drawn.
    TVec2 p = m_anchor;
    p.x += m_facing ? -bw / 2.0f : bw / 2.0f;
    TDrawParams params(p, 1.0f, 1.0f, kDrawRegistration | (m_facing ? kDrawFlipX : 0u));
    params.registration = TVec2(bw / 2.0f, bottomHeight);
    m_bottom->Draw(params);
    params.transform[2].y -= bottomHeight;

    // A text 60 high over a middle piece 20 high gives a scale of 3, and the position then rises
    // by 60. A middle piece without height gives 0 instead of a division by zero.
    const float s = middleHeight > 0.0f ? static_cast<float>(m_textRect.Height()) / middleHeight : 0.0f;
    params.transform[1].y = s;
    params.registration.y = middleHeight;
    m_middle->Draw(params);
    params.transform[2].y -= middleHeight * s;

    params.registration.y = static_cast<float>(m_top->GetHeight());
    // Undoes the middle's stretch, which would otherwise carry over to the top.
    params.transform[1].y = 1.0f;
    m_top->Draw(params);
}
