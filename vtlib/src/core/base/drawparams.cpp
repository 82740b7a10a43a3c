// The drawing state of one sprite or texture draw, and how a child's composes with its parent's.
#include "core/base/drawparams.h"

namespace TS50
{
TDrawParams::TDrawParams(const TVec2& position, float opacity, float scale, uint32_t drawFlags)
    : tint(1.0f, 1.0f, 1.0f, 1.0f), alpha(opacity), flags(drawFlags), blendMode(-1)
{
    if (scale != 1.0f)
        transform.Scale(scale);
    transform[2] = TVec3(position.x, position.y, 1.0f);
}
} // namespace TS50
