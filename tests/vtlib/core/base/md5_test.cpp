// The engine's MD5 against the test suite of RFC 1321.
#include "core/base/md5.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;

// HexDigest has to return 32 lowercase digits, since the strings are compared as they stand. The
// empty text counts as valid input.
TEST(MD5Test, MatchesTheTestSuiteOfTheRfc)
{
    const struct
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMD5::HexDigest(c.text, std::string(c.text).size()), c.digest) << c.text;
}

TEST(MD5Test, PiecewiseUpdatesGiveTheSameDigestAcrossBlockEdges)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += char('a' + i % 26);
    const std::string whole = TMD5::HexDigest(text.data(), text.size());
    // MD5 works on blocks of 64 bytes. Steps just below, at and above that size leave different
    // remainders between calls: after two steps of 55 bytes, one block is done and 46 bytes wait.
    for (size_t step : {1u, 7u, 55u, 56u, 63u, 64u, 65u})
    {
        TMD5 md5;
        // The last piece is shorter when the step does not divide 300.
        for (size_t at = 0; at < text.size(); at += step)
            md5.Update(text.data() + at, std::min(step, text.size() - at));
        uint8_t digest[16];
        md5.Final(digest);
        char hex[33];
        // Each call writes two digits and a zero, and the next pair overwrites that zero; the last
        // one ends the string at hex[32].
        for (int i = 0; i < 16; ++i)
            snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), whole) << step;
    }
}
