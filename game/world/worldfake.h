// Stand-in (fake) of the world's services the shell calls (the world as a loading step, model cache, layered textures, world windows), until the world lands.
#pragma once

#include "core/base/sharedstring.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <vector>

// The world of the current level as a loading step that runs its sub-steps one call at a time. The fake's
// sub-steps load nothing: each reports one unit per call until its weight is reached.
class TWorld : public ILoadingStep
{
public:
    // The weights of the fake's sub-steps, effects manager first, quest manager last.
    static const std::vector<int>& GetSubStepWeights();

    static TWorld* Get();
    // Makes the world of the level unless one exists.
    static void Create(const TS50::TSharedString& level, const TS50::TSharedString& origin);
    static void Destroy();

    int GetWeight() override;
    bool Load(int& units) override;

    // The teleport into this level completes when the game attaches to the world.
    void MarkTeleportArrival();
    const TS50::TSharedString& GetPendingTeleportLevel() const { return m_pendingTeleport; }
    const TS50::TSharedString& GetLevel() const { return m_level; }
    const TS50::TSharedString& GetOrigin() const { return m_origin; }

private:
    TWorld(const TS50::TSharedString& level, const TS50::TSharedString& origin);

    TS50::TSharedString m_level;
    TS50::TSharedString m_origin;
    TS50::TSharedString m_pendingTeleport;
    size_t m_subStep = 0;
    int m_subStepUnits = 0;
};

// The name of the current level; empty without a world.
TS50::TSharedString GetCurLevel();

// The model cache singleton.
class TModelCache
{
public:
    static TModelCache* GetInstance();
    static TModelCache* Peek();
    static void Destroy();
};

// The layered texture manager singleton.
class TTextureManager
{
public:
    static TTextureManager* GetInstance();
    static TTextureManager* Peek();
    static void Destroy();
};

DECLARE_PLAIN_WINDOW(TMiniMap);
DECLARE_PLAIN_WINDOW(TZoomWindow);
