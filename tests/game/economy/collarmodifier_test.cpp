// Collar modifiers: tags into multipliers and addends, bad texts, later tags, unknown stats, worn collars in
// turn.
#include "support/logcapture.h"

#include "economy/collarmodifier.h"

#include <gtest/gtest.h>

using namespace TS50;

TEST(CollarModifier, TagsSetTheirStatsMultiplierOrAddend)
{
    // maxxp adds and move multiplies: 100 + 20 gives 120 and 2 × 1.5 gives 3, while stat 7, named
    // by no tag, hands its value back.
    const TCollarModifier collar("redcollar", {"maxxp=20", "move=1.5"});
    EXPECT_EQ(collar.GetName(), TSharedString("redcollar"));
    EXPECT_FLOAT_EQ(collar.Apply(2, 100.0f), 120.0f);
    EXPECT_FLOAT_EQ(collar.Apply(0, 2.0f), 3.0f);
    EXPECT_FLOAT_EQ(collar.Apply(7, 5.0f), 5.0f);

    // Every tag reaches its own stat and only the half of the pair that the stat uses.
    struct TCase
    {
        const char* text;
        int stat;
        float expected; // Apply(stat, 10)
    };
    // An input of 10 with a tag value of 2 tells the two kinds apart: 20 means the stat
    // multiplies, 12 means it adds.
    const TCase cases[] = {
        {"move=2", 0, 20},       {"digxp=2", 1, 20},       {"maxxp=2", 2, 12},     {"coopower=2", 3, 12},
        {"critchance=2", 4, 12}, {"climb=2", 5, 12},       {"critpower=2", 6, 12}, {"climbxp=2", 7, 20},
        {"energyxp=2", 8, 20},   {"dig=2", 9, 12},         {"coospeed=2", 10, 12}, {"feed=2", 11, 20},
        {"digspeed=2", 12, 20},  {"climbspeed=2", 13, 12},
    };
    for (const TCase& test : cases)
    {
        const TCollarModifier one("c", {test.text});
        // Every stat is asked, not just the tagged one, so a tag that also reached another stat
        // would fail here.
        for (int stat = 0; stat < TCollarModifier::kStatCount; ++stat)
            EXPECT_FLOAT_EQ(one.Apply(stat, 10.0f), stat == test.stat ? test.expected : 10.0f)
                << test.text << " stat " << stat;
    }
}

TEST(CollarModifier, ALaterTagReplacesAndBadTextsAreLoggedAndSkipped)
{
    testsupport::TLogCapture log;
    const TCollarModifier twice("c", {"climb=2", "climb=2"});
    EXPECT_FLOAT_EQ(twice.Apply(5, 1.0f), 3.0f) << "the same tag twice keeps its value, never adds up";
    // The later tag wins outright: the addend is 3, neither the earlier 2 nor their sum 5.
    const TCollarModifier later("c", {"climb=2", "climb=3"});
    EXPECT_FLOAT_EQ(later.GetAddend(5), 3.0f);

    // Only maxxp=4 is taken. An unknown name, a tag without "=" and a capital letter are each
    // logged with the collar's name, and none of them stops the tags after it, so stat 2 still
    // gets 10 + 4 = 14.
    const TCollarModifier bad("bluecollar", {"speed=2", "digxp", "Move=3", "maxxp=4"});
    for (int stat = 0; stat < TCollarModifier::kStatCount; ++stat)
    {
        if (stat != 2)
        {
            EXPECT_FLOAT_EQ(bad.Apply(stat, 10.0f), 10.0f) << stat;
        }
    }
    EXPECT_FLOAT_EQ(bad.Apply(2, 10.0f), 14.0f);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Invalid tag type for collar bluecollar: speed=2"), std::string::npos) << text;
    EXPECT_NE(text.find("Invalid tag type for collar bluecollar: digxp"), std::string::npos) << text;
    EXPECT_NE(text.find("Invalid tag type for collar bluecollar: Move=3"), std::string::npos)
        << "case matters";

    // A value that is no number reads as 0.
    EXPECT_FLOAT_EQ(TCollarModifier("c", {"digxp=abc"}).Apply(1, 7.0f), 0.0f);
    // Only the first "=" splits.
    EXPECT_FLOAT_EQ(TCollarModifier("c", {"maxxp=2=3"}).GetAddend(2), 2.0f);
}

TEST(CollarModifier, StatsOutsideTheTableAnswerTheValueAndCollarsApplyInTurn)
{
    const TCollarModifier empty;
    EXPECT_TRUE(empty.GetName().IsEmpty());
    const TCollarModifier all("c", {"maxxp=10", "move=2"});
    // The table of tags above ends at stat 13, so 14 is the first index past it, and -1 checks the
    // lower end.
    EXPECT_FLOAT_EQ(all.Apply(14, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(all.Apply(100, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(all.Apply(-1, 5.0f), 5.0f);

    // Two worn collars work by feeding the result of one into the next: 100 + 10 + 5 = 115 for the
    // addends and 1 × 2 × 3 = 6 for the multipliers.
    const TCollarModifier first("a", {"maxxp=10", "move=2"});
    const TCollarModifier second("b", {"maxxp=5", "move=3"});
    EXPECT_FLOAT_EQ(second.Apply(2, first.Apply(2, 100.0f)), 115.0f);
    EXPECT_FLOAT_EQ(second.Apply(0, first.Apply(0, 1.0f)), 6.0f);
}
