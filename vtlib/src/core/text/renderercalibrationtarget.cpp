// The vector-shape calibration's target on the graphics device.
#include "core/text/renderercalibrationtarget.h"

#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"

#include <algorithm>
#include <cstring>

namespace TS50
{
TRendererCalibrationTarget::TRendererCalibrationTarget(TRenderer* renderer) : m_renderer(renderer) {}

TRendererCalibrationTarget::~TRendererCalibrationTarget()
{
    Close();
}

bool TRendererCalibrationTarget::Create(int width, int height)
{
    if (!m_renderer)
        m_renderer = GetFrontRenderer();
    m_texture = CreateTexture(width, height, true, 1);
    // A texture whose storage is still missing (the device is lost) cannot be drawn into.
    if (m_texture && (!m_texture->IsRenderTarget() || !m_texture->GetDeviceTexture()))
        m_texture.reset();
    return m_texture != nullptr;
}

bool TRendererCalibrationTarget::Begin()
{
    if (!m_texture || m_open)
        return false;
    const int32_t w = m_texture->GetWidth(), h = m_texture->GetHeight();
    // The target's own viewport and clip, so that neither the screen's size nor its game area cut the
    // samples off.
    m_renderer->PushViewport(TRect(0, 0, w, h));
    m_renderer->PushClipRect(TRect(0, 0, w, h));
    if (!m_renderer->BeginRenderTarget(m_texture))
    {
        m_renderer->PopClipRect();
        m_renderer->PopViewport();
        return false;
    }
    m_open = true;
    // Straight to the back end: the front end's fill keeps to the screen's size, which may be narrower
    // than the target.
    if (TRendererImpl* impl = m_renderer->GetImpl())
        impl->FillRect(TRect(0, 0, w, 4), TColor(0, 0, 0, 1), nullptr);
    m_in2d = m_renderer->Begin2d();
    if (!m_in2d)
    {
        Close();
        return false;
    }
    if (const std::shared_ptr<T2dEffect> effect = m_renderer->GetDefault2dEffect())
        effect->SetTexture(nullptr);
    return true;
}

void TRendererCalibrationTarget::DrawLines(const TTransformedVertex* vertices, int count)
{
    if (!m_in2d || count <= 0)
        return;
    TVertexSet set(kVertexTransformed, const_cast<TTransformedVertex*>(vertices), count);
    m_renderer->DrawVertices(kPrimLineList, set);
}

void TRendererCalibrationTarget::End()
{
    Close();
}

void TRendererCalibrationTarget::Close()
{
    if (!m_open)
        return;
    if (m_in2d)
        m_renderer->End2d();
    m_in2d = false;
    m_renderer->EndRenderTarget();
    m_renderer->PopClipRect();
    m_renderer->PopViewport();
    m_open = false;
}

bool TRendererCalibrationTarget::ReadPixels(std::vector<uint32_t>& pixels, int& pitch)
{
    if (!m_texture || m_open)
        return false;
    uint32_t* bits = nullptr;
    int32_t lockPitch = 0;
    if (!m_texture->Lock(&bits, &lockPitch, 1))
        return false;
    const int32_t w = m_texture->GetWidth(), h = m_texture->GetHeight();
    const bool usable = bits && lockPitch >= w;
    if (usable)
    {
        pixels.assign(static_cast<std::size_t>(w) * h, 0);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * w],
                        bits + static_cast<std::size_t>(y) * lockPitch,
                        static_cast<std::size_t>(w) * sizeof(uint32_t));
        pitch = w;
    }
    m_texture->Unlock();
    return usable;
}

void InstallRendererCalibrationTarget()
{
    TVtMiniVecDraw::SetCalibrationTargetMaker([]() -> std::unique_ptr<IVecCalibrationTarget>
                                              { return std::make_unique<TRendererCalibrationTarget>(); });
}
} // namespace TS50
