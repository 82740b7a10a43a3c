// The pet's coo in flight toward a wild animal, and the hit it makes when it lands.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/vector.h"

#include <memory>

class TAnimal;
namespace TS50
{
class TFxSprite;
} // namespace TS50

// Flies in a straight line from the attacker's position at launch to wherever the target stands now; the
// zoo owns it and deletes it once Update answers false. Both animals must outlive it (the zoo removes the
// projectiles of an animal before deleting it).
class TCooProjectile
{
public:
    // Counts itself in the target's incoming coos and places its effect at the attacker.
    TCooProjectile(TAnimal* attacker, TAnimal* target, bool crit);
    ~TCooProjectile();
    TCooProjectile(const TCooProjectile&) = delete;
    TCooProjectile& operator=(const TCooProjectile&) = delete;

    // False once it has reached the target and resolved its hit.
    bool Update(int dtMs);
    void Draw(const TS50::TDrawParams& view);
    bool Involves(const TAnimal* animal) const { return animal == m_attacker || animal == m_target; }

    const TS50::TVec2& GetPosition() const { return m_position; }
    float GetSpeed() const { return m_speed; }
    bool IsCrit() const { return m_crit; }
    const std::shared_ptr<TS50::TFxSprite>& GetEffect() const { return m_effect; }

private:
    std::shared_ptr<TS50::TFxSprite> m_effect;
    TAnimal* m_attacker;
    TAnimal* m_target;
    TS50::TVec2 m_position;
    TS50::TVec2 m_start;
    float m_speed;
    bool m_crit;
    bool m_landed = false;
};
