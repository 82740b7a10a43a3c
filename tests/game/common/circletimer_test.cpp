// The circle timer: which quarter images it draws, turned how far, for a progress; and its clamping.
#include "common/circletimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
struct TDraw
{
    std::string name;
    TDrawParams params;
};

// Records every draw with the parameters it was drawn with.
class TRecordingTexture : public TTexture
{
public:
    TRecordingTexture(std::string name, std::vector<TDraw>* log) : m_name(std::move(name)), m_log(log) {}
    int32_t GetWidth() const override { return 20; }
    int32_t GetHeight() const override { return 30; }
    void Draw(const TDrawParams& params) override { m_log->push_back({m_name, params}); }

private:
    std::string m_name;
    std::vector<TDraw>* m_log;
};

constexpr float kQuarter = 1.5707964f;

class CircleTimerTest : public ::testing::Test
{
protected:
    TTexturePtr Make(const char* name) { return std::make_shared<TRecordingTexture>(name, &m_log); }
    std::shared_ptr<TCircleTimer> Timer()
    {
        TSpritePtr sprite =
            CreateCircleTimer(3, Make("back"), Make("fill"), Make("hand"), Make("alt"), Make("over"));
        return std::static_pointer_cast<TCircleTimer>(sprite);
    }
    // The draws as "name@angle" with the angle in quarter turns from 0 up to 4, two decimals.
    std::string Drawn(const TDrawParams& parent = TDrawParams(TVec2(50, 60)))
    {
        m_log.clear();
        m_timer->Draw(parent, -1);
        std::string out;
        for (const TDraw& d : m_log)
        {
            float angle = std::fmod(
                std::atan2(d.params.transform[0].y, d.params.transform[0].x) / kQuarter + 4.0f, 4.0f);
            if (angle > 3.995f || angle < 0.005f)
                angle = 0.0f;
            char text[64];
            std::snprintf(text, sizeof(text), "%s@%.2f ", d.name.c_str(), angle);
            out += text;
        }
        return out;
    }
    void SetUp() override { m_timer = Timer(); }
    std::vector<TDraw> m_log;
    std::shared_ptr<TCircleTimer> m_timer;
};
} // namespace

TEST_F(CircleTimerTest, DrawsTheQuartersTheProgressAsks)
{
    EXPECT_EQ(m_timer->GetLayer(), 3);
    EXPECT_FLOAT_EQ(m_timer->GetProgress(), 0.0f);
    const std::string ring = "back@0.00 back@1.00 back@2.00 back@3.00 ";
    const std::vector<std::pair<float, std::string>> cases = {
        // The ring and the hand at the start only.
        {0.0f, ring + "hand@0.00 hand@0.00 over@0.00 "},
        // q = 0, r = 0.6: the partial quarter turned back by 0.6, and the ring quarter before the start over
        // it.
        {0.1f, ring + "fill@3.40 back@3.00 hand@0.00 hand@0.40 over@0.00 "},
        // q = 2, r = 1: the partial quarter lies under the second full one.
        {0.5f, ring + "fill@1.00 fill@0.00 fill@1.00 hand@0.00 hand@2.00 over@0.00 "},
        {0.8f, ring + "fill@2.20 fill@0.00 fill@1.00 fill@2.00 hand@0.00 hand@3.20 over@0.00 "},
        // Four full quarters and the hand back at the start.
        {1.0f, ring + "fill@0.00 fill@1.00 fill@2.00 fill@3.00 hand@0.00 hand@0.00 over@0.00 "},
    };
    for (const auto& [progress, expected] : cases)
    {
        m_timer->SetProgress(progress);
        EXPECT_EQ(Drawn(), expected) << progress;
    }
}

TEST_F(CircleTimerTest, QuartersPivotOnTheirBottomLeftAndTheHandOnItsFoot)
{
    m_timer->SetProgress(0.3f);
    Drawn();
    for (const TDraw& d : m_log)
    {
        EXPECT_FLOAT_EQ(d.params.transform[2].x, 50.0f) << d.name;
        EXPECT_FLOAT_EQ(d.params.transform[2].y, 60.0f) << d.name;
        if (d.name == "over")
        {
            EXPECT_EQ(d.params.flags & kDrawRegistration, 0u);
            continue;
        }
        EXPECT_NE(d.params.flags & kDrawRegistration, 0u) << d.name;
        const TVec2 pivot = d.name == "hand" ? TVec2(10, 30) : TVec2(0, 30);
        EXPECT_FLOAT_EQ(d.params.registration.x, pivot.x) << d.name;
        EXPECT_FLOAT_EQ(d.params.registration.y, pivot.y) << d.name;
    }
}

TEST_F(CircleTimerTest, ProgressIsClampedAndMissingImagesAreSkipped)
{
    m_timer->SetProgress(1.7f);
    EXPECT_FLOAT_EQ(m_timer->GetProgress(), 1.0f);
    m_timer->SetProgress(-0.2f);
    EXPECT_FLOAT_EQ(m_timer->GetProgress(), 0.0f);

    m_timer = std::static_pointer_cast<TCircleTimer>(
        CreateCircleTimer(0, nullptr, Make("fill"), nullptr, nullptr, nullptr));
    m_timer->SetProgress(0.1f);
    EXPECT_EQ(Drawn(), "fill@3.40 ");
    m_timer->SetVisible(false);
    EXPECT_EQ(Drawn(), "");
}

TEST_F(CircleTimerTest, ChildrenBehindAndInFrontOfTheDial)
{
    m_timer = std::static_pointer_cast<TCircleTimer>(
        CreateCircleTimer(0, nullptr, nullptr, nullptr, nullptr, Make("over")));
    m_timer->AddChild(TSprite::Create(-1, Make("behind")));
    m_timer->AddChild(TSprite::Create(2, Make("front")));
    EXPECT_EQ(Drawn(), "behind@0.00 over@0.00 front@0.00 ");
    m_log.clear();
    m_timer->Draw(TDrawParams(), 0);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].name, "over");
}
