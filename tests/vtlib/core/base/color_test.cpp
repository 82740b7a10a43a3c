/*
 * Checks two colour forms, a packed 32-bit word and four floats, and the conversions between them.
 * The tests pin where each channel sits in the word, how floats are cut to bytes and how bytes
 * turn back into floats, then exact equality and conversion from hue, saturation and lightness.
 * Expected values are mostly compared exactly, so a change in rounding shows up here.
 */
#include "core/base/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace TS50;

TEST(Color32Test, ChannelsSitInTheirBytes)
{
    // The arguments run red, green, blue, alpha, but alpha takes the top byte of the word, so 0x78
    // comes first in the result.
    const TColor32 c(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(0x78123456u, c.argb);
    EXPECT_EQ(0x78u, c.GetAlpha());
    EXPECT_EQ(0x12u, c.GetRed());
    EXPECT_EQ(0x34u, c.GetGreen());
    EXPECT_EQ(0x56u, c.GetBlue());

    // Only the low byte of each argument counts.
    EXPECT_EQ(0xFF000102u, TColor32(0x100, 0x201, 0x302, 0x4FF).argb);
    EXPECT_EQ(0u, TColor32().argb);
}

// Each case starts from 0x78123456 and changes one byte. Values wider than a byte are cut to their
// low eight bits, so 0x1FF stores 0xFF in green and must not reach red.
TEST(Color32Test, SettersReplaceOneChannel)
{
    struct Case
    {
        void (TColor32::*set)(uint32_t);
        uint32_t value;
        uint32_t expected;
    };
    const Case cases[] = {
        {&TColor32::SetAlpha, 0x00, 0x00123456u},
        {&TColor32::SetRed, 0xAB, 0x78AB3456u},
        {&TColor32::SetGreen, 0x1FF, 0x7812FF56u},
        {&TColor32::SetBlue, 0xFFFFFF01u, 0x78123401u},
    };
    for (const Case& c : cases)
    {
        TColor32 color;
        color.Set(0x78123456u);
        (color.*c.set)(c.value);
        EXPECT_EQ(c.expected, color.argb) << std::hex << c.value;
    }
}

// Each channel is scaled by 255 and its fraction dropped: 0.5 gives 127.5 and is stored as 127,
// 0x7F, and 1.9 becomes 1, not 2.
TEST(ColorTest, PackingCutsTowardZero)
{
    const TColor32 packed = TColor(1.0f, 0.5f, 0.0f, 1.0f).ToARGB();
    EXPECT_EQ(0xFFFF7F00u, packed.argb);
    EXPECT_EQ(0x00000000u, TColor().ToARGB().argb);
    EXPECT_EQ(0x01010101u, TColor(1.9f / 255, 1.9f / 255, 1.9f / 255, 1.9f / 255).ToARGB().argb);
}

TEST(ColorTest, PackingOutOfRangeSpillsButNeverTraps)
{
    // 2 x 255 = 510 = 0x1FE: blue spills into green.
    EXPECT_EQ(0x000001FEu, TColor(0.0f, 0.0f, 2.0f, 0.0f).ToARGB().argb);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A channel that is not a number packs as 0 and leaves the other channels alone.
    EXPECT_EQ(0xFF000000u, TColor(nan, nan, nan, 1.0f).ToARGB().argb);
    // No value is expected here, only that the call returns. C++ leaves the conversion of a float
    // that does not fit the integer type undefined, so such values need handling before the cast.
    TColor(inf, -inf, 1e30f, -1e30f).ToARGB();
}

TEST(ColorTest, BytesAndPackedWordToFloats)
{
    TColor c;
    c.SetBytes(255, 0, 51, 102);
    // 51 / 255 is 0.2 and 102 / 255 is 0.4, compared without tolerance.
    EXPECT_EQ(TColor(1.0f, 0.0f, 0.2f, 0.4f), c);

    TColor fromWord;
    fromWord.FromColor32(TColor32(0xFF, 0x33, 0x00, 0x66));
    EXPECT_EQ(c.r, fromWord.r);
    EXPECT_EQ(0.2f, fromWord.g);
    EXPECT_EQ(0.0f, fromWord.b);
    EXPECT_EQ(0.4f, fromWord.a);

    // Every byte survives unpacking and packing again.
    for (uint32_t v = 0; v < 256; ++v)
    {
        TColor round;
        round.FromARGB(TColor32(v, 255 - v, v / 2, v));
        // Packing drops fractions, so a float even slightly below its byte would come back one
        // lower; all 256 values are tried for that reason.
        EXPECT_EQ(TColor32(v, 255 - v, v / 2, v), round.ToARGB()) << v;
    }
}

TEST(ColorTest, EqualityIsExactPerComponent)
{
    EXPECT_EQ(TColor(0.1f, 0.2f, 0.3f, 0.4f), TColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_NE(TColor(0.1f, 0.2f, 0.3f, 0.4f), TColor(0.1f, 0.2f, 0.3f, 0.5f));
    // Components are compared as floats, not as bits: the two zeros are equal, and a colour
    // holding a NaN differs even from itself.
    EXPECT_TRUE(TColor(0.0f, 0.0f, 0.0f, 1.0f) == TColor(-0.0f, 0.0f, 0.0f, 1.0f));
    const TColor withNan(std::nanf(""), 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(withNan == withNan);
    EXPECT_TRUE(withNan != withNan);
}

// Hue is a fraction of a full turn, so one third is green. The spread between the largest and
// smallest channel is (1 - |2l - 1|) * s, centred on the lightness: for s = 0.5 and l = 0.75 it is
// 0.25, giving 0.875 and 0.625.
TEST(ColorTest, FromHSL)
{
    struct Case
    {
        float h, s, l;
        float r, g, b;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f},        // red
        {1.0f / 3.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f}, // green
        {2.0f / 3.0f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f}, // blue
        {1.0f / 6.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f}, // yellow
        {0.5f, 1.0f, 0.25f, 0.0f, 0.5f, 0.5f},       // dark cyan
        {0.0f, 0.5f, 0.75f, 0.875f, 0.625f, 0.625f}, // light, lightness above one half
        {0.7f, 0.0f, 0.3f, 0.3f, 0.3f, 0.3f},        // grey: no saturation
        {0.4f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f},        // black
        {0.4f, 0.6f, 1.0f, 1.0f, 1.0f, 1.0f},        // white
    };
    for (const Case& c : cases)
    {
        TColor color;
        color.FromHSL(c.h, c.s, c.l, 0.25f);
        EXPECT_NEAR(c.r, color.r, 1e-6f) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(c.g, color.g, 1e-6f) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(c.b, color.b, 1e-6f) << c.h << " " << c.s << " " << c.l;
        // Alpha is passed through unchanged and takes no part in the conversion.
        EXPECT_EQ(0.25f, color.a);
    }

    TColor grey;
    grey.FromHSL(0.9f, 0.0f, 0.37f, 1.0f);
    // Without saturation each channel must equal the lightness exactly, so no tolerance is allowed
    // here.
    EXPECT_EQ(0.37f, grey.r);
    EXPECT_EQ(0.37f, grey.g);
    EXPECT_EQ(0.37f, grey.b);
}
