// Shadow sprites: a shadow image cropped to its opaque pixels, one texture per image shared by every sprite.
#include "world/shadowsprite.h"

#include "core/base/drawparams.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Crops a shadow image to its opaque pixels and shows the crop from a texture shared through a map
// keyed by image name. Build does all the work, once from the constructor and again whenever the
// refresh listener runs. The sprite's build count is compared with the entry's generation to
// choose between reusing the shared texture and filling it.
int32_t PowerOfTwoAtLeast(int32_t n)
{
    // Starting at 2 makes 2 the smallest side: 1 gives 2, 33 gives 64, and 64 stays 64.
    int32_t p = 2;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

bool TShadowSpriteRefreshListener::Run()
{
    m_sprite->Build();
    return true;
}

std::map<TSharedString, TShadowSprite::TEntry>& TShadowSprite::Cache()
{
    static std::map<TSharedString, TEntry> cache;
    return cache;
}

TShadowSprite::TShadowSpritePtr TShadowSprite::Create(int32_t layer, const TSharedString& imageName,
                                                      const TVec2& position, int anchorMode)
{
    return std::make_shared<TShadowSprite>(layer, imageName, position, anchorMode);
}

TShadowSprite::TShadowSprite(int32_t layer, const TSharedString& imageName, const TVec2& position,
                             int anchorMode)
    : TSprite(layer), m_imageName(imageName), m_position(position), m_anchorMode(anchorMode)
{
    Build();
    m_listener.Add(new TShadowSpriteRefreshListener(this));
}

TShadowSprite::~TShadowSprite()
{
    // The listener holds a bare pointer to this sprite, so it must be gone before the sprite is.
    m_listener.Remove();
}

void TShadowSprite::Build()
{
    ++m_buildCount;
    auto& cache = Cache();
    auto found = cache.find(m_imageName);
    TEntry entry;
    // Two sprites of one image both start at count 0: the first fills the entry with generation 0,
    // the second reuses it. On a refresh the first reaches 1, finds 0 and refills; the second then
    // finds 1 and reuses.
    if (found != cache.end() && found->second.generation >= m_buildCount)
        entry = found->second;
    else
    {
        TSharedString slowName = m_imageName;
        slowName.Append("?slow");
        TTexturePtr image = TS50::GetTexture(slowName);
        TRect crop;
        const int32_t w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
        if (image)
            FindOpaqueBounds(*image, &crop);
        // A missing or clear image is not cached, so the next build tries again.
        if (image && crop.Width() > 0 && crop.Height() > 0)
        {
            TTexturePtr target;
            if (found != cache.end() && found->second.texture)
            {
                // Refilling the same texture keeps it valid for the other sprites that already
                // show it.
                target = found->second.texture;
                target->Clear();
            }
            else
                target =
                    CreateTexture(PowerOfTwoAtLeast(crop.Width()), PowerOfTwoAtLeast(crop.Height()), true, 0);
            if (target)
                image->CopyRect(0, 0, &crop, target);
            entry.texture = target;
            entry.generation = m_buildCount;
            if (m_anchorMode == 1)
                entry.anchor = TVec2(float(w / 2 - crop.left), float(h - crop.top));
            else
                entry.anchor = TVec2(float(w), float(crop.Height() - h));
            cache[m_imageName] = entry;
        }
    }
    TDrawParams& params = GetDrawParams();
    params.flags |= kDrawRegistration;
    params.registration = entry.anchor;
    params.transform[2].x = m_position.x;
    params.transform[2].y = m_position.y;
    // After a missing or fully clear image the entry is still empty, so the sprite is left without
    // a texture.
    SetTexture(entry.texture);
}
