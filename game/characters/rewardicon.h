// The small picture of a villager's next friendship reward, drawn by the goods' icon windows above the
// villagers.
#pragma once

#include "core/base/sharedstring.h"
#include "core/render/texture.h"

struct TClothingPart;

class IRewardIcon
{
public:
    virtual ~IRewardIcon() = default;

    // Empties the picture back to its 32 x 32 frame.
    virtual void Clear() = 0;
    virtual void SetRecipe(const TS50::TSharedString& name) = 0;
    // The pattern's piece keeps the tints given.
    virtual void SetPattern(const TS50::TSharedString& name, int gender, int slot,
                            const TClothingPart& part) = 0;
    virtual void SetMoney(int amount) = 0;
    // The picture as a texture; none when it cannot be drawn.
    virtual TS50::TTexturePtr RenderToTexture() = 0;
};
