// The stable's two buildings in the town, the stable itself and its pen, and the animals strolling in the
// pen.
#pragma once

#include "animals/animal.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "world/building.h"

#include <memory>
#include <vector>

class TAnimalStats;

// One of the player's other hatched animals walking about the pen spot; the record stays the stable's.
class TStablePet : public TAnimal
{
public:
    TStablePet(TAnimalStats* record, const TS50::TVec2& home);
    ~TStablePet() override;

    // Wanders within the species' "wanderrange" of home while it stands in view, and faces the player's pet.
    int Update(int dtMs) override;

    const TS50::TVec2& GetHome() const { return m_home; }
    int GetWanderTimer() const { return m_wanderTimer; }

private:
    TS50::TVec2 m_home;
    // 0 at first, so the first idle moment in view starts a walk.
    int m_wanderTimer = 0;
};

// The stable ("stable"), where arriving opens the stable menu, or its pen ("stable_pen"), never hit, which
// shows up to three of the player's hatched animals other than the current pet. The animals are drawn with
// the pen's picture, over its back fence; the part of the picture below the pen spot, the front fence, is
// drawn again over them.
class TStableBuilding : public TBuilding
{
public:
    static constexpr int kMaxPenPets = 3;

    // penSpot is the pen pets' home, relative to the building's position.
    TStableBuilding(const TS50::TVec2& position, const TS34::TXmlNode* levelSetup, bool pen,
                    const TS50::TVec2& penSpot);
    ~TStableBuilding() override;

    int HitTest(const TS50::TPoint& point) override;
    void Update(unsigned dtMs) override;
    // The string table's "store_stable".
    TS50::TSharedString GetRolloverText() override;
    // Closes the world's windows and opens the stable menu ("scripts/stablemenu.lua") centred in the game.
    void OnArrive() override;

    // Deletes the pen pet showing that record, if any.
    void RemovePenPet(const TAnimalStats* record);

    bool IsPen() const { return m_pen; }
    const TS50::TSharedString& GetName() const { return m_name; }
    const TS50::TVec2& GetPenSpot() const { return m_penSpot; }
    const std::vector<std::unique_ptr<TStablePet>>& GetPenPets() const { return m_penPets; }

private:
    // Lets the current pet's record and records gone from the stable leave the pen, then fills it up again.
    void RefreshPen();
    void AddPenPet(TAnimalStats* record);
    void AddFrontFence();
    bool ShowsRecord(const TAnimalStats* record) const;

    TS50::TSharedString m_name;
    bool m_pen;
    std::vector<std::unique_ptr<TStablePet>> m_penPets;
    TS50::TVec2 m_penSpot;
    // A child of the building's sprite, sorted after the animals inside the pen; null for the stable.
    TS50::TSpritePtr m_frontFence;
};
