// The vector-shape calibration's target on the graphics device.
#pragma once

#include "core/render/texture.h"
#include "core/text/vtminivecdraw.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TRenderer;

// The vector-shape calibration's target on the graphics device: a render-target texture drawn into
// through the renderer front end and read back through a read-only lock.
class TRendererCalibrationTarget : public IVecCalibrationTarget
{
public:
    // A null renderer means the process's front end.
    explicit TRendererCalibrationTarget(TRenderer* renderer = nullptr);
    ~TRendererCalibrationTarget() override;

    bool Create(int width, int height) override;
    bool Begin() override;
    void DrawLines(const TTransformedVertex* vertices, int count) override;
    void End() override;
    bool ReadPixels(std::vector<uint32_t>& pixels, int& pitch) override;

    TTexturePtr GetTexture() const { return m_texture; }

private:
    void Close();

    TRenderer* m_renderer;
    TTexturePtr m_texture;
    bool m_open = false;
    bool m_in2d = false;
};

// Makes the vector-shape batcher calibrate against the front end's device from now on. Call it once the
// renderer exists; after a device reset, TVtMiniVecDraw::Get().Calibrate() runs the calibration again.
void InstallRendererCalibrationTarget();
} // namespace TS50
