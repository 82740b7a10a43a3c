// Render effects: the states of each pass, the chain's change marks, saving, loading and the factory.
#include "core/render/effect.h"

#include "core/base/log.h"
#include "core/p3d/effect.pb.h"
#include "core/p3d/p3dconvert.h"
#include "core/render/effect3d.h"
#include "core/render/rendererimpl.h"

namespace TS50
{
namespace
{
// Engine values and message values of the effect settings. Message value 1 means unset; an engine value
// without a message value saves as 1, and 1 or any value outside the table loads as -1.
struct TEncoding
{
    int32_t engineFirst; // engine values engineFirst.. map onto message values 2..
    int32_t count;
};
constexpr TEncoding kBlend = {0, 5};   // 0..4 <-> 2..6
constexpr TEncoding kCull = {1, 3};    // 1..3 <-> 2..4
constexpr TEncoding kFilter = {0, 2};  // 0..1 <-> 2..3
constexpr TEncoding kAddress = {0, 3}; // 0..2 <-> 2..4
constexpr TEncoding kShade = {1, 2};   // 1..2 <-> 2..3

// With kCull, engine value 3 has offset 2 and saves as 4. Engine value 0 has offset -1 and saves
// as 1, meaning unset.
int32_t Encode(const TEncoding& e, int32_t engine)
{
    const int32_t offset = engine - e.engineFirst;
    return offset >= 0 && offset < e.count ? offset + 2 : 1;
}

// The reverse of Encode for values inside the table: with kCull, message value 4 has offset 2 and
// loads as 3. An unset value does not bring back the engine value it was saved from, but gives -1.
int32_t Decode(const TEncoding& e, int32_t message)
{
    const int32_t offset = message - 2;
    return offset >= 0 && offset < e.count ? offset + e.engineFirst : -1;
}

// The context's folder: up to its last "/", or empty when it has none.
TSharedString FolderOf(const TSharedString& context)
{
    // The slash itself is left out, so "models/ship/body" gives "models/ship" and callers add
    // their own separator.
    const int slash = context.FindChar('/', TFindFlags(kFindBackwards));
    return slash < 0 ? TSharedString() : context.Substring(0, slash);
}
} // namespace

// The bodies stay empty because only the functions' addresses are used, as class identifiers.
void TEffect::ClassId() {}
void TBasicEffect::ClassId() {}
void T2dEffect::ClassId() {}
void T3dEffect::ClassId() {}
void TToonShadingEffect::ClassId() {}
void TInkingEffect::ClassId() {}

// ---- TEffect --------------------------------------------------------------------------------------

TEffectPtr TEffect::Clone() const
{
    // The copy takes the changed mark as it stands. Each subclass needs its own override, or its
    // clone would be cut down to a plain TEffect.
    return std::make_shared<TEffect>(*this);
}

// The overrides in TBasicEffect, T2dEffect and T3dEffect set their own states first and then end
// here, so they pass on this true and their primitives may use the draw cache.
bool TEffect::Apply(TRendererImpl* backEnd, TRendererState*)
{
    backEnd->SetBlendMode(m_blendMode);
    backEnd->SetColorWrite(m_colorWrite);
    backEnd->SetAlphaWrite(m_alphaWrite);
    backEnd->SetCullMode(m_cullMode);
    backEnd->SetDepthTest(m_depthTest);
    backEnd->SetDepthWrite(m_depthWrite);
    return true;
}

bool TEffect::TakeChanged()
{
    // The walk stops at the first changed link; later links keep their marks for the next call.
    if (m_changed)
    {
        m_changed = false;
        return true;
    }
    // With two changed links, the first call clears the first link, the second call clears the
    // second, and only the third returns false.
    return m_next && m_next->TakeChanged();
}

void TEffect::Set3dDefaults()
{
    // The fields are written directly, not through the setters, which is what leaves the changed
    // mark alone.
    m_cullMode = 3;
    m_depthTest = true;
    m_depthWrite = true;
}

void TEffect::Save(TsProtoBuf::Effect* message) const
{
    TsProtoBuf::AbstractEffect* level = message->mutable_abstract();
    level->set_depth_write(m_depthWrite);
    level->set_depth_test(m_depthTest);
    level->set_color_write(m_colorWrite);
    level->set_blend_mode(TsProtoBuf::EffectBlendMode(Encode(kBlend, m_blendMode)));
    level->set_cull_mode(TsProtoBuf::CullMode(Encode(kCull, m_cullMode)));
    // The nested message is created only for a real link, because Load takes its presence as the
    // sign that the chain goes on.
    if (m_next)
        m_next->Save(message->mutable_next());
}

void TEffect::Load(const TSharedString& context, const TsProtoBuf::Effect& message)
{
    // Stored directly: loading is no change to flush for. Alpha write is not in the message.
    const TsProtoBuf::AbstractEffect& level = message.abstract();
    m_depthWrite = level.depth_write();
    m_depthTest = level.depth_test();
    m_colorWrite = level.color_write();
    m_blendMode = Decode(kBlend, level.blend_mode());
    m_cullMode = Decode(kCull, level.cull_mode());
    // Each link loads its successor through the factory, so the chain is rebuilt recursively. A
    // null result ends the chain at this link.
    if (message.has_next())
        SetNext(CreateFromMessage(context, message.next()));
}

TEffectPtr TEffect::CreateFromMessage(const TSharedString& context, const TsProtoBuf::Effect& message)
{
    TEffectPtr effect;
    // The most specific level must be tested first, because Save also writes the levels of the
    // base classes. A saved T3dEffect carries the abstract, basic and 3D levels, so testing the
    // abstract one first would turn it into a plain TEffect.
    if (message.has_inking())
        effect = std::make_shared<TInkingEffect>();
    else if (message.has_toon())
        effect = std::make_shared<TToonShadingEffect>();
    else if (message.has_effect3d())
        effect = std::make_shared<T3dEffect>();
    else if (message.has_effect2d())
        effect = std::make_shared<T2dEffect>();
    else if (message.has_basic())
    {
        LogMessage("An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects cannot be "
                   "instantiated.");
        // Returning null also drops whatever links were nested after this one.
        return nullptr;
    }
    else if (message.has_abstract())
        effect = std::make_shared<TEffect>();
    else
        return nullptr;
    // Load is virtual, so the new object reads its own class's levels as well as those of its
    // bases.
    effect->Load(context, message);
    return effect;
}

// ---- TBasicEffect ---------------------------------------------------------------------------------

TEffectPtr TBasicEffect::Clone() const
{
    return std::make_shared<TBasicEffect>(*this);
}

bool TBasicEffect::Apply(TRendererImpl* backEnd, TRendererState* state)
{
    backEnd->SetFilter(m_filter);
    backEnd->SetTextureAddress(m_addressU, m_addressV, 0);
    return TEffect::Apply(backEnd, state);
}

void TBasicEffect::Set3dDefaults()
{
    m_addressU = 1;
    m_addressV = 1;
    TEffect::Set3dDefaults();
}

void TBasicEffect::Save(TsProtoBuf::Effect* message) const
{
    TsProtoBuf::BasicEffect* level = message->mutable_basic();
    level->set_filter(TsProtoBuf::TextureFilter(Encode(kFilter, m_filter)));
    level->set_address_u(TsProtoBuf::TextureAddress(Encode(kAddress, m_addressU)));
    level->set_address_v(TsProtoBuf::TextureAddress(Encode(kAddress, m_addressV)));
    // Only the texture's name is stored, and the field stays absent without a texture, which Load
    // checks before looking anything up.
    if (m_texture)
        level->set_texture(m_texture->GetName().CStr());
    TEffect::Save(message);
}

void TBasicEffect::Load(const TSharedString& context, const TsProtoBuf::Effect& message)
{
    const TsProtoBuf::BasicEffect& level = message.basic();
    m_filter = Decode(kFilter, level.filter());
    m_addressU = Decode(kAddress, level.address_u());
    m_addressV = Decode(kAddress, level.address_v());
    if (level.has_texture())
    {
        // Beside the 3D file first, then as named.
        const TSharedString name(level.texture().data(), int(level.texture().size()));
        // The qualified name is needed because the member GetTexture hides the free function here.
        // A context of "models/ship" and a name of "hull" try "models/hull" first, then "hull".
        m_texture = TS50::GetTexture(FolderOf(context) + "/" + name);
        if (!m_texture)
            m_texture = TS50::GetTexture(name);
    }
    TEffect::Load(context, message);
}

// ---- T2dEffect ------------------------------------------------------------------------------------

TEffectPtr T2dEffect::Clone() const
{
    return std::make_shared<T2dEffect>(*this);
}

bool T2dEffect::Apply(TRendererImpl* backEnd, TRendererState* state)
{
    // Sprites are always Gouraud-shaded, whatever shading the last 3D pass left behind.
    backEnd->SetShadeMode(2);
    return TBasicEffect::Apply(backEnd, state);
}

void T2dEffect::Save(TsProtoBuf::Effect* message) const
{
    TBasicEffect::Save(message);
    // Asking for the mutable level is enough to make it present, and CreateFromMessage tests only
    // for that presence.
    message->mutable_effect2d();
}

// ---- T3dEffect ------------------------------------------------------------------------------------

TEffectPtr T3dEffect::Clone() const
{
    return std::make_shared<T3dEffect>(*this);
}

bool T3dEffect::Apply(TRendererImpl* backEnd, TRendererState* state)
{
    backEnd->SetMaterial(m_material);
    backEnd->SetShadeMode(m_shadeMode);
    // When ambient is disabled the call is skipped, so this pass sends no ambient value to the
    // back end.
    if (m_ambientEnabled)
        backEnd->SetAmbient(m_ambient);
    ApplyLights(backEnd, state, m_lights, kLights, kLights);
    return TBasicEffect::Apply(backEnd, state);
}

// The material, ambient settings and shade mode are stored, but the lights are not, so Load leaves
// m_lights as it was.
void T3dEffect::Save(TsProtoBuf::Effect* message) const
{
    TBasicEffect::Save(message);
    TsProtoBuf::Effect3d* level = message->mutable_effect3d();
    ToP3d(m_material, level->mutable_material());
    level->set_ambient_enabled(m_ambientEnabled);
    level->set_shade_mode(TsProtoBuf::ShadeMode(Encode(kShade, m_shadeMode)));
    ToP3d(m_ambient, level->mutable_ambient());
}

void T3dEffect::Load(const TSharedString& context, const TsProtoBuf::Effect& message)
{
    TBasicEffect::Load(context, message);
    const TsProtoBuf::Effect3d& level = message.effect3d();
    FromP3d(level.material(), &m_material);
    m_ambientEnabled = level.ambient_enabled();
    // Message value 3 loads as shade mode 2, the one T2dEffect uses for Gouraud shading. An unset
    // value loads as -1.
    m_shadeMode = Decode(kShade, level.shade_mode());
    FromP3d(level.ambient(), &m_ambient);
}
} // namespace TS50
