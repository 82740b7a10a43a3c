// Sprites: the drawing tree of textures with composed transforms, alpha and layers.
#include "core/render/sprite.h"

#include "core/base/config.h"
#include "core/render/renderer.h"

#include <algorithm>
#include <cstdio>

namespace TS50
{
namespace
{
// Draws a tree of textures: a node composes its own parameters with its parent's and hands the
// result to its children, with depth falling by one per level. Measuring walks the tree the same
// way, and a hit test first measures, then draws the subtree into a tiny shared target and reads
// one pixel's alpha. Child lists hold shared pointers while m_parent is a plain pointer, so taking
// a child out of a list must also clear that pointer. Drawing relies on the lists being sorted by
// layer.
int32_t g_spriteCount = 0;
// The 4 x 4 target pixel hit tests draw into; it lives while sprites do.
TTexturePtr g_hitTexture;

void PublishCount()
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", g_spriteCount);
    SetConfig("current_sprite_count", text);
}

// Left lies beyond right and top beyond bottom, so no point passes the bounds test in HitTest.
const TRect kEmptyRect(10000000, 10000000, -10000000, -10000000);
} // namespace

void TSprite::ClassId() {}

TSprite::TSprite(int32_t layer) : m_layer(layer), m_children(new TVtLinkList<TSpritePtr>)
{
    ++g_spriteCount;
    PublishCount();
}

TSprite::~TSprite()
{
    // Children may live on through other shared pointers, so their m_parent must be cleared before
    // this object goes.
    RemoveAllChildren();
    // The last sprite releases the shared target; a later hit test makes it again.
    if (--g_spriteCount == 0)
        g_hitTexture.reset();
    PublishCount();
}

TSpritePtr TSprite::Create(int32_t layer, const TTexturePtr& texture)
{
    TSpritePtr sprite = std::make_shared<TSprite>(layer);
    if (texture)
        sprite->SetTexture(texture);
    return sprite;
}

int32_t TSprite::GetSpriteCount()
{
    return g_spriteCount;
}

void TSprite::Draw(const TDrawParams& parentParams, int32_t depth)
{
    if (!m_visible)
        return;
    const TDrawParams local = m_drawParams.Concat(parentParams);
    TVtList<TSpritePtr>::Iterator it, end;
    if (depth != 0)
    {
        m_children->Begin(it.Out());
        m_children->End(end.Out());
        // Stops at the first layer of 0 or more, and the loop after DrawSelf goes on from the same
        // iterator. Layers -2, -1, 0, 3 give -2, -1, the texture, 0, 3; the split holds only for a
        // sorted list.
        for (; it != end && (*it)->GetLayer() < 0; ++it)
            (*it)->Draw(local, depth - 1);
    }
    DrawSelf(local);
    if (depth != 0)
        for (; it != end; ++it)
            (*it)->Draw(local, depth - 1);
}

void TSprite::DrawSelf(const TDrawParams& params)
{
    if (m_texture)
        m_texture->Draw(params);
}

TRect TSprite::GetRect(const TDrawParams& parentParams, int32_t depth)
{
    const TDrawParams local = m_drawParams.Concat(parentParams);
    TRect result = kEmptyRect;
    if (m_texture)
    {
        TVec2 c[4];
        m_texture->GetQuad(local, c, nullptr);
        float l = c[0].x, t = c[0].y, r = c[0].x, b = c[0].y;
        for (int i = 1; i < 4; ++i)
        {
            l = std::min(l, c[i].x);
            t = std::min(t, c[i].y);
            r = std::max(r, c[i].x);
            b = std::max(b, c[i].y);
        }
        // The casts cut toward zero: 10.7 becomes 10 and -3.5 becomes -3.
        result = TRect(int32_t(l), int32_t(t), int32_t(r), int32_t(b));
    }
    if (depth != 0 && !m_children->IsEmpty())
    {
        TVtList<TSpritePtr>::Iterator it, end;
        m_children->Begin(it.Out());
        m_children->End(end.Out());
        for (; it != end; ++it)
            result.Union(result, (*it)->GetRect(local, depth - 1));
    }
    return result;
}

bool TSprite::HitTest(const TPoint& point, const TDrawParams& parentParams, int32_t alphaThreshold,
                      int32_t depth)
{
    if (!m_visible)
        return false;
    const TRect r = GetRect(parentParams, depth);
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
        return false;
    if (alphaThreshold < 0)
        return true;
    if (!g_hitTexture)
        g_hitTexture = CreateTexture(4, 4, true, 1);
    if (!g_hitTexture)
        return false;
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer->BeginRenderTarget(g_hitTexture))
        return false;
    // Only pixel (1, 1) is cleared, as it is the only one read back.
    renderer->FillRect(TRect(1, 1, 2, 2), TColor(0, 0, 0, 0), nullptr);
    const bool began = renderer->Begin2d();
    TDrawParams params(parentParams);
    // Moves the scene so that the tested point lands on pixel (1, 1): for point (50, 30) the
    // translation drops by 49 and 29. The parent's parameters are shifted because Draw composes
    // the sprite's own.
    params.transform[2].x -= float(point.x - 1);
    params.transform[2].y -= float(point.y - 1);
    Draw(params, depth);
    if (began)
        renderer->End2d();
    renderer->EndRenderTarget();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!g_hitTexture->Lock(&pixels, &pitch, 1))
        return false;
    // The pitch counts pixels, so pitch + 1 is row 1, column 1; the top byte is the alpha, 0 to
    // 255.
    const int32_t alpha = int32_t(pixels[pitch + 1] >> 24);
    g_hitTexture->Unlock();
    return alpha >= alphaThreshold;
}

void TSprite::SetTexture(const TTexturePtr& texture)
{
    m_texture = texture;
}

void TSprite::SortChildren()
{
    m_children->Sort();
}

void TSprite::SetLayer(int32_t layer, bool noSort)
{
    if (layer == m_layer)
        return;
    m_layer = layer;
    if (m_parent && !noSort)
        m_parent->SortChildren();
}

void TSprite::AddChild(const TSpritePtr& child, bool noSort)
{
    if (!child || child->m_parent == this)
        return;
    // A sprite sits in one list at a time, so the old parent lets go first.
    if (child->m_parent)
        child->m_parent->RemoveChild(child);
    m_children->PushBack(child);
    child->m_parent = this;
    // Through the virtual sort, so that a layer may defer it.
    if (!noSort)
        SortChildren();
}

bool TSprite::RemoveChild(const TSpritePtr& child)
{
    TVtList<TSpritePtr>::Iterator it, end;
    m_children->Begin(it.Out());
    m_children->End(end.Out());
    for (; it != end; ++it)
        if (*it == child)
        {
            child->m_parent = nullptr;
            // The list may hold the last reference; keep the child alive until it is out of the list.
            TSpritePtr keep = child;
            m_children->Erase(it.Data());
            return true;
        }
    return false;
}

void TSprite::RemoveAllChildren()
{
    TVtList<TSpritePtr>::Iterator it, end;
    m_children->Begin(it.Out());
    m_children->End(end.Out());
    // Parent pointers are cleared first, as after Clear the children can no longer be reached from
    // here.
    for (; it != end; ++it)
        (*it)->m_parent = nullptr;
    m_children->Clear();
}
} // namespace TS50
