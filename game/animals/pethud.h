// The pet's meters: the HUD strip and the profile dialog, which show the current pet's skills and collars
// alike.
#pragma once

#include "core/window/window.h"

namespace TS50
{
class TText;
}
class TIconWindow;
class TMeterWindow;

// The shared face of "PetHud" and "PetProfile": the meters "pet_dig", "pet_climb", "pet_energy" fill at style
// "meterspeed" full meters a second towards the experience progress of each skill (a level-up fills to the
// top and starts again from empty), the texts "pet_dig_level", "pet_climb_level", "pet_energy_level" name the
// levels, the icons "collar1" to "collar3" show the worn collars and "collarslot1" to "collarslot3" the slots
// open at the pet's charm level.
class TPetStatusWindow : public TS50::TWindow
{
public:
    static constexpr int kSkills = 3;

    void PostChildrenInit(TS50::TWindowStyle& style) override;
    // Every tick with animate set; without a world or a pet nothing changes.
    void Update(unsigned elapsedMs, bool animate);

    float GetMeterSpeed() const { return m_meterSpeed; }
    TMeterWindow* GetMeter(int index) const
    {
        return index >= 0 && index < kSkills ? m_meters[index] : nullptr;
    }

private:
    void StepMeter(int index, float target, unsigned elapsedMs, bool animate);

    TMeterWindow* m_meters[kSkills] = {nullptr, nullptr, nullptr};
    TS50::TText* m_levels[kSkills] = {nullptr, nullptr, nullptr};
    TIconWindow* m_collars[kSkills] = {nullptr, nullptr, nullptr};
    float m_meterSpeed = 1.0f;
};

// Window type "PetHud": the game window's strip, bound as "pethud".
class TPetHud : public TPetStatusWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TPetHud"; }
    bool IsKindOf(TS50::TClassId id) const override;
};

// Window type "PetProfile": the profile dialog of "scripts/petprofile.lua", updated as "petprofile_win".
class TPetProfile : public TPetStatusWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TPetProfile"; }
    bool IsKindOf(TS50::TClassId id) const override;
};
