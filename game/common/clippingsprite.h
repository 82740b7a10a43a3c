// A sprite whose textured quad is drawn into the depth buffer only, masking what is drawn behind it later.
#pragma once

#include "core/base/color.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

// The quad covers the sprite's screen bounds (its texture united with its descendants); colour writing is
// off on the default effects while it is drawn, so only depth changes. Children are drawn as usual.
class TClippingSprite : public TS50::TSprite
{
public:
    struct TVertex
    {
        TS50::TVec3 position;
        TS50::TColor32 color;
        TS50::TVec2 uv;
    };

    static void ClassId();
    TS50::TSharedString GetClassName() const override { return "TClippingSprite"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TClippingSprite::ClassId || TSprite::IsKindOf(id);
    }

    TClippingSprite(int32_t layer, const TS50::TTexturePtr& texture);

    void Draw(const TS50::TDrawParams& parentParams, int32_t depth) override;

    // Top-left, top-right, bottom-right, bottom-left.
    const TVertex* GetVertices() const { return m_vertices; }

private:
    TVertex m_vertices[4];
};

TS50::TSpritePtr CreateClippingSprite(int32_t layer, const TS50::TTexturePtr& texture);
