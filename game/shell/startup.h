// The start-up window: the libraries, sounds, item pictures and pet models load in slices behind a turning
// model and an eased bar.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/camerasettings.h"

#include <memory>

namespace TS40
{
class TAssetMap40;
}

// The one map that keeps what the start-up steps preload alive until shut-down.
TS40::TAssetMap40& GetStartupAssetMap();

// The sounds directly in "audio/sfx" (not its subfolders), one a call, into the effects group.
class TSoundLoader : public ILoadingStep
{
public:
    explicit TSoundLoader(TS40::TAssetMap40* assets) : m_assets(assets) {}
    int GetWeight() override;
    bool Load(int& units) override;

private:
    TS40::TAssetMap40* m_assets;
    TS50::TSharedString m_file;
};

// The pictures in "items/" and all its subfolders, one file a call; other files count but load nothing.
class TItemLoader : public ILoadingStep
{
public:
    explicit TItemLoader(TS40::TAssetMap40* assets) : m_assets(assets) {}
    int GetWeight() override;
    bool Load(int& units) override;

private:
    TS40::TAssetMap40* m_assets;
    TS50::TSharedString m_file;
};

// Window type "Startup". Loading starts after its first draw; when every step is done it runs
// "PopModal('startup');" and stops its timer.
class TStartup : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TStartup();
    ~TStartup() override;

    const char* GetClassName() const override { return "TStartup"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    void UpdateBar(float seconds);

    const TLoadingSteps& GetSteps() const { return m_steps; }
    TLoadingSteps& GetSteps() { return m_steps; }
    TAnimatedModelSprite* GetModelSprite() const { return m_model.get(); }
    uint32_t GetLongestTick() const { return m_longestTick; }
    bool WasDrawn() const { return m_drawn; }
    const TLoadingBar& GetBar() const { return m_bar; }

private:
    TCameraSettings m_camera;
    TTickClock m_clock;
    bool m_drawn = false;
    std::shared_ptr<TAnimatedModelSprite> m_model;
    uint32_t m_longestTick = 1000;
    TLoadingBar m_bar;
    TLoadingSteps m_steps;
};
