// The flowers of the current level: planting dropped seeds, updating, saving and restoring them.
#pragma once

#include "characters/animwatcher.h"
#include "common/clickable.h"
#include "common/loadingstep.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <map>
#include <memory>
#include <vector>

class IGardenLink;
class ITutorialTarget;
class TFlower;

// A loading step of the world after the garden; owns the level's flowers.
class TFlowerManager : public IDestination, public IAnimWatcher, public ILoadingStep
{
public:
    explicit TFlowerManager(IGardenLink& link);
    ~TFlowerManager() override;
    TFlowerManager(const TFlowerManager&) = delete;
    TFlowerManager& operator=(const TFlowerManager&) = delete;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    // A flower seed dropped on free ground: the player walks there to plant it.
    void PlantAt(const TS50::TVec2& point, const TS50::TSharedString& seed, int slot);
    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override { out = clicked; }
    void OnAnimDone() override;

    // Every world tick (not quiet), and once with the time away (quiet); saves every flower.
    void Update(unsigned ms, bool quiet);
    // The quiet updates so far and the time the last one handed on.
    int GetQuietUpdateCount() const { return m_quietUpdates; }
    unsigned GetOfflineTime() const { return m_offlineMs; }
    void RemoveFlower(TFlower* flower);
    bool HasFlowers() const { return !m_flowers.empty(); }
    bool HasReadyFlower() const;
    void GetReadyFlowerTargets(std::vector<ITutorialTarget*>& targets) const;

    unsigned GetLastPickTime() const { return m_lastPick; }
    const std::vector<std::unique_ptr<TFlower>>& GetFlowers() const { return m_flowers; }
    size_t GetRequestCount() const { return m_requests.size(); }
    int GetCounter() const { return m_counter; }
    IGardenLink& GetLink() const { return m_link; }

private:
    struct TRequest
    {
        TS50::TSharedString seed;
        int slot = -1;
    };

    IGardenLink& m_link;
    std::vector<std::unique_ptr<TFlower>> m_flowers;
    std::vector<std::unique_ptr<TFlower>> m_dead;
    std::map<int, TRequest> m_requests;
    unsigned m_lastPick = 0;
    int m_counter = 0;
    int m_quietUpdates = 0;
    unsigned m_offlineMs = 0;
};
