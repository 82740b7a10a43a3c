// Loot in the world: its picture, the throw and its arc, landing, expiry, the click-walk-pick-up road and
// what the pick-up gives.
#include "economy/loot.h"

#include "characters/human.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "common/scriptstate.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/render/texture.h"
#include "core/script/luaquote.h"
#include "economy/economy.h"
#include "economy/economylink.h"
#include "economy/inventory.h"
#include "world/tileengine.h"

#include <cmath>

using namespace TS50;

namespace
{
// Flags of the player's target: walk there, and the click was on the ground layer's object.
constexpr int kLootTargetFlags = 1 | 16;
// Half a turn in radians: the sine of kPi times the progress runs 0, 1, 0 over a flight, which
// shapes both the rise and the growth in Update.
constexpr float kPi = 3.14159265f;

void Bump(const char* counter)
{
    if (TGameState* state = TGameState::Get())
        state->SetState(counter, "");
}

// Recipes and patterns share one icon per kind, so their name plays no part here. Eggs and items
// get their sprite from the economy, which must exist by then.
TTexturePtr Picture(int kind, const TSharedString& name)
{
    if (kind == TLoot::kRecipe)
        return GetTexture("ui/icon_recipe");
    if (kind == TLoot::kPattern)
        return GetTexture("ui/icon_pattern");
    return GetEconomy()->GetItemSprite(name, false, false);
}

// min(a, b) <= v <= max(a, b).
bool Between(float v, float a, float b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

float Distance(const TVec2& a, const TVec2& b)
{
    return (b - a).Length();
}
} // namespace

// Without placeNow the sprite has no parent and cannot be clicked until Throw puts it in the scene
// and Land registers it.
TLoot::TLoot(int id, int kind, const TSharedString& name, const TVec2& position, bool placeNow, int eggLevel)
    : m_position(position), m_kind(kind), m_name(name), m_eggLevel(eggLevel), m_id(id)
{
    m_sprite = TSprite::Create(static_cast<int32_t>(position.y), Picture(kind, name));
    m_sprite->GetDrawParams().transform[2] = TVec3(position.x, position.y, 1.0f);
    IEconomyLink* link = GetEconomyLink();
    if (placeNow)
    {
        if (TTileEngine* tiles = link ? link->GetTileEngine() : nullptr)
            tiles->AddObjectSprite(m_sprite);
        Land();
    }
    // The global is in seconds and the life in milliseconds: the default of 60 gives 60000.
    m_life = static_cast<int>((link ? link->GetGlobalFloat("lootlife", 60.0f) : 60.0f) * 1000.0f);
}

TLoot::~TLoot()
{
    // The sprite is detached before the link is asked for, so it leaves the scene even when the
    // link is already gone.
    if (m_sprite && m_sprite->GetParent())
        m_sprite->GetParent()->RemoveChild(m_sprite);
    IEconomyLink* link = GetEconomyLink();
    if (!link)
        return;
    // The player and the link hold plain pointers to this loot. They are dropped here as well as
    // in Remove, because loot can be deleted without having been removed first.
    if (TPlayer* player = link->GetPlayer())
        player->ForgetAnimWatcher(this);
    link->RemoveClickable(this, true);
    link->RemoveTargetsOf(this);
}

void TLoot::RunStatement(const TSharedString& statement) const
{
    DoWindowScriptString(statement);
}

// Reads the drawn place, not m_position: in flight its y includes the rise of the arc, while on
// the ground the two agree.
TVec2 TLoot::SpritePosition() const
{
    const TVec3& at = m_sprite->GetDrawParams().transform[2];
    return TVec2(at.x, at.y);
}

void TLoot::Throw(const TVec2& from, const TVec2& to, float speed, float scaleFactor, float arcFactor)
{
    IEconomyLink* link = GetEconomyLink();
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    // Loot made without placeNow enters the scene here. The parent check keeps loot that already
    // lies there from being added twice.
    if (tiles && !m_sprite->GetParent())
        tiles->AddObjectSprite(m_sprite);
    m_flying = true;
    // Flying loot must not be clickable; Land registers it again at the place where it comes down.
    if (link)
        link->RemoveClickable(this, true);
    m_inGrid = false;
    TVec2 start = from;
    if (tiles && tiles->IsBlockedAt(start))
        start = tiles->FindFreeNeighbourToward(start, to - start);
    m_start = m_position = start;
    m_end = tiles ? tiles->FindWalkableEndPoint(start, to) : to;
    // The layer is taken from the landing point once, so the drawing order does not change during
    // the flight.
    m_sprite->SetLayer(static_cast<int32_t>(m_end.y));
    const float length = Distance(m_start, m_end);
    // Example: from (0, 0) to (30, 40) at speed 100 the length is 50 and the velocity (60, 80), a
    // flight of half a second. A throw of no length gets no velocity, which avoids a division by
    // zero; the next Update lands it.
    m_velocity = length > 0.0f ? (m_end - m_start) * (speed / length) : TVec2();
    m_progress = 0.0f;
    m_scaleFactor = scaleFactor;
    m_arcFactor = arcFactor;
    RunStatement("OnLootFly();");
}

// Lying loot counts its life down and expires; flying loot moves along the straight line from
// start to end, and the arc is added to the sprite alone. The life stands still during a flight.
void TLoot::Update(unsigned dtMs)
{
    if (m_removed)
        return;
    if (!m_flying)
    {
        // Clicked, it waits for the player on his way to it and through the pick-up: a find that faded
        // under his hand would be lost to a click that was answered.
        if (IEconomyLink* link = GetEconomyLink(); link && link->HasPlayerTargetFor(this))
            return;
        m_life -= static_cast<int>(dtMs);
        if (m_life > 0)
            return;
        Bump("++LootExpired");
        const TVec2 at = SpritePosition();
        // The script gets the position before Remove hides the sprite.
        RunStatement(FormatString("OnLootDisappear(%d, %f, %f);", m_id, at.x, at.y));
        Remove();
        return;
    }
    m_position = m_position + m_velocity * (static_cast<float>(dtMs) / 1000.0f);
    // An axis has arrived once the end lies between the start and the new position. With start 0,
    // end 100 and a step to 104, x is set back to 100. An axis without movement counts as arrived
    // at once, so a straight vertical throw still ends.
    const bool snapX = Between(m_end.x, m_start.x, m_position.x);
    const bool snapY = Between(m_end.y, m_start.y, m_position.y);
    if (snapX)
        m_position.x = m_end.x;
    if (snapY)
        m_position.y = m_end.y;
    const float span = Distance(m_start, m_end);
    if (snapX && snapY)
    {
        m_progress = 1.0f;
        m_flying = false;
    }
    else
        m_progress = span > 0.0f ? Distance(m_start, m_position) / span : 1.0f;
    TDrawParams& params = m_sprite->GetDrawParams();
    // The transform is built anew each step; otherwise the growth factors below would multiply up
    // from frame to frame. It also leaves landed loot at its plain size.
    params.transform = TMat3();
    params.transform[2] = TVec3(m_position.x, m_position.y, 1.0f);
    if (!m_flying)
    {
        Land();
        return;
    }
    // Halfway s is 1. With a span of 200, an arc factor of 0.5 and a scale factor of 0.01 the
    // sprite is then 50 units up and twice its size.
    const float s = std::sin(kPi * m_progress);
    params.transform[2].y -= span / 2.0f * s * m_arcFactor;
    const float grow = 1.0f + span / 2.0f * s * m_scaleFactor;
    for (int row = 0; row < 2; ++row)
    {
        params.transform[row].x *= grow;
        params.transform[row].y *= grow;
    }
}

// Makes the loot clickable where it lies and tells the script. Reached from the constructor for
// placed loot and from Update at the end of a flight, after the sprite has its final position,
// which the statement reports.
void TLoot::Land()
{
    if (IEconomyLink* link = GetEconomyLink())
    {
        link->AddClickable(this, static_cast<int>(m_position.y) + 30);
        m_inGrid = true;
    }
    const TVec2 at = SpritePosition();
    RunStatement(
        FormatString("OnLootReady(%d, %f, %f, %d, %s);", m_id, at.x, at.y, m_kind, LuaQuote(m_name).CStr()));
}

// Takes the loot out of play but does not delete it, so Update and OnAnimDone can still return
// through it. The flag makes a second call do nothing, so it is handed to KillLoot once.
void TLoot::Remove()
{
    if (m_removed)
        return;
    m_removed = true;
    if (IEconomyLink* link = GetEconomyLink())
    {
        link->KillLoot(this);
        link->RemoveClickable(this, true);
        link->RemoveTargetsOf(this);
    }
    m_inGrid = false;
    m_sprite->SetVisible(false);
}

// Gives 0 for a miss or a hidden sprite, 4 when the player is already on his way to this loot and
// 5 otherwise. The test uses the scaled rectangle of GetScreenRect, not the bare picture.
int TLoot::HitTest(const TPoint& point)
{
    TRect rect;
    if (!m_sprite->IsVisible())
        return 0;
    GetScreenRect(rect);
    if (!rect.Contains(point))
        return 0;
    IEconomyLink* link = GetEconomyLink();
    return link && link->HasPlayerTargetFor(this) ? 4 : 5;
}

int TLoot::GetCursorMode(bool rolloverOnly)
{
    return rolloverOnly ? 0 : 3;
}

void TLoot::GetRollover(TRolloverInfo& info)
{
    static const char* const kLabels[] = {"loot_egg", "loot_item", "loot_recipe", "loot_pattern"};
    IApplication* app = GetApplication();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    // The labels stand in the order of the kind enum, and the range check guards the index into
    // them. The item's own text is looked up first and filled into the label.
    if (strings && m_kind >= kEgg && m_kind <= kPattern)
        info.text = strings->GetString(kLabels[m_kind], strings->GetString(m_name));
    const TTexturePtr picture = m_sprite->GetTexture();
    info.anchor =
        TVec2(m_position.x, m_position.y - (picture ? static_cast<float>(picture->GetHeight()) : 0.0f));
    info.kind = 0;
}

void TLoot::OnClick(const TPoint& point)
{
    (void)point;
    IEconomyLink* link = GetEconomyLink();
    // A repeated click must not add a second target for the same loot.
    if (!link || link->HasPlayerTargetFor(this))
        return;
    link->AddPlayerTarget(this, m_position, kLootTargetFlags);
}

void TLoot::GetScreenRect(TRect& rect)
{
    rect = m_sprite->GetRect(TDrawParams(), 0);
    if (IEconomyLink* link = GetEconomyLink())
        ScaleRectAboutCenter(rect, link->GetLootHitboxScale());
}

void TLoot::GetApproachPoint(TVec2& out, const TVec2& clicked)
{
    (void)clicked;
    // The player stops 10 units above the loot on the map, or on the loot itself when that spot is
    // blocked.
    out = TVec2(m_position.x, m_position.y - 10.0f);
    IEconomyLink* link = GetEconomyLink();
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    if (tiles && tiles->IsBlockedAt(out))
        out = m_position;
}

// Arriving only queues the harvest animation with this loot as its watcher; the pick-up itself
// happens in OnAnimDone.
void TLoot::OnArrive()
{
    IEconomyLink* link = GetEconomyLink();
    if (TPlayer* player = link ? link->GetPlayer() : nullptr)
        player->QueueAction(kActionHarvest, this, m_position);
}

TSharedString TLoot::PickupStatement(bool taken) const
{
    const TVec2 at = SpritePosition();
    return FormatString(taken ? "OnLootPickup(%d, %f, %f, %d, %s, 1);"
                              : "OnLootPickup(%d, %f, %f, %d, %s, 0);",
                        m_id, at.x, at.y, m_kind, LuaQuote(m_name).CStr());
}

// Gives the player the loot once the harvest animation is over. The script statement runs before
// Remove.
void TLoot::OnAnimDone()
{
    IEconomyLink* link = GetEconomyLink();
    if (!link)
        return;
    // The target goes first: if the bag has no room, the loot can be clicked again and its life
    // runs on in Update.
    link->RemovePlayerTarget();
    TInventory* inventory = link->GetInventory();
    switch (m_kind)
    {
    case kEgg:
    case kItem:
    {
        const TItemAmount item(m_name, m_kind == kEgg ? m_eggLevel : -1);
        // Only a result of 1 counts as taken. Otherwise the script hears of the failed pick-up
        // through a final 0 and the loot stays where it is.
        const bool taken = inventory && inventory->AddItem(item, 1, SpritePosition()) == 1;
        if (taken)
        {
            if (m_kind == kEgg)
                Bump("++EggsRecieved");
            else if (GetEconomy()->IsFlowerSeed(m_name))
                Bump("++FlowerseedReceived");
            else if (const TEconomyItem* found = GetEconomy()->FindItem(m_name);
                     found && found->HasTag("gems"))
                Bump("++GemsReceived");
        }
        RunStatement(PickupStatement(taken));
        if (taken)
            Remove();
        break;
    }
    case kRecipe:
    case kPattern:
        if (inventory)
        {
            if (m_kind == kRecipe)
                inventory->LearnRecipe(m_name, true);
            else
                inventory->LearnPattern(m_name, true);
        }
        RunStatement(PickupStatement(true));
        Remove();
        break;
    default:
        break;
    }
}

float TLoot::GetDistanceToPlayer()
{
    IEconomyLink* link = GetEconomyLink();
    const TVec2 player = link && link->GetPlayer() ? link->GetPlayer()->GetPosition() : TVec2();
    return m_cleared.DistanceFrom(m_position, player);
}

void TLoot::GetTargetPosition(TVec2& position)
{
    position = m_position;
}

void TLoot::ClearTarget()
{
    m_cleared.SetTargetCleared();
}
