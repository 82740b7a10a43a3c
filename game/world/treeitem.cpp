// One fruit on a tree: its sprite, hit box, click, ageing, fall and saved keys.
#include "world/treeitem.h"

#include "common/gameutils.h"
#include "common/levellink.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "world/tileengine.h"
#include "world/tree.h"
#include "world/treelink.h"
#include "world/worldkeys.h"

using namespace TS50;

namespace
{
// Runs a single fruit from creation through ageing to the start of its fall, and writes and
// restores it in the user settings. The constructor hangs the sprite under the trunk and registers
// the fruit for clicks. A click on a climbable tree marks the fruit as a target, and arriving
// there sends the pet up the tree. StartFalling ends the clickable phase, turns the sprite's
// trunk-relative position into a world position and picks the landing point. The level is reached
// through GetTreeLink, which may be null, so each use has a fallback.
TSharedString FruitKey(const char* format, int treeIndex, int number)
{
    return FormatString(format, GetCurLevel(), treeIndex, number);
}
} // namespace

TTreeItem::TTreeItem(const TFruitKind& kind, TTree* tree, float lifeScale, const TVec2& offset,
                     const TSpritePtr& parent)
    : m_kind(kind), m_tree(tree), m_offset(offset)
{
    ITreeLink* link = GetTreeLink();
    m_sprite = TSprite::Create(10, link ? link->GetFruitPicture(kind.name) : nullptr);
    m_sprite->GetDrawParams().transform[2].x = offset.x;
    m_sprite->GetDrawParams().transform[2].y = offset.y;
    if (parent)
        parent->AddChild(m_sprite);
    // World height of the fruit plus the trunk picture's height: tree y 300, offset -120 and a 200
    // pixel trunk give 380.
    int priority = static_cast<int>(tree->GetPosition().y + offset.y);
    if (const TSpritePtr trunk = tree->GetSprite())
        if (trunk->GetTexture())
            priority += trunk->GetTexture()->GetHeight();
    if (link)
        link->AddClickable(this, priority);
    int life = kind.minRotTime;
    // Equal or reversed times skip the random part, since a negative difference would turn into a
    // huge unsigned range.
    if (kind.maxRotTime > kind.minRotTime)
        life += static_cast<int>(RandomBelow(static_cast<uint32_t>(kind.maxRotTime - kind.minRotTime)));
    m_life = static_cast<int>(static_cast<float>(life) * lifeScale);
}

TTreeItem::~TTreeItem()
{
    if (m_sprite && m_sprite->GetParent())
        m_sprite->GetParent()->RemoveChild(m_sprite);
    if (ITreeLink* link = GetTreeLink())
    {
        // The link was given a raw pointer to this fruit, so both registrations must end before
        // the memory does.
        link->RemoveClickable(this);
        link->RemoveTargetsOf(this);
    }
}

const TSharedString& TTreeItem::GetItemName() const
{
    return m_kind.name;
}

bool TTreeItem::GetHangingRect(TRect& rect) const
{
    // Emptied first because GetScreenRect ignores the result and passes on whatever is left here.
    rect = TRect(0, 0, 0, 0);
    if (!m_sprite || !m_sprite->GetParent())
        return false;
    rect = m_sprite->GetRect(m_sprite->GetParent()->GetDrawParams(), 0);
    if (ITreeLink* link = GetTreeLink())
        ScaleRectAboutCenter(rect, link->GetFruitHitboxScale());
    return true;
}

bool TTreeItem::PetMayClimb() const
{
    ITreeLink* link = GetTreeLink();
    // Equal heights are enough. Without a link the pet counts as height 0.
    return (link ? link->GetPetClimbHeight() : 0) >= m_tree->GetClimbHeight();
}

int TTreeItem::HitTest(const TPoint& point)
{
    TRect rect;
    if (!GetHangingRect(rect) || !rect.Contains(point))
        return 0;
    ITreeLink* link = GetTreeLink();
    // Bit 4 asks for the hover bubble and the low bits take the click, so a fruit the pet is
    // already heading for still shows its bubble but can't be clicked again.
    return link && link->HasPetTargetFor(this) ? 4 : 5;
}

int TTreeItem::GetCursorMode(bool)
{
    return PetMayClimb() ? 3 : 9;
}

void TTreeItem::GetRollover(TRolloverInfo& info)
{
    info.screenSpace = false;
    // Works on a copy, so joining it with the trunk's parameters to get a world position leaves
    // the sprite itself unmoved.
    TDrawParams params = m_sprite->GetDrawParams();
    if (TSprite* parent = m_sprite->GetParent())
        params = params.Concat(parent->GetDrawParams());
    info.anchor = TVec2(params.transform[2].x, params.transform[2].y);
    if (m_sprite->GetTexture())
        info.anchor.y -= static_cast<float>(m_sprite->GetTexture()->GetHeight() / 2);
    info.kind = PetMayClimb() ? 0 : 1;
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    if (strings)
        info.text = strings->GetString("rollover_treeitem", strings->GetString(m_kind.name));
}

void TTreeItem::OnClick(const TPoint&)
{
    ITreeLink* link = GetTreeLink();
    const bool may = PetMayClimb();
    TVec2 at;
    GetTargetPosition(at);
    if (may && link)
        link->AddTarget(this, at, 2, true);
    // The script hears of both outcomes, with the last argument 1 or 0; only a climbable fruit
    // gets a target, only one too high posts the tutorial event.
    DoWindowScriptString(TSharedString::Printf("OnFruitClicked(%f, %f, %d, %d);", at.x, at.y,
                                               m_tree->GetClimbHeight(), may ? 1 : 0));
    if (!may && link)
        link->PostTutorialEvent("treetootall");
}

void TTreeItem::GetScreenRect(TRect& rect)
{
    GetHangingRect(rect);
}

void TTreeItem::OnArrive()
{
    if (ITreeLink* link = GetTreeLink())
        link->SendPetToClimb(m_tree);
}

void TTreeItem::GetApproachPoint(TVec2& out, const TVec2&)
{
    out = m_tree->GetApproachPoint();
}

float TTreeItem::GetDistanceToPlayer()
{
    if (m_cleared)
        return 0.0f;
    TVec2 at;
    GetTargetPosition(at);
    ITreeLink* link = GetTreeLink();
    const TVec2 player = link ? link->GetPlayerPosition() : TVec2();
    return TVec2(at.x - player.x, at.y - player.y).Length();
}

void TTreeItem::GetTargetPosition(TVec2& position)
{
    // Uses the stored offset, not the sprite, so the answer stays at the hanging place even after
    // the sprite has started to fall.
    const TVec2 tree = m_tree->GetPosition();
    position = TVec2(tree.x + m_offset.x, tree.y + m_offset.y);
}

void TTreeItem::Age(unsigned elapsedMs)
{
    ITreeLink* link = GetTreeLink();
    if (link && link->HasPetTargetFor(this))
        return;
    // Subtracted in 64 bits, as mixing int and unsigned would wrap: life 1000 less 3000000000 ms
    // is below the int range and is held at INT32_MIN.
    const int64_t life = static_cast<int64_t>(m_life) - static_cast<int64_t>(elapsedMs);
    m_life = life < INT32_MIN ? INT32_MIN : static_cast<int>(life);
}

void TTreeItem::StartFalling()
{
    ITreeLink* link = GetTreeLink();
    if (link)
    {
        link->RemoveClickable(this);
        link->RemoveTargetsOf(this);
    }
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    TDrawParams& params = m_sprite->GetDrawParams();
    if (TSprite* parent = m_sprite->GetParent())
    {
        const TSpritePtr keep = m_sprite;
        // Must happen before the sprite leaves the trunk: trunk (400, 300) and offset (20, -120)
        // become (420, 180), so the fruit doesn't jump.
        params.transform[2].x += parent->GetDrawParams().transform[2].x;
        params.transform[2].y += parent->GetDrawParams().transform[2].y;
        m_sprite->SetLayer(static_cast<int32_t>(params.transform[2].y));
        parent->RemoveChild(keep);
        if (tiles)
            tiles->AddObjectSprite(keep);
    }
    const float minHeight = link ? link->GetGlobalFloat("fruitdropminheight", 10.0f) : 10.0f;
    const float maxHeight = link ? link->GetGlobalFloat("fruitdropmaxheight", 10.0f) : 10.0f;
    m_landingOffset = minHeight;
    // The added 1 lets the upper height be drawn too: 10 to 40 asks for a number below 31. Equal
    // heights use the minimum.
    if (maxHeight > minHeight)
        m_landingOffset = minHeight + static_cast<float>(RandomBelow(static_cast<uint32_t>(
                                          static_cast<int>(maxHeight + 1.0f - minHeight))));
    const float treeY = m_tree->GetPosition().y;
    TVec2 landing(params.transform[2].x, treeY + m_landingOffset);
    if (tiles && tiles->IsBlockedAt(landing))
    {
        // Searches from the minimum height; a negative x in the answer keeps the point already
        // chosen.
        const TVec2 free = tiles->FindFreeTileInDirection(TVec2(landing.x, treeY + minHeight), 4);
        if (free.x >= 0.0f)
        {
            const TTileCoord tile = tiles->PointToTile(free.x, free.y);
            // Only y is taken over, so the fruit still drops straight down.
            landing.y = tile.IsValid() ? tiles->TileToPoint(tile.row, tile.column).y : free.y;
        }
    }
    // Recomputed because the search may have moved the landing point.
    m_landingOffset = landing.y - treeY;
    // A landing point at or above the trunk foot gets the layer just past it: foot 300, landing
    // 290 gives 301.
    m_sprite->SetLayer(landing.y > treeY ? static_cast<int32_t>(landing.y)
                                         : static_cast<int32_t>(treeY + 1.0f));
}

void TTreeItem::Save(int treeIndex, int number) const
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    settings->SetStringPreference(FruitKey(worldkeys::kFruitType, treeIndex, number), m_kind.name, false);
    settings->SetIntPreference(FruitKey(worldkeys::kFruitRot, treeIndex, number), m_life, false);
    // Whole pixels only; the fraction is cut off, so -120.7 is stored as -120.
    settings->SetIntPreference(FruitKey(worldkeys::kFruitX, treeIndex, number),
                               static_cast<int>(m_sprite->GetDrawParams().transform[2].x), false);
    settings->SetIntPreference(FruitKey(worldkeys::kFruitY, treeIndex, number),
                               static_cast<int>(m_sprite->GetDrawParams().transform[2].y), false);
}

std::unique_ptr<TTreeItem> TTreeItem::Load(TTree* tree, int treeIndex, int number, const TSpritePtr& parent)
{
    TUserSettings* settings = TUserSettings::Get();
    ITreeLink* link = GetTreeLink();
    TFruitKind kind;
    if (!settings || !link ||
        !link->FindFruit(
            settings->GetStringPreference(FruitKey(worldkeys::kFruitType, treeIndex, number), ""), kind))
        return nullptr;
    const int x = settings->GetIntPreference(FruitKey(worldkeys::kFruitX, treeIndex, number), 0);
    const int y = settings->GetIntPreference(FruitKey(worldkeys::kFruitY, treeIndex, number), 0);
    const TVec2 offset(static_cast<float>(x), static_cast<float>(y));
    auto fruit = std::make_unique<TTreeItem>(kind, tree, 1.0f, offset, parent);
    // Replaces the random life the constructor just rolled. A missing key gives 0, which IsGone
    // already counts as gone.
    fruit->m_life = settings->GetIntPreference(FruitKey(worldkeys::kFruitRot, treeIndex, number), 0);
    return fruit;
}
