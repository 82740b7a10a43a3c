// The tutorial's button blocker: its pass-through list, its open-ground test and its hand-over to the world.
#include "quests/tutorialbuttonblocker.h"
#include "common/dialogparts.h"

#include "common/viewsize.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "quests/questlink.h"

using namespace TS50;

namespace
{
// The enabled and visible flags.
constexpr uint32_t kEnabledVisible = 0x300;
} // namespace

// The blocker covers the whole view from (0, 0), so presses and moves reach it before the windows
// beneath.
TTutorialButtonBlocker::TTutorialButtonBlocker(const TSharedString& name, bool strict) : m_strict(strict)
{
    SetName(kName);
    SetPosition(0, 0);
    SetSize(kViewWidth, kViewHeight);
    if (name.NotEmpty())
        m_allowed.push_back(name);
    for (const char* standard : {"pause", "skiptutorial", "rewardwindow", "fb_connect_post"})
        m_allowed.push_back(standard);
}

// Names are looked up afresh on each call, so a window opened later counts as soon as it exists,
// and a name without a window is skipped.
bool TTutorialButtonBlocker::HitsAllowedWindow(const TPoint& point) const
{
    for (const TSharedString& name : m_allowed)
        if (TWindow* window = FindUnderRoot(name))
        {
            const TRect rect = window->GetScreenRect();
            // Left and top belong to the window, right and bottom do not: a rect from 50 to 150
            // takes x from 50 to 149.
            if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom)
                return true;
        }
    return false;
}

bool TTutorialButtonBlocker::IsGameWindowUnder(const TPoint& point)
{
    TWindow* parent = GetParent();
    if (!parent)
        return false;
    const uint32_t flags = GetFlags() & kEnabledVisible;
    // With its flags on, the blocker would find itself in the search. Only the flags that were set
    // before come back afterwards.
    RemoveFlags(kEnabledVisible);
    TWindow* under = parent->FindChildAt(ClientToParent(point), -1);
    AddFlags(flags);
    // When no child lies at the point, the parent itself is tested.
    if (!under)
        under = parent;
    IQuestLink* link = GetQuestLink();
    return link && link->IsGameWindow(under);
}

// False lets the event pass on to the windows below, true swallows it. The allowed windows are
// tested first, so they work under a strict blocker too.
template <typename THandOn> bool TTutorialButtonBlocker::Filter(const TPoint& point, THandOn handOn)
{
    if (HitsAllowedWindow(point))
        return false;
    if (m_strict)
        return true;
    if (IsGameWindowUnder(point))
        if (IQuestLink* link = GetQuestLink())
            handOn(*link);
    return true;
}

bool TTutorialButtonBlocker::OnMouseDown(const TPoint& point)
{
    return Filter(point, [&point](IQuestLink& link) { link.OnGroundPress(point); });
}

bool TTutorialButtonBlocker::OnMouseMove(const TPoint& point)
{
    return Filter(point, [&point](IQuestLink& link) { link.OnMouseMove(point); });
}

bool TBlockerEnableSpider::Visit(TWindow* window)
{
    window->OnMouseLeave();
    TBlockerEnableSpider children;
    window->WalkChildren(children);
    return true;
}
