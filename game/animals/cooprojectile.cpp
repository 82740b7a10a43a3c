// The coo projectile's flight and the coo's hit resolution: miss, dodge, power, criticals and armour.
#include "animals/cooprojectile.h"

#include "animals/animal.h"
#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/petlibrary.h"
#include "common/gameutils.h"
#include "core/particles/fxsprite.h"
#include "economy/collarmodifier.h"

using namespace TS50;

// Flies a coo from attacker to target and works out the hit when it arrives. The constructor adds
// one to the target's incoming count, and either the landing in Update or the destructor takes it
// off, with m_landed deciding which. On landing, Update calls ReceiveCoo on the target, which
// rolls for a miss and for power and reports the outcome through OnHit.
TCooProjectile::TCooProjectile(TAnimal* attacker, TAnimal* target, bool crit)
    : m_effect(CreateFxSprite(0, "fx/coo_projectile.lua", true, 0.0f)), m_attacker(attacker),
      m_target(target), m_position(attacker->GetPosition()), m_start(attacker->GetPosition()),
      m_speed(TPetLibrary::GetInstance()->GetAttackSpeed()), m_crit(crit)
{
    m_effect->SetPosition(TVec3(m_position.x, m_position.y, 0.0f));
    m_target->AddIncoming(1);
    Update(0);
}

TCooProjectile::~TCooProjectile()
{
    // A projectile removed before it landed no longer flies at its target.
    if (!m_landed && m_target)
        m_target->AddIncoming(-1);
}

bool TCooProjectile::Update(int dtMs)
{
    if (m_landed)
        return false;
    // The goal is read afresh on each update, so the coo bends after a moving target.
    const TVec2& goal = m_target->GetPosition();
    TVec2 d(goal.x - m_position.x, goal.y - m_position.y);
    // Speed is in world units per second: 16 ms at speed 500 makes a step of 8. A target nearer
    // than one step counts as reached, which prevents overshooting.
    const float step = static_cast<float>(dtMs) * m_speed / 1000.0f;
    if (d.Length() < step)
    {
        m_effect->SetVisible(false);
        // The flag is set as the count is given back, so the destructor can't subtract a second
        // time.
        m_landed = true;
        m_target->AddIncoming(-1);
        m_target->ReceiveCoo(m_attacker, m_crit);
        return false;
    }
    d.Normalize();
    m_position.x += d.x * step;
    m_position.y += d.y * step;
    TDrawParams& params = m_effect->GetDrawParams();
    params.transform = TMat3();
    params.transform.Rotate(-GetHeadingAngle(d));
    // The effect was placed at the launch point, so the transform holds only the offset from it: a
    // start x of 100 and a current x of 130 give 30.
    params.transform[2].x = m_position.x - m_start.x;
    params.transform[2].y = m_position.y - m_start.y;
    IAnimalLink* link = GetAnimalLink();
    m_effect->Update(static_cast<unsigned>(dtMs > 0 ? dtMs : 0), link ? link->GetScrollPosition() : TVec2());
    return true;
}

void TCooProjectile::Draw(const TDrawParams& view)
{
    m_effect->Draw(view, 1000);
}

void TAnimal::ReceiveCoo(TAnimal* attacker, bool crit)
{
    const TPetSpecies* aSpecies = attacker ? attacker->GetSpecies() : nullptr;
    const TPetSpecies* dSpecies = GetSpecies();
    if (!aSpecies || !dSpecies || aSpecies->levels.empty() || dSpecies->levels.empty() || !m_record)
        return;
    TAnimalStats* aRecord = attacker->GetStats();
    // Levels beyond a species' table use its last row.
    const int aLevel = std::min<int>(aRecord->GetCharmLevel(), static_cast<int>(aSpecies->levels.size()) - 1);
    const int dLevel =
        std::min<int>(m_record->GetCharmLevel(), static_cast<int>(dSpecies->levels.size()) - 1);
    // The lower bound makes a negative level use row 0.
    const TPetSpeciesLevel& aRow = aSpecies->levels[size_t(std::max(0, aLevel))];
    const TPetSpeciesLevel& dRow = dSpecies->levels[size_t(std::max(0, dLevel))];

    const float miss = TPetLibrary::GetInstance()->GetMissChance(aRecord->GetHappinessFraction());
    // The chance is a fraction scaled to percent: 0.25 misses on rolls 0 to 24, and 0 never
    // misses.
    if (miss * 100.0f > static_cast<float>(RandomBelow(100)))
    {
        OnHit(0, crit, true);
        return;
    }
    if (static_cast<int>(RandomBelow(100)) < aRow.dodge)
    {
        OnHit(0, crit, true);
        return;
    }
    // A minimum of 4 and a maximum of 7 give 4, 5 or 6. Equal bounds skip the roll and use the
    // minimum.
    int power = aRow.minPower;
    // The maximum itself is never rolled.
    if (aRow.minPower < aRow.maxPower)
        power += static_cast<int>(RandomBelow(static_cast<uint32_t>(aRow.maxPower - aRow.minPower)));
    const float multiplier = aRecord->GetDamageMultiplier();
    float damage = m_record->ApplyCollars(kCollarStatCooPower, multiplier * static_cast<float>(power));
    if (crit)
        damage *= m_record->ApplyCollars(kCollarStatCritPower, aRow.critFactor);
    // Armour comes off after the critical factor, so a critical isn't weakened before it is
    // multiplied. Damage 12.6 against armour 5 leaves 7.6, passed on as 7; armour 15 leaves 0,
    // which still counts as a hit.
    damage -= dRow.armor;
    if (damage < 0.0f)
        damage = 0.0f;
    OnHit(static_cast<int>(damage), crit, false);
}
