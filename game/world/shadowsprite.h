// Shadow sprites: a shadow image cropped to its opaque pixels, one texture per image shared by every sprite.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/task.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"
#include "world/refreshregistration.h"

#include <map>
#include <memory>

class TShadowSprite;

// Builds its sprite again after a device reset.
class TShadowSpriteRefreshListener : public TS50::TTask
{
public:
    explicit TShadowSpriteRefreshListener(TShadowSprite* sprite) : m_sprite(sprite) {}
    bool Run() override;

private:
    TShadowSprite* m_sprite;
};

// Shows a painted shadow image cropped to its opaque part, in a texture with power-of-two sides, anchored at
// a point derived from the crop. The cropped texture of an image is built once and shared through a
// process-wide cache; after each device reset the first sprite of an image to rebuild refills it.
class TShadowSprite : public TS50::TSprite
{
public:
    using TShadowSpritePtr = std::shared_ptr<TShadowSprite>;

    // The cached crop of one image.
    struct TEntry
    {
        TS50::TVec2 anchor;
        TS50::TTexturePtr texture;
        int generation = 0;
    };

    // Mode 1 anchors the image's bottom centre; other modes put the crop's top-left at the image's
    // right edge above the position.
    static TShadowSpritePtr Create(int32_t layer, const TS50::TSharedString& imageName,
                                   const TS50::TVec2& position, int anchorMode);

    TShadowSprite(int32_t layer, const TS50::TSharedString& imageName, const TS50::TVec2& position,
                  int anchorMode);
    ~TShadowSprite() override;
    TS50::TSharedString GetClassName() const override { return "TShadowSprite"; }

    void Build();

    const TS50::TSharedString& GetImageName() const { return m_imageName; }
    int GetBuildCount() const { return m_buildCount; }
    // The process-wide cache (never emptied while the program runs, except by tests).
    static std::map<TS50::TSharedString, TEntry>& Cache();

private:
    TS50::TSharedString m_imageName;
    TS50::TVec2 m_position;
    TRefreshRegistration m_listener;
    int m_buildCount = -1;
    int m_anchorMode;
};
