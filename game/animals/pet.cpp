// The pet's tick: following the player and its click targets, digging, climbing, resting, cooing, feeding and
// its band.
#include "animals/pet.h"

#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/cooprojectile.h"
#include "animals/lootthrow.h"
#include "animals/petlibrary.h"
#include "animals/wildanimal.h"
#include "animals/zoo.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "common/playercounters.h"
#include "common/scriptstate.h"
#include "core/base/application.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "economy/collarmodifier.h"
#include "economy/economy.h"
#include "economy/loot.h"
#include "world/clickmarker.h"
#include "world/lump.h"
#include "world/lumpmanager.h"
#include "world/model/animatedmodelsprite.h"
#include "world/pathmover.h"
#include "world/tileengine.h"
#include "world/tree.h"

#include <cmath>

using namespace TS50;

namespace
{
// The player statistic of lumps dug.
constexpr int kStatLumpsDug = 13;

// Runs the pet as a state machine that Update advances by the elapsed milliseconds. While free, it
// takes up click targets first, lets the base animal walk, and reacts to the result by resting,
// approaching a coo target or following the player. StartDig and StartClimb switch the activity,
// and UpdateDig and UpdateClimb return it to free when done. Happiness, cooing, the meter, the hit
// grid and the mood band are then handled whatever the activity. Scripts hear of events through
// statements built as text.
float GlobalFloat(const char* key, float defaultValue)
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetGlobalFloat(key, defaultValue) : defaultValue;
}

TPlayer* WorldPlayer()
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetPlayer() : nullptr;
}

TZoo* WorldZoo()
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetZoo() : nullptr;
}

void SetState(const char* key, int value)
{
    if (TGameState* state = TGameState::Get())
        state->SetStateInt(key, value);
}

float Distance(const TVec2& a, const TVec2& b)
{
    return TVec2(a.x - b.x, a.y - b.y).Length();
}

// Two equal points would pass a zero vector to Normalize, which is why FacePoint and ThrowDigLoot
// compare the points first.
TVec2 Unit(const TVec2& from, const TVec2& to)
{
    TVec2 d(to.x - from.x, to.y - from.y);
    d.Normalize();
    return d;
}

// Tests an 800 by 600 view widened by 100 on each side: with the scroll at (200, 0), x may run
// from 100 to 1100 and y from -100 to 700. Without a link it answers true, so FollowPlayer makes
// no jump.
bool IsNearScreen(const TVec2& point)
{
    IAnimalLink* link = GetAnimalLink();
    if (!link)
        return true;
    const TVec2 scroll = link->GetScrollPosition();
    return scroll.x - 100.0f <= point.x && point.x <= scroll.x + 800.0f + 100.0f &&
           scroll.y - 100.0f <= point.y && point.y <= scroll.y + 600.0f + 100.0f;
}

TStringTable* Strings()
{
    return GetApplication() ? GetApplication()->GetStringTable() : nullptr;
}
} // namespace

TPet::TPet(TAnimalStats* record) : TAnimal(record, false)
{
    RegisterLuaApi();
    // The teleport comes first so that the hit grid entry below is made at the pet's real starting
    // place.
    FollowPlayer(true);
    ReenterHitGrid();
    m_pulseTimer = static_cast<int>(GlobalFloat("peteventpulsetime", 10.0f) * 1000.0f);
    UpdateMoodAnims();
}

TPet::~TPet()
{
    ReleaseLuaBindings(this);
    if (IAnimalLink* link = GetAnimalLink())
    {
        // The grid and the zoo's coos refer to this pet, so both are told to let go before it is
        // gone.
        if (m_inHitGrid)
            link->RemoveClickable(this, true);
        link->GetClickMarker().ClearPetTargets();
        if (TZoo* zoo = link->GetZoo())
            zoo->RemoveCoosOf(this);
    }
    if (m_lump)
        m_lump->ClearBeingDug();
    SetState("PetYellowTime", 0);
    SetState("PetRedTime", 0);
    m_digLoot.clear();
}

void TPet::RunStatement(const TSharedString& statement) const
{
    DoWindowScriptString(statement);
}

// Decides whether a coo target is kept: after the first coo, Attack and Update drop it unless it
// is still the last thing clicked.
bool TPet::LastClickedIsTarget() const
{
    IAnimalLink* link = GetAnimalLink();
    return link && m_target && link->GetLastClicked() == static_cast<IClickable*>(m_target);
}

int TPet::Update(int dtMs)
{
    IAnimalLink* link = GetAnimalLink();
    if (m_cooCooldown > 0)
        m_cooCooldown -= dtMs;

    int r = kStanding;
    if (m_activity == kActivityFree)
    {
        // Runs before the base update so that a newly clicked target is walked to in the same
        // tick.
        FollowClickTargets();
        r = TAnimal::Update(dtMs);
        TPlayer* player = WorldPlayer();
        if (r == kResting)
        {
            m_restTimer -= dtMs;
            if (m_restTimer <= 0)
            {
                SetResting(false);
                RunStatement(TSharedString::Printf("OnPetEndRest(%f, %f);", m_position.x, m_position.y));
            }
        }
        else if (r == kArrived)
        {
            // A target may have no owner, in which case arriving notifies nobody.
            IDestination* owner = nullptr;
            if (link && link->GetClickMarker().GetPetTarget(nullptr, &owner, nullptr) && owner)
                owner->OnArrive();
        }
        else if (r == kWalking)
        {
            // A current or queued click target keeps the player's movement from replanning the
            // walk; only without either does the pet turn after the player.
            const bool anyTarget = link && (link->GetClickMarker().GetPetTarget(nullptr, nullptr, nullptr) ||
                                            link->GetClickMarker().GetPetQueueLength() > 0);
            if (!anyTarget && player &&
                (player->GetPosition().x != m_lastPlayerPos.x ||
                 player->GetPosition().y != m_lastPlayerPos.y))
                FollowPlayer(false);
            TPetLibrary* pets = TPetLibrary::GetInstance();
            const float fraction = m_record->GetHappinessFraction();
            // The tired timer runs only on walking ticks. The first such tick just loads it: with
            // 5000 ms and ticks of 20 ms, the rest comes 250 walking ticks later. If the idle time
            // is not above zero there is no rest, and the next walking tick loads the timer again.
            if (m_tiredTimer <= 0)
                m_tiredTimer = pets->GetTiredTime(fraction);
            else
            {
                m_tiredTimer -= dtMs;
                if (m_tiredTimer <= 0)
                {
                    m_restTimer = pets->GetTiredIdleTime(fraction);
                    if (m_restTimer > 0)
                    {
                        SetResting(true);
                        RunStatement(
                            TSharedString::Printf("OnPetStartRest(%f, %f);", m_position.x, m_position.y));
                    }
                }
            }
        }
        else if (r == kWalkFailed)
        {
            // FollowClickTargets waits as long as a current target exists, so an unreachable one
            // left in place would hold up later clicks.
            if (link)
                link->GetClickMarker().ClearPetTargets();
        }
        else if (r == kStanding)
        {
            if (m_target)
            {
                FacePoint(m_target->GetPosition());
                ApproachTarget();
            }
            else
            {
                TZoo* zoo = WorldZoo();
                // The pet stays where it is while a coo involving it is still under way.
                if (!zoo || !zoo->IsCooInvolving(this))
                    FollowPlayer(false);
                if (!m_followPlayer)
                {
                    // The animal is looked up by the id kept from SetTarget, because the target
                    // pointer has been dropped by now and the animal may be gone. Once the lookup
                    // fails, the pet turns to the player again.
                    if (TWildAnimal* animal = zoo ? zoo->FindSpawned(m_approachId) : nullptr)
                        FacePoint(animal->GetPosition());
                    else
                        m_followPlayer = true;
                }
                if (m_followPlayer && player)
                    FacePoint(player->GetPosition());
            }
        }
    }
    else if (m_activity == kActivityDig)
    {
        UpdateDig(dtMs);
        // The base update is skipped during a dig or a climb, so the animation has to be advanced
        // here.
        Animate(dtMs);
    }
    else if (m_activity == kActivityClimb)
    {
        UpdateClimb(dtMs);
        Animate(dtMs);
    }

    m_record->UpdateHappiness(dtMs);
    SetMeterValue(m_record->GetHappinessFraction(), true);

    if (m_target)
    {
        if (m_cooCount > 0 && !LastClickedIsTarget())
            SetTarget(nullptr);
        else if (m_cooCooldown <= 0 && m_activity == kActivityFree)
            Attack();
    }

    UpdateMeter(dtMs);
    HideMeter(link && link->IsScreenDimmed());
    UpdateMoodAnims();

    // Also catches a move made between updates (a teleport, a placement).
    const TVec2 drawn = GetDrawnPosition();
    // Comparing the drawn point instead of m_position also follows the pet up a trunk, where
    // m_position is relative to the tree.
    if (drawn.x != m_gridPosition.x || drawn.y != m_gridPosition.y)
        ReenterHitGrid();

    // Runs before the pulse so that the pulse reports this tick's band.
    UpdateBand();

    m_pulseTimer -= dtMs;
    if (m_pulseTimer <= 0)
    {
        // The setting is in seconds: 10 gives 10000 ms.
        m_pulseTimer = static_cast<int>(GlobalFloat("peteventpulsetime", 10.0f) * 1000.0f);
        RunStatement(TSharedString::Printf("OnPetPulse(%f, %f, %d);", m_position.x, m_position.y, m_band));
    }
    // An activity begun during this tick hides the walk result, so a caller sees a digging or
    // climbing pet as standing.
    return m_activity == kActivityFree ? r : kStanding;
}

// An entry carries the drawn y it was added with, so a move means taking it out and adding it
// again. m_gridPosition remembers the point for Update's comparison.
void TPet::ReenterHitGrid()
{
    IAnimalLink* link = GetAnimalLink();
    if (!link)
        return;
    if (m_inHitGrid)
        link->RemoveClickable(this, false);
    m_gridPosition = GetDrawnPosition();
    link->AddClickable(this, static_cast<int>(m_gridPosition.y));
    m_inHitGrid = true;
}

TVec2 TPet::GetDrawnPosition() const
{
    const TSpritePtr trunk = m_tree ? m_tree->GetSprite() : nullptr;
    // Having a tree is not enough: on the ground before and after the climb the sprite is not the
    // trunk's child, and m_position is already a world point.
    if (!m_sprite || !trunk || m_sprite->GetParent() != trunk.get())
        return m_position;
    // On the trunk m_position is local to it. With an unscaled, unrotated trunk drawn at (300,
    // 400), a position of (0, -50) is drawn at (300, 350). Row 2 of the transform holds the
    // translation.
    const TDrawParams drawn = TDrawParams(m_position).Concat(trunk->GetDrawParams());
    return TVec2(drawn.transform[2].x, drawn.transform[2].y);
}

// Acts only when the band changes. Bands 0 to 2 set the two states so that at most one of them is
// 1; another value leaves them as they are but is still reported and stored.
void TPet::UpdateBand()
{
    const int band = TPetLibrary::GetInstance()->GetHappinessBand(m_record->GetHappinessFraction());
    if (band == m_band)
        return;
    if (band == 0)
        SetState("PetYellowTime", 0), SetState("PetRedTime", 0);
    else if (band == 1)
        SetState("PetYellowTime", 1), SetState("PetRedTime", 0);
    else if (band == 2)
        SetState("PetYellowTime", 0), SetState("PetRedTime", 1);
    RunStatement(TSharedString::Printf("OnPetStateChange(%f, %f, %d);", m_position.x, m_position.y, band));
    m_band = band;
}

// Works out the band afresh instead of using m_band, because the constructor and Update call this
// before UpdateBand has stored it.
void TPet::UpdateMoodAnims()
{
    const int band = TPetLibrary::GetInstance()->GetHappinessBand(m_record->GetHappinessFraction());
    SetWalkAnim(band != 0 ? kAnimUnhappyWalk : kAnimWalk);
    SetIdleAnim(band != 0 ? kAnimUnhappyIdle : kAnimIdle1);
}

void TPet::FacePoint(const TVec2& point)
{
    if (point.x == m_position.x && point.y == m_position.y)
        return;
    FaceDirection(Unit(m_position, point));
}

// With teleport, drops any activity and puts the pet on a free spot by the player. Otherwise it
// walks after the player once farther off than kFollowDistance, and a pet well off screen may
// first jump closer. Without a player nothing changes.
void TPet::FollowPlayer(bool teleport)
{
    IAnimalLink* link = GetAnimalLink();
    TPlayer* player = WorldPlayer();
    if (!player)
        return;
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    const TVec2 playerPos = player->GetPosition();
    if (teleport)
    {
        m_followPlayer = true;
        m_lastPlayerPos = playerPos;
        // Must come before the new position is set: when the pet is up a tree, cancelling sets a
        // position of its own, which would overwrite the teleport.
        CancelActivity();
        SetPosition(tiles ? tiles->FindFreeNeighbour(m_lastPlayerPos, 0) : m_lastPlayerPos);
        // Clickable at the new place at once, not from the next update on.
        if (m_inHitGrid)
            ReenterHitGrid();
        return;
    }
    const float d = Distance(m_position, playerPos);
    if (d <= kFollowDistance)
        return;
    bool jumped = false;
    const TVec2 from = m_position;
    if (!IsNearScreen(m_position))
    {
        const TVec2 away = Unit(playerPos, m_position);
        // The jump point lies 500 from the player on the pet's side, and the search for a free
        // tile runs from there toward the player. With the player at (1000, 500) and the pet at
        // (2200, 500), it starts at (1500, 500) and goes left.
        const TVec2 p(playerPos.x + 500.0f * away.x, playerPos.y + 500.0f * away.y);
        const TVec2 q = tiles ? tiles->FindFreeTileToward(p, TVec2(-away.x, -away.y)) : p;
        // The jump must bring the pet nearer: for a pet 450 away, a point 500 away is refused.
        if (q.x >= 0.0f && Distance(q, playerPos) < d)
        {
            SetPosition(q);
            jumped = true;
        }
    }
    TVec2 goal = player->GetGoalPosition();
    // When the player is heading more than 500 away, the pet aims for a point 100 ahead of the
    // player instead of the far goal.
    if (Distance(goal, playerPos) > 500.0f)
        goal = player->GetPointAhead(100.0f);
    // The offset keeps the pet on the side of the player it is on now, read after a jump.
    goal.x += m_position.x > playerPos.x ? kSideX : -kSideX;
    goal.y += m_position.y > playerPos.y ? kSideY : -kSideY;
    m_followPlayer = true;
    WalkTo(goal);
    if (jumped)
    {
        const TVec2 reached = GetPathDestination();
        // A path that ends anywhere but exactly at the goal counts as a failure, as does one that
        // never started.
        if (m_pathMover->GetState() == TPathMover::kStopped || reached.x != goal.x || reached.y != goal.y)
        {
            // No way from the jump point: back where it was.
            SetPosition(from);
            WalkTo(goal);
        }
    }
    m_lastPlayerPos = playerPos;
}

// Returns to free from a dig or a climb at whatever stage it is. It is also called when neither is
// running, and then only the idle animation starts.
void TPet::CancelActivity()
{
    if (m_lump)
        m_lump->ClearBeingDug();
    m_lump = nullptr;
    // Called off up a tree (a teleport): the model comes down from the trunk into the world where it was
    // drawn, lets go, and the tree stops shaking.
    if (m_tree && m_activity == kActivityClimb && m_climbPhase == 2 && m_tree->IsShaking())
        m_tree->SetShaking(false);
    const TSpritePtr trunk = m_tree ? m_tree->GetSprite() : nullptr;
    if (m_sprite && trunk && m_sprite->GetParent() == trunk.get())
    {
        // Has to be read before the sprite leaves the trunk, since GetDrawnPosition tells a local
        // position from a world one by the sprite's parent.
        const TVec2 drawn = GetDrawnPosition();
        trunk->RemoveChild(m_sprite);
        IAnimalLink* link = GetAnimalLink();
        if (link && link->GetTileEngine())
            link->GetTileEngine()->AddObjectSprite(m_sprite);
        m_sprite->GetModel()->SetHold(false);
        SetPosition(drawn);
    }
    m_tree = nullptr;
    m_activity = kActivityFree;
    PlayAnim(kAnimIdle1, -1);
}

void TPet::FollowClickTargets()
{
    IAnimalLink* link = GetAnimalLink();
    if (!link)
        return;
    TClickMarker& marker = link->GetClickMarker();
    // The next target is taken only once the current one has been cleared, so queued clicks are
    // worked through in turn.
    if (marker.GetPetTarget(nullptr, nullptr, nullptr))
        return;
    marker.NextPetTarget();
    IDestination* owner = nullptr;
    TVec2 clicked;
    if (!marker.GetPetTarget(nullptr, &owner, &clicked))
        return;
    // A new click target replaces the coo target.
    SetTarget(nullptr);
    TVec2 approach = clicked;
    // The owner may move the approach point; without one the pet walks to the clicked point
    // itself.
    if (owner)
        owner->GetApproachPoint(approach, clicked);
    WalkTo(approach);
}

// Choosing the same animal again changes nothing, so its coo count and the cooldown carry on. A
// new target clears the cooldown, which allows a coo at once. Passing null leaves m_approachId and
// m_followPlayer alone, so Update can keep facing the animal after the target is dropped.
void TPet::SetTarget(TWildAnimal* animal)
{
    if (animal == m_target)
        return;
    m_cooCount = 0;
    if (m_target)
        m_target->ShowTargetMarker(false);
    m_target = animal;
    if (m_target)
    {
        m_target->ShowTargetMarker(true);
        m_cooCooldown = 0;
        m_approachId = m_target->GetId();
        m_followPlayer = false;
    }
}

// Forgets the animal without calling anything on it, unlike SetTarget, which also hides its
// marker.
void TPet::ClearTargetIf(const TAnimal* animal)
{
    if (animal && static_cast<const TAnimal*>(m_target) == animal)
    {
        m_target = nullptr;
        m_cooCount = 0;
    }
}

void TPet::ClearClickTargets()
{
    IAnimalLink* link = GetAnimalLink();
    if (!link)
        return;
    // While the pet climbs or shakes, UpdateClimb still needs the current target to find and pick
    // the fruit, so only the queue behind it is cleared.
    if (m_activity == kActivityClimb && (m_climbPhase == 1 || m_climbPhase == 2))
        link->GetClickMarker().ClearPetQueue();
    else
        link->GetClickMarker().ClearPetTargets();
}

// Needs a target. A moving animal is met at the end of its path rather than where it is now.
void TPet::ApproachTarget()
{
    IAnimalLink* link = GetAnimalLink();
    const TVec2 g = m_target->IsMoving() ? m_target->GetPathDestination() : m_target->GetPosition();
    const float d = Distance(g, m_position);
    const float range = static_cast<float>(GetFightRange());
    const float tile =
        link && link->GetTileEngine() ? static_cast<float>(link->GetTileEngine()->GetTileWidth()) : 0.0f;
    // One tile width of slack keeps the pet from shuffling over small distances. With a range of
    // 100 and tiles of 32, it walks when 140 away, to a point 100 from the animal, and only turns
    // to face it when 130 away.
    if (range + tile < d)
    {
        const TVec2 back = Unit(g, m_position);
        WalkTo(TVec2(g.x + range * back.x, g.y + range * back.y));
    }
    else
        FacePoint(m_target->GetPosition());
}

int TPet::GetFightRange() const
{
    const TPetSpecies* species = GetSpecies();
    if (!species || species->levels.empty())
        return 1;
    // Charm levels beyond the table use its last row: level 7 with five rows reads row 4.
    const int level = std::min<int>(m_record->GetCharmLevel(), static_cast<int>(species->levels.size()) - 1);
    return species->levels[size_t(std::max(0, level))].fightRange;
}

// Needs a target, which Update checks. With no happiness left the coo fails, but the try still
// counts, so the target is dropped unless it was the last thing clicked.
void TPet::Attack()
{
    IAnimalLink* link = GetAnimalLink();
    if (m_record->GetHappinessFraction() <= 0.0f)
    {
        RunStatement(TSharedString::Printf("OnPetAttackFail(%f, %f);", m_position.x, m_position.y));
        ++m_cooCount;
        if (!LastClickedIsTarget())
            SetTarget(nullptr);
        return;
    }
    const float tile =
        link && link->GetTileEngine() ? static_cast<float>(link->GetTileEngine()->GetTileWidth()) : 0.0f;
    // Out of range the target is kept and nothing is spent; ApproachTarget closes the gap on a
    // standing tick.
    if (static_cast<float>(GetFightRange()) + tile < Distance(m_target->GetPosition(), m_position))
        return;
    const TPetSpecies* species = GetSpecies();
    if (!species || species->levels.empty())
        return;
    StopWalking();
    m_target->StopWalking();
    const int level = std::min<int>(m_record->GetCharmLevel(), static_cast<int>(species->levels.size()) - 1);
    const TPetSpeciesLevel& row = species->levels[size_t(std::max(0, level))];
    const int critChance =
        static_cast<int>(m_record->ApplyCollars(kCollarStatCritChance, static_cast<float>(row.critChance)));
    // The draw runs from 0 to 99, so a chance of 25 succeeds on 0 to 24, and a chance of 0 never
    // does.
    const bool crit = static_cast<int>(RandomBelow(100)) < critChance;
    if (TZoo* zoo = WorldZoo())
        zoo->LaunchCoo(this, m_target, crit);
    m_cooCooldown =
        static_cast<int>(m_record->ApplyCollars(kCollarStatCooSpeed, static_cast<float>(row.attackInterval)));
    const TVec2 toward = Unit(m_position, m_target->GetPosition());
    FaceDirection(toward);
    const float heading = GetHeadingAngle(toward);
    m_record->AddHappiness(-row.cost);
    SetMeterValue(m_record->GetHappinessFraction(), true);
    // The names are quoted for Lua because they become string literals inside the statement.
    RunStatement(TSharedString::Printf("OnPetAttack(%f, %f, %f, %s, %s, %d, %d);", m_position.x, m_position.y,
                                       heading, LuaQuote(species->name).CStr(),
                                       LuaQuote(species->skeleton).CStr(), row.cost, crit ? 1 : 0));
    ++m_cooCount;
    if (!LastClickedIsTarget())
        SetTarget(nullptr);
}

void TPet::Feed(const TSharedString& name, int slot)
{
    m_lastFedTime = GetTimer();
    TEconomy* economy = GetEconomy();
    // A collar is put on instead of eaten: it is remembered with its slot and returns before the
    // feeding counters and the script event.
    if (economy && economy->FindRecipe(kRecipeCollar, name))
    {
        m_newCollar = name;
        m_newCollarSlot = slot;
        m_record->PutOnCollar(name, slot);
        return;
    }
    int gain = 0;
    int like = 0;
    m_record->Feed(name, slot, &gain, &like);
    SetState("++PetFed", 0);
    // The sign of like picks the counter: negative for a dislike, positive for a like, and zero
    // touches neither.
    if (like < 0)
        SetState("++PetFedDislikes", 0);
    else if (like > 0)
        SetState("++PetFedLikes", 0);
    RunStatement(TSharedString::Printf("OnPetFed(%f, %f, %d, %d);", m_position.x, m_position.y, gain, like));
}

// ---------------------------------------------------------------------------------------------------------
// Digging

void TPet::StartDig(TLump* lump)
{
    if (!lump)
        return;
    SetState("++LumpsDug", 0);
    m_digLoot.clear();
    m_lump = lump;
    m_lump->SetBeingDug();
    // DigUp decides the finds at the start. They come as raw pointers and are wrapped at once, so
    // m_digLoot owns them until they are thrown.
    std::vector<TLoot*> found;
    m_digCost = m_lump->DigUp(found, *m_record);
    for (TLoot* loot : found)
        m_digLoot.emplace_back(loot);
    // Kept apart from the list's size, which shrinks with each throw: the end of the dig still has
    // to know whether anything was found.
    m_digLootCount = static_cast<int>(m_digLoot.size());
    m_activity = kActivityDig;
    FacePoint(m_lump->GetPosition());
    PlayAnim(kAnimDig, -1);
    const int t = m_record->GetDigTime(m_lump->GetLevel());
    // The timer counts down while m_digDuration keeps the full length for working out progress.
    // Both are in milliseconds; the script gets seconds.
    m_digDuration = m_activityTimer =
        static_cast<int>(m_record->ApplyCollars(kCollarStatDigSpeed, static_cast<float>(t)));
    RunStatement(TSharedString::Printf("OnStartDig(%f, %f, %f);", m_position.x, m_position.y,
                                       static_cast<float>(m_digDuration) / 1000.0f));
}

void TPet::UpdateDig(int dtMs)
{
    IAnimalLink* link = GetAnimalLink();
    m_activityTimer -= dtMs;
    if (m_sprite)
        m_sprite->SetLayer(static_cast<int32_t>(m_position.y));
    if (m_activityTimer > 0)
    {
        const float progress =
            m_digDuration > 0 ? 1.0f - static_cast<float>(m_activityTimer) / static_cast<float>(m_digDuration)
                              : 1.0f;
        const float lo = GlobalFloat("diglootmintimepercent", 0.0f);
        const float hi = GlobalFloat("diglootmaxtimepercent", 1.0f);
        if (lo <= progress)
        {
            // Equal bounds would divide by zero, so q is then taken as 1.
            const float q = hi == lo ? 1.0f : (progress - lo) / (hi - lo);
            if (static_cast<int>(static_cast<float>(m_digLootCount) * q) >=
                static_cast<int>(m_digLoot.size()))
                ThrowDigLoot();
        }
        return;
    }
    // Whatever has not been thrown during the dig comes out at its end.
    while (!m_digLoot.empty())
        ThrowDigLoot();
    // Clears the current target only, so FollowClickTargets can go on with the queue once the pet
    // is free.
    if (link)
        link->GetClickMarker().ClearPetTarget();
    // The cost fixed in StartDig is charged only here, so a dig that is cancelled costs no
    // happiness.
    m_record->AddHappiness(-m_digCost);
    const TVec2 at = m_lump ? m_lump->GetPosition() : m_position;
    RunStatement(TSharedString::Printf("OnDigDone(%f, %f, %d, %d);", at.x, at.y, m_digLootCount > 0 ? 1 : 0,
                                       m_digCost));
    IncrementPlayerStat(kStatLumpsDug);
    if (m_lump)
    {
        // Experience is given only for a lump that held something.
        if (m_digLootCount > 0)
            m_record->AddDigXp(m_lump->GetLevel());
        m_lump->ClearBeingDug();
        if (link && link->GetLumpManager())
            link->GetLumpManager()->Deactivate(m_lump);
    }
    PlayIdle();
    m_activity = kActivityFree;
    // Cleared last, since the position, the level and the deactivation above all need the lump.
    m_lump = nullptr;
    m_lastDigEndTime = GetTimer();
}

void TPet::ThrowDigLoot()
{
    if (m_digLoot.empty())
        return;
    std::unique_ptr<TLoot> loot = std::move(m_digLoot.front());
    m_digLoot.erase(m_digLoot.begin());
    const TVec2 from = m_lump ? m_lump->GetPosition() : m_position;
    // Loot flies from the lump toward the pet. When both are at the same point there is no such
    // direction, and it goes toward larger y.
    TVec2 dir(0.0f, 1.0f);
    if (from.x != m_position.x || from.y != m_position.y)
        dir = Unit(from, m_position);
    // ThrowAnimalLoot takes over the raw pointer, so the loot is released to it.
    ThrowAnimalLoot(loot.release(), from, dir, "digloot");
}

// ---------------------------------------------------------------------------------------------------------
// Climbing

void TPet::StartClimb(TTree* tree)
{
    if (!tree)
        return;
    m_tree = tree;
    m_activity = kActivityClimb;
    // Only sets the starting phase; the walk to the trunk happens in UpdateClimb.
    m_climbPhase = 0;
}

void TPet::SetClimbLayer()
{
    const TPetSpecies* species = GetSpecies();
    if (m_sprite)
        m_sprite->SetLayer(species && species->fly ? 10 : 1);
}

// Moves through five phases: 0 walks to the trunk's base, 1 climbs to the fruit, 2 shakes and
// picks, 3 climbs down and 4 walks to the approach point. m_position is a world point in phases 0
// and 4 but relative to the trunk in 1 to 3, so each switch must change the sprite's parent and
// the position together.
void TPet::UpdateClimb(int dtMs)
{
    IAnimalLink* link = GetAnimalLink();
    m_activityTimer -= dtMs;
    if (!m_tree)
    {
        m_activity = kActivityFree;
        return;
    }
    const TPetSpecies* species = GetSpecies();
    const float climbYaw = species ? species->climbYaw : 0.0f;
    const float speed = GetSpeed();
    IDestination* current = nullptr;
    const bool hasCurrent = link && link->GetClickMarker().GetPetTarget(nullptr, &current, nullptr);
    const float climbSpeed =
        m_record->ApplyCollars(kCollarStatClimbSpeed, m_record->GetClimbTime(m_tree->GetClimbHeight()));
    const TVec2 treePos = m_tree->GetPosition();
    const TVec2 base = m_tree->GetClimbBase();
    switch (m_climbPhase)
    {
    case 0:
        if (MoveStraightTo(dtMs, TVec2(treePos.x + base.x, treePos.y + base.y), speed))
        {
            PlayAnim(kAnimClimb, -1);
            SetFacing(climbYaw);
            m_climbPhase = 1;
            if (m_sprite)
            {
                if (TSprite* parent = m_sprite->GetParent())
                    parent->RemoveChild(m_sprite);
                m_tree->GetSprite()->AddChild(m_sprite);
            }
            // Drops the tree's own position because the sprite now hangs on the trunk: with the
            // tree at (300, 400) and a base of (0, -10), the world point (300, 390) becomes (0,
            // -10).
            SetPosition(base);
        }
        break;
    case 1:
    {
        const TVec2 fruit = m_tree->GetClimbTarget(current, species ? species->fruitPickHeight : 0.0f);
        if (MoveStraightTo(dtMs, fruit, climbSpeed))
        {
            SetFacing(climbYaw);
            if (m_sprite && species && !species->fly)
                m_sprite->GetModel()->SetHold(true);
            m_climbPhase = 2;
            // The pet shakes the tree for one second before picking; phase 2 waits for this timer.
            m_activityTimer = 1000;
            m_tree->SetShaking(true);
        }
        break;
    }
    case 2:
        if (m_activityTimer < 1)
        {
            if (hasCurrent && link)
            {
                link->GetClickMarker().ClearPetTarget();
                // The owner was read at the top of the function, so it is still at hand after the
                // target has been cleared.
                m_tree->PickFruit(current, *m_record);
            }
            // Only peeked at: a target that is not a fruit of this tree stays queued until the pet
            // is down and free. Another fruit here sends the pet back to phase 1 without climbing
            // down, and the tree goes on shaking.
            IDestination* next = link ? link->GetClickMarker().PeekPetTarget() : nullptr;
            if (next && m_tree->HasFruit(next))
            {
                link->GetClickMarker().NextPetTarget();
                m_climbPhase = 1;
                PlayAnim(kAnimClimb, -1);
            }
            else
            {
                PlayAnim(kAnimClimb, -1);
                m_tree->SetShaking(false);
                m_climbPhase = 3;
            }
            if (m_sprite)
                m_sprite->GetModel()->SetHold(false);
        }
        break;
    case 3:
        if (MoveStraightTo(dtMs, base, climbSpeed))
        {
            PlayIdle();
            m_climbPhase = 4;
            if (m_sprite)
            {
                if (TSprite* parent = m_sprite->GetParent())
                    parent->RemoveChild(m_sprite);
                if (link && link->GetTileEngine())
                    link->GetTileEngine()->AddObjectSprite(m_sprite);
            }
            // Back among the world's sprites, the position needs the tree's own position added
            // again.
            SetPosition(TVec2(treePos.x + base.x, treePos.y + base.y));
        }
        break;
    case 4:
        if (MoveStraightTo(dtMs, m_tree->GetApproachPoint(), speed))
        {
            PlayIdle();
            m_activity = kActivityFree;
            m_tree = nullptr;
        }
        break;
    default:
        break;
    }
    // Phase 4 is left out because the pet is then back on the ground among the world's sprites.
    if (m_activity == kActivityClimb && m_climbPhase <= 3)
        SetClimbLayer();
}

// ---------------------------------------------------------------------------------------------------------
// The clickable

int TPet::HitTest(const TPoint& point)
{
    // Tests against the drawn point, so the pet can also be hit while it is up a tree.
    return HitTestAt(point, 1.0f, GetDrawnPosition()) ? 4 : 0;
}

int TPet::GetCursorMode(bool rolloverOnly)
{
    return rolloverOnly ? 0 : 6;
}

void TPet::GetRollover(TRolloverInfo& info)
{
    const TVec2 drawn = GetDrawnPosition();
    // Raised by the height of the hit rectangle, so the anchor sits above the drawn point.
    info.anchor = TVec2(drawn.x, drawn.y - static_cast<float>(m_hitRect.bottom - m_hitRect.top));
    info.kind = 2;
    const TPetSpecies* species = GetSpecies();
    TStringTable* strings = Strings();
    // The anchor and kind are already filled in here; only the text is left as it was.
    if (!strings || !species)
        return;
    TPetLibrary* pets = TPetLibrary::GetInstance();
    info.text = strings->GetString("pet_rollover", strings->GetString(species->name),
                                   pets->GetLikesText(species), pets->GetDislikesText(species));
}

void TPet::OnClick(const TPoint&) {}

void TPet::GetScreenRect(TRect& rect)
{
    const TVec2 drawn = GetDrawnPosition();
    // The stored rectangle is relative to the pet and is shifted to where it is drawn.
    rect = m_hitRect;
    rect.Offset(static_cast<int>(drawn.x), static_cast<int>(drawn.y));
}

int GetPetClimbHeight(const TPet* pet)
{
    return pet && pet->GetStats() ? pet->GetStats()->GetClimbHeight() : 0;
}

int GetPetDigSkill(const TPet* pet)
{
    return pet && pet->GetStats() ? pet->GetStats()->GetDigSkill() : 0;
}

float GetPlayerPetCharmPerk(int perk)
{
    IAnimalLink* link = GetAnimalLink();
    const TPet* pet = link && link->GetPlayer() ? link->GetPlayer()->GetPet() : nullptr;
    const TPetSpecies* species = pet ? pet->GetSpecies() : nullptr;
    const TPetLibrary* pets = TPetLibrary::GetInstance();
    // Without a pet, or with one whose species has another perk, the result is 1.
    if (!species || species->perk != perk || !pet->GetStats() || !pets)
        return 1.0f;
    // Looked up with the highest happiness level, so the pet's present mood does not change the
    // result.
    return pets->GetPerkValue(perk, pet->GetStats()->GetCharmLevel(), pets->GetMaxHappinessLevel());
}
