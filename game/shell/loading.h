// The level-loading window: the world of the current level loads in slices behind tips, four statistics and a
// turning pet.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "shell/playerstats.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/camerasettings.h"

#include <memory>

class TLoading;

// The loading window's one-call step: builds the pet model it shows.
class TAnimalLoadingLoader : public ILoadingStep
{
public:
    explicit TAnimalLoadingLoader(TLoading* window) : m_window(window) {}
    int GetWeight() override { return 1; }
    bool Load(int& units) override;

private:
    TLoading* m_window;
};

// Window type "Loading". It waits until the previous world is gone, creates the current level's world and
// runs its steps after the first draw; at the end it runs "PopModal('loading');
// DoModal('scripts/game.lua');".
class TLoading : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TLoading();
    ~TLoading() override;

    const char* GetClassName() const override { return "TLoading"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnMessage(TS50::TMessage*) override { return false; }
    bool OnTimer() override;

    void BuildAnimalModel();
    void ShowNextTip();
    void UpdateBar(float seconds);

    bool IsStarted() const { return m_started; }
    const TLoadingSteps& GetSteps() const { return m_steps; }
    TLoadingSteps& GetSteps() { return m_steps; }
    TAnimatedModelSprite* GetModelSprite() const { return m_model.get(); }
    int GetTipPeriod() const { return m_tipPeriod; }
    int GetTipCountdown() const { return m_tipCountdown; }
    float GetFrameRate() const { return m_frameRate; }
    const TPlayerStats& GetStats() const { return m_stats; }
    const TLoadingBar& GetBar() const { return m_bar; }

private:
    void CreateSteps();

    bool m_started = false;
    bool m_drawn = false;
    TS50::TSharedString m_origin;
    bool m_teleporter = false;
    TS50::TSharedString m_animation;
    float m_modelX = 0.0f, m_modelY = 0.0f, m_yaw = 0.0f;
    std::shared_ptr<TAnimatedModelSprite> m_model;
    TCameraSettings m_camera;
    TS50::TSharedString m_animal;
    float m_frameRate = 0.0f;
    TTickClock m_clock;
    TLoadingBar m_bar;
    TLoadingSteps m_steps;
    int m_tipPeriod = 10000;
    int m_tipCountdown = 0;
    TPlayerStats m_stats;
};
