#include "core/render/effect.h"

#include "platform/rendererimpl.h"

namespace TS50
{
bool TEffect::IsDirty()
{
    bool dirty = m_changed;
    m_changed = false;
    // Every link is asked, so that each clears its own mark.
    if (m_next && m_next->IsDirty())
        dirty = true;
    return dirty;
}

void TBasicEffect::SetTexture(TTexturePtr texture)
{
    // Not a change of the effect's states: the renderer binds each pass's texture itself and flushes only
    // when the device texture changes, so that entries of one atlas page batch together.
    m_texture = std::move(texture);
}

bool TBasicEffect::Apply(TRendererImpl* backEnd, TRendererState*)
{
    backEnd->SetShadeMode(m_shadeMode);
    backEnd->SetBlendMode(m_blendMode);
    backEnd->SetFilter(m_filter);
    backEnd->SetCullMode(m_cullMode);
    backEnd->SetTextureAddress(m_addressU, m_addressV, 0);
    backEnd->SetColorWrite(m_colorWrite);
    backEnd->SetAlphaWrite(m_alphaWrite);
    backEnd->SetDepthTest(m_depthTest);
    backEnd->SetDepthWrite(m_depthWrite);
    return true;
}
} // namespace TS50
