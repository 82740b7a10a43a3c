// Stand-in of the player, the villagers' manager and talks until the characters land: a straight-line walker.
#include "characters/peoplestandin.h"

#include "animals/animalsstandin.h"
#include "core/files/fileindex.h"
#include "shell/usersettings.h"
#include "world/clickable.h"
#include "world/clickmarker.h"
#include "world/placeholderfigure.h"
#include "world/tileengine.h"
#include "world/world.h"

#include <cmath>

using namespace TS50;

// Moves the player in a straight line to clicked targets and keeps a simple figure at his
// position. Update drives it: it takes the next target from the click marker, asks the target's
// owner for an approach point, steps toward it on each tick and tells the owner on arrival.
// Walking works without a figure too, since PlaceFigure skips a missing one.
TPlayer::TPlayer() = default;
TPlayer::~TPlayer() = default;

bool TPlayer::Load(int& units)
{
    units = 1;
    TWorld* world = TWorld::Get();
    // The figure is optional: without a world, a tile engine or the model file, m_figure stays
    // null and Load still succeeds.
    if (world && world->GetTileEngine() && FileExists("3d/avatar/f_skin_naked.dae"))
    {
        m_figure = std::make_unique<TPlaceholderFigure>(*world->GetTileEngine(), m_position);
        PlaceFigure();
    }
    return true;
}

void TPlayer::PlaceFigure()
{
    if (!m_figure || !m_figure->GetSprite())
        return;
    SetSpritePosition(m_figure->GetSprite(), m_position);
    // Sorted among the level's objects by the y of its feet.
    m_figure->GetSprite()->SetLayer(static_cast<int>(m_position.y));
}

void TPlayer::SetPosition(const TVec2& position)
{
    m_position = position;
    PlaceFigure();
    if (TUserSettings* settings = TUserSettings::Get())
    {
        settings->SetIntPreference("player_pos_x", static_cast<int>(position.x), false);
        settings->SetIntPreference("player_pos_y", static_cast<int>(position.y), false);
    }
}

void TPlayer::WalkTo(const TVec2& target)
{
    m_goal = target;
    m_walking = true;
    ++m_walkCount;
}

void TPlayer::Stop()
{
    m_walking = false;
}

void TPlayer::SetMoveEasing(bool easeOut, bool easeIn)
{
    m_easeOut = easeOut;
    m_easeIn = easeIn;
}

// Answers 0 while standing, 1 while still walking and 2 on the tick of arrival.
int TPlayer::Update(unsigned dtMs, TClickMarker& marker)
{
    if (m_figure)
        m_figure->Update(dtMs);
    if (!marker.HasPlayerTarget() && !m_walking)
    {
        marker.NextPlayerTarget();
        IDestination* owner = nullptr;
        TVec2 clicked;
        if (marker.GetPlayerTarget(nullptr, &owner, &clicked) && owner)
        {
            TVec2 approach = clicked;
            owner->GetApproachPoint(approach, clicked);
            WalkTo(approach);
        }
    }
    if (!m_walking)
        return 0;
    const float dx = m_goal.x - m_position.x, dy = m_goal.y - m_position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float step = kSpeed * static_cast<float>(dtMs) / 1000.0f;
    // Within one step of the goal the position snaps to it, so the walk cannot overshoot. A
    // distance of 0 takes that path too, which keeps the division below from seeing zero.
    if (distance > step)
    {
        // Written straight to the field, so the saved position changes on arrival, through
        // SetPosition, and not on each step.
        m_position = TVec2(m_position.x + dx / distance * step, m_position.y + dy / distance * step);
        PlaceFigure();
        return 1;
    }
    // Cleared before OnArrive, so that a WalkTo made in there stays set and keeps the target from
    // being removed below.
    m_walking = false;
    SetPosition(m_goal);
    int ticket = -1;
    IDestination* owner = nullptr;
    if (marker.GetPlayerTarget(&ticket, &owner, nullptr) && owner)
    {
        owner->OnArrive();
        // Idle with nothing pending: the target is done, unless the arrival walked on to it.
        int now = -1;
        if (!m_walking && marker.GetPlayerTarget(&now, nullptr, nullptr) && now == ticket)
            marker.RemovePlayerTarget();
    }
    return 2;
}

void TPlayer::CreatePet(TStable* stable)
{
    const TSharedString species = stable ? stable->GetCurrentSpecies() : TSharedString();
    m_pet = species.IsEmpty() ? nullptr : std::make_unique<TPet>(species);
    if (m_pet)
        m_pet->SetPosition(TVec2(m_position.x + 40.0f, m_position.y));
}

void TPlayer::SetPetSpecies(const TSharedString& species)
{
    m_pet = species.IsEmpty() ? nullptr : std::make_unique<TPet>(species);
}

bool TPlayer::SetUpNewPlayer()
{
    return true;
}

void TPlayer::ReturnUnfinishedCrafts(TInventory&) {}


// Answers the name's place in the list: "hat" gives 6 and "held" gives 11. An unknown name gives
// 12, one past the last slot, so test for it before indexing.
int FindOutfitSlot(const TSharedString& name)
{
    static const char* const kSlots[] = {"skin", "eyes", "eyebrows", "mouth",  "facialhair", "glasses",
                                         "hat",  "bot",  "top",      "jacket", "hair",       "held"};
    for (int i = 0; i < 12; ++i)
        if (name == kSlots[i])
            return i;
    return 12;
}
