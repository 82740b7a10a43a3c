// The player: the walk to each clicked target, the action queue, crafting, the pet and the saved position.
#include "characters/player.h"

#include "characters/avatarlibrary.h"
#include "characters/characterlink.h"
#include "characters/playericonrefreshlistener.h"
#include "common/clickable.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/log.h"
#include "core/render/enginefunctions.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "world/clickmarker.h"
#include "world/minimap.h"
#include "world/model/animatedmodelsprite.h"
#include "world/tileengine.h"
#include "world/worldkeys.h"

#include <memory>

using namespace TS50;

namespace
{
// Turns clicks into walks and queued actions, one tick at a time. Update moves the body first,
// reports an arrival to the target's owner, and takes the next click target only once the action
// queue is empty. Queued actions run one after another while he stands, and each tells its watcher
// when its animation ends. Crafting rides on the same queue: Craft records an order and queues an
// action watched by the player himself, and OnAnimDone finishes that order and queues the next.
// Script hears of moves, stops and crafts through RunStatement.
TTileEngine* WorldTiles()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetTileEngine() : nullptr;
}

// The unit vector between two points: from (10, 10) to (13, 14) it is (0.6, 0.8).
TVec2 Direction(const TVec2& from, const TVec2& to)
{
    TVec2 v(to.x - from.x, to.y - from.y);
    v.Normalize();
    return v;
}
} // namespace

TPlayer::TPlayer() : TPlayer(WorldTiles()) {}

TPlayer::TPlayer(TTileEngine* tiles) : THuman(tiles)
{
    SetMoveEasing(true, true);
}

TPlayer::~TPlayer()
{
    // The script globals are bound to this object, so they are released before the members they
    // could reach are torn down.
    ReleaseLuaBindings(this);
    m_pet.reset();
    m_iconRefresh.Remove();
    m_iconTexture.reset();
    m_miniMapIcon.reset();
    m_lastCraftIcon.reset();
    m_actions.clear();
    m_crafts.clear();
}

void TPlayer::RunStatement(const TSharedString& statement)
{
    DoWindowScriptString(statement);
}

void TPlayer::SetPosition(const TVec2& position)
{
    THuman::SetPosition(position);
    SavePosition();
}

void TPlayer::WalkTo(const TVec2& target)
{
    THuman::WalkTo(target);
    const TVec2 at = GetPosition();
    // Read back from THuman, so the reported distance is that of the goal the walk really has:
    // from (100, 100) to (400, 500) script gets 500.
    const TVec2 goal = GetGoalPosition();
    const float distance = TVec2(goal.x - at.x, goal.y - at.y).Length();
    RunStatement(TSharedString::Printf("OnPlayerMove(%f,%f,%f);", at.x, at.y, distance));
}

void TPlayer::Stop()
{
    RunStatement(TSharedString::Printf("OnPlayerStop(%f,%f);", GetPosition().x, GetPosition().y));
    THuman::Stop();
}

void TPlayer::SavePosition()
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    settings->SetIntPreference(worldkeys::kPlayerX, static_cast<int>(GetPosition().x), false);
    settings->SetIntPreference(worldkeys::kPlayerY, static_cast<int>(GetPosition().y), false);
}

bool TPlayer::Load(int& units)
{
    units = 1;
    m_miniMapIcon = LoadTexture("minimap/player");
    RegisterLuaApi();
    TOutfit outfit;
    TAvatarLibrary::LoadOutfit("player", outfit);
    // A damaged saved gender dresses the female body rather than indexing past the tables.
    outfit.gender = outfit.gender == 1 ? 1 : 0;
    SetGender(outfit.gender);
    TAnimatedCharacter::Load(outfit.gender == 1 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");
    ICharacterLink* link = GetCharacterLink();
    if (m_sprite)
    {
        if (link)
            m_sprite->SetCamera(link->GetCharacterCamera());
        if (m_tiles)
            m_tiles->AddObjectSprite(m_sprite);
    }
    TClothingPart can("wateringcan");
    can.model = "wateringcan";
    can.texture = "def";
    SetToolPart(can);
    Dress(outfit);
    // Measured once he is dressed. The rectangle is relative to his position, which ContainsPoint
    // and GetHeadPoint add.
    if (m_sprite)
        m_sprite->GetScreenRect(m_screenRect, 800, 600);
    // Playing every action once loads all their animations now.
    for (int action = 0; action < kActionCount; ++action)
        PlayAction(action, -1);
    PlayAction(kActionIdle, -1);
    RenderPlayerIcon();
    m_iconRefresh.Add(new TPlayerIconRefreshListener());
    return true;
}

int TPlayer::Update(unsigned dtMs, TClickMarker& marker)
{
    if (m_pet)
        m_pet->Update(static_cast<int>(dtMs));
    const bool wasWalking = IsWalking();
    const int result = UpdateMovement(dtMs);
    ICharacterLink* link = GetCharacterLink();
    IDestination* owner = nullptr;
    TVec2 clicked;
    // The target outlives the arrival: it is removed on a later idle tick with no actions queued,
    // so work queued from OnArrive keeps it current until that work is done.
    if (result == kMoveArrived)
    {
        if (link && !link->IsScreenDimmed())
            link->CenterViewOn(GetPosition());
        if (marker.GetPlayerTarget(nullptr, &owner, nullptr) && owner)
            owner->OnArrive();
    }
    else if (result == kMoveStopped)
        marker.ClearPlayerTargets();
    else if (result == kMoveIdle && m_actions.empty())
        marker.RemovePlayerTarget();

    if (!marker.HasPlayerTarget() && m_actions.empty())
    {
        marker.NextPlayerTarget();
        owner = nullptr;
        if (marker.GetPlayerTarget(nullptr, &owner, &clicked))
        {
            // The hunt check further down still sees this tick's idle result, so a hunt left
            // running could replace the clicked walk with one toward the prey.
            if (m_pet)
                m_pet->StopHunting();
            TVec2 approach = clicked;
            if (owner)
                owner->GetApproachPoint(approach, clicked);
            WalkTo(approach);
        }
    }

    if (m_pet && m_pet->IsHunting() && result == kMoveIdle)
    {
        TVec2 prey, heading;
        float fightRange = 0.0f;
        m_pet->GetHunt(prey, heading, fightRange);
        FaceDirection(Direction(GetPosition(), prey));
        ApproachPetTarget();
    }

    if (!IsWalking() && !m_actions.empty())
    {
        TPlayerAction& front = m_actions.front();
        if (front.started)
        {
            // A started action counts as finished once its animation no longer plays. Its entry is
            // popped after the watcher call, so a QueueAction made by the watcher finds the queue
            // filled and leaves the turning to the code here.
            if (!IsPlayingAction(front.action))
            {
                // The watcher may queue more while its entry is still at the front.
                if (IAnimWatcher* watcher = front.watcher)
                    watcher->OnAnimDone();
                m_actions.pop_front();
                if (!m_actions.empty())
                    FaceDirection(m_actions.front().direction);
            }
        }
        else if (!IsTurning())
        {
            PlayAction(front.action, 0);
            front.started = true;
            // The player watches his own craft actions, which tells a craft start from other
            // actions.
            if (front.watcher == this && !m_crafts.empty() && m_crafts.front().recipe && link)
                RunStatement(
                    TSharedString::Printf("OnCraftStart(%d)", link->GetRecipeType(*m_crafts.front().recipe)));
        }
    }

    // Compared with the state before the movement, so a walk that ends and gives way to a new one
    // in the same tick reports no stop.
    if (wasWalking && !IsWalking())
    {
        RunStatement(TSharedString::Printf("OnPlayerStop(%f,%f);", GetPosition().x, GetPosition().y));
        SavePosition();
    }
    return result;
}

void TPlayer::ApproachPetTarget()
{
    if (!m_pet || !m_pet->IsHunting())
        return;
    TVec2 prey, c;
    float fightRange = 0.0f;
    m_pet->GetHunt(prey, c, fightRange);
    TVec2 v(GetPosition().x - c.x, GetPosition().y - c.y);
    const float d = v.Length();
    const float tile = m_tiles ? static_cast<float>(m_tiles->GetTileWidth()) : 0.0f;
    const float range = fightRange + tile;
    // He walks only when more than a tile beyond his stopping range, so small moves of the prey do
    // not restart the walk. With a fight range of 100 and tiles of 50, range is 150: from 300 away
    // he walks to 150 from the heading, from 180 he only turns.
    if (range + tile < d)
    {
        v.Normalize();
        WalkTo(TVec2(c.x + v.x * range, c.y + v.y * range));
    }
    else
        FaceDirection(Direction(GetPosition(), prey));
}

// The direction is fixed here, from where he stands now. He turns at once only for the first
// entry; Update turns him for later ones as they reach the front.
void TPlayer::QueueAction(int action, IAnimWatcher* watcher, const TVec2& targetPoint)
{
    const bool wasEmpty = m_actions.empty();
    TPlayerAction entry;
    entry.action = action;
    entry.direction = Direction(GetPosition(), targetPoint);
    entry.watcher = watcher;
    m_actions.push_back(entry);
    if (wasEmpty)
        FaceDirection(entry.direction);
}

// The queue holds plain pointers, so a watcher must be withdrawn here before it is destroyed. Its
// actions stay queued and play out with nobody told.
void TPlayer::ForgetAnimWatcher(IAnimWatcher* watcher)
{
    for (TPlayerAction& entry : m_actions)
        if (entry.watcher == watcher)
            entry.watcher = nullptr;
}

bool TPlayer::HasAnimWatcher(IAnimWatcher* watcher) const
{
    for (const TPlayerAction& entry : m_actions)
        if (entry.watcher == watcher)
            return true;
    return false;
}

void TPlayer::Craft(const TRecipe* recipe, int tint0, int tint1, int tint2, int tint3)
{
    m_craftRequestTime = GetTimer();
    // Only the newest order can grow: with none finished in between, requests for recipes A, A, B,
    // A make three orders with counts 2, 1 and 1.
    if (!m_crafts.empty() && m_crafts.back().recipe == recipe)
        ++m_crafts.back().count;
    else
    {
        if (m_actions.empty())
            CapRemainingWalk();
        TCraftOrder order;
        order.recipe = recipe;
        order.tint[0] = tint0;
        order.tint[1] = tint1;
        order.tint[2] = tint2;
        order.tint[3] = tint3;
        m_crafts.push_back(order);
        // While a craft animation plays no action is added, because OnAnimDone queues the next one
        // when it ends.
        if (!IsPlayingAction(kActionCraft))
            QueueAction(kActionCraft, this, TVec2(GetPosition().x, GetPosition().y + 1.0f));
    }
    ICharacterLink* link = GetCharacterLink();
    if (recipe && link)
        link->SpendIngredients(*recipe);
}

void TPlayer::OnAnimDone()
{
    // ReturnUnfinishedCrafts empties the orders but not the action queue, so a craft animation can
    // end with nothing to finish.
    if (m_crafts.empty())
        return;
    m_craftDoneTime = GetTimer();
    const TCraftOrder order = m_crafts.front();
    m_crafts.pop_front();
    ICharacterLink* link = GetCharacterLink();
    if (order.recipe && link)
    {
        const TCraftResult result =
            link->FinishCraft(*order.recipe, order.tint, order.count, GetGender(), GetPosition());
        m_lastCraftIcon = result.icon;
        RunStatement(TSharedString::Printf("OnCraftDone(%f, %f, %d, %s, %d);", GetPosition().x,
                                           GetPosition().y, result.made, LuaQuote(result.item).CStr(),
                                           result.kind));
        // What was made, and what it used, is kept at once, not with the next commit.
        if (TUserSettings* settings = TUserSettings::Get())
            settings->CommitQueuedSaves();
    }
    if (!m_crafts.empty())
        QueueAction(kActionCraft, this, TVec2(GetPosition().x, GetPosition().y + 1.0f));
}

// Craft spends the ingredients on every request, while repeats only raise the order's count, so
// the count is handed over here: three requests for one recipe are returned as one order of 3.
void TPlayer::ReturnUnfinishedCrafts(TInventory& inventory)
{
    ICharacterLink* link = GetCharacterLink();
    for (const TCraftOrder& order : m_crafts)
        if (order.recipe && link)
            link->ReturnIngredients(inventory, *order.recipe, order.count);
    m_crafts.clear();
}

void TPlayer::CreatePet(TStable* stable)
{
    // The old pet goes first, so the new one takes over the pet's globals and its place in the hit grid.
    m_pet.reset();
    if (ICharacterLink* link = GetCharacterLink())
        m_pet = link->MakePetCompanion(stable);
}

// With a rectangle from (-30, -120) to (30, 0) and the player at (400, 300), the hit area runs
// from (370, 180) to (430, 300).
bool TPlayer::ContainsPoint(const TPoint& point) const
{
    TRect rect = m_screenRect;
    rect.Offset(static_cast<int>(GetPosition().x), static_cast<int>(GetPosition().y));
    return rect.Contains(point);
}

TVec2 TPlayer::GetHeadPoint() const
{
    return TVec2(GetPosition().x, GetPosition().y + static_cast<float>(m_screenRect.top));
}

void TPlayer::AddMiniMapMarker(std::vector<TMiniMapMarker>& markers) const
{
    TMiniMapMarker marker;
    marker.icon = m_miniMapIcon;
    marker.position = GetPosition();
    if (TUserSettings* settings = TUserSettings::Get())
        marker.name = settings->GetCurrentUserName();
    markers.push_back(marker);
}
