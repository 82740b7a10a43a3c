/*
 * Checks how a network adapter's address becomes a 16-character computer identifier, read here as
 * eight pairs of characters. The tests put their own address source in place of the system's and
 * call ComputeComputerId, or pass bytes straight to ComputerIdFromBytes. The source is global
 * state, so TearDown sets it back to null after each test.
 */
#include "core/sound/computerid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TS50
{
namespace
{
struct TAddressCase
{
    uint8_t bytes[8];
    const char* id;
};

class ComputerIdTest : public ::testing::Test
{
protected:
    void TearDown() override { SetAdapterAddressSource(nullptr); }

    static void UseAddress(const uint8_t* bytes)
    {
        // The lambda owns its bytes through this copy, so the source does not depend on the
        // caller's array staying alive.
        std::vector<uint8_t> copy(bytes, bytes + 8);
        SetAdapterAddressSource(
            [copy](uint8_t address[8])
            {
                std::memcpy(address, copy.data(), 8);
                return true;
            });
    }
};

TEST_F(ComputerIdTest, FromTheFirstAdapterAddress)
{
    const TAddressCase cases[] = {
        {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0}, "QBSDQDWHQFFJWKDK"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0, 0}, "BCFFBENLBGLMNOHM"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, "@B@C@D@E@F@G@H@I"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, "@B@C@D@E@F@G@H@I"},
        // The seventh and eighth bytes change nothing.
        {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x99, 0x77}, "QBSDQDWHQFFJWKDK"},
    };
    for (const auto& c : cases)
    {
        UseAddress(c.bytes);
        EXPECT_STREQ(ComputeComputerId().CStr(), c.id);
    }
}

TEST_F(ComputerIdTest, OneByteChangesOnlyItsPairs)
{
    const uint8_t base[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
    uint8_t first[8], sixth[8];
    std::memcpy(first, base, 8);
    std::memcpy(sixth, base, 8);
    // The XOR flips four bits, so the byte surely changes: 0x10 becomes 0x4A here, and 0x60
    // becomes 0x3A below.
    first[0] ^= 0x5A;
    sixth[5] ^= 0x5A;
    const std::string a = ComputerIdFromBytes(base).CStr();
    const std::string b = ComputerIdFromBytes(first).CStr();
    const std::string c = ComputerIdFromBytes(sixth).CStr();
    for (int pair = 0; pair < 8; ++pair)
    {
        // Comparing two truth values checks both directions at once: pairs 0 and 7 must change
        // with the first byte, and the other six must not.
        EXPECT_EQ(a.substr(pair * 2, 2) != b.substr(pair * 2, 2), pair == 0 || pair == 7) << pair;
        EXPECT_EQ(a.substr(pair * 2, 2) != c.substr(pair * 2, 2), pair == 4 || pair == 5) << pair;
    }
    // Pair 6 repeats pair 3, its second character three letters on.
    EXPECT_EQ(a[12], a[6]);
    // The second character's range starts at 66 plus the pair number, so equal bits in pairs 3 and
    // 6 lie 3 apart, as in "WH" and "WK" of the first table row.
    EXPECT_EQ(a[13], a[7] + 3);
}

TEST_F(ComputerIdTest, WithoutAdapterARandomIdentifierInTheSameRanges)
{
    SetAdapterAddressSource([](uint8_t*) { return false; });
    const std::string a = ComputeComputerId().CStr();
    const std::string b = ComputeComputerId().CStr();
    EXPECT_NE(a, b);
    for (const std::string& id : {a, b})
    {
        ASSERT_EQ(id.size(), 16u);
        for (int i = 0; i < 8; ++i)
        {
            // The first character has 32 possible values and the second has 8, which makes 256 per
            // pair. The second range slides with the pair: 'B' to 'I' for pair 0, 'I' to 'P' for
            // pair 7.
            EXPECT_GE(id[2 * i], 64);
            EXPECT_LE(id[2 * i], 95);
            EXPECT_GE(id[2 * i + 1], 66 + i);
            EXPECT_LE(id[2 * i + 1], 73 + i);
        }
    }
    // The system's own adapter list (or its absence) still gives 16 characters.
    SetAdapterAddressSource(nullptr);
    // Only the length is checked, since the characters depend on the machine that runs the test.
    EXPECT_EQ(ComputeComputerId().Length(), 16);
}
} // namespace
} // namespace TS50
