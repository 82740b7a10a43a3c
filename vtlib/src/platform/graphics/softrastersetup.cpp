// The software rasteriser's set-up: which loops a state's spans take, and what a state allows (drawing a
// run last to first, copying for alpha over).
#include "platform/graphics/softraster.h"
#include "platform/graphics/softrastershared.h"

namespace TS50
{

#if defined(TS50_WIDE_VECTORS)
using softraster::g_wideVectors;
#endif
using softraster::UsesTexture;

void SoftRasterizer::Setup(const RasterState& state)
{
    m_state = state;
    m_levelColour.valid = false;
    const RasterStage& s0 = m_state.stages[0];
    m_noColorWrite = (m_state.writeMask & 0xF) == 0;
    m_depthPass = m_state.zEnable && m_state.depth != nullptr;
    m_depthLessEqual = m_depthPass && !m_state.plainLoops && m_state.zFunc == GFXCMP_LESSEQUAL;

    m_shade = ShadePath::Generic;
    bool laterStages = m_state.stages[1].colorOp != GFXTOP_DISABLE && s0.colorOp != GFXTOP_DISABLE;
    if (!m_state.toon && !laterStages)
    {
        bool needsTex = UsesTexture(s0.colorOp, s0.colorArg1, s0.colorArg2) ||
                        UsesTexture(s0.alphaOp, s0.alphaArg1, s0.alphaArg2);
        if (s0.colorOp == GFXTOP_DISABLE || (needsTex && s0.sampler.texture == nullptr))
            m_shade = ShadePath::Color; // disabled, or texture argument with nothing bound: diffuse passes
        else
        {
            auto isDiffuse = [](uint32_t a) { return a == GFXTA_CURRENT || a == GFXTA_DIFFUSE; };
            bool colorMod = s0.colorOp == GFXTOP_MODULATE &&
                            ((s0.colorArg1 == GFXTA_TEXTURE && isDiffuse(s0.colorArg2)) ||
                             (s0.colorArg2 == GFXTA_TEXTURE && isDiffuse(s0.colorArg1)));
            int alphaMode = -1;
            if (s0.alphaOp == GFXTOP_MODULATE &&
                ((s0.alphaArg1 == GFXTA_TEXTURE && isDiffuse(s0.alphaArg2)) ||
                 (s0.alphaArg2 == GFXTA_TEXTURE && isDiffuse(s0.alphaArg1))))
                alphaMode = 0;
            else if ((s0.alphaOp == GFXTOP_SELECTARG1 && s0.alphaArg1 == GFXTA_TEXTURE) ||
                     (s0.alphaOp == GFXTOP_SELECTARG2 && s0.alphaArg2 == GFXTA_TEXTURE))
                alphaMode = 1;
            else if ((s0.alphaOp == GFXTOP_SELECTARG1 && s0.alphaArg1 == GFXTA_TFACTOR) ||
                     (s0.alphaOp == GFXTOP_SELECTARG2 && s0.alphaArg2 == GFXTA_TFACTOR))
                alphaMode = 2;
            if (colorMod && alphaMode >= 0 &&
                (s0.sampler.mipFilter != GFXTEXF_LINEAR || s0.sampler.texture->MipCount() <= 1))
            {
                m_shade = ShadePath::Textured;
                m_fastAlphaMode = alphaMode;
            }
        }
    }

    const RasterState& st = m_state;
    // A source weighed one and a destination weighed zero replace the pixel: the renderer's rectangle fills
    // blend that way, the alpha replaced or kept. The plain loops keep the blend equation.
    const auto replaces = [](uint32_t op, uint32_t src, uint32_t dst)
    { return op == GFXBLENDOP_ADD && src == GFXBLEND_ONE && dst == GFXBLEND_ZERO; };
    const bool colorReplaced = !st.plainLoops && replaces(st.blendOp, st.srcBlend, st.dstBlend);
    if ((st.writeMask & 0xF) != 0xF)
        m_blend = BlendPath::Generic;
    else if (!st.blendEnable)
        m_blend = BlendPath::Copy;
    else if (colorReplaced &&
             (!st.separateAlpha || replaces(st.blendOpAlpha, st.srcBlendAlpha, st.dstBlendAlpha)))
        m_blend = BlendPath::Copy;
    else if (colorReplaced && st.separateAlpha && st.blendOpAlpha == GFXBLENDOP_ADD &&
             st.srcBlendAlpha == GFXBLEND_ZERO && st.dstBlendAlpha == GFXBLEND_ONE)
        m_blend = BlendPath::CopyColor;
    else if (st.blendOp == GFXBLENDOP_ADD && st.srcBlend == GFXBLEND_SRCALPHA &&
             st.dstBlend == GFXBLEND_INVSRCALPHA &&
             (!st.separateAlpha ||
              (st.srcBlendAlpha == GFXBLEND_SRCALPHA && st.dstBlendAlpha == GFXBLEND_INVSRCALPHA &&
               st.blendOpAlpha == GFXBLENDOP_ADD)))
        m_blend = BlendPath::AlphaOver;
    else if (st.blendOp == GFXBLENDOP_ADD && st.srcBlend == GFXBLEND_SRCALPHA &&
             st.dstBlend == GFXBLEND_ONE &&
             (!st.separateAlpha || (st.srcBlendAlpha == GFXBLEND_SRCALPHA &&
                                    st.dstBlendAlpha == GFXBLEND_ONE && st.blendOpAlpha == GFXBLENDOP_ADD)))
        m_blend = BlendPath::Additive;
    else
        m_blend = BlendPath::Generic;

    m_fusedColor = m_depthLessEqual && m_shade == ShadePath::Color && !m_noColorWrite &&
                   (m_blend == BlendPath::Copy || m_blend == BlendPath::AlphaOver);

    m_fusedTextured = false;
    if (m_depthLessEqual && m_shade == ShadePath::Textured && !m_noColorWrite &&
        (m_blend == BlendPath::Copy || m_blend == BlendPath::AlphaOver))
    {
        // The level and filter ShadePerspectiveTextured would take whatever the triangle (as PrepareTriangle
        // finds them).
        const RasterSampler& s = s0.sampler;
        const uint32_t levels = s.texture->MipCount();
        const bool oneFilter = (s.minFilter == GFXTEXF_LINEAR) == (s.magFilter == GFXTEXF_LINEAR);
        m_fusedTextured =
            oneFilter && (levels <= 1 || (s.mipFilter != GFXTEXF_POINT && s.mipFilter != GFXTEXF_LINEAR));
    }

    // A colour-only state reads no texture coordinates or normals: their planes are not worked out.
    m_planeCount = RA_COUNT;
    if (m_shade == ShadePath::Color && !m_state.toon && !m_state.plainLoops && !s0.sampler.texture &&
        !m_state.stages[3].sampler.texture)
        m_planeCount = RA_U;
}

bool SoftRasterizer::DrawsInAnyOrder(bool* opaqueCorners) const
{
    *opaqueCorners = false;
#if defined(TS50_WIDE_VECTORS)
    if (!m_fusedTextured || !g_wideVectors || !m_state.zWrite || !m_state.depth16)
        return false;
    // The texture must stay as it is until the run is drawn, and not be the target itself.
    const SoftTexture& tex = *m_state.stages[0].sampler.texture;
    const SoftImage& img = tex.Level(std::min(m_state.stages[0].sampler.maxMipLevel, tex.MipCount() - 1));
    if (img.locked || &img == m_state.colorImage)
        return false;
    if (m_blend == BlendPath::Copy)
        return true;
    // Alpha over an alpha of 255 is the source itself; a diffuse alpha modulated in is left to the corners.
    if (m_blend != BlendPath::AlphaOver || !SourceAlphaOpaque(img, true))
        return false;
    *opaqueCorners = m_fastAlphaMode == 0;
    return true;
#else
    return false;
#endif
}

bool SoftRasterizer::SourceAlphaOpaque(const SoftImage& level, bool cornersOpaque) const
{
    if (m_fastAlphaMode == 2)
        return (m_state.textureFactor >> 24) == 0xFF;
    // A texture the device draws into may have changed since its opacity was worked out.
    if (m_state.stages[0].sampler.texture->Desc().Usage & GFXUSAGE_RENDERTARGET)
        return false;
    return (cornersOpaque || m_fastAlphaMode == 1) && level.Opaque();
}

} // namespace TS50
