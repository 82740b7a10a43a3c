#pragma once

#include "core/render/effect.h"

#include <memory>

namespace TS50
{
// The basic effect of 3D blocks: the game's models draw with it unless they bring their own.
class T3dEffect : public TBasicEffect
{
public:
    static std::shared_ptr<T3dEffect> Create() { return std::make_shared<T3dEffect>(); }
};
} // namespace TS50
