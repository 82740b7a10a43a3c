// The sprite of each world layer: its children are re-sorted once, at its next draw.
#include "world/delayedsortsprite.h"

using namespace TS50;

TDelayedSortSprite::TDelayedSortSpritePtr TDelayedSortSprite::Create(int32_t layer)
{
    return std::make_shared<TDelayedSortSprite>(layer);
}

TDelayedSortSprite::~TDelayedSortSprite() = default;

void TDelayedSortSprite::SortIfDirty()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    TSprite::SortChildren();
}

void TDelayedSortSprite::Draw(const TDrawParams& parentParams, int32_t depth)
{
    SortIfDirty();
    TSprite::Draw(parentParams, depth);
}
