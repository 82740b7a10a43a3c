// Packing images onto an atlas page: one free or used area of the page.
#include "core/image/packnode.h"

#include <algorithm>

namespace TS50
{
namespace
{
// Packs rectangles onto one page by cutting free areas into a binary tree. PackRectangles sorts a
// copy of the list and feeds it largest first to Insert on the root, which finds or cuts an area
// of the image's exact size and writes the position into the image. Collect then walks the tree to
// list the placed images, and the rejected ones follow. The nodes only point at the images and do
// not own them.
uint32_t Width(const TRect& r)
{
    return uint32_t(int64_t(r.right) - r.left);
}

uint32_t Height(const TRect& r)
{
    return uint32_t(int64_t(r.bottom) - r.top);
}

// Orders by the longer side, then the shorter, whichever way the image lies. The order is
// ascending because PackRectangles takes from the back.
bool BySides(const TImageInfo* a, const TImageInfo* b)
{
    uint32_t aw = Width(a->rect), ah = Height(a->rect), bw = Width(b->rect), bh = Height(b->rect);
    uint32_t aLong = std::max(aw, ah), bLong = std::max(bw, bh);
    if (aLong != bLong)
        return aLong < bLong;
    return std::min(aw, ah) < std::min(bw, bh);
}
} // namespace

PackNode* PackNode::Insert(TImageInfo* image)
{
    uint32_t w = Width(image->rect), h = Height(image->rect);
    uint32_t large = w >= h ? w : h;
    uint32_t small = w >= h ? h : w;
    PackNode* node = this;
    // Each round either answers or cuts the current free leaf and goes on in its first child, so the
    // descent is a loop rather than a recursion as deep as the cuts.
    for (;;)
    {
        uint32_t nw = Width(node->m_rect), nh = Height(node->m_rect);
        // The longer side fits in neither direction, so the whole subtree can be skipped.
        if (large > nw && large > nh)
            return nullptr;
        if (node->m_first)
        {
            if (PackNode* placed = node->m_first->Insert(image))
                return placed;
            node = node->m_second.get();
            continue;
        }
        if (node->m_image)
            return nullptr;
        if (w == nw && h == nh)
        {
            image->rect = node->m_rect;
            image->rotated = false;
            node->m_image = image;
            return node;
        }
        // An exact fit after a quarter turn: the rectangle written is the node's, so its width is
        // the image's height.
        if (w == nh && h == nw)
        {
            image->rect = node->m_rect;
            image->rotated = true;
            node->m_image = image;
            return node;
        }

        bool along;
        uint32_t size;
        if (nw == large)
        {
            along = false;
            size = small;
        }
        else if (nh == large)
        {
            along = true;
            size = small;
        }
        else
        {
            // The longer side is cut first, preferably where it takes more than about 60 percent
            // of the node's side. For a 60 by 30 image in a free 100 by 100 node neither side
            // qualifies, so the width is cut at 60; the next round cuts the height at 30, and the
            // one after fits exactly.
            size = large;
            if (nw > large && nw * 6 / 10 < large)
                along = true;
            else if (nh > large && nh * 6 / 10 < large)
                along = false;
            else
                along = nw >= nh;
        }

        TRect first = node->m_rect, second = node->m_rect;
        if (along)
        {
            if (size > nw)
                return nullptr;
            first.right = first.left + int32_t(size);
            // With left = 0 and size = 60 the second child starts at 61. An equal side was
            // answered as an exact fit above, so the child's width cannot go below zero.
            second.left = second.left + int32_t(size) + 1;
        }
        else
        {
            if (size > nh)
                return nullptr;
            first.bottom = first.top + int32_t(size);
            second.top = second.top + int32_t(size) + 1;
        }
        node->m_first = std::make_unique<PackNode>(first);
        node->m_second = std::make_unique<PackNode>(second);
        node = node->m_first.get();
    }
}

void PackNode::Collect(std::vector<TImageInfo*>& images) const
{
    if (m_image)
        images.push_back(m_image);
    if (m_first)
        m_first->Collect(images);
    if (m_second)
        m_second->Collect(images);
}

uint32_t PackRectangles(const TRect& bin, std::vector<TImageInfo*>& images)
{
    PackNode root(bin);
    std::vector<TImageInfo*> work(images);
    std::sort(work.begin(), work.end(), BySides);
    std::vector<TImageInfo*> rejected;
    while (!work.empty())
    {
        TImageInfo* image = work.back();
        work.pop_back();
        if (!root.Insert(image))
            rejected.push_back(image);
    }
    // Safe to empty only now, since the tree and the rejected list hold all the pointers.
    images.clear();
    root.Collect(images);
    auto placed = uint32_t(images.size());
    images.insert(images.end(), rejected.begin(), rejected.end());
    return placed;
}
} // namespace TS50
