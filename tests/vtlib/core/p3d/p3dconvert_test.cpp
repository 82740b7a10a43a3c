// Engine values to P3D messages and back: bit-exact reads, truncating colour packing, the material remap.
#include "core/p3d/p3dconvert.h"

#include "core/p3d/mat.pb.h"
#include "core/p3d/material.pb.h"
#include "core/p3d/mesh.pb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace TS50;

// Converts sample values to P3D messages with ToP3d, reads them back with FromP3d and checks both
// the message contents and the result. Matrices must survive to the last bit, while a colour is
// squeezed into one byte per channel, so 0.5 is stored as 7F and cannot come back exactly.
// Primitive numbers go through two integer mappings that must undo each other for 1 to 6. Each
// test builds its own values, so the tests do not depend on their order.
TEST(P3dConvertTest, VectorsAndMatricesTravelBitForBit)
{
    const float odd = std::nextafter(1.0f, 2.0f);
    // The last row holds a negative zero, the next float above 1 and a denormal, values that
    // rounding or flushing to zero on the way would change.
    TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -0.0f, odd, 1e-40f, 16);
    TsProtoBuf::Mat4 message;
    ToP3d(m, &message);
    EXPECT_TRUE(message.IsInitialized());
    EXPECT_EQ(5.0f, message.row1().x());
    TMat4 back;
    FromP3d(message, &back);
    // A comparison with == would accept 0.0f in place of -0.0f, so the raw bytes are compared.
    EXPECT_EQ(0, std::memcmp(&m, &back, sizeof m));

    TsProtoBuf::Vec2 v2;
    ToP3d(TVec2(7, 8), &v2);
    TVec2 r2;
    FromP3d(v2, &r2);
    EXPECT_EQ(7.0f, r2.x);
    EXPECT_EQ(8.0f, r2.y);
    TsProtoBuf::Vec3 v3;
    ToP3d(TVec3(1, 2, 3), &v3);
    EXPECT_TRUE(v3.IsInitialized());
    TVec3 r3;
    FromP3d(v3, &r3);
    EXPECT_EQ(3.0f, r3.z);

    // The default instance reads as the all-zero matrix, not the identity.
    TMat4 zero;
    FromP3d(TsProtoBuf::Mat4::default_instance(), &zero);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(zero[row].x == 0 && zero[row].y == 0 && zero[row].z == 0 && zero[row].w == 0) << row;
}

TEST(P3dConvertTest, ColoursPackTruncatedAndUnpackByteOverTwoFiftyFive)
{
    struct TCase
    {
        TColor color;
        uint32_t argb;
    };
    // Each channel is scaled by 255 and cut: 0.5 gives 127.5 and so 7F, 0.999 gives 254.7 and so
    // FE, 0.004 gives 1.02 and so 01. Rounding would turn the 7F into 80.
    const TCase cases[] = {
        {TColor(1, 0, 0, 1), 0xFFFF0000u},
        {TColor(0.5f, 0.5f, 0.5f, 1), 0xFF7F7F7Fu},
        {TColor(0, 0, 0, 0), 0u},
        {TColor(0.999f, 0.004f, 1, 0.5f), 0x7FFE01FFu},
    };
    for (const TCase& c : cases)
    {
        TsProtoBuf::Color message;
        ToP3d(c.color, &message);
        EXPECT_TRUE(message.has_argb());
        EXPECT_EQ(c.argb, message.argb()) << std::hex << c.argb;
    }

    TsProtoBuf::Color message;
    message.set_argb(0x80FF0000u);
    TColor c;
    FromP3d(message, &c);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, c.a);
    EXPECT_EQ(1.0f, c.r);
    EXPECT_EQ(0.0f, c.g);
    TColor32 word;
    FromP3d(message, &word);
    EXPECT_EQ(0x80FF0000u, word.argb);
    // Truncation must not lose a step on the return trip: 128/255 held as a float has to pack to
    // 80 again, not 7F.
    TsProtoBuf::Color again;
    ToP3d(c, &again);
    EXPECT_EQ(0x80FF0000u, again.argb());
    ToP3d(TColor32(1, 2, 3, 4), &again);
    EXPECT_EQ(0x04010203u, again.argb());
}

TEST(P3dConvertTest, MaterialFieldsMapByName)
{
    TMaterial m;
    m.diffuse = TColor(1, 0, 0, 1);
    m.ambient = TColor(0, 1, 0, 1);
    m.specular = TColor(0, 0, 1, 1);
    // The four colours differ, so swapped fields would show. Their channels are only 0 or 1, which
    // one byte holds exactly, so the round trip can compare equal.
    m.emissive = TColor(1, 1, 1, 0);
    m.power = 12.5f;
    TsProtoBuf::Material message;
    ToP3d(m, &message);
    EXPECT_TRUE(message.has_ambient() && message.has_emissive() && message.has_diffuse() &&
                message.has_specular() && message.has_power());
    EXPECT_EQ(0xFFFF0000u, message.diffuse().argb());
    EXPECT_EQ(0xFF00FF00u, message.ambient().argb());
    EXPECT_EQ(0xFF0000FFu, message.specular().argb());
    EXPECT_EQ(0x00FFFFFFu, message.emissive().argb());
    TMaterial back;
    FromP3d(message, &back);
    EXPECT_EQ(m, back);

    TsProtoBuf::Material onlyPower;
    onlyPower.set_power(3);
    TMaterial read;
    // Starting from white shows that an absent colour overwrites the target with zeros instead of
    // leaving it alone.
    read.diffuse = TColor(1, 1, 1, 1);
    FromP3d(onlyPower, &read);
    EXPECT_EQ(TColor(), read.diffuse);
    EXPECT_EQ(TColor(), read.ambient);
    EXPECT_EQ(TColor(), read.specular);
    EXPECT_EQ(TColor(), read.emissive);
    EXPECT_EQ(3.0f, read.power);
}

TEST(P3dConvertTest, PrimitiveMaps)
{
    // File value -> engine value, and the way back.
    const int32_t fromFile[][2] = {{1, 4}, {2, 6}, {3, 5}, {4, 2}, {5, 3}, {6, 1}, {0, 6}, {7, 6}, {-1, 6}};
    for (const auto& p : fromFile)
        EXPECT_EQ(p[1], PrimitiveFromP3d(p[0])) << p[0];
    // Values outside 1 to 6 become 2, the file number of engine value 6, so both directions share
    // one fallback.
    const int32_t toFile[][2] = {{1, 6}, {2, 4}, {3, 5}, {4, 1}, {5, 3}, {6, 2}, {0, 2}, {7, 2}};
    for (const auto& p : toFile)
        EXPECT_EQ(p[1], PrimitiveToP3d(p[0])) << p[0];
    for (int32_t v = 1; v <= 6; ++v)
        EXPECT_EQ(v, PrimitiveToP3d(PrimitiveFromP3d(v)));
}
