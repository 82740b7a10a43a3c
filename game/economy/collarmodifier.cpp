// A collar's stat modifiers, parsed from its tag texts.
#include "economy/collarmodifier.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"

using namespace TS50;

namespace
{
// The tags in the order they are compared, the stat each sets and whether it sets the multiplier.
struct TCollarTag
{
    const char* tag;
    int stat;
    bool multiplier;
};
// Each stat number indexes both arrays of the modifier without a check, so it must stay below
// kStatCount.
constexpr TCollarTag kTags[] = {
    {"digxp", 1, true},        {"maxxp", 2, false},     {"coopower", 3, false}, {"critchance", 4, false},
    {"climb", 5, false},       {"critpower", 6, false}, {"climbxp", 7, true},   {"energyxp", 8, true},
    {"dig", 9, false},         {"coospeed", 10, false}, {"feed", 11, true},     {"move", 0, true},
    {"climbspeed", 13, false}, {"digspeed", 12, true},
};
} // namespace

TCollarModifier::TCollarModifier()
{
    // One and zero are the neutral pair: a stat no tag touches comes back from Apply as it went
    // in.
    for (int i = 0; i < kStatCount; ++i)
    {
        m_multipliers[i] = 1.0f;
        m_addends[i] = 0.0f;
    }
}

TCollarModifier::TCollarModifier(const TSharedString& name, const std::vector<TSharedString>& tags)
    : TCollarModifier()
{
    m_name = name;
    for (const TSharedString& text : tags)
    {
        // A text that starts with the equals sign passes this test with an empty tag, matches no
        // entry and is logged further down.
        const int equals = text.FindChar('=', TFindFlags(), 0);
        if (equals < 0)
        {
            LogMessage("Invalid tag type for collar %s: %s", name, text);
            continue;
        }
        const TSharedString tag = text.Substring(0, equals);
        const float value = text.Substring(equals + 1).ToFloat();
        bool known = false;
        // For example, "digxp=1.5" sets the multiplier of stat 1, so Apply(1, 10) gives 15, while
        // "dig=2" sets the addend of stat 9, so Apply(9, 10) gives 12.
        for (const TCollarTag& entry : kTags)
            if (tag == entry.tag)
            {
                (entry.multiplier ? m_multipliers : m_addends)[entry.stat] = value;
                known = true;
                break;
            }
        if (!known)
            LogMessage("Invalid tag type for collar %s: %s", name, text);
    }
}

float TCollarModifier::Apply(int stat, float x) const
{
    // A negative stat also answers x unchanged.
    if (!IsStat(stat))
        return x;
    const float product = x * m_multipliers[stat];
    return product + m_addends[stat];
}
