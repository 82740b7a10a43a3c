#pragma once

#include "core/render/texture.h"

#include <cstdint>

namespace TS50
{
namespace texturetest
{
// A texture that has a size and nothing else: enough for layout, quads and hit rectangles.
class TSizedTexture : public TTexture
{
public:
    TSizedTexture(int32_t w, int32_t h) : m_w(w), m_h(h) {}
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }

private:
    int32_t m_w, m_h;
};
} // namespace texturetest
} // namespace TS50
