// The lump manager: the level's lump places, the pictures of each lump level and which lumps are active.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"
#include "world/lump.h"

#include <memory>
#include <vector>

class ITutorialTarget;

// A loading step of one call. Every place of the layout's "lumps" waits until it is activated; at most
// "maxlumps" are active during play. Nothing moves while "lumps_enabled" is not 1.
class TLumpManager : public ILoadingStep
{
public:
    // Lump levels above this in lumps.xml are refused.
    static constexpr int kMaxLumpLevel = 64;

    TLumpManager();
    ~TLumpManager() override;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    void Enable();
    bool IsEnabled() const { return m_enabled; }
    void Update(unsigned elapsedMs);
    void ApplyOfflineTime(unsigned msAway);
    // The pet dug the lump up.
    void Deactivate(TLump* lump);
    void CollectLumpTargets(std::vector<ITutorialTarget*>& targets) const;

    // "levels/<level>/lumps.xml": one row per lump level, its 1-based level and its picture's name.
    void LoadLumpPictures(const TS50::TSharedString& path);
    const TLumpPictures& GetPictures() const { return m_pictures; }
    const std::vector<std::unique_ptr<TLump>>& GetWaiting() const { return m_waiting; }
    const std::vector<std::unique_ptr<TLump>>& GetActive() const { return m_active; }
    int GetMaxLumps() const { return m_maxLumps; }
    int GetStartOn() const { return m_startOn; }

private:
    void LoadLumps();
    void InitializeLumps();
    void ActivateRandomLump(bool ready);
    // Advances the active lumps from the last, returning the expired ones to the waiting list.
    void AdvanceActive(unsigned elapsedMs);

    TLumpPictures m_pictures;
    std::vector<std::unique_ptr<TLump>> m_waiting;
    std::vector<std::unique_ptr<TLump>> m_active;
    int m_maxLumps = 0;
    int m_startOn = 0;
    bool m_enabled = false;
};
