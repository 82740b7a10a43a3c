// A tutorial tip: building its bubbles and effects, placing, aiming and drawing them.
#include "quests/tutorialtip.h"

#include "common/gameutils.h"
#include "common/textbubble.h"
#include "common/viewsize.h"
#include "core/base/application.h"
#include "core/base/matrix.h"
#include "core/files/stringtable.h"
#include "core/render/renderer.h"
#include "quests/questlink.h"

#include <algorithm>

using namespace TS50;

namespace
{
const char* const kEffectFiles[TTutorialTip::kModeCount] = {"fx/tutorial_arrow.lua", "fx/tutorial_circle.lua",
                                                            "fx/tutorial_bigcircle.lua",
                                                            "fx/tutorial_longcircle.lua"};
const char* const kOffscreenFile = "fx/tutorial_arrow_offscreen.lua";
// Tips stay whole on the screen and clear of the top strip, where the money, the quest ticker, the medal bar
// and the skip button sit.
const TRect kTipArea(0, 92, 800, 600);
// The HUD's column of buttons down the right-hand side (menu, bag, chores, workbench, pet). A text bubble
// held on the screen for a target off it keeps clear of them as of the walk bubble.
const TRect kHudColumn(646, 0, 800, 236);

bool Meet(const TRect& a, const TRect& b)
{
    TRect both;
    both.Intersect(a, b);
    return both.Width() > 0 && both.Height() > 0;
}

std::unique_ptr<TTextBubble> MakeBubble(const TTutorialFont& font)
{
    return std::make_unique<TTextBubble>("ui/tutorial_top", "ui/tutorial_middle", "ui/tutorial_bottom",
                                         font.file, font.size, font.colour);
}

void MoveEffect(const TFxSpritePtr& effect, const TVec2& at)
{
    if (effect)
        effect->SetPosition(TVec3(at.x, at.y, 0.0f));
}

void DrawEffect(const TFxSpritePtr& effect)
{
    if (effect)
        effect->Draw(TDrawParams(), -1);
}

// Where the off-screen arrow sits relative to the view centre.
TVec2 WalkOffset(IQuestLink* link)
{
    return TVec2(link ? link->GetGlobalFloat("tutorialwalkarrowx", 0.0f) : 0.0f,
                 link ? link->GetGlobalFloat("tutorialwalkarrowy", 0.0f) : 0.0f);
}
} // namespace

TTutorialTip::TTutorialTip(const TTutorialFont& font)
    : m_font(font), m_textBubble(MakeBubble(font)), m_walkBubble(MakeBubble(font))
{
    IApplication* app = GetApplication();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    m_walkBubble->SetText(strings ? strings->GetString("tut_overhere") : TSharedString("tut_overhere"));
    LoadEffects();
}

TTutorialTip::~TTutorialTip() = default;

void TTutorialTip::LoadEffects()
{
    for (int mode = 0; mode < kModeCount; ++mode)
        m_effects[mode] = CreateFxSprite(0, kEffectFiles[mode], false, 0.0f);
    m_offscreenEffect = CreateFxSprite(0, kOffscreenFile, false, 0.0f);
    m_age = 0;
}

void TTutorialTip::Reset()
{
    m_screenSpace = false;
    m_hideArrow = false;
    m_hideText = false;
    m_targetKind = 3;
    m_range = 0.0f;
    m_maxDraw = 0;
    m_multiTarget = false;
    m_mode = kModeArrow;
    m_offscreenActive = false;
}

void TTutorialTip::CopyFrom(const TTutorialTip& parent)
{
    SetText(parent.m_text);
    m_mode = parent.m_mode;
    m_font = parent.m_font;
    m_targetKind = parent.m_targetKind;
    m_param = parent.m_param;
    m_anchor = parent.m_anchor;
    m_range = parent.m_range;
    m_maxDraw = parent.m_maxDraw;
    m_screenSpace = parent.m_screenSpace;
    m_textPos = parent.m_textPos;
    m_targetPos = parent.m_targetPos;
    m_arrowPos = parent.m_arrowPos;
    m_textOffset = parent.m_textOffset;
    m_arrowOffset = parent.m_arrowOffset;
    m_hideArrow = parent.m_hideArrow;
    m_hideText = parent.m_hideText;
    m_multiTarget = false;
}

void TTutorialTip::SetText(const TSharedString& text)
{
    m_text = text;
    m_textBubble->SetText(text);
}

void TTutorialTip::SetPosition(const TVec2& target)
{
    m_textPos = target + m_textOffset;
    m_targetPos = target;
    m_arrowPos = target + m_arrowOffset;
    MoveEffect(GetCurrentEffect(), m_arrowPos);
    MoveEffect(m_offscreenEffect, m_arrowPos);
    if (m_mode == kModeArrow)
        AimArrow(m_arrowPos, m_targetPos, GetCurrentEffect());
}

void TTutorialTip::UpdateEffects(unsigned dtMs, const TVec2& scroll)
{
    if (const TFxSpritePtr& effect = GetCurrentEffect())
        effect->Update(dtMs, scroll);
    if (m_offscreenEffect)
        m_offscreenEffect->Update(dtMs, scroll);
}

void TTutorialTip::Age(unsigned dtMs)
{
    m_age += static_cast<int>(dtMs);
    if (m_age >= kEffectLifetimeMs)
        LoadEffects();
}

void TTutorialTip::AimArrow(const TVec2& from, const TVec2& to, const TFxSpritePtr& effect)
{
    if (!effect)
        return;
    TDrawParams params;
    params.transform.SetIdentity();
    if (from.x != to.x || from.y != to.y)
    {
        TVec2 d = from - to;
        d.y = -d.y;
        d.Normalize();
        params.transform.Rotate(GetHeadingAngle(d));
    }
    effect->SetEmitterTransform(params);
}

float TTutorialTip::ReachInTipArea(const TVec2& from, const TVec2& dir)
{
    // The edge arrow's glints reach this far along its aim; it stands that much inside the tip area.
    constexpr float kInset = 28.0f;
    float reach = 1.0e6f;
    if (dir.x > 0.0f)
        reach = std::min(reach, (float(kTipArea.right) - kInset - from.x) / dir.x);
    if (dir.x < 0.0f)
        reach = std::min(reach, (float(kTipArea.left) + kInset - from.x) / dir.x);
    if (dir.y > 0.0f)
        reach = std::min(reach, (float(kTipArea.bottom) - kInset - from.y) / dir.y);
    if (dir.y < 0.0f)
        reach = std::min(reach, (float(kTipArea.top) + kInset - from.y) / dir.y);
    return std::max(0.0f, reach);
}

bool TTutorialTip::IsOffScreen(const TVec2& screen, float margin)
{
    return screen.x < margin || screen.x > float(kViewWidth) - margin || screen.y < margin ||
           screen.y > float(kViewHeight) - margin;
}

TVec2 TTutorialTip::GetTextDrawPosition() const
{
    return m_textBubble->KeepOnScreen(m_textPos, 0, m_screenSpace, kTipArea) + m_textShift;
}

TVec2 TTutorialTip::ShiftClearOf(const TRect& walk, const TVec2& dir) const
{
    const TRect text = m_textBubble->GetScreenRect(
        m_textBubble->KeepOnScreen(m_textPos, 0, m_screenSpace, kTipArea), 0, m_screenSpace);
    const TRect keepClear[] = {walk, kHudColumn};
    const auto clear = [&](const TRect& r)
    {
        return r.left >= kTipArea.left && r.top >= kTipArea.top && r.right <= kTipArea.right &&
               r.bottom <= kTipArea.bottom && !Meet(r, walk) && !Meet(r, kHudColumn);
    };
    if (clear(text))
        return TVec2();
    // Just past each rectangle it meets: above or below first (the target's side first), then beside.
    constexpr int kGap = 4;
    for (const TRect& other : keepClear)
    {
        if (!Meet(text, other))
            continue;
        const TVec2 up(0.0f, float(other.top - kGap - text.bottom)),
            down(0.0f, float(other.bottom + kGap - text.top));
        const TVec2 left(float(other.left - kGap - text.right), 0.0f),
            right(float(other.right + kGap - text.left), 0.0f);
        const TVec2 tries[] = {dir.y < 0.0f ? up : down, dir.y < 0.0f ? down : up,
                               dir.x < 0.0f ? left : right, dir.x < 0.0f ? right : left};
        for (const TVec2& shift : tries)
        {
            TRect moved = text;
            moved.Offset(int32_t(shift.x), int32_t(shift.y));
            if (clear(moved))
                return shift;
        }
    }
    return TVec2();
}

TRect TTutorialTip::GetTextRect() const
{
    return m_textBubble->GetScreenRect(GetTextDrawPosition(), 0, m_screenSpace);
}

void TTutorialTip::Draw(const TDrawParams& view, IQuestLink* link)
{
    m_walkRect = TRect();
    m_textShift = TVec2();
    if (m_screenSpace)
    {
        if (!m_hideText)
            m_textBubble->Draw(GetTextDrawPosition(), 1.0f, 0, true, nullptr);
        if (!m_hideArrow)
            DrawEffect(GetCurrentEffect());
        return;
    }
    if (m_hideArrow)
    {
        if (!m_hideText)
            m_textBubble->Draw(GetTextDrawPosition(), 1.0f, 0, false, nullptr);
        return;
    }
    const float margin = link ? link->GetGlobalFloat("tutorialoffscreen", 10.0f) : 10.0f;
    const TVec2 screen = TMat3::TransformPoint(m_arrowPos, view.transform);
    // A target under the HUD's top strip is out of view as much as one off the screen: the tip then points
    // toward it from the edge instead of holding its text, clamped below the strip, over the wrong ground.
    if (IsOffScreen(screen, margin) || screen.y < float(kTipArea.top))
    {
        const TVec2 walk = WalkOffset(link);
        const TVec2 from = (link ? link->GetViewCenter() : TVec2()) + walk;
        AimArrow(from, m_arrowPos, m_offscreenEffect);
        TVec2 dir = m_arrowPos - from;
        dir.Normalize();
        const TVec2 centre(float(kViewWidth / 2), float(kViewHeight / 2));
        const float textRadius = link ? link->GetGlobalFloat("tutorialwalktextradius", 0.0f) : 0.0f;
        const float arrowRadius = link ? link->GetGlobalFloat("tutorialwalkradius", 0.0f) : 0.0f;
        const TVec2 walkAt = centre + walk + dir * textRadius;
        const TVec2 walkDrawn = m_walkBubble->KeepOnScreen(walkAt, 4, true, kTipArea);
        m_walkBubble->Draw(walkDrawn, 1.0f, 4, true, nullptr);
        m_walkRect = m_walkBubble->GetScreenRect(walkDrawn, 4, true);
        // The text bubble is held on the screen too, often on the walk bubble's side or over the HUD's
        // buttons: it stands clear of both.
        if (!m_hideText)
            m_textShift = ShiftClearOf(m_walkRect, dir);
        m_edgeArrow = centre + walk + dir * std::min(arrowRadius, ReachInTipArea(centre + walk, dir));
        MoveEffect(m_offscreenEffect, m_edgeArrow);
        if (!m_hideText)
            m_textBubble->Draw(GetTextDrawPosition(), 1.0f, 0, false, nullptr);
        DrawEffect(m_offscreenEffect);
        m_offscreenActive = true;
        if (m_mode == kModeArrow)
            AimArrow(m_arrowPos, m_targetPos, GetCurrentEffect());
        return;
    }
    if (m_mode == kModeArrow)
        AimArrow(m_arrowPos, m_targetPos, GetCurrentEffect());
    if (!m_hideText)
        m_textBubble->Draw(GetTextDrawPosition(), 1.0f, 0, false, nullptr);
    MoveEffect(GetCurrentEffect(), screen);
    DrawEffect(GetCurrentEffect());
}
