// The player's pet handed to the player as his companion: the pet answers what the player asks of it.
#include "animals/petcompanion.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/stable.h"
#include "animals/wildanimal.h"

using namespace TS50;

namespace
{
// Adapts a TPet to the interface through which the player reaches his companion. The factory
// builds one from the stable's current record, and the wrapper owns the pet for its whole life. A
// hunt here is nothing more than the pet having a target.
class TPetCompanion : public IPetCompanion
{
public:
    explicit TPetCompanion(TAnimalStats* record) : m_pet(std::make_unique<TPet>(record)) {}

    TPet* GetPet() override { return m_pet.get(); }
    void Update(int dtMs) override { m_pet->Update(dtMs); }
    bool IsHunting() override { return m_pet->GetTarget() != nullptr; }
    void GetHunt(TVec2& position, TVec2& heading, float& fightRange) override
    {
        // Used without a null check, so call this after IsHunting has answered true, with the
        // target still set.
        const TWildAnimal* target = m_pet->GetTarget();
        position = target->GetPosition();
        // A standing animal has no destination to report, so its own position serves as the
        // heading.
        heading = target->IsMoving() ? target->GetPathDestination() : target->GetPosition();
        fightRange = static_cast<float>(m_pet->GetFightRange());
    }
    void StopHunting() override { m_pet->SetTarget(nullptr); }
    std::shared_ptr<TAnimatedModelSprite> GetSprite() override { return m_pet->GetSprite(); }
    TSharedString GetIdleAnimName() override { return m_pet->GetAnimName(TAnimal::kAnimIdle1); }

private:
    std::unique_ptr<TPet> m_pet;
};
} // namespace

std::unique_ptr<IPetCompanion> MakePetCompanion(TStable* stable)
{
    TAnimalStats* record = stable ? stable->GetCurrentAnimal() : nullptr;
    if (!record)
        return nullptr;
    return std::make_unique<TPetCompanion>(record);
}
