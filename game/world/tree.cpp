// One fruit tree: building its sprites, growing, shaking, picking, ageing offline and its saved keys.
#include "world/tree.h"

#include "common/gameutils.h"
#include "common/levellink.h"
#include "common/playercounters.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/render/texture.h"
#include "core/script/luaquote.h"
#include "world/shadowsprite.h"
#include "world/tileengine.h"
#include "world/treeitem.h"
#include "world/treelink.h"
#include "world/treetype.h"
#include "world/worldkeys.h"

#include <algorithm>
#include <cmath>

using namespace TS50;

namespace
{
// Runs one fruit tree from its sprites to its saved keys. Fruit hangs in m_hanging and ages there;
// a pick either consumes it or moves it to m_dropped, where Update lets it fall and turns it into
// loot. Spawning, offline ageing and saving all share m_hanging, m_fruitLimit and
// m_spawnCountdown. The constructor can load saved fruit, and ApplyOfflineTime works on what
// already hangs, so it has to come after that.
constexpr float kPi = 3.14159265358979f;

// The key uses the level that is current at the call, so a tree must be saved, and therefore
// destroyed, while its own level is still current.
TSharedString TreeKey(const char* format, int index)
{
    return FormatString(format, GetCurLevel(), index);
}

// min + a random number below (max - min), min when max is not larger.
int RandomRange(int minimum, int maximum)
{
    // For 2 and 5 the result is 2, 3 or 4. The test also keeps a negative difference from turning
    // into a huge unsigned bound.
    return maximum > minimum
               ? minimum + static_cast<int>(RandomBelow(static_cast<uint32_t>(maximum - minimum)))
               : minimum;
}

TTileEngine* Tiles()
{
    ITreeLink* link = GetTreeLink();
    return link ? link->GetTileEngine() : nullptr;
}

int PetClimbHeight()
{
    ITreeLink* link = GetTreeLink();
    return link ? link->GetPetClimbHeight() : 0;
}
} // namespace

TTree::TTree(int index, float x, float y, const TTreeType* type, bool loadSaved)
    : m_position(x, y), m_type(type), m_index(index)
{
    TTileEngine* tiles = Tiles();
    const TSharedString base = TSharedString("trees/") + type->texture;
    if (const TTexturePtr picture = GetTexture(base))
    {
        m_w = picture->GetWidth();
        m_h = picture->GetHeight();
        m_trunk = TSprite::Create(static_cast<int32_t>(y), picture);
        TDrawParams& params = m_trunk->GetDrawParams();
        params.flags = kDrawRegistration;
        // The registration point is the bottom middle of the picture, so m_position is the foot of
        // the trunk and heights on the tree are negative offsets from it.
        params.registration = TVec2(static_cast<float>(m_w / 2), static_cast<float>(m_h));
        params.transform[2].x = x;
        params.transform[2].y = y;
        if (tiles)
        {
            tiles->AddObjectSprite(m_trunk);
            // Blocks the middle fifth of the width and the lower three quarters of the height. A
            // picture of 100 by 200 at (500, 600) blocks x 490 to 510 and y 450 to 600.
            const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
            tiles->BlockRect(TRect(ix - m_w / 2 + static_cast<int32_t>(0.4f * m_w),
                                   iy - m_h + static_cast<int32_t>(0.25f * m_h),
                                   ix + m_w / 2 - static_cast<int32_t>(0.4f * m_w), iy));
        }
        // The leaves are a child of the trunk and so move and leave with it. A tree without a
        // leaves picture keeps m_leaves null and does not sway.
        const TSpritePtr leaves = TShadowSprite::Create(5, base + "_leaves", TVec2(0.0f, 0.0f), 1);
        if (leaves && leaves->GetTexture())
        {
            m_leaves = leaves;
            m_trunk->AddChild(m_leaves);
        }
    }
    m_shadow =
        TShadowSprite::Create(static_cast<int32_t>(y), base + "_shadow",
                              TVec2(x + static_cast<float>(m_w) / 2.0f, y - static_cast<float>(m_h)), 0);
    if (tiles && m_shadow)
        tiles->AddShadowSprite(m_shadow, false);
    // Drawn anew for each tree object and not saved. It must be set before Load, which caps the
    // saved fruit count by it.
    m_fruitLimit = RandomRange(type->minCapacity, type->maxCapacity);
    if (ITreeLink* link = GetTreeLink())
        link->AddClickable(this, static_cast<int>(y));
    // Set before Load, which replaces it only when the saved keys match this tree and otherwise
    // writes it out as the new state.
    ResetSpawnCountdown();
    if (loadSaved)
        Load();
}

TTree::~TTree()
{
    // Must come before the lists are cleared, or the tree would be saved as bare. Fruit still
    // falling is not saved.
    Save();
    m_hanging.clear();
    m_dropped.clear();
    if (ITreeLink* link = GetTreeLink())
        link->RemoveClickable(this);
    for (const TSpritePtr& sprite : {m_trunk, m_shadow})
        if (sprite && sprite->GetParent())
            sprite->GetParent()->RemoveChild(sprite);
}

void TTree::ResetSpawnCountdown()
{
    m_spawnCountdown = RandomRange(m_type->minFruitDelay, m_type->maxFruitDelay);
}

int TTree::HitTest(const TPoint& point)
{
    return m_trunk && m_trunk->HitTest(point, TDrawParams(), 1, 0) ? 4 : 0;
}

int TTree::GetCursorMode(bool)
{
    return 0;
}

void TTree::GetRollover(TRolloverInfo& info)
{
    info.screenSpace = false;
    info.anchor = m_position;
    // Raises the anchor from the foot to the middle of the picture: at y 600 with height 200 it
    // becomes 500.
    if (m_trunk && m_trunk->GetTexture())
        info.anchor.y -= static_cast<float>(m_h / 2);
    // Without a link the pet's height counts as 0, so a tree with a climb level above 0 gives kind
    // 1.
    info.kind = PetClimbHeight() < GetClimbHeight() ? 1 : 0;
    TEngineApp* app = TEngineApp::Get();
    if (TStringTable* strings = app ? app->GetStringTable() : nullptr)
        info.text = strings->GetString("rollover_tree", TSharedString::Printf("%d", GetClimbHeight()));
}

void TTree::OnClick(const TPoint&) {}

void TTree::GetScreenRect(TRect& rect)
{
    rect = m_trunk ? m_trunk->GetRect(TDrawParams(), 0) : TRect(0, 0, 0, 0);
}

int TTree::GetClimbHeight() const
{
    return m_type->climbLevel;
}

TVec2 TTree::GetClimbTarget(IDestination* destination, float extraHeight) const
{
    // The destination is compared by address and never read. The result is relative to the foot of
    // the tree, with x 0 on the trunk's line. If no hanging fruit matches, the target is three
    // quarters up the picture, -150 for a height of 200.
    for (const std::unique_ptr<TTreeItem>& fruit : m_hanging)
        if (static_cast<IDestination*>(fruit.get()) == destination)
            return TVec2(0.0f, fruit->GetOffset().y + extraHeight);
    if (m_trunk && m_trunk->GetTexture())
        return TVec2(0.0f, -0.75f * static_cast<float>(m_h));
    return TVec2(0.0f, 0.0f);
}

bool TTree::HasFruit(IDestination* destination) const
{
    for (const std::unique_ptr<TTreeItem>& fruit : m_hanging)
        if (static_cast<IDestination*>(fruit.get()) == destination)
            return true;
    return false;
}

void TTree::SetShaking(bool on)
{
    m_shaking = on;
    // The type's text goes through LuaQuote because it becomes a string literal inside the script
    // call.
    if (on)
        DoWindowScriptString(
            TSharedString::Printf("OnTreeShakeStart(%d,%f,%f,", m_index, m_position.x, m_position.y) +
            LuaQuote(m_type->extraText) + TSharedString::Printf(",%f,%f)", m_type->extraA, m_type->extraB));
    else
        DoWindowScriptString(TSharedString::Printf("OnTreeShakeEnd(%d)", m_index));
}

bool TTree::PickFruit(IDestination* destination, TAnimalStats& picker)
{
    bool fell = false;
    auto it = m_hanging.begin();
    while (it != m_hanging.end() && static_cast<IDestination*>(it->get()) != destination)
        ++it;
    if (it != m_hanging.end())
    {
        // The fruit leaves the list before the link is called, so the tree no longer counts it as
        // hanging whatever the pick result is.
        std::unique_ptr<TTreeItem> fruit = std::move(*it);
        m_hanging.erase(it);
        // A copy, because the fruit may be destroyed before the script call below uses the name
        // and cost.
        const TFruitKind kind = fruit->GetKind();
        IncrementPlayerStat(eStat_TreeFruitPicked);
        ITreeLink* link = GetTreeLink();
        const TFruitPick pick = link ? link->PickFruit(picker, kind, GetClimbHeight()) : TFruitPick();
        if (pick.fell)
        {
            fruit->StartFalling();
            m_dropped.push_back(std::move(fruit));
            fell = true;
        }
        else
            fruit.reset();
        DoWindowScriptString(
            TSharedString::Printf("OnTreePick(%f, %f, ", m_position.x, m_position.y) + LuaQuote(kind.name) +
            TSharedString::Printf(", %d, %d, %d);", fell ? 1 : 0, kind.happinessCost, pick.food));
    }
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("++FruitPicked", 0);
    // Writes the shortened fruit list now instead of leaving it to the destructor.
    Save();
    return fell;
}

TVec2 TTree::GetApproachPoint() const
{
    TTileEngine* tiles = Tiles();
    // Direction 4 is straight down the screen, in front of the trunk. A negative x means no free
    // tile, also used when there is no tile engine, and the tree's own position then serves.
    const TVec2 free = tiles ? tiles->FindFreeTileInDirection(m_position, 4) : TVec2(-1.0f, -1.0f);
    return free.x < 0.0f ? m_position : free;
}

void TTree::CollectFruitTargets(std::vector<ITutorialTarget*>& targets, const TSharedString& itemName) const
{
    // The tree keeps ownership: a target is valid only until its fruit rots, is picked or goes
    // with the tree.
    for (const std::unique_ptr<TTreeItem>& fruit : m_hanging)
        if (fruit->GetItemName() == itemName)
            targets.push_back(fruit.get());
}

void TTree::SpawnFruit(float lifeScale)
{
    if (m_type->fruit.empty())
        return;
    // Built in the order of the fruit list, so the index drawn from the weights also picks the
    // name.
    std::vector<int> weights;
    for (const auto& entry : m_type->fruit)
        weights.push_back(entry.second);
    const TSharedString& name = m_type->fruit[static_cast<size_t>(PickWeightedIndex(weights))].first;
    ITreeLink* link = GetTreeLink();
    TFruitKind kind;
    if (!link || !link->FindFruit(name, kind))
    {
        LogMessage("ERROR: Trying to spawn %s on tree, but there is no item definition for it.", name);
        return;
    }
    TVec2 offset(0.0f, 0.0f);
    // The fruit area is measured from the picture's top left corner, and base is that corner seen
    // from the foot. With width 100 and an area from 20 to 80, x falls between -30 and 29. An area
    // without width or height leaves that offset at 0.
    TVec2 base(0.0f, 0.0f);
    if (m_trunk && m_trunk->GetTexture())
        base = TVec2(static_cast<float>(-(m_w / 2)), static_cast<float>(-m_h));
    const TRect& area = m_type->fruitArea;
    if (area.right - area.left > 0)
        offset.x = base.x + static_cast<float>(area.left) +
                   static_cast<float>(RandomBelow(static_cast<uint32_t>(area.right - area.left)));
    if (area.bottom - area.top > 0)
        offset.y = base.y + static_cast<float>(area.top) +
                   static_cast<float>(RandomBelow(static_cast<uint32_t>(area.bottom - area.top)));
    m_hanging.push_back(std::make_unique<TTreeItem>(kind, this, lifeScale, offset, m_trunk));
}

void TTree::SpawnInitialFruit()
{
    if (m_fruitLimit < 1)
        return;
    // At most one less than the limit: a limit of 5 gives 0 to 4 tries. The size test in the loop
    // allows for fruit already hanging, and life scales run from 0.50 to 0.99.
    const int count = static_cast<int>(RandomBelow(static_cast<uint32_t>(m_fruitLimit)));
    for (int i = 0; i < count && static_cast<int>(m_hanging.size()) < m_fruitLimit; ++i)
        SpawnFruit(static_cast<float>(50 + RandomBelow(50)) / 100.0f);
}

bool TTree::UpdateFall(TTreeItem& fruit, unsigned elapsedMs)
{
    ITreeLink* link = GetTreeLink();
    const float speed = link ? link->GetFruitDropSpeed() : 0.0f;
    // A reference into the sprite's own transform, so the fall moves the drawn fruit directly.
    // Speed is per second: 300 over 16 ms adds 4.8.
    float& y = fruit.GetSprite()->GetDrawParams().transform[2].y;
    y += speed * static_cast<float>(elapsedMs) / 1000.0f;
    const float landing = m_position.y + fruit.GetLandingOffset();
    // Stops the fruit exactly on its landing height, however long the tick, so the loot does not
    // appear below it.
    if (y > landing)
    {
        y = landing;
        return true;
    }
    return false;
}

void TTree::Update(unsigned elapsedMs)
{
    for (auto it = m_hanging.begin(); it != m_hanging.end();)
    {
        (*it)->Age(elapsedMs);
        it = (*it)->IsGone() ? m_hanging.erase(it) : std::next(it);
    }
    ITreeLink* link = GetTreeLink();
    for (auto it = m_dropped.begin(); it != m_dropped.end();)
    {
        // Landed fruit is turned into loot and erased in the same pass, so it cannot drop twice.
        if (!UpdateFall(**it, elapsedMs))
        {
            ++it;
            continue;
        }
        if (link)
        {
            const TDrawParams& params = (*it)->GetSprite()->GetDrawParams();
            link->DropLoot((*it)->GetItemName(), TVec2(params.transform[2].x, params.transform[2].y));
        }
        it = m_dropped.erase(it);
    }
    // The countdown stands still while the tree is full. One call spawns at most one fruit however
    // much time passed, and the overshoot is lost when the countdown is drawn anew; long absences
    // go through ApplyOfflineTime.
    if (static_cast<int>(m_hanging.size()) < m_fruitLimit)
    {
        m_spawnCountdown -= static_cast<int>(elapsedMs);
        if (m_spawnCountdown <= 0)
        {
            SpawnFruit(1.0f);
            ResetSpawnCountdown();
        }
    }
    const int period = m_type->swayPeriod;
    if (m_shaking)
    {
        // The timer is the phase within one swing: with a period of 400, 350 plus 100 wraps to 50.
        m_shakeTimer += static_cast<int>(elapsedMs);
        // A period of 0 or less has no swing, and would never end the loop.
        if (period > 0)
            m_shakeTimer %= period;
        else
            m_shakeTimer = 0;
        RedrawLeaves();
    }
    else if (m_shakeTimer > 0)
    {
        // After shaking ends the phase runs back to 0, where the angle is 0, so the leaves settle
        // instead of jumping upright.
        m_shakeTimer -= static_cast<int>(elapsedMs);
        if (m_shakeTimer < 0)
            m_shakeTimer = 0;
        RedrawLeaves();
    }
}

void TTree::RedrawLeaves()
{
    if (!m_leaves)
        return;
    const int period = m_type->swayPeriod;
    // With a period of 400 the angle reaches the full amplitude at 100, returns to 0 at 200 and is
    // at the opposite extreme at 300.
    const float angle =
        period > 0 ? std::sin(2.0f * kPi * static_cast<float>(m_shakeTimer) / static_cast<float>(period)) *
                         m_type->swayAmplitude
                   : 0.0f;
    TMat3& transform = m_leaves->GetDrawParams().transform;
    // Resetting first keeps the angle from building up on that of the last redraw.
    transform.SetIdentity();
    transform.Rotate(angle);
}

void TTree::ApplyOfflineTime(unsigned msAway)
{
    static bool s_loggedZeroPeriod = false;
    ITreeLink* link = GetTreeLink();
    // Counted before rotting removes anything, because it sets the number of regrowth tries below.
    const int before = static_cast<int>(m_hanging.size());
    for (auto it = m_hanging.begin(); it != m_hanging.end();)
    {
        TTreeItem& fruit = **it;
        // Fruit with more life than the absence simply ages. Both sides are widened to 64 bits,
        // since comparing signed with unsigned directly would turn a negative life into a large
        // number.
        if (fruit.GetLife() > 0 && static_cast<int64_t>(fruit.GetLife()) > static_cast<int64_t>(msAway))
        {
            fruit.Age(msAway);
            ++it;
            continue;
        }
        bool stays = false;
        TFruitKind kind;
        if (link && link->FindFruit(fruit.GetItemName(), kind))
        {
            // The absence is laid over a repeating cycle of rot time followed by the longest spawn
            // delay, and the fruit stays if it ends in the rot part. With 60000 and 40000, an
            // absence of 130000 leaves 30000 and the fruit stays; 170000 leaves 70000 and it goes.
            // Fruit without a definition goes too.
            const int64_t period = static_cast<int64_t>(kind.maxRotTime) + m_type->maxFruitDelay;
            if (period > 0)
                stays = static_cast<int64_t>(msAway) % period < kind.maxRotTime;
            else if (!s_loggedZeroPeriod)
            {
                // Without a period the fruit cannot be placed in it: it counts as rotten.
                s_loggedZeroPeriod = true;
                LogMessage("Tree fruit %s has no rot time and the tree %s no spawn time: counted as rotten.",
                           fruit.GetItemName(), m_type->name);
            }
        }
        it = stays ? std::next(it) : m_hanging.erase(it);
    }
    int64_t away = msAway;
    // A limit of 5 with 2 fruits before gives three tries, even if those 2 have just rotted.
    for (int attempt = before; attempt < m_fruitLimit && static_cast<int>(m_hanging.size()) < m_fruitLimit;
         ++attempt)
    {
        // Neither value changes here, so the remaining tries pass in the same way and the
        // countdown stays as it is.
        if (away <= m_spawnCountdown)
            continue;
        // Only 0.51 to 0.99 hangs a fruit, with that share as its life scale. A lower draw still
        // uses up the delay, so about half the tries give nothing.
        const float s = static_cast<float>(RandomBelow(100)) / 100.0f;
        if (s > 0.5f)
            SpawnFruit(s);
        away -= m_spawnCountdown;
        ResetSpawnCountdown();
    }
}

void TTree::Save() const
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    // Type and position identify the tree: Load accepts the other keys only if these match.
    settings->SetStringPreference(TreeKey(worldkeys::kTreeType, m_index), m_type->name, false);
    settings->SetIntPreference(TreeKey(worldkeys::kTreeSpawn, m_index), m_spawnCountdown, false);
    settings->SetIntPreference(TreeKey(worldkeys::kTreeItems, m_index), static_cast<int>(m_hanging.size()),
                               false);
    settings->SetIntPreference(TreeKey(worldkeys::kTreeX, m_index), static_cast<int>(m_position.x), false);
    settings->SetIntPreference(TreeKey(worldkeys::kTreeY, m_index), static_cast<int>(m_position.y), false);
    // Fruits are numbered from 0 without gaps, as Load reads them back. Records of an earlier,
    // longer list are not read, because Load stops at the saved count.
    int number = 0;
    for (const std::unique_ptr<TTreeItem>& fruit : m_hanging)
        fruit->Save(m_index, number++);
}

void TTree::Load()
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    // Positions are compared as whole numbers because Save cuts them: 312.7 is stored as 312.
    const bool same =
        settings->GetStringPreference(TreeKey(worldkeys::kTreeType, m_index), "") == m_type->name &&
        settings->GetIntPreference(TreeKey(worldkeys::kTreeX, m_index), 0) ==
            static_cast<int>(m_position.x) &&
        settings->GetIntPreference(TreeKey(worldkeys::kTreeY, m_index), 0) == static_cast<int>(m_position.y);
    if (!same)
    {
        // The keys belong to a different tree or are not there yet, so this tree's fresh state
        // replaces them and matches next time.
        Save();
        return;
    }
    m_spawnCountdown = settings->GetIntPreference(TreeKey(worldkeys::kTreeSpawn, m_index), 0);
    // A damaged count cannot hang more fruit than the crown holds.
    const int count = TUserSettings::ReadSavedWithin(TreeKey(worldkeys::kTreeItems, m_index), 0, 0,
                                                     std::max(0, m_fruitLimit));
    // A record that does not load is skipped, so fewer fruits than the count may hang; Update
    // grows the rest.
    for (int number = 0; number < count; ++number)
        if (std::unique_ptr<TTreeItem> fruit = TTreeItem::Load(this, m_index, number, m_trunk))
            m_hanging.push_back(std::move(fruit));
}
