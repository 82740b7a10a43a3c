// The sprite of each world layer: its children are re-sorted once, at its next draw.
#pragma once

#include "core/render/sprite.h"

#include <memory>

// Objects change their depth many times a frame; the layer only notes that its children need sorting and
// sorts them, stably by layer, when it is next drawn.
class TDelayedSortSprite : public TS50::TSprite
{
public:
    using TDelayedSortSpritePtr = std::shared_ptr<TDelayedSortSprite>;

    static TDelayedSortSpritePtr Create(int32_t layer);

    explicit TDelayedSortSprite(int32_t layer) : TSprite(layer) {}
    ~TDelayedSortSprite() override;

    TS50::TSharedString GetClassName() const override { return "TDelayedSortSprite"; }
    void Draw(const TS50::TDrawParams& parentParams, int32_t depth) override;
    // Marks the children for sorting at the next draw.
    void SortChildren() override { m_dirty = true; }

    bool IsDirty() const { return m_dirty; }
    // Sorts now when marked; the draw calls it.
    void SortIfDirty();

private:
    bool m_dirty = false;
};
