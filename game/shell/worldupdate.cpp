// The world's running side: the ordered update, the view that follows the player, the overlay, the mouse.
#include "animals/pet.h"
#include "animals/stable.h"
#include "animals/zoo.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/cursormanager.h"
#include "common/dialogparts.h"
#include "common/gameutils.h"
#include "common/rollover.h"
#include "common/viewsize.h"
#include "core/base/application.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "economy/loot.h"
#include "quests/questscript.h"
#include "quests/questservices.h"
#include "quests/questticker.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "shell/worldgardenlink.h"
#include "world/dragitem.h"
#include "world/forest.h"
#include "world/hitgrid.h"
#include "world/lumpmanager.h"
#include "world/tileengine.h"
#include "world/town.h"

#include <cmath>

using namespace TS50;

namespace
{
// Advances the running world one step at a time, keeps the view on the player, draws what lies
// over the map, and turns mouse events into clicks, walks and drags. The view translation is
// shared: CenterViewOn sets it, and the drawing and the screen-to-world conversions read it. A
// press on open ground sets m_heldWalk, and from then on Update, OnMouseMove and OnArrive keep
// re-aiming the player at the mouse until the button is released or the mouse leaves.
// IsInputBlocked decides whether the camera follows the player, whether presses and hovering
// count, and whether the black bars grow or shrink.
constexpr float kBarMax = 50.0f;
constexpr float kBarSpeed = 100.0f;
constexpr uint32_t kReaimMs = 500;
constexpr float kReaimDistance = 100.0f;
constexpr uint32_t kEnabledVisible = 0x100 | 0x200;

void SetCursor(int mode)
{
    if (TCursorManager* cursor = TCursorManager::Get())
        cursor->SetMode(mode);
}
} // namespace

void TWorld::Update(unsigned dt)
{
    // A teleport does not stop the step: everything below still runs while the countdown, in
    // milliseconds, goes down.
    if (IsTeleporting())
    {
        m_teleportCountdown -= static_cast<int>(dt);
        if (m_teleportCountdown < 1)
            FinishTeleport();
    }
    if (m_heldWalk)
    {
        // Repeated each step, not just on mouse moves, because the scrolling view puts a new world
        // point under a mouse that stays still.
        WalkToMouse(false);
        m_heldWalkTime += static_cast<int>(dt);
    }
    // Emptied before the loop, so whatever is put here while the loot updates survives this step
    // and is let go at the start of the next one.
    m_deadLoot.clear();
    // The position moves on first, so a loot may take itself out of the list while it is updated.
    for (auto it = m_liveLoot.begin(); it != m_liveLoot.end();)
    {
        TLoot* loot = (it++)->get();
        loot->Update(dt);
    }
    if (m_rewardScene)
        m_rewardScene->Update(static_cast<int>(dt));
    if (m_questManager)
        m_questManager->Update(static_cast<int>(dt));
    if (m_stable)
        m_stable->Update(static_cast<int>(dt));
    if (m_town)
        m_town->Update(dt);
    if (m_forest)
        m_forest->Update(dt);
    if (m_lumpManager)
        m_lumpManager->Update(dt);
    if (m_zoo)
        m_zoo->Update(static_cast<int>(dt));
    if (m_gardenLink)
        m_gardenLink->Tick();
    if (m_garden)
        m_garden->Update(static_cast<int>(dt));
    if (m_npcManager)
        m_npcManager->Update(dt);
    if (m_flowerManager)
        m_flowerManager->Update(dt, false);
    // The player takes targets from the click marker, so it is handed in here, after the town,
    // animals and villagers have made their step.
    if (m_player)
        m_player->Update(dt, m_clickMarker);
    // The quest manager's second call in the step comes after the player's update, so it works on
    // the state this step has just produced.
    if (m_questManager)
        m_questManager->UpdateQuests(false, false);
    if (m_questTicker)
        m_questTicker->Tick(static_cast<int>(dt));
    // Milliseconds to bar height: at 100 units a second a step of 16 ms adds 1.6, and the full 50
    // takes half a second.
    const float step = static_cast<float>(dt) / 1000.0f * kBarSpeed;
    if (IsInputBlocked())
    {
        TWindow* prompt = FindUnderRoot("speechcontinue");
        // The prompt is hidden while the bars grow. The step that reaches full height still hides
        // it, and the next blocked step shows it.
        if (m_barHeight < kBarMax)
        {
            m_barHeight = std::min(kBarMax, m_barHeight + step);
            if (prompt)
                prompt->RemoveFlags(kEnabledVisible);
        }
        else if (prompt)
            prompt->AddFlags(kEnabledVisible);
    }
    else if (m_barHeight > 0.0f)
        m_barHeight = std::max(0.0f, m_barHeight - step);
    if (m_fxManager)
        m_fxManager->Update(dt);
    if (m_tutorialManager)
        m_tutorialManager->Update(dt);
    // A pending craft statement waits, without being lost, until speech, quest scene and reward
    // scene are over.
    if (!m_pendingCraft.IsEmpty() && !IsInputBlocked())
    {
        const TSharedString statement = m_pendingCraft;
        // Emptied before the statement runs, so a new craft statement set by the run itself is
        // kept for a later step and the old one cannot run twice.
        m_pendingCraft = TSharedString();
        RunStatement(statement);
    }
    // Statements queued by these statements run in this update too.
    for (size_t i = 0; i < m_queuedStatements.size(); ++i)
    {
        // Copied, because running it may append to the list, and a reference into the list could
        // then dangle. The index loop is used for the same reason.
        const TSharedString statement = m_queuedStatements[i];
        RunStatement(statement);
    }
    m_queuedStatements.clear();
    // A thing's hover text never stands over a dialog that opened under the still mouse (the shop at the end
    // of the walk its click began) or over a cut-scene, nor comes back there when a wild animal refreshes it.
    if (IsInputBlocked() || IsDialogOver(TRect(m_mousePosition.x, m_mousePosition.y, m_mousePosition.x + 1,
                                               m_mousePosition.y + 1)))
        HideWorldRollover();
}

// Puts the point in the middle of the view and returns true when a world edge prevented that. With
// a view 800 wide and a world 2000 wide, x 100 gives scroll -300, raised to 0, and x 1900 gives
// 1500, lowered to 1200.
bool TWorld::CenterViewOn(const TVec2& point)
{
    TVec2 scroll(point.x - kViewWidth / 2.0f, point.y - kViewHeight / 2.0f);
    bool clamped = false;
    if (scroll.x < 0.0f)
        scroll.x = 0.0f, clamped = true;
    if (scroll.y < 0.0f)
        scroll.y = 0.0f, clamped = true;
    const float width = m_tileEngine ? static_cast<float>(m_tileEngine->GetWorldWidth()) : 0.0f;
    const float height = m_tileEngine ? static_cast<float>(m_tileEngine->GetWorldHeight()) : 0.0f;
    if (scroll.x > width - kViewWidth)
        scroll.x = width - kViewWidth, clamped = true;
    if (scroll.y > height - kViewHeight)
        scroll.y = height - kViewHeight, clamped = true;
    // Stored negated, so that adding it to a world position gives the screen position.
    m_viewTranslation = TVec2(-scroll.x, -scroll.y);
    // Villagers and animals are culled with the scroll just clamped, so this must come after the
    // edge checks.
    if (m_npcManager)
        m_npcManager->UpdateVisibility(scroll.x, scroll.y);
    if (m_zoo)
        m_zoo->CullAnimals(scroll);
    return clamped;
}

void TWorld::UpdateCamera()
{
    // While input is blocked the view stays as it was last set, so a scene can look at something
    // other than the player.
    if (!IsInputBlocked() && m_player)
        CenterViewOn(m_player->GetPosition());
    const TVec2 scroll = GetScrollPosition();
    // The tile engine gets the visible world rectangle as left, top, right and bottom, before the
    // drawing below and even when there is no renderer.
    if (m_tileEngine)
        m_tileEngine->SetViewRect(static_cast<int>(scroll.x), static_cast<int>(scroll.y),
                                  static_cast<int>(scroll.x + kViewWidth),
                                  static_cast<int>(scroll.y + kViewHeight));
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    // Lasts to the end of the function, so the tiles and the zoo's drawing on top of them share
    // one 2D scope.
    TRender2dScope scope(renderer);
    const TDrawParams view = GetViewDrawParams();
    if (m_tileEngine)
        m_tileEngine->Draw(view);
    if (m_zoo)
        m_zoo->DrawCoos(view);
}

void TWorld::GetViewDrawParams(TDrawParams& params) const
{
    params = TDrawParams(m_viewTranslation);
}

TDrawParams TWorld::GetViewDrawParams() const
{
    return TDrawParams(m_viewTranslation);
}

// Undoes the view translation: with a translation of -300, screen x 50 is world x 350.
TVec2 TWorld::ScreenToWorld(const TVec2& screen) const
{
    return TVec2(screen.x - m_viewTranslation.x, screen.y - m_viewTranslation.y);
}

// The exact negative of what ScreenToWorld gives for the same point, so the two must not be
// swapped.
TVec2 TWorld::ViewTranslationMinus(const TVec2& point) const
{
    return TVec2(m_viewTranslation.x - point.x, m_viewTranslation.y - point.y);
}

TVec2 TWorld::GetScrollPosition() const
{
    return TVec2(-m_viewTranslation.x, -m_viewTranslation.y);
}

TVec2 TWorld::GetViewCenter() const
{
    const TVec2 scroll = GetScrollPosition();
    return TVec2(scroll.x + kViewWidth / 2.0f, scroll.y + kViewHeight / 2.0f);
}

void TWorld::AddObjectSprite(const TSprite::TSpritePtr& sprite)
{
    if (m_tileEngine)
        m_tileEngine->AddObjectSprite(sprite);
}

// Draws from back to front: effects, rollover, tutorial, bars, dragged item. The rollover and the
// bars take no view translation.
void TWorld::Draw()
{
    const TDrawParams view = GetViewDrawParams();
    if (m_fxManager)
        m_fxManager->Draw(view);
    if (m_rollover)
        m_rollover->Draw();
    if (!IsInputBlocked() && m_tutorialManager)
        m_tutorialManager->Draw(view);
    // Tests the height, not IsInputBlocked, so the bars are still drawn while they slide out after
    // a scene.
    if (m_barHeight > 0.0f)
    {
        const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
        DrawColorQuad(TVec2(0.0f, 0.0f), static_cast<float>(kViewWidth), m_barHeight, black);
        DrawColorQuad(TVec2(0.0f, static_cast<float>(kViewHeight - static_cast<int>(m_barHeight))),
                      static_cast<float>(kViewWidth), static_cast<float>(kViewHeight), black);
    }
    if (m_dragItem && m_dragItem->GetSprite())
        if (TRenderer* renderer = GetFrontRenderer())
        {
            TRender2dScope scope(renderer);
            // Placed at the mouse in screen coordinates without the view translation, so the
            // dragged item stays under the cursor while the world scrolls.
            const TDrawParams at(
                TVec2(static_cast<float>(m_mousePosition.x), static_cast<float>(m_mousePosition.y)));
            m_dragItem->GetSprite()->Draw(at, -1);
        }
}

// Teleporting is not part of this test; OnMouseDown checks it separately.
bool TWorld::IsInputBlocked() const
{
    return m_speechBubble != nullptr || (m_questManager && m_questManager->IsBusy()) ||
           (m_rewardScene && m_rewardScene->IsShowing());
}

// Whole-pixel counterpart of ScreenToWorld: with a translation of -300.7, screen x 50 gives 350
// here and 350.7 there.
TPoint TWorld::ToWorldPoint(const TPoint& screen) const
{
    // The translation is truncated toward zero first.
    return TPoint(screen.x - static_cast<int>(m_viewTranslation.x),
                  screen.y - static_cast<int>(m_viewTranslation.y));
}

bool TWorld::OnMouseDown(const TPoint& point)
{
    // Comes first, so a press during a teleport neither closes floating windows nor changes the
    // stored mouse position.
    if (IsTeleporting())
    {
        SetCursor(0);
        return true;
    }
    CloseFloatingWindows();
    m_mousePosition = point;
    if (IsInputBlocked())
    {
        SetCursor(0);
        return true;
    }
    // A press that gets this far calls the pet off its target, whether it then hits an object or
    // the ground.
    if (m_player && m_player->GetPet())
        m_player->GetPet()->SetTarget(nullptr);
    const TPoint w = ToWorldPoint(point);
    IClickable* found = nullptr;
    const int flags = m_hitGrid ? m_hitGrid->HitTest(w, &found, m_clickFilter) : 0;
    // Bits 1 and 2 are clickable hits, bit 4 is hover only. An object with just bit 4 lets the
    // press through to the ground.
    if ((flags & 3) && found)
    {
        // Stored before the call, so that an object which unregisters itself in OnClick has the
        // pointer cleared by RemoveClickable instead of leaving it dangling.
        m_lastClicked = found;
        found->OnClick(w);
        return true;
    }
    OnGroundPress(point);
    return true;
}

void TWorld::OnGroundPress(const TPoint& point)
{
    const TPoint w = ToWorldPoint(point);
    m_heldWalk = true;
    if (m_player)
        m_player->SetMoveEasing(true, false);
    m_lastReaim = static_cast<uint32_t>(GetTimer());
    // OnGroundRelease undoes this attachment, so each press needs its release.
    if (TWindow* game = FindUnderRoot("game_win"))
        AttachToTopModal(game);
    // The world itself is the owner of a ground target. Flags 5 are 4, which clears the player's
    // earlier targets, and 1, which queues this one; no mark is shown.
    m_clickMarker.AddTarget(this, TVec2(static_cast<float>(w.x), static_cast<float>(w.y)), 5, false);
}

// Re-aims a ground walk at the mouse; force skips the time and distance limits.
void TWorld::WalkToMouse(bool force)
{
    const TPoint w = ToWorldPoint(m_mousePosition);
    const TVec2 target(static_cast<float>(w.x), static_cast<float>(w.y));
    IDestination* owner = nullptr;
    // Without a current target the ground point is queued afresh. Flag 4 clears the queue first,
    // so repeated calls replace the waiting point and do not pile up.
    if (!m_clickMarker.GetPlayerTarget(nullptr, &owner, nullptr))
    {
        m_clickMarker.AddTarget(this, target, 5, false);
        return;
    }
    // A target that belongs to an object is left alone, so holding the button cannot pull the
    // player away from it.
    if (owner != static_cast<IDestination*>(this) || !m_player)
        return;
    const uint32_t now = static_cast<uint32_t>(GetTimer());
    const TVec2 goal = m_player->GetGoalPosition();
    const TVec2 position = m_player->GetPosition();
    const float distance = std::hypot(goal.x - position.x, goal.y - position.y);
    // Limits how often the path is changed: 200 ms after the last re-aim a goal 150 away is kept,
    // while one 60 away is replaced so the player does not stop. The unsigned difference stays
    // right when the timer wraps.
    if (!force && now - m_lastReaim <= kReaimMs && distance >= kReaimDistance)
        return;
    m_player->WalkTo(target);
    m_clickMarker.MovePlayerMark(target.x, target.y);
    m_lastReaim = static_cast<uint32_t>(GetTimer());
}

// Does nothing without a held walk, which lets OnMouseLeave call it freely.
void TWorld::OnGroundRelease()
{
    if (!m_heldWalk)
        return;
    m_heldWalk = false;
    m_heldWalkTime = 0;
    if (m_player)
        m_player->SetMoveEasing(true, true);
    // Forced, so the walk ends where the button was released even if the last re-aim was a moment
    // ago.
    WalkToMouse(true);
    if (TWindow* game = FindUnderRoot("game_win"))
        DetachFromTopModal(game);
}

bool TWorld::OnMouseUp(const TPoint& point)
{
    // Set first, because both the drop and the final re-aim read the stored position.
    m_mousePosition = point;
    EndDrag(false);
    if (m_heldWalk)
        OnGroundRelease();
    return true;
}

void TWorld::OnMouseLeave()
{
    // Leaving cancels a drag without dropping the item, but a held walk ends as with a normal
    // release, at the last known mouse position.
    EndDrag(true);
    OnGroundRelease();
}

// Returns true when the move is used up here. Dragging, blocked input and a held walk each end it
// before the hit test, so the rollover is not updated then.
bool TWorld::OnMouseMove(const TPoint& point, bool hitTest)
{
    m_mousePosition = point;
    if (m_dragItem && !IsInputBlocked() && m_npcManager)
        m_npcManager->HoldStrollersAt(ToWorldPoint(point));
    if (IsInputBlocked() || m_dragItem)
    {
        SetCursor(0);
        return true;
    }
    const TPoint w = ToWorldPoint(point);
    if (m_heldWalk)
    {
        WalkToMouse(false);
        return true;
    }
    if (!hitTest)
    {
        SetCursor(0);
        return false;
    }
    IClickable* found = nullptr;
    const int flags = m_hitGrid ? m_hitGrid->HitTest(w, &found, m_clickFilter) : 0;
    if (m_rollover)
        m_rollover->Show((flags & 4) ? found : nullptr);
    // An object answering 5 has both bits, so it shows its rollover above and its click cursor
    // here.
    if ((flags & 3) && found)
    {
        SetCursor(found->GetCursorMode(false));
        return true;
    }
    SetCursor((flags & 4) && found ? found->GetCursorMode(true) : 0);
    return false;
}

void TWorld::RefreshRollover()
{
    // Replays the last move, so hover and cursor catch up when things change under a still mouse.
    OnMouseMove(m_mousePosition, true);
}

void TWorld::StartDrag(std::unique_ptr<TDragItem> item)
{
    // Takes ownership; an item still being dragged is destroyed without being dropped.
    m_dragItem = std::move(item);
    if (TWindow* game = FindUnderRoot("game_win"))
        AttachToTopModal(game);
}

void TWorld::EndDrag(bool cancel)
{
    // The item is dropped while still held and destroyed only at the end, so Drop works on a live
    // object.
    if (!cancel && m_dragItem)
        m_dragItem->Drop(m_mousePosition, ToWorldPoint(m_mousePosition));
    if (TWindow* game = FindUnderRoot("game_win"))
        DetachFromTopModal(game);
    m_dragItem.reset();
}

void TWorld::OnArrive()
{
    // While the button is held, arriving does not end the walk: the target stays and is aimed at
    // the mouse again.
    if (!m_heldWalk)
        m_clickMarker.RemovePlayerTarget();
    else
        WalkToMouse(true);
}

void TWorld::GetApproachPoint(TVec2& out, const TVec2& clicked)
{
    out = clicked;
}

void TWorld::AddClickable(IClickable* object, int priority)
{
    if (m_hitGrid)
        m_hitGrid->Insert(object, priority);
}

// Must run before the object is destroyed, since the grid and m_lastClicked hold plain pointers to
// it. The rollover is told only when asked for.
void TWorld::RemoveClickable(IClickable* object, bool alsoRollover)
{
    if (alsoRollover && m_rollover)
        m_rollover->Hide(object);
    if (m_hitGrid)
        m_hitGrid->Remove(object);
    if (m_lastClicked == object)
        m_lastClicked = nullptr;
}
