// A stand-in host for 3D models on the sample pages until the game's characters exist: a window that draws
// one model of a 3D file, turning, with every animation of the file playing on it.
#pragma once

#include "core/model/containerfile.h"
#include "core/window/window.h"

#include <memory>
#include <vector>

class TModelWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    // "file": the 3D file; "model": the model's name in it (its first model when absent).
    void Init(TS50::TWindowStyle& style) override;
    bool Activate() override;
    void Draw() override;
    bool OnTimer() override;

    const std::shared_ptr<TS50::TModel>& GetModel() const { return m_model; }
    // Moves the turn and the animations on by the seconds given.
    void Advance(float seconds);

private:
    void StartFrames();

    std::shared_ptr<TS50::TContainerFile> m_file;
    std::shared_ptr<TS50::TModel> m_model;
    TS50::TVtLinkList<TS50::TAnimationTrackPtr> m_tracks;
    std::vector<std::shared_ptr<TS50::TClockedAnimationTrack>> m_clocked;
    float m_seconds = 0.0f;
    int m_lastTime = 0;
};
