// The 3D effects: material and lights, toon shading over a ramp texture, and inked silhouette outlines.
#pragma once

#include "core/base/color.h"
#include "core/base/matrix.h"
#include "core/render/effect.h"
#include "core/render/rendertypes.h"

#include <memory>
#include <vector>

namespace TS50
{
// Starts with the 3D defaults: wrapping addresses, counter-clockwise culling, depth test and write on.
class T3dEffect : public TBasicEffect
{
public:
    static constexpr int kLights = 4;

    static void ClassId();
    static std::shared_ptr<T3dEffect> Create() { return std::make_shared<T3dEffect>(); }

    T3dEffect();

    const char* GetClassName() const override { return "T3dEffect"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &T3dEffect::ClassId || TBasicEffect::IsKindOf(id);
    }
    TEffectPtr Clone() const override;
    // Material, shading, the ambient colour when enabled, the lights, then the basic effect's states.
    bool Apply(TRendererImpl* backEnd, TRendererState* state) override;
    // The basic levels, then the 3D level.
    void Save(TsProtoBuf::Effect* message) const override;
    void Load(const TSharedString& context, const TsProtoBuf::Effect& message) override;

    // Stored as given by the owner: no comparison, no change mark.
    void SetShadeMode(int32_t mode) { m_shadeMode = mode; }
    void SetMaterial(const TMaterial& material) { m_material = material; }
    void SetAmbient(const TColor& ambient) { m_ambient = ambient; }
    void SetAmbientEnabled(bool on) { m_ambientEnabled = on; }
    int32_t GetShadeMode() const { return m_shadeMode; }
    const TMaterial& GetMaterial() const { return m_material; }
    const TColor& GetAmbient() const { return m_ambient; }
    bool GetAmbientEnabled() const { return m_ambientEnabled; }
    // The effect's own lights; only enabled ones are handed on.
    TLight& GetLight(int index) { return m_lights[index]; }

protected:
    TMaterial m_material;
    TLight m_lights[kLights];
    TColor m_ambient;
    // The ambient colour is handed to the back end.
    bool m_ambientEnabled = false;
    // 1 flat, 2 Gouraud; -1 after loading an unset value.
    int32_t m_shadeMode = 2;
};

// Draws with the back end's toon path: per pixel, the normal against the first two lights indexes the ramp.
class TToonShadingEffect : public TEffect
{
public:
    static constexpr int kLights = 3;

    static void ClassId();
    TToonShadingEffect();

    const char* GetClassName() const override { return "TToonShadingEffect"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TToonShadingEffect::ClassId || TEffect::IsKindOf(id);
    }
    TEffectPtr Clone() const override { return std::make_shared<TToonShadingEffect>(*this); }
    bool Apply(TRendererImpl* backEnd, TRendererState* state) override;
    TTexturePtr GetPassTexture() const override { return m_texture; }
    // The toon level, then the abstract one.
    void Save(TsProtoBuf::Effect* message) const override;
    void Load(const TSharedString& context, const TsProtoBuf::Effect& message) override;

    void SetTexture(TTexturePtr texture) { m_texture = std::move(texture); }
    void SetRampTexture(TTexturePtr texture) { m_rampTexture = std::move(texture); }
    void SetMaterial(const TMaterial& material) { m_material = material; }
    void SetAmbient(const TColor& ambient) { m_ambient = ambient; }
    void SetAmbientEnabled(bool on) { m_ambientEnabled = on; }
    const TTexturePtr& GetTexture() const { return m_texture; }
    const TTexturePtr& GetRampTexture() const { return m_rampTexture; }
    const TMaterial& GetMaterial() const { return m_material; }
    const TColor& GetAmbient() const { return m_ambient; }
    bool GetAmbientEnabled() const { return m_ambientEnabled; }
    TLight& GetLight(int index) { return m_lights[index]; }

protected:
    TTexturePtr m_texture;
    TTexturePtr m_rampTexture;
    TLight m_lights[kLights];
    TMaterial m_material;
    bool m_ambientEnabled = false;
    TColor m_ambient;
};

// Draws only a mesh's silhouette outline, as screen-space quads of a fixed pixel width in the ink colour.
class TInkingEffect : public T3dEffect
{
public:
    static void ClassId();

    const char* GetClassName() const override { return "TInkingEffect"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TInkingEffect::ClassId || T3dEffect::IsKindOf(id);
    }
    TEffectPtr Clone() const override { return std::make_shared<TInkingEffect>(*this); }
    // Rebuilds material and ambient from the ink colour, flat and unculled; false: the pass draws itself.
    bool Apply(TRendererImpl* backEnd, TRendererState* state) override;
    // The outline of the draw's triangles (always read as a list of 32-byte mesh vertices).
    void DrawPass(TRendererState* state, int32_t primitive, const TVertexSet& vertices,
                  const uint16_t* indices, int32_t indexCount) override;
    void Save(TsProtoBuf::Effect* message) const override;
    void Load(const TSharedString& context, const TsProtoBuf::Effect& message) override;

    void SetInkColor(const TColor& color) { m_inkColor = color; }
    void SetLineWidth(float width) { m_lineWidth = width; }
    const TColor& GetInkColor() const { return m_inkColor; }
    float GetLineWidth() const { return m_lineWidth; }

protected:
    TColor m_inkColor = TColor(0, 0, 0, 1);
    float m_lineWidth = 3.0f;
};

// Hands the enabled own lights, then the renderer's enabled scene lights, to light indices 0, 1, ... below
// limit; later indices keep what an earlier effect set there.
void ApplyLights(TRendererImpl* backEnd, const TRendererState* state, const TLight* own, int ownCount,
                 int limit);

// Builds one pass's outline from the renderer's world, view and projection at construction, into buffers
// shared by every pass that only grow.
class TSilhouette
{
public:
    TSilhouette(float lineWidth, const TColor& inkColor);
    virtual ~TSilhouette() = default;

    // The outline's vertices (x, y in viewport pixels, z the projected depth) and their count. Triangles are
    // the groups of three indices, or of three vertices without indices; incomplete groups are left out.
    const TColoredVertex* BuildOutline(const TMeshVertex* vertices, int vertexCount, const uint16_t* indices,
                                       int indexCount, int* outCount);

private:
    void AddSegment(const TVec3& p, const TVec3& q, int* count);

    float m_lineWidth;
    TMat4 m_transform;
    uint32_t m_inkColor;
    TMat4 m_worldView;
    float m_viewportWidth = 0.0f, m_viewportHeight = 0.0f;
};
} // namespace TS50
