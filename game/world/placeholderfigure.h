// Stand-in for the walking people of a later issue: one dressed sample figure idling among the world's objects.
#pragma once

#include "world/model/animatedmodelsprite.h"
#include "world/model/camerasettings.h"

#include "core/base/vector.h"

#include <memory>

class TTileEngine;

// Stands at a world point in the object layer, sorted by the y of its feet, and plays its idle loop.
class TPlaceholderFigure
{
public:
    TPlaceholderFigure(TTileEngine& tiles, const TS50::TVec2& feet);
    void Update(unsigned elapsedMs);
    TAnimatedModelSprite* GetSprite() const { return m_sprite.get(); }

private:
    TCameraSettings m_camera;
    std::shared_ptr<TAnimatedModelSprite> m_sprite;
};
