// Packing images onto an atlas page: one free or used area of the page.
#pragma once

#include "core/base/rect.h"
#include "core/image/imageinfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
// One free or used area of a page while images are packed onto it. A leaf is cut into a first child, trimmed
// towards the image's size, and a second child holding the rest; the row or column between them is left
// free, so neighbouring images never touch.
class PackNode
{
public:
    explicit PackNode(const TRect& rect) : m_rect(rect) {}

    // The node that took the image (its rectangle and rotated flag written), or null.
    PackNode* Insert(TImageInfo* image);
    // Appends every placed image, each node before its children, first subtree before second.
    void Collect(std::vector<TImageInfo*>& images) const;

private:
    TRect m_rect;
    std::unique_ptr<PackNode> m_first;
    std::unique_ptr<PackNode> m_second;
    TImageInfo* m_image = nullptr;
};

// Places as many images as fit in the bin, the largest first, and answers how many. Afterwards the vector
// holds the placed images first (in the order of the packing tree), then the ones that did not fit, in the
// order in which they were tried; those keep their sizes.
uint32_t PackRectangles(const TRect& bin, std::vector<TImageInfo*>& images);
} // namespace TS50
