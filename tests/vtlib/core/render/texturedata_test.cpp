// The copy clip both texture copies share: nothing outside either texture, a point off the destination's
// corner moves the source on.
#include "core/render/texturedata.h"

#include <gtest/gtest.h>

namespace TS50
{
namespace
{
// Each row gives a source rectangle and a destination point, and the expected cut. For the point
// (-2, -3) the source corner moves on to (2, 3), the point becomes (0, 0), and the 6 x 5
// destination ends the rectangle at (8, 8). At (4, 3) only 2 x 2 pixels of room remain.
TEST(ClipCopyRectTest, CutsToBothTexturesAndMovesThePointOnto)
{
    struct TCase
    {
        const char* what;
        // Passes a null source pointer, which means the whole texture.
        bool whole;
        TRect source;
        int32_t x, y;
        bool copies;
        TRect rect;
        int32_t toX, toY;
    };
    // A 10 x 8 source into a 6 x 5 destination.
    const TCase cases[] = {
        {"the whole source, cut to the destination", true, TRect(), 0, 0, true, TRect(0, 0, 6, 5), 0, 0},
        {"a part that fits", false, TRect(2, 1, 5, 3), 1, 1, true, TRect(2, 1, 5, 3), 1, 1},
        {"a part beyond the source", false, TRect(-3, -2, 20, 20), 0, 0, true, TRect(0, 0, 6, 5), 0, 0},
        {"a point left of and above the destination", false, TRect(0, 0, 10, 8), -2, -3, true,
         TRect(2, 3, 8, 8), 0, 0},
        {"a point near the far corner", false, TRect(0, 0, 10, 8), 4, 3, true, TRect(0, 0, 2, 2), 4, 3},
        {"a point past the destination", false, TRect(0, 0, 10, 8), 6, 0, false, TRect(), 6, 0},
        {"a source outside the source texture", false, TRect(12, 0, 15, 4), 0, 0, false, TRect(), 0, 0},
        {"an empty source", false, TRect(3, 3, 3, 5), 0, 0, false, TRect(), 0, 0},
    };
    for (const TCase& c : cases)
    {
        // The point is both input and output, so each row works on copies.
        int32_t x = c.x, y = c.y;
        TRect rect;
        EXPECT_EQ(ClipCopyRect(c.whole ? nullptr : &c.source, 10, 8, 6, 5, x, y, rect), c.copies) << c.what;
        // When nothing is to be copied the outputs carry no meaning and are not compared.
        if (!c.copies)
            continue;
        EXPECT_EQ(rect, c.rect) << c.what;
        EXPECT_EQ(x, c.toX) << c.what;
        EXPECT_EQ(y, c.toY) << c.what;
    }
}
} // namespace
} // namespace TS50
