// One flower on open ground: grows from a seed, ripens, is picked or rots.
#include "economy/flower.h"

#include "common/circletimer.h"
#include "common/playercounters.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/render/texture.h"
#include "core/script/luaquote.h"
#include "economy/economy.h"
#include "economy/flowermanager.h"
#include "economy/gardenkeys.h"
#include "economy/gardenlink.h"
#include "economy/gardenplant.h"
#include "world/tileengine.h"

using namespace TS50;

namespace
{
// r mod (high - low) added to low when low < high.
int Draw(int low, int high)
{
    // An empty or reversed range gives low, which also keeps the modulo below from dividing by
    // zero.
    if (low >= high)
        return low;
    // The upper bound is never drawn: for 10 and 15, a random 23 gives 23 % 5 = 3 and so 13, and
    // the highest result is 14.
    return low + static_cast<int>(GetApplication()->Random() % static_cast<uint32_t>(high - low));
}

TTexturePtr StagePicture(const TSharedString& flower, const char* stage)
{
    TTexturePtr picture = GetTexture(TSharedString("items/") + flower + stage);
    // A stage without its own picture shows the placeholder, so a flower with incomplete art can
    // still be seen and clicked.
    return picture ? picture : GetTexture("items/unknown/inventory");
}

TSpritePtr StageSprite(const TTexturePtr& picture)
{
    TSpritePtr sprite = TSprite::Create(0, picture);
    // Moves the picture up by half its height, so a picture 64 high is shifted by -32 relative to
    // the root, which sits at the flower's position.
    if (picture)
        sprite->GetDrawParams().transform[2].y = -static_cast<float>(picture->GetHeight()) * 0.5f;
    return sprite;
}

int PictureHeight(const TSpritePtr& sprite)
{
    return sprite && sprite->GetTexture() ? sprite->GetTexture()->GetHeight() : 0;
}
} // namespace

// The flower is picked and its growing time drawn before SetupSprites, which needs the flower's
// name for the pictures and the timer to choose between seed and sprout. A seed the economy
// doesn't know leaves both times at 0, so the flower ripens on its first update.
TFlower::TFlower(TFlowerManager& manager, int id, const TSharedString& seed, const TVec2& position)
    : m_manager(manager), m_type(seed), m_position(position), m_id(id)
{
    m_flower = GetEconomy()->PickFlower(seed);
    if (const TEconomyItem* item = GetEconomy()->FindItem(seed))
    {
        m_timer = Draw(item->minTime, item->maxTime);
        m_growTotal = m_timer;
    }
    SetupSprites();
}

TFlower::TFlower(TFlowerManager& manager, int id) : m_manager(manager), m_id(id) {}

// Withdraws the flower from everything that holds a pointer to it: the animation watchers, the hit
// grid and the player's targets. The sprites are shared pointers, so those placed in a layer must
// be detached or they would outlive the flower on screen.
TFlower::~TFlower()
{
    IGardenLink& link = Link();
    link.RemoveAnimWatcher(this);
    // A picked flower has already left the grid in OnAnimDone.
    if (m_inGrid)
        link.RemoveFromHitGrid(this);
    link.RemoveTargetsOf(this);
    DetachSprite(m_sproutSprite);
    DetachSprite(m_harvestSprite);
    DetachSprite(m_shadowSprite);
    DetachSprite(m_seedSprite);
    DetachSprite(m_countdown);
    // The empty root would stay in the object layer for the rest of the level.
    DetachSprite(m_root);
}

IGardenLink& TFlower::Link() const
{
    return m_manager.GetLink();
}

// Needs m_flower, m_type, m_position, m_state and m_timer set beforehand, as both the planting
// constructor and Load do. The root carries one stage picture at a time, while the shadow goes
// into its own layer and so needs its own position.
void TFlower::SetupSprites()
{
    m_sproutSprite = StageSprite(StagePicture(m_flower, "/sprout"));
    m_harvestSprite = StageSprite(StagePicture(m_flower, "/harvest"));
    m_seedSprite = StageSprite(StagePicture(m_flower, "/seed"));
    const TTexturePtr shadow = GetTexture(TSharedString("items/") + m_flower + "/shadow");
    m_shadowSprite = TSprite::Create(0, shadow);
    m_shadowSprite->GetDrawParams() = TDrawParams(
        TVec2(m_position.x, m_position.y - (shadow ? static_cast<float>(shadow->GetHeight()) / 2.0f : 0.0f)));
    // The y position serves as layer for both the root sprite and the hit grid, so drawing and
    // clicking use the same depth.
    const int32_t layer = static_cast<int32_t>(m_position.y);
    m_root = TSprite::Create(layer);
    m_root->GetDrawParams() = TDrawParams(m_position);
    if (TTileEngine* tiles = Link().GetTileEngine())
    {
        tiles->AddShadowSprite(m_shadowSprite, false);
        tiles->AddObjectSprite(m_root);
    }
    // A rotten flower restored from a save gets no picture; the next update reports it as finished
    // and the manager drops it.
    if (m_state == kGrowing)
        m_root->AddChild(IsSeedStage() ? m_seedSprite : m_sproutSprite);
    else if (m_state == kReady)
        m_root->AddChild(m_harvestSprite);
    // Only created here; Update hangs it on the root once the flower is growing.
    if (!m_countdown)
        m_countdown = MakePlantTimer();
    Link().AddToHitGrid(this, layer);
    m_inGrid = true;
}

// The seed shows while more than half the minimum growing time is left, whatever total was drawn.
// With a minTime of 60000 and a drawn time of 90000, the first 60000 show the seed and the last
// 30000 the sprout. An unknown seed counts as a sprout.
bool TFlower::IsSeedStage() const
{
    const TEconomyItem* item = GetEconomy()->FindItem(m_type);
    return item && m_timer > item->minTime / 2;
}

void TFlower::Attach(const TSpritePtr& sprite)
{
    // The parent check keeps a picture from being added twice.
    if (sprite && !sprite->GetParent())
        m_root->AddChild(sprite);
}

// Reuses m_timer, which counted down growth until now, as the time left before rotting. For an
// unknown item the timer stays as it is.
void TFlower::StartRot()
{
    if (const TEconomyItem* item = GetEconomy()->FindItem(m_type))
        m_timer = Draw(item->minRotTime, item->maxRotTime);
}

// Counts down growth, then rot, and returns false when the manager should delete the flower. A
// quiet update lets the flower ripen but runs no script and doesn't count down rot, so a flower
// that ripens while the player is away is still there on return.
bool TFlower::Update(int ms, bool quiet)
{
    // Time stands still during the picking animation; otherwise the flower could rot and be
    // deleted before OnAnimDone is called.
    if (m_picking)
        return true;
    int step = ms;
    if (m_state == kGrowing)
    {
        // Taken before the timer changes, so the swap from seed to sprout happens just once, in
        // the update that crosses the boundary.
        const bool wasSeed = IsSeedStage();
        m_timer -= ms;
        if (wasSeed && !IsSeedStage())
        {
            DetachSprite(m_seedSprite);
            Attach(m_sproutSprite);
        }
        if (m_countdown && !m_countdown->GetParent())
            m_root->AddChild(m_countdown);
        // Progress runs from 0 to 1: with a total of 80000 and 20000 left it is 0.75. A total of 0
        // counts as complete, which avoids a division by zero.
        if (m_countdown)
            m_countdown->SetProgress(m_growTotal == 0 ? 1.0f
                                                      : 1.0f - static_cast<float>(m_timer) /
                                                                   static_cast<float>(m_growTotal));
        if (m_timer < 1)
        {
            DetachSprite(m_countdown);
            if (!quiet)
                Link().RunStatement(FormatString("OnFlowerReady(%f, %f,%s,%d);", m_position.x, m_position.y,
                                                 LuaQuote(m_flower).CStr(), m_id));
            step = ms + m_timer;
            m_state = kReady;
            // One long step can pass the sprout stage altogether, so both earlier pictures are
            // detached before the ripe one goes on.
            DetachSprite(m_seedSprite);
            DetachSprite(m_sproutSprite);
            Attach(m_harvestSprite);
            StartRot();
        }
    }
    if (m_state == kReady && !quiet)
    {
        m_timer -= step;
        if (m_timer < 1)
        {
            m_state = kRotten;
            Link().RunStatement(FormatString("OnFlowerRotten(%f, %f,%d);", m_position.x, m_position.y, m_id));
        }
    }
    return m_state != kRotten;
}

// Called for every flower in each manager update, so it compares with m_saved and writes only what
// differs. When the flower has moved to another index, all its values are written, because that
// slot held another flower's data.
void TFlower::Save(int index) const
{
    // The local string keeps the characters behind zone alive for all the writes below.
    const TSharedString zoneName = Link().GetZone();
    const char* zone = zoneName.CStr();
    const bool again = m_saved.index == index;
    if (!again || m_saved.state != m_state)
        gardenkeys::WriteInt(FormatString(economykeys::kFlowerState, zone, index), m_state);
    if (!again || m_saved.timer != m_timer)
        gardenkeys::WriteInt(FormatString(economykeys::kFlowerTimer, zone, index), m_timer);
    if (!again || m_saved.growTotal != m_growTotal)
        gardenkeys::WriteInt(FormatString(economykeys::kFlowerGrowTimer, zone, index), m_growTotal);
    m_saved.state = m_state;
    m_saved.timer = m_timer;
    m_saved.growTotal = m_growTotal;
    // Type, flower and position don't change after planting, so they are written only under a new
    // index.
    if (again)
        return;
    m_saved.index = index;
    gardenkeys::WriteString(FormatString(economykeys::kFlowerType, zone, index), m_type);
    gardenkeys::WriteString(FormatString(economykeys::kFlowerFlower, zone, index), m_flower);
    // Positions are stored as whole numbers: 120.7 comes back as 120.
    gardenkeys::WriteInt(FormatString(economykeys::kFlowerX, zone, index), static_cast<int>(m_position.x));
    gardenkeys::WriteInt(FormatString(economykeys::kFlowerY, zone, index), static_cast<int>(m_position.y));
}

// Rebuilds a flower from the values Save wrote under this index, which also becomes its id.
// Missing numbers read as 0, so a flower without a saved timer is growing with no time left and
// ripens on its first update.
std::unique_ptr<TFlower> TFlower::Load(TFlowerManager& manager, int index)
{
    auto flower = std::make_unique<TFlower>(manager, index);
    const TSharedString zone = manager.GetLink().GetZone();
    const char* z = zone.CStr();
    flower->m_state = gardenkeys::ReadInt(FormatString(economykeys::kFlowerState, z, index), 0);
    // A state outside the enum falls back to growing, so the later state checks always match one
    // of the known cases.
    if (flower->m_state < kGrowing || flower->m_state > kRotten)
        flower->m_state = kGrowing;
    flower->m_timer = gardenkeys::ReadInt(FormatString(economykeys::kFlowerTimer, z, index), 0);
    flower->m_growTotal = gardenkeys::ReadInt(FormatString(economykeys::kFlowerGrowTimer, z, index), 0);
    flower->m_type = gardenkeys::ReadString(FormatString(economykeys::kFlowerType, z, index), "");
    flower->m_flower = gardenkeys::ReadString(FormatString(economykeys::kFlowerFlower, z, index), "");
    flower->m_position =
        TVec2(static_cast<float>(gardenkeys::ReadInt(FormatString(economykeys::kFlowerX, z, index), 0)),
              static_cast<float>(gardenkeys::ReadInt(FormatString(economykeys::kFlowerY, z, index), 0)));
    // Must come last, since it chooses pictures and layer from the values just read.
    flower->SetupSprites();
    return flower;
}

// Tests the picture now on the root, using the root's placement, and returns different codes for
// growing and ripe flowers. A rotten flower can't be hit.
int TFlower::HitTest(const TPoint& point)
{
    const TDrawParams& params = m_root->GetDrawParams();
    if (m_state == kGrowing)
    {
        const TSpritePtr& shown = IsSeedStage() ? m_seedSprite : m_sproutSprite;
        return shown->HitTest(point, params, -1, 0) ? 4 : 0;
    }
    if (m_state == kReady)
        return m_harvestSprite->HitTest(point, params, -1, 0) ? 5 : 0;
    return 0;
}

int TFlower::GetCursorMode(bool rolloverOnly)
{
    if (rolloverOnly)
        return 0;
    return m_state == kReady ? 3 : 0;
}

void TFlower::GetRollover(TRolloverInfo& info)
{
    TStringTable* strings = GetApplication() ? GetApplication()->GetStringTable() : nullptr;
    if (strings)
        info.text = strings->GetString("flower_rollover", strings->GetString(m_flower));
    const bool ready = m_state == kReady;
    // Anchors the text at the top of the picture: at y 300 with a ripe picture 64 high, the anchor
    // is at 236. The seed stage uses the sprout's height too.
    info.anchor =
        TVec2(m_position.x,
              m_position.y - static_cast<float>(PictureHeight(ready ? m_harvestSprite : m_sproutSprite)));
    info.kind = ready ? 0 : 1;
}

void TFlower::OnClick(const TPoint& point)
{
    (void)point;
    // The state isn't checked here but in OnArrive, so a flower that ripens while the player is
    // walking can still be picked.
    Link().AddPlayerTarget(this, m_position, kTargetPlayer | kTargetDropGround);
}

void TFlower::GetScreenRect(TRect& rect)
{
    // Uses the ripe picture in every state, so the rectangle doesn't change as the flower grows.
    rect = m_harvestSprite->GetRect(m_root->GetDrawParams(), 0);
}

void TFlower::GetApproachPoint(TVec2& out, const TVec2& clicked)
{
    (void)clicked;
    out = m_position;
}

void TFlower::OnArrive()
{
    if (m_state != kReady)
        return;
    // Set before the action is queued, so no update can age the flower from here until OnAnimDone.
    m_picking = true;
    Link().QueuePlayerAction(kActionHarvest, this, TVec2(m_position.x, m_position.y + 1.0f));
}

// Draws the harvest, offers it to the inventory and removes the flower only if something was
// added. Otherwise the flower stays ripe and its rot timer runs on. The script is told in both
// cases, with the number added.
void TFlower::OnAnimDone()
{
    m_picking = false;
    IGardenLink& link = Link();
    int added = 0;
    if (const TEconomyItem* flower = GetEconomy()->FindItem(m_flower))
    {
        int count = flower->minCount;
        int upper = flower->maxCount;
        if (const TEconomyItem* seed = GetEconomy()->FindItem(m_type); seed && !seed->tileInfo.empty())
        {
            TTileEngine* tiles = link.GetTileEngine();
            const TSharedString ground = tiles ? tiles->GetTypeNameAt(m_position) : TSharedString();
            for (const TTileInfo& entry : seed->tileInfo)
                if (entry.name == ground)
                    upper = static_cast<int>(entry.value * static_cast<float>(upper));
        }
        // If the ground brings the upper bound down to minCount or lower, the harvest is exactly
        // minCount.
        if (flower->minCount < upper)
            count += static_cast<int>(GetApplication()->Random() %
                                      static_cast<uint32_t>(upper - flower->minCount));
        added = count > 0 ? link.AddItem(m_flower, count, m_position) : 0;
    }
    // Copied before the flower is removed, so the script call at the end doesn't depend on its
    // members.
    const TSharedString name = m_flower;
    const TVec2 position = m_position;
    const int id = m_id;
    if (added > 0)
    {
        if (TGameState* state = TGameState::Get())
            state->SetState("++FlowersPicked", "");
        IncrementPlayerStat(eStat_FlowersPicked);
        link.RemoveFromHitGrid(this);
        // Keeps the destructor from removing the flower from the grid a second time.
        m_inGrid = false;
        DetachSprite(m_harvestSprite);
        // The manager only sets the flower aside until its next update, because this method is
        // still running on it.
        m_manager.RemoveFlower(this);
    }
    link.RunStatement(FormatString("OnFlowerPick(%f, %f, %s, %d,%d);", position.x, position.y,
                                   LuaQuote(name).CStr(), added, id));
}

float TFlower::GetDistanceToPlayer()
{
    return m_cleared.DistanceFrom(m_position, Link().GetPlayerPosition());
}

void TFlower::GetTargetPosition(TVec2& position)
{
    position = m_position;
}

void TFlower::ClearTarget()
{
    m_cleared.SetTargetCleared();
}
