// Sprites: the drawing tree of textures with composed transforms, alpha and layers.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vtlist.h"
#include "core/render/texture.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TSprite;

// Sprite children sort by layer, ascending; the list's sort is stable, so equal layers keep their order.
template <> struct TVtListLess<std::shared_ptr<TSprite>>
{
    static constexpr bool kOrdered = true;
    bool operator()(const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) const;
};

// The retained 2D scene node: an optional texture drawn under its own draw parameters, composed with its
// parent's, and children sorted by layer. Children with a negative layer are drawn behind the sprite's
// texture, the others in front. Sprites live on the main thread.
class TSprite : public std::enable_shared_from_this<TSprite>
{
public:
    using TClassId = void (*)();
    using TSpritePtr = std::shared_ptr<TSprite>;

    static void ClassId();
    // The sprite wrapped in its shared pointer, with the texture set when there is one.
    static TSpritePtr Create(int32_t layer, const TTexturePtr& texture = nullptr);

    explicit TSprite(int32_t layer);
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    virtual TSharedString GetClassName() const { return "TSprite"; }
    virtual bool IsKindOf(TClassId id) const { return id == &TSprite::ClassId; }
    virtual ~TSprite();
    // Draws the subtree: negative layers, then the texture, then the rest. depth counts the child levels
    // still to draw; a negative depth draws the whole subtree.
    virtual void Draw(const TDrawParams& parentParams, int32_t depth);
    virtual bool RemoveChild(const TSpritePtr& child);
    // The bounding rectangle of the subtree (visible or not); without a texture and children it is the
    // inverted sentinel {10000000, 10000000, -10000000, -10000000}.
    virtual TRect GetRect(const TDrawParams& parentParams, int32_t depth);
    // Inside the rectangle (right and bottom exclusive) and, unless alphaThreshold < 0, a drawn pixel of
    // at least that alpha under the point.
    virtual bool HitTest(const TPoint& point, const TDrawParams& parentParams, int32_t alphaThreshold,
                         int32_t depth);
    virtual void SetTexture(const TTexturePtr& texture);
    virtual void SortChildren();
    virtual void DrawSelf(const TDrawParams& params);

    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    int32_t GetLayer() const { return m_layer; }
    void SetLayer(int32_t layer, bool noSort = false);
    TTexturePtr GetTexture() const { return m_texture; }
    TDrawParams& GetDrawParams() { return m_drawParams; }
    TSprite* GetParent() const { return m_parent; }
    void AddChild(const TSpritePtr& child, bool noSort = false);
    void RemoveAllChildren();
    TVtList<TSpritePtr>& GetChildren() { return *m_children; }

    // Sprites alive in the process (also published as the setting "current_sprite_count").
    static int32_t GetSpriteCount();

private:
    TSprite* m_parent = nullptr;
    uint8_t m_visible = 1;
    int32_t m_layer;
    TTexturePtr m_texture;
    TDrawParams m_drawParams;
    std::unique_ptr<TVtLinkList<TSpritePtr>> m_children;
};

using TSpritePtr = std::shared_ptr<TSprite>;

inline bool TVtListLess<std::shared_ptr<TSprite>>::operator()(const std::shared_ptr<TSprite>& a,
                                                              const std::shared_ptr<TSprite>& b) const
{
    return a->GetLayer() < b->GetLayer();
}
} // namespace TS50
