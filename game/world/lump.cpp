// One lump: its states, sprites, hit box, click, dig loot and saved keys.
#include "world/lump.h"

#include "common/gameutils.h"
#include "common/levellink.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "world/lumplink.h"
#include "world/tileengine.h"
#include "world/worldkeys.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Fills the format with the current level and the lump's place, so equal places in different
// levels keep separate keys.
TSharedString LumpKey(const char* format, int index)
{
    return FormatString(format, GetCurLevel(), index);
}

// Without a link the skill is 0, which still suffices for a level 0 lump.
int PetDigSkill()
{
    ILumpLink* link = GetLumpLink();
    return link ? link->GetPetDigSkill() : 0;
}
} // namespace

TLump::TLump(int index, const TVec2& position, int minLevel, int maxLevel)
    : m_position(position), m_minLevel(minLevel), m_maxLevel(maxLevel), m_index(index)
{
}

TLump::~TLump()
{
    // Saved while the fields still hold the last state. The link is then told to forget this
    // object, since it was handed a bare pointer that is about to dangle.
    Save();
    if (ILumpLink* link = GetLumpLink())
    {
        link->RemoveClickable(this);
        link->RemoveTargetsOf(this);
    }
    ReleaseSprites();
}

void TLump::ReleaseSprites()
{
    for (TSpritePtr* sprite : {&m_sprite, &m_shadow})
    {
        // Resetting the pointer alone would leave the sprite among its parent's children, so it is
        // detached first.
        if (*sprite && (*sprite)->GetParent())
            (*sprite)->GetParent()->RemoveChild(*sprite);
        sprite->reset();
    }
}

void TLump::CreateSprites(const TLumpPictures& pictures)
{
    ReleaseSprites();
    // The size of the lumps list vouches for all three lists, so shadows and footRows must be at
    // least as long. A level outside it gives sprites without a texture, not missing sprites.
    const bool inside = m_level >= 0 && static_cast<size_t>(m_level) < pictures.lumps.size();
    const TTexturePtr picture = inside ? pictures.lumps[static_cast<size_t>(m_level)] : nullptr;
    const TTexturePtr shadow = inside ? pictures.shadows[static_cast<size_t>(m_level)] : nullptr;
    const int foot = inside ? pictures.footRows[static_cast<size_t>(m_level)] : 0;
    m_approachY = m_position.y;
    float sortY = m_position.y;
    if (picture)
    {
        const int h = picture->GetHeight();
        // Halves are whole numbers: with y 300, a picture 81 high and a foot row of 20, the
        // approach height is 300 - 40 + 20 = 280 and the sorting height 300 - 40 + 10 = 270.
        m_approachY = m_position.y - static_cast<float>(h / 2) + static_cast<float>(foot);
        sortY = m_position.y - static_cast<float>(h / 2) + static_cast<float>(foot / 2);
    }
    m_sprite = TSprite::Create(static_cast<int32_t>(sortY), picture);
    m_sprite->GetDrawParams().transform[2].x = m_position.x;
    m_sprite->GetDrawParams().transform[2].y = m_position.y;
    m_shadow = TSprite::Create(static_cast<int32_t>(m_position.y), shadow);
    m_shadow->GetDrawParams().transform[2].x = m_position.x;
    m_shadow->GetDrawParams().transform[2].y = m_position.y;
}

// Needs CreateSprites first: without sprites nothing is drawn, and the lump's screen rectangle is
// empty when the hit grid asks for it.
void TLump::Show()
{
    ILumpLink* link = GetLumpLink();
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    if (tiles && m_sprite && m_shadow)
    {
        tiles->AddObjectSprite(m_sprite);
        tiles->AddShadowSprite(m_shadow, false);
    }
    // The height on the level serves as priority, so a lump lower on the screen is asked before
    // those behind it.
    if (link)
        link->AddClickable(this, static_cast<int>(m_position.y));
}

void TLump::Activate(bool growingFirst, const TLumpPictures& pictures)
{
    m_state = kGrowing;
    m_beingDug = false;
    // The added 1 makes the top level reachable: levels 1 to 3 give three choices, 1 + (0 to 2).
    // Equal or reversed limits give the lowest level.
    m_level =
        m_minLevel < m_maxLevel
            ? m_minLevel + static_cast<int>(RandomBelow(static_cast<uint32_t>(m_maxLevel - m_minLevel + 1)))
            : m_minLevel;
    // Must follow the choice of level, which picks the picture. A growing lump has its sprites
    // ready but stays unseen until MakeReady shows them.
    CreateSprites(pictures);
    ILumpLink* link = GetLumpLink();
    m_timer = link ? link->RollLumpRegrowTime(m_level) : 0;
    // Being ready at once replaces the regrow time just rolled with a life time.
    if (!growingFirst)
        MakeReady();
    Save();
}

void TLump::MakeReady()
{
    m_state = kReady;
    Show();
    ILumpLink* link = GetLumpLink();
    m_timer = link ? link->RollLumpLifeTime(m_level) : 0;
    Save();
}

// Returns false only when a ready lump's life has run out. The lump does not change its state
// then, so the answer stays false on later calls until the caller deactivates or activates it.
bool TLump::Advance(unsigned elapsedMs)
{
    ILumpLink* link = GetLumpLink();
    // The clock stands still while the lump is being dug or the pet is on its way, so it cannot
    // expire under the pet.
    if (m_beingDug || m_state == kInactive || (link && link->HasPetTargetFor(this)))
        return true;
    // A negative timer counts as 0, and comparing before subtracting keeps the unsigned difference
    // from wrapping. With 500 left and 700 elapsed the timer becomes 0; the extra 200 is not
    // carried into the next state.
    const unsigned timer = static_cast<unsigned>(std::max(m_timer, 0));
    m_timer = elapsedMs >= timer ? 0 : static_cast<int>(timer - elapsedMs);
    if (m_timer > 0)
        return true;
    if (m_state == kGrowing)
    {
        MakeReady();
        return true;
    }
    return false;
}

void TLump::Deactivate()
{
    m_state = kInactive;
    ReleaseSprites();
    if (ILumpLink* link = GetLumpLink())
    {
        link->RemoveClickable(this);
        link->RemoveTargetsOf(this);
    }
    Save();
}

bool TLump::GetHitRect(TRect& rect) const
{
    // Emptied first, so GetScreenRect, which ignores the result, still hands on an empty rectangle
    // when there is no sprite.
    rect = TRect(0, 0, 0, 0);
    if (!m_sprite)
        return false;
    rect = m_sprite->GetRect(TDrawParams(), 0);
    if (ILumpLink* link = GetLumpLink())
        ScaleRectAboutCenter(rect, link->GetLumpHitboxScale());
    return true;
}

int TLump::HitTest(const TPoint& point)
{
    TRect rect;
    if (!GetHitRect(rect) || !rect.Contains(point))
        return 0;
    // Both answers carry flag 4. The 1 in 5 ends the hit grid's search at this lump, while the 2
    // in 6 lets an object further back win if it answers with flag 1.
    return PetDigSkill() >= m_level ? 5 : 6;
}

int TLump::GetCursorMode(bool)
{
    return PetDigSkill() >= m_level ? 4 : 8;
}

void TLump::GetRollover(TRolloverInfo& info)
{
    info.screenSpace = false;
    info.anchor = m_position;
    if (m_sprite && m_sprite->GetTexture())
        info.anchor.y -= static_cast<float>(m_sprite->GetTexture()->GetHeight());
    info.kind = PetDigSkill() < m_level ? 1 : 0;
    TEngineApp* app = TEngineApp::Get();
    // Levels count from 0 inside and from 1 for the player, so level 0 reads as 1.
    if (TStringTable* strings = app ? app->GetStringTable() : nullptr)
        info.text = strings->GetString("rollover_lump", TSharedString::Printf("%d", m_level + 1));
}

void TLump::OnClick(const TPoint&)
{
    ILumpLink* link = GetLumpLink();
    const bool may = PetDigSkill() >= m_level;
    // Only a lump within the pet's skill gets a walk. The script hears of the click either way,
    // with 1 or 0 as its last argument, and the tutorial only of a refusal.
    if (may && link)
        link->AddTarget(this, m_position, 2, true);
    DoWindowScriptString(TSharedString::Printf("OnLumpClicked(%f, %f, %d, %d);", m_position.x, m_position.y,
                                               m_level, may ? 1 : 0));
    if (!may && link)
        link->PostTutorialEvent("lumptootough");
}

void TLump::GetScreenRect(TRect& rect)
{
    GetHitRect(rect);
}

void TLump::OnArrive()
{
    if (ILumpLink* link = GetLumpLink())
        link->SendPetToDig(this);
}

void TLump::GetApproachPoint(TVec2& out, const TVec2&)
{
    // The pet stops to the left of the lump, level with its foot: with x 400 and an offset of 30
    // it stands at 370. The height comes from the last CreateSprites.
    ILumpLink* link = GetLumpLink();
    const float offset = link ? link->GetPetDigOffset() : 0.0f;
    out = TVec2(m_position.x - offset, m_approachY);
}

float TLump::GetDistanceToPlayer()
{
    if (m_cleared)
        return 0.0f;
    ILumpLink* link = GetLumpLink();
    const TVec2 player = link ? link->GetPlayerPosition() : TVec2();
    return TVec2(m_position.x - player.x, m_position.y - player.y).Length();
}

int TLump::DigUp(std::vector<TLoot*>& loot, TAnimalStats& digger)
{
    // Without a link nothing is rolled and the loot list stays as it was.
    ILumpLink* link = GetLumpLink();
    return link ? link->RollDigLoot(digger, m_level, m_position, loot) : 0;
}

void TLump::Save() const
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    settings->SetIntPreference(LumpKey(worldkeys::kLumpState, m_index), m_state, false);
    settings->SetIntPreference(LumpKey(worldkeys::kLumpLevel, m_index), m_level, false);
    settings->SetIntPreference(LumpKey(worldkeys::kLumpTimer, m_index), m_timer, false);
}

void TLump::Load(const TLumpPictures& pictures)
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    const int state = settings->GetIntPreference(LumpKey(worldkeys::kLumpState, m_index), 0);
    // Any other saved number falls back to inactive, so a damaged setting cannot leave the lump in
    // a state the code does not handle.
    m_state = state == kGrowing || state == kReady ? state : kInactive;
    m_level = settings->GetIntPreference(LumpKey(worldkeys::kLumpLevel, m_index), 0);
    // The layout's limits may have changed since the save: with limits 1 and 3, a saved 7 becomes
    // 3 and a saved 0 becomes 1. This comes before CreateSprites, which picks the picture by
    // level.
    m_level = std::min(std::max(m_level, m_minLevel), m_maxLevel);
    m_timer = settings->GetIntPreference(LumpKey(worldkeys::kLumpTimer, m_index), 0);
    if (m_state != kInactive)
        CreateSprites(pictures);
    // Show is called directly, because MakeReady would roll a new life time over the saved timer.
    if (m_state == kReady)
        Show();
}
