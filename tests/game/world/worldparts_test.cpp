// The world's parts: registration order is tick order, and changes during a tick wait for the next.
#include "world/worldparts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Checks how TWorldParts runs its parts, using a part that writes its own name into a vector held
// by the test each time it is ticked. The order of names in that vector is therefore the order of
// the ticks. A part may also carry a callback, which runs inside its tick after the name is
// recorded, so a test can change the registry in the middle of a round.
class TRecordingPart : public IWorldPart
{
public:
    TRecordingPart(std::string name, std::vector<std::string>* ticks) : m_name(std::move(name)), m_ticks(ticks)
    {
    }
    const std::string& GetName() const override { return m_name; }
    void Tick(float) override
    {
        m_ticks->push_back(m_name);
        if (m_onTick)
            m_onTick();
    }
    std::function<void()> m_onTick;

private:
    std::string m_name;
    // Not owned: the test's vector must outlive every tick of the part.
    std::vector<std::string>* m_ticks;
};
} // namespace

TEST(WorldPartsTest, PartsTickInRegistrationOrderAndRegisterOnce)
{
    std::vector<std::string> ticks;
    TWorldParts parts;
    auto characters = std::make_shared<TRecordingPart>("characters", &ticks);
    auto animals = std::make_shared<TRecordingPart>("animals", &ticks);
    auto economy = std::make_shared<TRecordingPart>("economy", &ticks);
    EXPECT_TRUE(parts.Register(characters));
    EXPECT_TRUE(parts.Register(animals));
    EXPECT_TRUE(parts.Register(economy));
    // A part already registered and a null one are both refused, so the tick below records three
    // names, not four.
    EXPECT_FALSE(parts.Register(animals));
    EXPECT_FALSE(parts.Register(nullptr));
    parts.Tick(0.1f);
    EXPECT_EQ(ticks, (std::vector<std::string>{"characters", "animals", "economy"}));

    EXPECT_EQ(parts.Find("animals"), animals);
    EXPECT_EQ(parts.Find("quests"), nullptr);
    EXPECT_TRUE(parts.Unregister(animals));
    EXPECT_FALSE(parts.Unregister(animals));
    ticks.clear();
    parts.Tick(0.1f);
    EXPECT_EQ(ticks, (std::vector<std::string>{"characters", "economy"}));
}

TEST(WorldPartsTest, ChangesDuringATickTakeEffectFromTheNext)
{
    std::vector<std::string> ticks;
    TWorldParts parts;
    auto first = std::make_shared<TRecordingPart>("first", &ticks);
    auto second = std::make_shared<TRecordingPart>("second", &ticks);
    auto late = std::make_shared<TRecordingPart>("late", &ticks);
    // Runs inside first's tick. second is unregistered before its turn and still ticks in this
    // round, while late has to wait for the next one.
    first->m_onTick = [&]
    {
        parts.Unregister(first);
        parts.Unregister(second);
        parts.Register(late);
    };
    parts.Register(first);
    parts.Register(second);
    parts.Tick(0.1f);
    EXPECT_EQ(ticks, (std::vector<std::string>{"first", "second"}));
    ticks.clear();
    parts.Tick(0.1f);
    EXPECT_EQ(ticks, (std::vector<std::string>{"late"}));
}
