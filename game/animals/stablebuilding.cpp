// The stable building's arrival, the pen's animals chosen from the stable and their wander about the pen
// spot.
#include "animals/stablebuilding.h"

#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/stable.h"
#include "common/dialogparts.h"
#include "common/gameutils.h"
#include "core/render/texture.h"
#include "world/clickmarker.h"
#include "world/model/animatedmodelsprite.h"

#include <algorithm>

using namespace TS50;

// Runs the stable building, which opens the stable menu when the player arrives, and its pen,
// which shows some of the stable's animals. On each update the pen first matches its pets to the
// stable's records, then moves every pet and places its model relative to the building's sprite.
// The pets borrow their records from the stable, so a pet has to go before its record is read
// again after a removal. The lower part of the pen's picture is drawn a second time as a front
// fence, which puts the animals between the two fences.
TStablePet::TStablePet(TAnimalStats* record, const TVec2& home) : TAnimal(record, false), m_home(home)
{
    SetPosition(home);
    HideMeter(true);
}

TStablePet::~TStablePet() = default;

int TStablePet::Update(int dtMs)
{
    const int r = TAnimal::Update(dtMs);
    if (r != kStanding || !IsVisible())
        return r;
    // Time counts only while the pet stands in view, so a walk or a spell off screen does not use
    // up the pause.
    m_wanderTimer -= dtMs;
    if (m_wanderTimer < 1)
    {
        // Each walk is measured from home, not from where the last one ended, so the pet cannot
        // drift out of the pen step by step.
        WanderFrom(m_home);
        // The next pause is 0 to 4999 ms. If 40 is drawn and updates take 16 ms, the timer goes
        // 24, 8, -8 and the third one starts a walk.
        m_wanderTimer = static_cast<int>(RandomBelow(5000));
    }
    FacePlayersPet();
    return r;
}

// The base is constructed before m_name, so the name is chosen again for it instead of being read
// from the member.
TStableBuilding::TStableBuilding(const TVec2& position, const TS34::TXmlNode* levelSetup, bool pen,
                                 const TVec2& penSpot)
    : TBuilding(position, levelSetup, pen ? "stable_pen" : "stable", pen),
      m_name(pen ? "stable_pen" : "stable"), m_pen(pen), m_penSpot(penSpot)
{
    if (m_pen)
        AddFrontFence();
}

void TStableBuilding::AddFrontFence()
{
    // Without a sprite or a texture there is nothing to cut, and m_frontFence stays null.
    const TSpritePtr building = GetSprite();
    const TTexturePtr picture = building ? building->GetTexture() : nullptr;
    if (!picture)
        return;
    const int32_t w = picture->GetWidth(), h = picture->GetHeight();
    // The picture's bottom edge stands on the building's foot; the spot is penSpot.y from it, above when
    // negative.
    const int32_t split = std::clamp(h + static_cast<int32_t>(m_penSpot.y), 0, h);
    // For a picture 200 high and a spot at -60 the split is 140, and rows 140 to 200 become the
    // fence. A spot at or below the foot gives 200, which leaves no rows.
    if (split >= h)
        return;
    // Layered at the foot: every animal inside the pen stands above it and sorts first.
    m_frontFence = TSprite::Create(static_cast<int32_t>(GetPosition().y), picture);
    // With height 200 and split 140 the registration's y is 100 - 140 = -40, so the piece starts
    // 40 below the sprite's centre, just where row 140 of the full picture lies.
    TDrawParams& params = m_frontFence->GetDrawParams();
    params.flags |= kDrawSourceRect | kDrawRegistration;
    params.sourceRect = TRect(0, split, w, h);
    // Over the same rows of the building's picture, which is drawn centred on its sprite.
    params.registration =
        TVec2(0.5f * static_cast<float>(w), 0.5f * static_cast<float>(h) - static_cast<float>(split));
    building->AddChild(m_frontFence);
}

TStableBuilding::~TStableBuilding()
{
    // Clearing here deletes the pets while the fence and the building's sprite still exist; plain
    // member destruction would release the fence first.
    m_penPets.clear();
}

int TStableBuilding::HitTest(const TPoint& point)
{
    return m_pen ? 0 : TBuilding::HitTest(point);
}

TSharedString TStableBuilding::GetRolloverText()
{
    return LabelText("store_stable");
}

void TStableBuilding::OnArrive()
{
    IAnimalLink* link = GetAnimalLink();
    // The windows are closed before the menu opens, so the menu is not among them. Without a link
    // the menu still opens.
    if (link)
    {
        link->CloseOpenWindows();
        link->CloseFloatingWindows();
    }
    OpenCentredDialog("stablemenu", "scripts/stablemenu.lua");
    if (link)
        link->GetClickMarker().RemovePlayerTarget();
}

bool TStableBuilding::ShowsRecord(const TAnimalStats* record) const
{
    for (const std::unique_ptr<TStablePet>& pet : m_penPets)
        if (pet->GetStats() == record)
            return true;
    return false;
}

// Has to run while the stable still holds the record, because the pet keeps a plain pointer to it.
void TStableBuilding::RemovePenPet(const TAnimalStats* record)
{
    m_penPets.erase(std::remove_if(m_penPets.begin(), m_penPets.end(),
                                   [record](const std::unique_ptr<TStablePet>& pet)
                                   { return pet->GetStats() == record; }),
                    m_penPets.end());
}

// A building at (400, 300) with the spot (10, -60) gives the pet the home (410, 240).
void TStableBuilding::AddPenPet(TAnimalStats* record)
{
    auto pet = std::make_unique<TStablePet>(
        record, TVec2(GetPosition().x + m_penSpot.x, GetPosition().y + m_penSpot.y));
    // Drawn with the pen, so the fence's own picture sorts it.
    if (const TSpritePtr building = GetSprite())
        if (const std::shared_ptr<TAnimatedModelSprite> model = pet->GetSprite())
            building->AddChild(model);
    m_penPets.push_back(std::move(pet));
}

void TStableBuilding::RefreshPen()
{
    IAnimalLink* link = GetAnimalLink();
    TStable* stable = link ? link->GetStable() : nullptr;
    if (!stable)
    {
        // With no stable to vouch for the records, none of the pets may keep its pointer.
        m_penPets.clear();
        return;
    }
    const TAnimalStats* current = stable->GetCurrentAnimal();
    std::vector<TAnimalStats*> hatched;
    for (int i = 0; i < stable->GetAnimalCount(); ++i)
        if (TAnimalStats* record = stable->GetAnimal(i); record->GetIncubationLeft() <= 0)
            hatched.push_back(record);
    // The pointers are only compared: a record the stable no longer holds must not be read.
    m_penPets.erase(std::remove_if(m_penPets.begin(), m_penPets.end(),
                                   [&](const std::unique_ptr<TStablePet>& pet)
                                   {
                                       // After a swap this sends the new current pet out of the
                                       // pen, and the former one becomes a candidate below.
                                       return pet->GetStats() == current ||
                                              std::find(hatched.begin(), hatched.end(), pet->GetStats()) ==
                                                  hatched.end();
                                   }),
                    m_penPets.end());
    const size_t n = hatched.size();
    // One hatched animal is held back for the current pet: four hatched allow three pen pets, two
    // allow one, and a single one allows none.
    while (m_penPets.size() < static_cast<size_t>(kMaxPenPets) && m_penPets.size() + 1 < n)
    {
        // The search starts at a random record and wraps round: with n = 4 and start 3 it tries 3,
        // 0, 1, 2 and takes the first free one.
        const size_t start = RandomBelow(static_cast<uint32_t>(n));
        TAnimalStats* pick = nullptr;
        for (size_t k = 0; k < n && !pick; ++k)
        {
            TAnimalStats* record = hatched[(start + k) % n];
            if (record != current && !ShowsRecord(record))
                pick = record;
        }
        // With the current pet still in its egg every other hatched animal may already be here.
        if (!pick)
            break;
        AddPenPet(pick);
    }
}

void TStableBuilding::Update(unsigned dtMs)
{
    if (!m_pen)
        return;
    // Comes before the loop, so pets of removed records are gone before any pet is updated.
    RefreshPen();
    IAnimalLink* link = GetAnimalLink();
    const TVec2 view = link ? link->GetScrollPosition() : TVec2();
    const TSpritePtr building = GetSprite();
    // The models are children of the building's sprite, so their positions must be given relative
    // to its translation.
    const TVec2 origin =
        building ? TVec2(building->GetDrawParams().transform[2].x, building->GetDrawParams().transform[2].y)
                 : TVec2();
    for (const std::unique_ptr<TStablePet>& pet : m_penPets)
    {
        // Set before the pet's update, which reads it to decide whether to wander.
        pet->SetVisible(IsInAnimalViewRect(pet->GetPosition(), view));
        pet->Update(static_cast<int>(dtMs));
        if (const std::shared_ptr<TAnimatedModelSprite> model = pet->GetSprite(); model && building)
        {
            // Done after the update to use the pet's new position: at (410, 240) with the origin
            // at (400, 300) the model goes to (10, -60).
            TDrawParams& params = model->GetDrawParams();
            params.transform[2].x = pet->GetPosition().x - origin.x;
            params.transform[2].y = pet->GetPosition().y - origin.y;
        }
    }
}
