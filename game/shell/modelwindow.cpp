// A stand-in host for 3D models on the sample pages: one model per window, posed and drawn every frame.
#include "shell/modelwindow.h"

#include "core/base/clock.h"
#include "core/base/log.h"
#include "core/render/effect3d.h"
#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

#include <cmath>

using namespace TS50;

namespace
{
constexpr int kFrameMs = 16;
constexpr int kEveryPeriod = 1;

// A key light from the upper left front and a rim light from behind, for the toon path's two terms; the
// plain 3D effects of imported documents start unlit and would draw black, so they take the same two.
void LightEffects(TModel& model)
{
    TLight key, rim;
    key.direction = TVec3(0.5f, -0.6f, 0.6f);
    key.direction.Normalize();
    rim.direction = TVec3(-0.3f, 0.2f, -1.0f);
    rim.direction.Normalize();
    TModel::TMeshDataList* list = model.GetMeshDataList();
    TModel::TMeshDataList::Iterator it, end;
    for (list->Begin(it.Out()), list->End(end.Out()); it != end; ++it)
        for (TEffectPtr link = it->effect; link; link = link->GetNext())
            if (std::shared_ptr<TToonShadingEffect> toon = EffectCast<TToonShadingEffect>(link))
            {
                toon->GetLight(0) = key;
                toon->GetLight(1) = rim;
            }
            else if (std::shared_ptr<T3dEffect> plain = EffectCast<T3dEffect>(link);
                     plain && !EffectCast<TInkingEffect>(link))
            {
                // The ink pass paints its own flat colour, so only the shaded effects are lit.
                plain->GetLight(0) = key;
                plain->GetLight(1) = rim;
            }
}
} // namespace

TWindow* TModelWindow::Create()
{
    return new TModelWindow;
}

TClassId TModelWindow::ClassId()
{
    return MakeClassId(&TModelWindow::Create);
}

const char* TModelWindow::GetClassName() const
{
    return "TModelWindow";
}

bool TModelWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TModelWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TSharedString file = style.GetString("file", "");
    const TSharedString name = style.GetString("model", "");
    m_file = OpenContainerFile(file, true);
    if (m_file)
        m_model = name.IsEmpty() ? (m_file->GetModels().IsEmpty() ? nullptr : m_file->GetModels().Front())
                                 : m_file->FindModel(name);
    if (!m_model)
    {
        LogMessage("Model %s of %s did not load", name, file);
        return;
    }
    LightEffects(*m_model);
    // Every animation plays; the first at full weight, the others fading in and out over it.
    TContainerFile::TAnimationList& animations = m_file->GetAnimations();
    TContainerFile::TAnimationList::Iterator it, end;
    for (animations.Begin(it.Out()), animations.End(end.Out()); it != end; ++it)
    {
        auto track = std::make_shared<TClockedAnimationTrack>(*it, m_clocked.empty() ? 1.0f : 0.0f, true);
        m_clocked.push_back(track);
        m_tracks.PushBack(track);
    }
    m_lastTime = GetEngineTimer();
    StartFrames();
}

bool TModelWindow::Activate()
{
    StartFrames();
    return TWindow::Activate();
}

void TModelWindow::StartFrames()
{
    if (!GetTimerTask() && GetModalParent())
        SetTimer(kFrameMs, kEveryPeriod);
}

void TModelWindow::Advance(float seconds)
{
    m_seconds += seconds;
    for (size_t i = 0; i < m_clocked.size(); ++i)
    {
        m_clocked[i]->AddTime(seconds);
        if (i > 0)
            m_clocked[i]->SetWeight(0.5f + 0.5f * std::sin(m_seconds * 0.9f + float(i)));
    }
}

bool TModelWindow::OnTimer()
{
    const int now = GetEngineTimer();
    int elapsed = now - m_lastTime;
    m_lastTime = now;
    if (elapsed > 100)
        elapsed = 100;
    Advance(float(elapsed) / 1000.0f);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

void TModelWindow::Draw()
{
    StartFrames();
    if (!m_model)
        return;
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer->Begin3d())
        return;
    renderer->ClearDepth(1.0f);
    const float aspect = GetHeight() > 0 ? float(GetWidth()) / float(GetHeight()) : 1.0f;
    renderer->SetProjectionTransform(TMat4::PerspectiveFov(0.1f, 50.0f, 0.8f, aspect));
    TMat4 view;
    view[3] = TVec4(0.0f, -1.4f, 5.0f, 1.0f);
    renderer->SetViewTransform(view);
    TMat4 world;
    world.RotateY(m_seconds * 0.7f);
    m_model->Draw(*m_model->GetMeshDataList(), m_tracks, world);
    renderer->End3d();
}
