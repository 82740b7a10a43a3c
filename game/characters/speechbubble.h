// The world's one speech bubble: its windows from the dialog script, its text and its three pieces.
#pragma once

#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"
#include "world/refreshregistration.h"

// A cartoon bubble above the speaker whose tail points at the anchor (a screen point). Its windows come
// from "scripts/speechbubble.lua" below "thegame"; the world opens and deletes it.
class TSpeechBubble
{
public:
    TSpeechBubble(int x, int y, const TS50::TSharedString& text, bool facing);
    ~TSpeechBubble();
    TSpeechBubble(const TSpeechBubble&) = delete;
    TSpeechBubble& operator=(const TSpeechBubble&) = delete;

    // The three pieces on one vertical axis: the tailed bottom, the middle stretched over the text, the top.
    void DrawBackground();
    // Locks and unlocks the top and middle pieces once, so that they are loaded before a draw.
    void PreparePieces();

    bool IsFacing() const { return m_facing; }
    const TS50::TVec2& GetAnchor() const { return m_anchor; }
    const TS50::TRect& GetTextRect() const { return m_textRect; }
    const TS50::TSharedString& GetText() const { return m_text; }

    // Over the whole run: bubbles opened and the milliseconds they stayed open.
    static int GetOpenedCount();
    static int GetTotalOpenMs();

private:
    // Moves the anchor just far enough that the whole bubble, text and pieces, lies on the 800 x 600 screen:
    // a speaker near an edge is talked to from inside it.
    void KeepOnScreen(int& x, int& y) const;

    bool m_facing;
    TS50::TTexturePtr m_top;
    TS50::TTexturePtr m_bottom;
    TS50::TTexturePtr m_middle;
    TS50::TRect m_textRect;
    TS50::TVec2 m_anchor;
    int m_opened = 0;
    TS50::TSharedString m_text;
    TRefreshRegistration m_refresh;
};
