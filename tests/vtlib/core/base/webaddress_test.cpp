// Which texts the engine treats as web addresses: the scheme in any case, something after it, no control
// characters.
#include "core/base/webaddress.h"

#include <gtest/gtest.h>

namespace TS50
{
TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAPlaceAfterTheSchemeCount)
{
    struct TCase
    {
        const char* address;
        bool web;
    };
    const TCase cases[] = {
        {"http://example.com", true},
        {"HTTPS://example.com/a?b=c", true},
        {"hTtP://x", true},
        {"http://", false},
        {"https://", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"httpx://example.com", false},
        {"", false},
        {"http:/example.com", false},
        {"https://a\nb", false},
        {"http://a\x7f", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

TEST(WebAddressTest, StartsWithNoCaseFoldsAsciiLettersOnly)
{
    EXPECT_TRUE(StartsWithNoCase("HTTPS://x", "https:"));
    EXPECT_TRUE(StartsWithNoCase("https:", "HTTPS:"));
    EXPECT_TRUE(StartsWithNoCase("anything", ""));
    EXPECT_FALSE(StartsWithNoCase("http", "https:"));
    EXPECT_FALSE(StartsWithNoCase("HTTP[", "http{")); // '[' and '{' differ by the case bit but are no letters
    EXPECT_FALSE(StartsWithNoCase("\xc9t", "\xe9t")); // nor are Latin-1 letters
}
} // namespace TS50
