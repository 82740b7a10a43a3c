// One tutorial tip on screen: its text bubble, its pointing effects and where it points.
#pragma once

#include "core/base/color.h"
#include "core/base/drawparams.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/particles/fxsprite.h"

#include <memory>
#include <vector>

class TTextBubble;
class IQuestLink;

// The font every tip's bubbles are built with.
struct TTutorialFont
{
    TS50::TSharedString file;
    int size = 10;
    TS50::TColor colour = TS50::TColor(0.0f, 0.0f, 0.0f, 1.0f);
};

// A tip is built once (bubbles, walk text, effects) and then recycled through the manager's pool; only its
// effects are rebuilt. A multi-target tip owns one sub-tip per object it shows.
class TTutorialTip
{
public:
    enum
    {
        kModeArrow,
        kModeCircle,
        kModeBigCircle,
        kModeLongCircle,
        kModeCount
    };
    // Effects are rebuilt once they are older than five minutes.
    static constexpr int kEffectLifetimeMs = 300001;

    explicit TTutorialTip(const TTutorialFont& font);
    ~TTutorialTip();
    TTutorialTip(const TTutorialTip&) = delete;
    TTutorialTip& operator=(const TTutorialTip&) = delete;

    // Fresh sprites for the four modes and the off-screen arrow; age 0.
    void LoadEffects();
    // The state of a fresh tip: kind 3, arrow mode, nothing hidden, no range or candidates.
    void Reset();
    // Copies what a sub-tip shares with its parent; the sub-tip stays single-target.
    void CopyFrom(const TTutorialTip& parent);
    void SetText(const TS50::TSharedString& text);
    // Text, target and arrow positions from the target point; the effects follow the arrow.
    void SetPosition(const TS50::TVec2& target);
    // Advances the current and the off-screen effect under the scroll position.
    void UpdateEffects(unsigned dtMs, const TS50::TVec2& scroll);
    // Ages the tip, rebuilding its effects when they are too old.
    void Age(unsigned dtMs);
    void Draw(const TS50::TDrawParams& view, IQuestLink* link);
    // Where the text bubble is drawn, kept whole on the screen and clear of the top strip (and, while the
    // target is off screen, of the walk bubble and the HUD's buttons): in screen coordinates for a
    // screen-space tip, in world coordinates otherwise.
    TS50::TVec2 GetTextDrawPosition() const;
    // The walk bubble's screen rectangle at the last draw; empty when it was not drawn.
    const TS50::TRect& GetWalkRect() const { return m_walkRect; }
    // Where the edge arrow stood on the screen at the last draw; meaningful while the walk bubble is drawn.
    const TS50::TVec2& GetEdgeArrowPosition() const { return m_edgeArrow; }
    // The screen rectangle of the text bubble so drawn (the world's view places a world tip).
    TS50::TRect GetTextRect() const;
    // Points the effect from one point toward another (identity when they are the same).
    static void AimArrow(const TS50::TVec2& from, const TS50::TVec2& to, const TS50::TFxSpritePtr& effect);
    // Whether an arrow at that screen point lies outside the margin of the 800 x 600 view.
    static bool IsOffScreen(const TS50::TVec2& screen, float margin);
    // How far from a screen point along a unit direction the edge arrow may stand and stay whole in the tip
    // area (the screen below the HUD's top strip).
    static float ReachInTipArea(const TS50::TVec2& from, const TS50::TVec2& dir);

    const TS50::TFxSpritePtr& GetCurrentEffect() const
    {
        return m_effects[m_mode >= 0 && m_mode < kModeCount ? m_mode : 0];
    }
    const TS50::TFxSpritePtr& GetOffscreenEffect() const { return m_offscreenEffect; }
    const TTextBubble* GetTextBubble() const { return m_textBubble.get(); }
    const TTextBubble* GetWalkBubble() const { return m_walkBubble.get(); }
    std::vector<std::unique_ptr<TTutorialTip>>& GetSubTips() { return m_subTips; }
    const std::vector<std::unique_ptr<TTutorialTip>>& GetSubTips() const { return m_subTips; }

    int m_mode = kModeArrow;
    int m_targetKind = 3;
    TS50::TSharedString m_param;
    TS50::TSharedString m_text;
    TS50::TVec2 m_anchor;
    float m_range = 0.0f;
    int m_maxDraw = 0;
    bool m_screenSpace = false;
    TS50::TVec2 m_textPos;
    TS50::TVec2 m_targetPos;
    TS50::TVec2 m_arrowPos;
    TS50::TVec2 m_textOffset;
    TS50::TVec2 m_arrowOffset;
    bool m_hideArrow = false;
    bool m_hideText = false;
    bool m_multiTarget = false;
    int m_age = 0;
    // Whether the off-screen arrow was drawn since the tip was last shown.
    bool m_offscreenActive = false;
    TTutorialFont m_font;

private:
    // How far the text bubble moves to stand clear of the walk bubble's rectangle and the HUD's button
    // column: just above or below the one it meets (the target's side first), else beside it, wherever it
    // stays whole in the tip area and meets neither; none when it meets neither or nothing fits.
    TS50::TVec2 ShiftClearOf(const TS50::TRect& walk, const TS50::TVec2& dir) const;

    TS50::TRect m_walkRect;
    TS50::TVec2 m_edgeArrow;
    TS50::TVec2 m_textShift;
    std::unique_ptr<TTextBubble> m_textBubble;
    std::unique_ptr<TTextBubble> m_walkBubble;
    TS50::TFxSpritePtr m_effects[kModeCount];
    TS50::TFxSpritePtr m_offscreenEffect;
    std::vector<std::unique_ptr<TTutorialTip>> m_subTips;
};
