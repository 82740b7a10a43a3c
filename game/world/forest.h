// The forest: the level's fruit trees from the layout's "trees", and the per-user switch that turns fruit on.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"

#include <memory>
#include <vector>

class ITutorialTarget;
class TTree;

// A loading step of one call that owns the trees in layout order (a tree's index is its place). Fruit
// grows, ages and catches up only while "forest_enabled" is 1.
class TForest : public ILoadingStep
{
public:
    TForest();
    ~TForest() override;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    // Switches fruit on for the current user and hangs every tree's initial fruit.
    void Enable();
    bool IsEnabled() const { return m_enabled; }
    void Update(unsigned elapsedMs);
    void ApplyOfflineTime(unsigned msAway);
    void CollectFruitTargets(std::vector<ITutorialTarget*>& targets,
                             const TS50::TSharedString& itemName) const;

    const std::vector<std::unique_ptr<TTree>>& GetTrees() const { return m_trees; }

private:
    std::vector<std::unique_ptr<TTree>> m_trees;
    bool m_enabled = false;
};
