// The wild animal's wander, happiness drain, meter, click and befriending with its loot.
#include "animals/wildanimal.h"

#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/lootthrow.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/zoo.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "common/playercounters.h"
#include "common/rollover.h"
#include "common/scriptstate.h"
#include "core/base/application.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/render/enginefunctions.h"
#include "world/clickmarker.h"
#include "world/model/animatedmodelsprite.h"

#include <vector>

using namespace TS50;

namespace
{
// The player statistic of animals befriended.
constexpr int kStatAnimalsCharmed = 14;

TPet* PlayerPet()
{
    IAnimalLink* link = GetAnimalLink();
    return link && link->GetPlayer() ? link->GetPlayer()->GetPet() : nullptr;
}
} // namespace

TWildAnimal::TWildAnimal(int id, const TVec2& position, TAnimalStats* record)
    : TAnimal(record, true), m_home(position), m_id(id)
{
    SetPosition(position);
    EnterHitGrid();
    HideMeter(true);
}

TWildAnimal::~TWildAnimal()
{
    if (GetAnimalLink())
    {
        LeaveHitGrid(true);
        if (TPet* pet = PlayerPet())
            pet->ClearTargetIf(this);
    }
    if (m_befriendedMark)
        if (TSprite* parent = m_befriendedMark->GetParent())
            parent->RemoveChild(m_befriendedMark);
}

void TWildAnimal::EnterHitGrid()
{
    if (IAnimalLink* link = GetAnimalLink())
    {
        if (m_inHitGrid)
            link->RemoveClickable(this, false);
        link->AddClickable(this, static_cast<int>(m_position.y));
        m_inHitGrid = true;
    }
}

void TWildAnimal::LeaveHitGrid(bool alsoRollover)
{
    IAnimalLink* link = GetAnimalLink();
    if (link && (m_inHitGrid || alsoRollover))
        link->RemoveClickable(this, alsoRollover);
    m_inHitGrid = false;
}

int TWildAnimal::Update(int dtMs)
{
    IAnimalLink* link = GetAnimalLink();
    const TVec2 before = m_position;
    const int r = TAnimal::Update(dtMs);

    if (m_wanders && r == kStanding && IsVisible())
    {
        if (m_state == kBefriended && IsPlayingAnim(kAnimIdle1))
            m_state = kRoaming;
        if (m_state == kRoaming || (m_record->GetHappinessFraction() == 0.0f && m_incomingCoos <= 0))
            m_wanderTimer -= dtMs;
        if (m_wanderTimer <= 0)
        {
            WanderFrom(m_home);
            m_wanderTimer = static_cast<int>(RandomBelow(5000));
        }
        FacePlayersPet();
    }

    if (m_position.x != before.x || m_position.y != before.y)
    {
        EnterHitGrid();
        if (link && link->GetRollover() && link->GetRollover()->IsShownFor(this))
            link->RefreshRollover();
    }

    const TPetSpecies* species = GetSpecies();
    if (species && !species->levels.empty())
    {
        const int level =
            std::min<int>(m_record->GetCharmLevel(), static_cast<int>(species->levels.size()) - 1);
        const TPetSpeciesLevel& row = species->levels[size_t(std::max(0, level))];
        if (m_record->GetHappinessFraction() > 0.0f && row.happinessDecay > 0)
        {
            m_decayCarry += static_cast<float>(dtMs) * static_cast<float>(row.maxHappiness) /
                            static_cast<float>(row.happinessDecay);
            if (m_decayCarry > 0.0f)
            {
                const int whole = static_cast<int>(m_decayCarry);
                m_record->AddHappiness(-whole);
                m_decayCarry -= static_cast<float>(whole);
            }
        }
    }

    SetMeterValue(m_record->GetHappinessFraction(), true);
    TZoo* zoo = link ? link->GetZoo() : nullptr;
    const bool show = !IsBefriended() &&
                      (m_record->GetHappinessFraction() > 0.0f || IsTargetMarkerShown() ||
                       (zoo && zoo->IsCooInvolving(this))) &&
                      !(link && link->IsScreenDimmed());
    HideMeter(!show);
    UpdateMeter(dtMs);
    return r;
}

void TWildAnimal::OnHit(int amount, bool crit, bool miss)
{
    if (m_state != kWild)
        return;
    StopWalking();
    TAnimal::OnHit(amount, crit, miss);
    DoWindowScriptString(TSharedString::Printf("OnWildAnimalHit(%d,%f,%f,%d,%d,%d);", m_id, m_position.x,
                                               m_position.y, amount, crit ? 1 : 0, miss ? 1 : 0));
    if (m_record->IsHappinessFull())
        Befriend();
}

void TWildAnimal::Befriend()
{
    IAnimalLink* link = GetAnimalLink();
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("++PetsCharmed", 0);
    IncrementPlayerStat(kStatAnimalsCharmed);
    m_state = kBefriended;
    LeaveHitGrid(true);
    TPet* pet = PlayerPet();
    if (pet)
        pet->ClearTargetIf(this);
    if (TZoo* zoo = link ? link->GetZoo() : nullptr)
        zoo->OnBefriended(this);
    ShowTargetMarker(false);
    HideMeter(true);
    DoWindowScriptString(
        TSharedString::Printf("OnWildAnimalBefriended(%d,%f,%f);", m_id, m_position.x, m_position.y));
    if (pet && pet->GetStats())
        pet->GetStats()->AddCharmXp(m_record->GetCharmLevel());
    if (m_sprite)
    {
        m_befriendedMark = TSprite::Create(0, LoadTexture("ui/befriended"));
        SetSpritePosition(m_befriendedMark.get(), TVec2(0.0f, static_cast<float>(m_hitRect.top)));
        m_sprite->AddChild(m_befriendedMark);
    }
    DropBefriendLoot();
}

void TWildAnimal::DropBefriendLoot()
{
    IAnimalLink* link = GetAnimalLink();
    TPet* pet = PlayerPet();
    TAnimalStats* petRecord = pet ? pet->GetStats() : nullptr;
    const int petDig = petRecord ? petRecord->GetDigLevel() : 0;
    const int petClimb = petRecord ? petRecord->GetClimbLevel() : 0;
    const int petCharm = petRecord ? petRecord->GetCharmLevel() : 0;
    const int level = m_record->GetCharmLevel();
    TPetLibrary* pets = TPetLibrary::GetInstance();
    std::vector<TLoot*> loot;
    TSharedString item;
    int count = 0;
    int cost = 0;
    if (link && link->ChooseCharmLoot(level, item, count, cost))
        pets->FillInLootList(loot, count, item, level, petDig, petClimb, petCharm, m_position, GetSpecies());
    else
    {
        const TPetSpecies* petSpecies = pet ? pet->GetSpecies() : nullptr;
        pets->RollLoot(loot, level, petDig, petClimb, petCharm, pets->GetMaxHappinessLevel(),
                       petSpecies ? petSpecies->perk : kPerkNone, m_position, GetSpecies(),
                       link ? link->GetInventory() : nullptr);
    }
    TVec2 dir(0.0f, 1.0f);
    if (pet && (pet->GetPosition().x != m_position.x || pet->GetPosition().y != m_position.y))
    {
        dir = TVec2(m_position.x - pet->GetPosition().x, m_position.y - pet->GetPosition().y);
        dir.Normalize();
    }
    for (TLoot* one : loot)
        ThrowAnimalLoot(one, m_position, dir, "befriendloot");
}

bool TWildAnimal::IsTooTough() const
{
    TPet* pet = PlayerPet();
    const int petLevel = pet && pet->GetStats() ? pet->GetStats()->GetCharmLevel() : 0;
    return m_record->GetCharmLevel() - petLevel >= TPetLibrary::GetInstance()->GetBefriendWarning();
}

int TWildAnimal::HitTest(const TPoint& point)
{
    IAnimalLink* link = GetAnimalLink();
    const float scale = link ? link->GetWildAnimalHitboxScale() : 1.0f;
    if (!TAnimal::HitTest(point, scale))
        return 0;
    return IsBefriended() ? 4 : 5;
}

int TWildAnimal::GetCursorMode(bool rolloverOnly)
{
    return rolloverOnly ? 0 : 6;
}

void TWildAnimal::GetRollover(TRolloverInfo& info)
{
    info.anchor = TVec2(m_position.x, m_position.y - static_cast<float>(m_hitRect.bottom - m_hitRect.top));
    info.kind = IsTooTough() ? 1 : 2;
    TStringTable* strings = GetApplication() ? GetApplication()->GetStringTable() : nullptr;
    if (!strings)
        return;
    info.text = strings->GetString("wild_animal_rollover", strings->GetString(m_record->GetSpeciesName()),
                                   TSharedString::Printf("%d", m_record->GetCharmLevel() + 1));
}

void TWildAnimal::OnClick(const TPoint&)
{
    if (IsBefriended())
        return;
    IAnimalLink* link = GetAnimalLink();
    if (!link)
        return;
    link->GetClickMarker().ClearPlayerTargets();
    if (TPlayer* player = link->GetPlayer())
        player->Stop();
    if (TPet* pet = PlayerPet())
    {
        pet->ClearClickTargets();
        pet->SetTarget(this);
    }
    StopWalking();
    // A too tough animal is still the pet's target: the pet tries anyway.
    if (IsTooTough())
        link->PostTutorialEvent("animaltootough");
}

void TWildAnimal::GetScreenRect(TRect& rect)
{
    IAnimalLink* link = GetAnimalLink();
    rect = m_hitRect;
    rect.Offset(static_cast<int>(m_position.x), static_cast<int>(m_position.y));
    ScaleRectAboutCenter(rect, link ? link->GetWildAnimalHitboxScale() : 1.0f);
}

float TWildAnimal::GetDistanceToPlayer()
{
    if (m_tutorialCleared)
        return 0.0f;
    IAnimalLink* link = GetAnimalLink();
    const TVec2 player = link && link->GetPlayer() ? link->GetPlayer()->GetPosition() : TVec2();
    return TVec2(m_position.x - player.x, m_position.y - player.y).Length();
}

void TWildAnimal::GetTargetPosition(TVec2& position)
{
    position = m_position;
}
