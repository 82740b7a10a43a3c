// The drawing state of one sprite or texture draw, and how a child's composes with its parent's.
#pragma once

#include "core/base/color.h"
#include "core/base/matrix.h"
#include "core/base/rect.h"
#include "core/base/vector.h"

#include <cstdint>

namespace TS50
{
// Bits of TDrawParams::flags.
enum : uint32_t
{
    kDrawFlipX = 1,        // flip horizontally
    kDrawFlipY = 2,        // flip vertically
    kDrawSourceRect = 4,   // draw only the source rectangle, not the whole texture
    kDrawRegistration = 8, // top-left corner at minus the registration point, not centred on the origin
    kDrawFlipInPlace = 16, // flips mirror the quad in place instead of ending it at the origin
};

// The whole drawing state of one sprite or texture draw. Sprites keep one each and compose it with their
// parent's while the tree is drawn; textures read it to place their quad.
struct TDrawParams
{
    TMat3 transform;    // rows 0 and 1 the linear part, row 2 the translation
    TVec2 registration; // the image point placed at the origin, with kDrawRegistration
    TColor tint;        // the vertex colour's red, green and blue; its alpha is not used
    float alpha;        // opacity, 0 to 1, which gives the vertex alpha
    TRect sourceRect;   // in texels, with kDrawSourceRect
    uint32_t flags;
    int32_t blendMode; // 0 to 6; -1 takes the parent's mode when composed

    // The identity transform, scaled when scale is not 1, translated to the position.
    explicit TDrawParams(const TVec2& position = TVec2(), float opacity = 1.0f, float scale = 1.0f,
                         uint32_t drawFlags = 0);

    // The parameters of a child drawn under parent: the child's transform acts first, alphas multiply, the
    // parent's flips toggle the child's, and a child's blend mode of -1 becomes the parent's. Only the
    // flips pass down of the parent's flags; registration point, tint and source rectangle stay the child's.
    TDrawParams Concat(const TDrawParams& parent) const
    {
        TDrawParams out(*this);
        TMat3::Multiply(out.transform, out.transform, parent.transform);
        out.alpha = alpha * parent.alpha;
        out.flags = flags ^ (parent.flags & (kDrawFlipX | kDrawFlipY));
        if (out.blendMode == -1)
            out.blendMode = parent.blendMode;
        return out;
    }
};
} // namespace TS50
