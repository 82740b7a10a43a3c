// Stand-in for the toon-shading and inking effects until the 3D effects land: their classes and defaults.
#pragma once

#include "core/render/effect3d.h"

#include <memory>

namespace TS50
{
// Draws with the back end's toon path over a shading ramp; here only its class, textures and 3D defaults.
class TToonShadingEffect : public TEffect
{
public:
    static void ClassId();

    TToonShadingEffect() { TEffect::Set3dDefaults(); }

    const char* GetClassName() const override { return "TToonShadingEffect"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TToonShadingEffect::ClassId || TEffect::IsKindOf(id);
    }
    TEffectPtr Clone() const override { return std::make_shared<TToonShadingEffect>(*this); }
    TTexturePtr GetPassTexture() const override { return m_texture; }

    void SetTexture(TTexturePtr texture) { m_texture = std::move(texture); }
    void SetRampTexture(TTexturePtr texture) { m_rampTexture = std::move(texture); }

protected:
    TTexturePtr m_texture;
    TTexturePtr m_rampTexture;
};

// Draws a mesh's silhouette outline; here only its class.
class TInkingEffect : public T3dEffect
{
public:
    static void ClassId();

    const char* GetClassName() const override { return "TInkingEffect"; }
    bool IsKindOf(TClassId id) const override { return id == &TInkingEffect::ClassId || T3dEffect::IsKindOf(id); }
    TEffectPtr Clone() const override { return std::make_shared<TInkingEffect>(*this); }
};
} // namespace TS50
