// The 3D effect of meshes and of 3D blocks: a basic effect with a material, an ambient colour and shading.
#pragma once

#include "core/base/color.h"
#include "core/render/effect.h"
#include "core/render/rendertypes.h"

#include <memory>

namespace TS50
{
// Starts with the 3D defaults: wrapping addresses, counter-clockwise culling, depth test and write on.
class T3dEffect : public TBasicEffect
{
public:
    static void ClassId();
    static std::shared_ptr<T3dEffect> Create() { return std::make_shared<T3dEffect>(); }

    T3dEffect() { TBasicEffect::Set3dDefaults(); }

    const char* GetClassName() const override { return "T3dEffect"; }
    bool IsKindOf(TClassId id) const override { return id == &T3dEffect::ClassId || TBasicEffect::IsKindOf(id); }
    TEffectPtr Clone() const override;
    // Material, shading and (when enabled) the ambient colour, then the basic effect's states.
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

protected:
    TMaterial m_material;
    TColor m_ambient;
    // The ambient colour is handed to the back end.
    bool m_ambientEnabled = false;
    // 1 flat, 2 Gouraud; -1 after loading an unset value.
    int32_t m_shadeMode = 2;
};
} // namespace TS50
