/*
 * Runs PackRectangles on lists of image sizes and checks the rectangles it writes back. The packer
 * returns how many images it placed and reorders the pointer list so that the placed ones come
 * first, followed by the rejected ones. The helpers therefore keep two views of the same images,
 * one in creation order and one in the packer's order. Fixed layouts are compared as sets of
 * placements, and a larger mixed list is checked by geometry alone.
 */
#include "core/image/packnode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace TS50
{
namespace
{
struct TPacking
{
    // Holds the images in creation order, so p[i] still means the i-th size after the packer has
    // reordered the pointers in images. Growing this vector moves the unique_ptrs but not the
    // images, so the raw pointers stay valid.
    std::vector<std::unique_ptr<TImageInfo>> owned;
    std::vector<TImageInfo*> images;

    explicit TPacking(const std::vector<std::pair<int, int>>& sizes)
    {
        for (auto [w, h] : sizes)
        {
            owned.push_back(std::make_unique<TImageInfo>());
            owned.back()->rect = TRect(0, 0, w, h);
            images.push_back(owned.back().get());
        }
    }
    TImageInfo* operator[](size_t i) const { return owned[i].get(); }
};

// Reads the first n entries, so n must not exceed the list's length. Using a set ignores the order
// of placement.
std::set<std::tuple<int, int, int, int, bool>> Placements(const TPacking& p, uint32_t n)
{
    std::set<std::tuple<int, int, int, int, bool>> result;
    for (uint32_t i = 0; i < n; ++i)
    {
        const TImageInfo* image = p.images[i];
        result.insert(
            {image->rect.left, image->rect.top, image->rect.right, image->rect.bottom, image->rotated});
    }
    return result;
}

// Neighbours need one free pixel between them: two 64-pixel sides take 64 + 1 + 64 = 129, so a
// 128-pixel bin holds one such image and a 129-pixel bin holds four.
TEST(PackNodeTest, PlacementsOfTheKnownLayouts)
{
    using P = std::set<std::tuple<int, int, int, int, bool>>;
    struct
    {
        const char* what;
        TRect bin;
        std::vector<std::pair<int, int>> sizes;
        uint32_t placed;
        P expected;
        P alternative{}; // images of equal sides may come in either order
    } cases[] = {
        {"exact fit", TRect(0, 0, 128, 64), {{128, 64}}, 1, P{{0, 0, 128, 64, false}}},
        {"turned fit", TRect(0, 0, 20, 50), {{50, 20}}, 1, P{{0, 0, 20, 50, true}}},
        {"one turned below the other",
         TRect(0, 0, 128, 64),
         {{100, 30}, {30, 100}},
         2,
         P{{0, 0, 100, 30, false}, {0, 31, 100, 61, true}},
         P{{0, 0, 100, 30, true}, {0, 31, 100, 61, false}}},
        {"gutters leave room for one",
         TRect(0, 0, 128, 128),
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
         1,
         P{{0, 0, 64, 64, false}}},
        {"one more pixel fits four",
         TRect(0, 0, 129, 129),
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
         4,
         P{{0, 0, 64, 64, false},
           {0, 65, 64, 129, false},
           {65, 0, 129, 64, false},
           {65, 65, 129, 129, false}}},
        {"small ones beside the large one",
         TRect(0, 0, 128, 64),
         {{40, 10}, {10, 40}, {40, 40}},
         3,
         P{{0, 0, 40, 40, false}, {41, 0, 51, 40, false}, {52, 0, 62, 40, true}}},
        {"larger than the bin both ways", TRect(0, 0, 128, 64), {{200, 100}}, 0, P{}},
    };
    for (const auto& c : cases)
    {
        TPacking p(c.sizes);
        uint32_t n = PackRectangles(c.bin, p.images);
        EXPECT_EQ(n, c.placed) << c.what;
        EXPECT_EQ(p.images.size(), c.sizes.size()) << c.what;
        P placements = Placements(p, n);
        if (c.alternative.empty() || placements != c.alternative)
        {
            EXPECT_EQ(placements, c.expected) << c.what;
        }
        // Both layouts are valid because 100 x 30 and 30 x 100 tie in size. In either one, p[1],
        // created as 30 x 100, has to be turned to lie flat in a bin 64 high.
        if (!c.alternative.empty()) // whatever the order, the tall image is the turned one
        {
            EXPECT_TRUE(p[1]->rotated && !p[0]->rotated) << c.what;
        }
    }
}

TEST(PackNodeTest, RejectedImagesFollowInTheOrderTriedAndKeepTheirSizes)
{
    // Ten of 60 x 60 on 256 x 128: two rows of four, two left over.
    std::vector<std::pair<int, int>> sizes(10, {60, 60});
    sizes.push_back({300, 300}); // tried first, never fits
    sizes.push_back({10, 10});   // tried last, fits
    TPacking p(sizes);
    uint32_t n = PackRectangles(TRect(0, 0, 256, 128), p.images);
    ASSERT_EQ(n, 9u);
    std::set<std::pair<int, int>> corners;
    // The width test leaves out the 10 x 10 image, which is the ninth placed. The columns start at
    // 0, 61, 122 and 183, and 183 + 60 = 243 leaves room for it on the right.
    for (uint32_t i = 0; i < n; ++i)
        if (p.images[i]->rect.Width() == 60)
            corners.insert({p.images[i]->rect.left, p.images[i]->rect.top});
    std::set<std::pair<int, int>> expected;
    for (int y : {0, 61})
        for (int x : {0, 61, 122, 183})
            expected.insert({x, y});
    EXPECT_EQ(corners, expected);
    ASSERT_EQ(p.images.size(), 12u);
    EXPECT_EQ(p.images[9], p[10]); // the large one was tried first
    EXPECT_EQ(p.images[9]->rect, TRect(0, 0, 300, 300));
    EXPECT_EQ(p.images[10]->rect, TRect(0, 0, 60, 60));
    EXPECT_EQ(p.images[11]->rect, TRect(0, 0, 60, 60));

    // On 256 x 256 all ten of 60 x 60 fit.
    TPacking q(std::vector<std::pair<int, int>>(10, {60, 60}));
    EXPECT_EQ(PackRectangles(TRect(0, 0, 256, 256), q.images), 10u);
}

TEST(PackNodeTest, PlacedImagesStayInsideTheBinAndNeverTouch)
{
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 120; ++i)
        sizes.push_back({1 + (i * 37) % 61, 1 + (i * 53) % 47});
    TPacking p(sizes);
    TRect bin(0, 0, 512, 256);
    uint32_t n = PackRectangles(bin, p.images);
    EXPECT_GT(n, 40u);
    for (uint32_t i = 0; i < n; ++i)
    {
        const TRect& a = p.images[i]->rect;
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= bin.right && a.bottom <= bin.bottom);
        // Starting at i + 1 compares each pair once. Right and bottom are exclusive, so a strict
        // a.right < b.left leaves at least the pixel column a.right free.
        for (uint32_t j = i + 1; j < n; ++j)
        {
            const TRect& b = p.images[j]->rect;
            // At least one free pixel between any two images.
            bool apart = a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    }
    // Every size survives the trip, turned or not.
    std::multiset<std::pair<int, int>> before, after;
    // Putting the longer side first makes a turned image equal to its original. The second set
    // covers the rejected images too, so a lost or repeated image would show.
    for (auto [w, h] : sizes)
        before.insert({std::max(w, h), std::min(w, h)});
    for (TImageInfo* image : p.images)
        after.insert({std::max(image->rect.Width(), image->rect.Height()),
                      std::min(image->rect.Width(), image->rect.Height())});
    EXPECT_EQ(before, after);
}
} // namespace
} // namespace TS50
