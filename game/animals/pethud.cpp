// The pet's meters: binding the HUD's and profile's parts, the animated meter steps, levels and collar slots.
#include "animals/pethud.h"

#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/pet.h"
#include "characters/player.h"
#include "common/dialogparts.h"
#include "common/meterwindow.h"
#include "core/window/text.h"
#include "core/window/windowstyle.h"
#include "economy/collarmodifier.h"
#include "economy/iconwindow.h"

#include <algorithm>
#include <vector>

using namespace TS50;

namespace
{
// Shows the current pet's skill progress, levels and collars in two window types that share one
// base class. PostChildrenInit binds the child windows by name, and Update then reads the pet's
// record afresh on each call, so no pet state is cached here. The record is reached through the
// animal link, the player and his pet, and a gap in that chain leaves the display as it was. Child
// windows that were not found are skipped.
const TAnimalStats* CurrentPetRecord()
{
    IAnimalLink* link = GetAnimalLink();
    TPlayer* player = link ? link->GetPlayer() : nullptr;
    TPet* pet = player ? player->GetPet() : nullptr;
    return pet ? pet->GetStats() : nullptr;
}
} // namespace

void TPetStatusWindow::PostChildrenInit(TWindowStyle& style)
{
    m_meterSpeed = static_cast<float>(style.GetNumber("meterspeed", 1.0));
    TWindow::PostChildrenInit(style);
    static const char* const kMeters[kSkills] = {"pet_dig", "pet_climb", "pet_energy"};
    static const char* const kLevels[kSkills] = {"pet_dig_level", "pet_climb_level", "pet_energy_level"};
    for (int i = 0; i < kSkills; ++i)
    {
        m_meters[i] = DynamicCastMeterWindow(FindChild(kMeters[i], -1));
        m_levels[i] = FindPartAs<TText>(this, kLevels[i]);
        m_collars[i] = FindPartAs<TIconWindow>(this, TSharedString::Printf("collar%d", i + 1));
    }
    // Sets the meters straight to their values, so a newly opened window does not fill up from
    // empty.
    Update(0, false);
}

// With the meter at 0.8 and a new target of 0.2, it first rises to 1.0, then restarts from 0 and
// climbs to 0.2. The exact comparison with 1.0 works because std::min below lands on the target
// itself.
void TPetStatusWindow::StepMeter(int index, float target, unsigned elapsedMs, bool animate)
{
    TMeterWindow* meter = m_meters[index];
    if (!meter)
        return;
    if (!animate)
    {
        meter->SetValue(target);
        return;
    }
    float current = meter->GetValue();
    if (target < current)
    {
        // A level-up: fill to the top first, then start again from empty.
        if (current != 1.0f)
            target = 1.0f;
        else
            current = 0.0f;
    }
    // At a speed of 1.0, a 50 ms tick adds 0.05, and the minimum keeps the step from passing the
    // target.
    meter->SetValue(std::min(target, current + static_cast<float>(elapsedMs) / 1000.0f * m_meterSpeed));
}

void TPetStatusWindow::Update(unsigned elapsedMs, bool animate)
{
    const TAnimalStats* record = CurrentPetRecord();
    if (!record)
        return;
    StepMeter(0, record->GetDigXpFraction(), elapsedMs, animate);
    StepMeter(1, record->GetClimbXpFraction(), elapsedMs, animate);
    // The third meter, bound as "pet_energy", is fed from the charm skill.
    StepMeter(2, record->GetCharmXpFraction(), elapsedMs, animate);
    if (m_levels[0])
        m_levels[0]->SetText(
            LabelText("pet_hud_dig", TSharedString::Printf("%d", record->GetDigLevel() + 1)));
    // Climbing shows the height the pet can reach, while digging and charm show a zero-based level
    // plus one.
    if (m_levels[1])
        m_levels[1]->SetText(
            LabelText("pet_hud_climb", TSharedString::Printf("%d", record->GetClimbHeight())));
    if (m_levels[2])
        m_levels[2]->SetText(
            LabelText("pet_hud_befriend", TSharedString::Printf("%d", record->GetCharmLevel() + 1)));
    const int open = record->GetCollarSlots();
    for (int k = 1; k <= kSkills; ++k)
        ShowPart(FindChild(TSharedString::Printf("collarslot%d", k), -1), k <= open);
    std::vector<const TCollarModifier*> collars;
    record->GetCollars(collars);
    for (int k = 0; k < kSkills; ++k)
    {
        if (!m_collars[k])
            continue;
        // Icons follow the order of the worn collars. A short list or a null entry clears the
        // icon, so a removed collar does not linger.
        if (k < static_cast<int>(collars.size()) && collars[size_t(k)])
            m_collars[k]->SetCollar(collars[size_t(k)]->GetName());
        else
            m_collars[k]->Clear();
    }
}

TWindow* TPetHud::Create()
{
    return new TPetHud();
}

TClassId TPetHud::ClassId()
{
    return MakeClassId(&TPetHud::Create);
}

bool TPetHud::IsKindOf(TClassId id) const
{
    // Goes straight on to TWindow, as the shared base declares no class id of its own.
    return id == ClassId() || TWindow::IsKindOf(id);
}

TWindow* TPetProfile::Create()
{
    return new TPetProfile();
}

TClassId TPetProfile::ClassId()
{
    return MakeClassId(&TPetProfile::Create);
}

bool TPetProfile::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}
