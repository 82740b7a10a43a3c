/*
 * Tests the pairing of a JPEG with a separate mask image that supplies its alpha. The first test
 * covers how the mask's file name is derived, the second how the mask's red channel is merged into
 * the pixels. Size mismatches still merge the part both images share, but return false and log an
 * error, so the second test sends the log to a temporary folder and reads it back.
 */
#include "core/image/imagemask.h"

#include "core/base/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace TS50
{
namespace
{
TEST(ImageMaskTest, MaskNameReplacesTheLastJpgExtension)
{
    EXPECT_STREQ(JpegMaskName(TSharedString("trees/oak.jpg")).CStr(), "trees/oak.mask.png");
    EXPECT_STREQ(JpegMaskName(TSharedString("a.jpg.d/b.jpg")).CStr(), "a.jpg.d/b.mask.png");
    EXPECT_TRUE(JpegMaskName(TSharedString("leaf.png")).IsEmpty());
}

TEST(ImageMaskTest, RedOfTheMaskBecomesAlphaOverTheCommonRectangle)
{
    char pattern[] = "/tmp/vt_mask_XXXXXX";
    std::filesystem::path root = mkdtemp(pattern);
    SetLogFolder((root / "log").string().c_str());

    // Same size: every alpha replaced, colours untouched.
    std::vector<uint32_t> image = {0xFF112233, 0x00445566};
    // Red is bits 16 to 23. The second mask pixel has full alpha, green and blue but no red, and
    // gives alpha 0: the other channels do not count.
    std::vector<uint32_t> mask = {0x00800000, 0xFF00FFFF};
    EXPECT_TRUE(MergeMaskAlpha(image.data(), 2, 1, mask.data(), 2, 1, TSharedString("a.jpg"),
                               TSharedString("a.mask.png")));
    EXPECT_EQ(image, (std::vector<uint32_t>{0x80112233, 0x00445566}));

    // A 2 x 2 mask on a 3 x 3 image: the top-left 2 x 2 merge, each read at its own row length.
    std::vector<uint32_t> big(9, 0xFF000000);
    std::vector<uint32_t> small = {0x00100000, 0x00200000, 0x00300000, 0x00400000};
    EXPECT_FALSE(MergeMaskAlpha(big.data(), 3, 3, small.data(), 2, 2, TSharedString("big.jpg"),
                                TSharedString("small.png")));
    EXPECT_EQ(big, (std::vector<uint32_t>{0x10000000, 0x20000000, 0xFF000000, 0x30000000, 0x40000000,
                                          0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
    // A wider mask than the image reads only the columns the image has.
    std::vector<uint32_t> narrow(2, 0);
    // Mask rows are three pixels long, so the two image rows take pixels 0 and 3, with reds 0x01
    // and 0x04.
    std::vector<uint32_t> wide = {0x00010000, 0x00020000, 0x00030000, 0x00040000, 0x00050000, 0x00060000};
    MergeMaskAlpha(narrow.data(), 1, 2, wide.data(), 3, 2, TSharedString("n"), TSharedString("w"));
    EXPECT_EQ(narrow, (std::vector<uint32_t>{0x01000000, 0x04000000}));

    std::ifstream in(root / "log" / "logfile.txt");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("ERROR: Attempting to merge two textures that don't have identical dimensions! "
                       "[big.jpg][small.png]"),
              std::string::npos);
    // The merge of equal sizes must not have logged anything.
    EXPECT_EQ(log.find("[a.jpg]"), std::string::npos);
    // Take the log away from the folder before deleting it.
    SetLogFolder(static_cast<const char*>(nullptr));
    std::filesystem::remove_all(root);
}
} // namespace
} // namespace TS50
