// Particle renderers: the abstract interface a particle system draws through and the 2D quad renderer.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/particles/particlecollection.h"
#include "core/render/rendertypes.h"
#include "core/render/texture.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TParticleRenderer
{
public:
    virtual ~TParticleRenderer() = default;
    virtual void Draw(const TVec3& position, float alpha, const TParticleList& live, int capacity) = 0;
    virtual void SetTexture(const TTexturePtr& texture) = 0;
    virtual void SetOption(const TSharedString& name, const float* values) = 0;
    // The values every new particle starts with.
    virtual const float* GetDefaultValues() const = 0;
    virtual int GetDefaultValueCount() const = 0;
    // Lua statements declaring the channels the renderer reads.
    virtual TSharedString GetInitString() const = 0;
};

// Draws every live particle as a coloured, textured quad: position 0-1, up 2-3, scale 4, colour 5-8,
// frame 9 (a frame of an animated texture).
class T2dParticleRenderer : public TParticleRenderer
{
public:
    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(const T2dParticleRenderer&) = delete;
    T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

    void Draw(const TVec3& position, float alpha, const TParticleList& live, int capacity) override;
    void SetTexture(const TTexturePtr& texture) override;
    void SetOption(const TSharedString& name, const float* values) override;
    const float* GetDefaultValues() const override { return m_defaults; }
    int GetDefaultValueCount() const override { return 10; }
    TSharedString GetInitString() const override;

    int GetBlendMode() const { return m_blendMode; }
    const TVec2& GetTextureSize() const { return m_textureSize; }
    const TTexturePtr& GetTexture() const { return m_texture; }

    // The four corners of one particle's quad around (bx, by) + its position, its colour's alpha byte
    // scaled by alpha.
    static void BuildQuad(const float* particle, float bx, float by, float bz, float alpha,
                          const TVec2& textureSize, TColoredVertex* out);

    // Most quads one indexed draw can address with 16-bit indices.
    static constexpr int kMaxBatchQuads = 16383;

protected:
    // Hands one batch to the renderer: an indexed list of quads, or with indices null a plain triangle
    // list of six vertices per quad.
    virtual void DrawBatch(const TVertexSet& vertices, const uint16_t* indices, int32_t indexCount);

private:
    void Flush(int firstQuad, int quads);

    int m_blendMode = 0;
    TVec2 m_textureSize = TVec2(1.0f, 1.0f);
    float m_defaults[10] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    TTexturePtr m_texture;
    bool m_brokenIndexedVerts = false;
};
} // namespace TS50
