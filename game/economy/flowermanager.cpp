// The flowers of the current level: planting dropped seeds, updating, saving and restoring them.
#include "economy/flowermanager.h"

#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luaquote.h"
#include "economy/flower.h"
#include "economy/gardenkeys.h"
#include "economy/gardenlink.h"

#include <algorithm>

using namespace TS50;

// Owns the level's flowers and takes a dropped seed through walking, animation and planting.
// PlantAt stores a request under the ticket of the player's target; OnArrive and OnAnimDone look
// up the current ticket to find which seed is meant. Each update ages the flowers, drops the
// rotten ones and saves the rest by their place in the list. Picked flowers wait in m_dead until
// the next update, since they ask for removal from within their own method.
TFlowerManager::TFlowerManager(IGardenLink& link) : m_link(link) {}

TFlowerManager::~TFlowerManager()
{
    // Flowers reach the garden link through this manager when they are destroyed, so they go while
    // it is still whole.
    m_dead.clear();
    m_flowers.clear();
}

bool TFlowerManager::Load(int& units)
{
    units = 1;
    // A damaged count ends at the first flower not saved, and never passes the bound of every saved list.
    const TSharedString zone = m_link.GetZone();
    const int count =
        TUserSettings::ReadSavedCount(FormatString(economykeys::kFlowerCount, zone.CStr()), [&zone](int i)
                                      { return FormatString(economykeys::kFlowerState, zone.CStr(), i); });
    for (int index = 0; index < count; ++index)
    {
        // Loaded flowers take ids from 0 and new ones the raised counter, so ids don't collide:
        // after three loaded flowers, 0 to 2, the next planted one gets 4.
        ++m_counter;
        m_flowers.push_back(TFlower::Load(*this, index));
    }
    return true;
}

void TFlowerManager::PlantAt(const TVec2& point, const TSharedString& seed, int slot)
{
    const int ticket = m_link.AddPlayerTarget(this, point, kTargetPlayer | kTargetDropGround);
    // Keyed by ticket, so several drops can wait at once, each with its own seed.
    m_requests[ticket] = TRequest{seed, slot};
}

void TFlowerManager::OnArrive()
{
    int ticket = 0;
    IDestination* owner = nullptr;
    TVec2 point;
    if (!m_link.GetPlayerTarget(ticket, owner, point))
        return;
    const auto found = m_requests.find(ticket);
    if (found == m_requests.end())
        return;
    // The last seed may have been used since the drop; the request is then discarded without an
    // animation.
    if (m_link.GetItemCount(found->second.seed) > 0)
    {
        m_link.QueuePlayerAction(2, this, TVec2(point.x, point.y + 1.0f));
        m_link.RunStatement(FormatString("OnPlantFlower(%f, %f,%s, 0);", point.x, point.y,
                                         LuaQuote(found->second.seed).CStr()));
    }
    else
        m_requests.erase(found);
}

void TFlowerManager::OnAnimDone()
{
    int ticket = 0;
    IDestination* owner = nullptr;
    TVec2 point;
    if (m_link.GetPlayerTarget(ticket, owner, point))
    {
        const auto found = m_requests.find(ticket);
        if (found != m_requests.end())
        {
            const TRequest request = found->second;
            // Checked again because the seed is taken only now, and the stock may have changed
            // during the animation.
            if (m_link.GetItemCount(request.seed) > 0)
            {
                m_link.RemoveItem(request.seed, request.slot, 1);
                ++m_counter;
                if (TGameState* state = TGameState::Get())
                    state->SetState("++FlowersPlanted", "");
                m_flowers.push_back(std::make_unique<TFlower>(*this, m_counter, request.seed, point));
            }
            m_requests.erase(found);
        }
    }
    // Must follow the lookup above, which reads the current target.
    m_link.RemovePlayerTarget();
    // With no walk left for this manager, remaining requests belong to abandoned targets and can
    // never be matched.
    if (!m_link.HasPlayerTargetFor(this))
        m_requests.clear();
}

void TFlowerManager::Update(unsigned msIn, bool quiet)
{
    if (quiet)
    {
        ++m_quietUpdates;
        m_offlineMs = msIn;
    }
    // Steps beyond the int range are cut.
    const int ms = msIn > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(msIn);
    m_dead.clear();
    for (auto it = m_flowers.begin(); it != m_flowers.end();)
    {
        if ((*it)->Update(ms, quiet))
            ++it;
        else
            it = m_flowers.erase(it);
    }
    const TSharedString zone = m_link.GetZone();
    gardenkeys::WriteInt(FormatString(economykeys::kFlowerCount, zone.CStr()),
                         static_cast<int>(m_flowers.size()));
    // Indexes close up after a removal: when the first of three flowers goes, the others save as 0
    // and 1 and the count becomes 2, so the old entry at 2 is no longer counted.
    for (size_t i = 0; i < m_flowers.size(); ++i)
        m_flowers[i]->Save(static_cast<int>(i));
}

void TFlowerManager::RemoveFlower(TFlower* flower)
{
    m_lastPick = static_cast<unsigned>(GetTimer());
    const auto found =
        std::find_if(m_flowers.begin(), m_flowers.end(),
                     [flower](const std::unique_ptr<TFlower>& f) { return f.get() == flower; });
    if (found == m_flowers.end())
        return;
    // Moving the pointer keeps the flower alive, as the call comes from its own OnAnimDone.
    m_dead.push_back(std::move(*found));
    m_flowers.erase(found);
}

bool TFlowerManager::HasReadyFlower() const
{
    for (const auto& flower : m_flowers)
        if (flower->GetState() == TFlower::kReady)
            return true;
    return false;
}

void TFlowerManager::GetReadyFlowerTargets(std::vector<ITutorialTarget*>& targets) const
{
    for (const auto& flower : m_flowers)
        if (flower->GetState() == TFlower::kReady)
            targets.push_back(flower.get());
}
