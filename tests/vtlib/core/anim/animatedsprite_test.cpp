// Animated sprites: timeline playback, shared textures and bad animation names.
#include "core/anim/animatedsprite.h"
#include "support/testfolders.h"
#include "vtlib/core/render/texturetestfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
// One colour per 8 pixel column of the sheet, in frame order, so a pixel read back tells which
// frame was drawn: green means frame index 1.
const uint32_t kColors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// Key frames name their frames from 1 while GetFrame counts from 0, so frame="4" shows as 3. In
// wave the third key frame lasts 50 ms and the others the default 100, which makes a lap from loop
// round to loop 100 + 50 + 100 = 250 ms. The steps in the tests depend on these sums.
const char* const kFlagXml = R"XML(<sequence name="flag">
  <img name="flag.png"/>
  <framelist>
    <frame x="0" w="8" h="8"/><frame x="8" w="8" h="8"/><frame x="16" w="8" h="8"/><frame x="24" w="8" h="8"/>
  </framelist>
  <timeline name="wave" frametime="100" totaltime="400">
    <keyframe frame="1" name="start"/>
    <keyframe frame="2" name="loop" lua="Flap(1)"/>
    <keyframe frame="3" time="50"/>
    <keyframe frame="4" jumpto="loop"/>
  </timeline>
  <timeline name="once" frametime="10" totaltime="30">
    <keyframe frame="2"/>
    <keyframe frame="3" switchtotimeline="rest"/>
    <keyframe frame="1"/>
  </timeline>
  <timeline name="rest" totaltime="100"><keyframe frame="4" time="pause"/><keyframe frame="1"/></timeline>
  <timeline name="spin" totaltime="100">
    <keyframe frame="1" time="0" jumpto="b" name="a"/><keyframe frame="2" time="0" name="b" jumpto="a"/>
  </timeline>
  <timeline name="blink" totaltime="100"><keyframe frame="1" time="30"/><keyframe time="30"/></timeline>
</sequence>)XML";

class AnimatedSpriteTest : public TTextureTest
{
protected:
    void SetUp() override
    {
        TTextureTest::SetUp();
        RegisterAnimationFactories();
        std::vector<uint32_t> pixels(32 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[size_t(y * 32 + x)] = kColors[x / 8];
        WritePng("flag.png", 32, 8, pixels);
        WriteFile("assets/flag.xml", kFlagXml);
        BuildFileIndex();
    }
};
} // namespace

TEST_F(AnimatedSpriteTest, TimelinesPlayWithPausesJumpsSwitchesAndLua)
{
    TAnimatedSpritePtr sprite = TAnimatedSprite::Create(0);
    ASSERT_TRUE(sprite->SetAnimation("flag"));
    std::vector<std::string> statements;
    // The handler just stores the statement text, so the test can count when key frames fire
    // without running Lua. The lambda refers to the local vector, which is declared after the
    // sprite but outlives the last Advance.
    sprite->SetLuaHandler([&](const TSharedString& s) { statements.push_back(s.CStr()); });
    EXPECT_FALSE(sprite->Play("missing"));
    ASSERT_TRUE(sprite->Play("wave"));
    EXPECT_EQ(sprite->GetFrame(), 0);
    // At 99 ms the first key frame still has 1 ms left; the next step of 1 lands exactly on the
    // border and already shows the second one.
    sprite->Advance(99);
    EXPECT_EQ(sprite->GetFrame(), 0);
    sprite->Advance(1);
    EXPECT_EQ(sprite->GetFrame(), 1);
    EXPECT_EQ(statements, std::vector<std::string>{"Flap(1)"}) << "run when the key frame is reached";
    // From 100 ms this passes the rest of loop (100) and the 50 ms key frame, so it ends at 250 ms
    // just as the fourth key frame begins.
    sprite->Advance(100 + 50);
    EXPECT_EQ(sprite->GetFrame(), 3);
    // The fourth key frame is shown for its full 100 ms before its jump is taken, which reaches
    // loop again and runs its Lua a second time.
    sprite->Advance(100);
    EXPECT_EQ(sprite->GetFrame(), 1) << "the jump goes back to the key frame called loop";
    EXPECT_EQ(statements.size(), 2u);
    // A long step walks every key frame it passes.
    sprite->Advance(250 * 4);
    EXPECT_EQ(statements.size(), 6u);
    EXPECT_EQ(sprite->GetFrame(), 1);

    // A switch continues at the other timeline's start, which pauses on its first key frame.
    ASSERT_TRUE(sprite->Play("once"));
    // Two key frames of 10 ms are used up, and the switch on the second one then takes effect, so
    // the third key frame of once is not reached.
    sprite->Advance(20);
    EXPECT_EQ(sprite->GetTimeline()->GetName(), "rest");
    EXPECT_EQ(sprite->GetFrame(), 3);
    EXPECT_FALSE(sprite->IsPlaying());
    sprite->Advance(1000);
    EXPECT_EQ(sprite->GetFrame(), 3) << "paused";

    // Key frames of no time that jump to each other do not hang the caller.
    ASSERT_TRUE(sprite->Play("spin"));
    // Both key frames last 0 ms, so the step can use up no time by walking them; the test passes
    // if Advance returns at all and the sprite still counts as playing.
    sprite->Advance(10);
    EXPECT_TRUE(sprite->IsPlaying());

    // A key frame without a frame hides the picture; after the last key frame the timeline starts again.
    ASSERT_TRUE(sprite->Play("blink"));
    sprite->Advance(30);
    EXPECT_EQ(sprite->GetFrame(), -1);
    sprite->Advance(30);
    EXPECT_EQ(sprite->GetFrame(), 0);

    // The default timeline of a definition without timelines plays every frame for 50 ms.
    WriteFile("assets/plain.xml", R"(<s><img name="flag.png"/><framelist><frame w="8" h="8"/>
        <frame x="8" w="8" h="8"/></framelist></s>)");
    BuildFileIndex();
    ASSERT_TRUE(sprite->SetAnimation("plain.xml"));
    // The definition has no timeline element, so the reader supplies one called main with a key
    // frame per frame.
    ASSERT_TRUE(sprite->Play("main"));
    sprite->Advance(50);
    EXPECT_EQ(sprite->GetFrame(), 1);
    sprite->Advance(50);
    EXPECT_EQ(sprite->GetFrame(), 0);
}

TEST_F(AnimatedSpriteTest, SpritesSharingATextureDrawTheirOwnFrames)
{
    TAnimatedSpritePtr a = TAnimatedSprite::Create(0), b = TAnimatedSprite::Create(0);
    ASSERT_TRUE(a->SetAnimation("flag.xml"));
    ASSERT_TRUE(b->SetAnimation("flag.xml"));
    // The two sprites get the same texture object, so the frame number has to live in the sprite:
    // otherwise b's SetFrame(2) would also change what a shows.
    ASSERT_EQ(a->GetAnimatedTexture(), b->GetAnimatedTexture());
    a->SetFrame(1);
    b->SetFrame(2);
    a->SetFrame(9);
    EXPECT_EQ(a->GetFrame(), 1) << "frames outside the texture are ignored";
    a->GetDrawParams().flags |= kDrawRegistration;
    b->GetDrawParams().flags |= kDrawRegistration;
    ClearTarget(0xFF000000);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    a->Draw(TDrawParams(TVec2(4, 4)), -1);
    // Drawn 16 pixels to the right of a, so the two 8 pixel squares do not overlap and their
    // colours can be read apart.
    b->Draw(TDrawParams(TVec2(20, 4)), -1);
    renderer->End2d();
    renderer->EndDraw();
    EXPECT_EQ(Pixel(6, 6), kColors[1]);
    EXPECT_EQ(Pixel(22, 6), kColors[2]);

    const TRect r = b->GetRect(TDrawParams(TVec2(20, 4)), 0);
    // The width is that of one frame, 8, not that of the 32 pixel sheet.
    EXPECT_EQ(r.right - r.left, 8);

    // A bad name keeps the old animation, as does a texture that is no animation.
    TAnimatedTexturePtr before = a->GetAnimatedTexture();
    EXPECT_FALSE(a->SetAnimation("nosuch.xml"));
    EXPECT_FALSE(a->SetAnimation("flag.png"));
    EXPECT_FALSE(a->SetAnimation(""));
    a->SetTexture(CreateTexture(4, 4, true, 0));
    a->SetTexture(nullptr);
    EXPECT_EQ(a->GetAnimatedTexture(), before);
    EXPECT_EQ(a->GetTexture(), before);
    EXPECT_EQ(a->GetFrame(), 1);
}

// The bundled banner (XML) and sparkle (the older binary form, with its script): both load and play.
TEST_F(AnimatedSpriteTest, TheSampleBannerAndSparklePlayTheirTimelines)
{
    std::filesystem::create_directories(Path("assets/anims"));
    for (const char* name : {"flag.xml", "flag.png", "sparkle.anm", "sparkle.png"})
        std::filesystem::copy_file(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" /
                                       "anims" / name,
                                   Path(std::string("assets/anims/") + name));
    BuildFileIndex();
    // The ".anm" reader is behind this setting; with it off, the sparkle would fail to load even
    // though its file is there.
    SetConfig("animreadoldscript", "1");
    TAnimatedSpritePtr banner = TAnimatedSprite::Create(0);
    ASSERT_TRUE(banner->SetAnimation("anims/flag.xml"));
    std::vector<std::string> statements;
    banner->SetLuaHandler([&](const TSharedString& s) { statements.push_back(s.CStr()); });
    ASSERT_TRUE(banner->Play("main"));
    // Three steps of 90 ms are expected to bring the banner from its first frame to frame index 3.
    banner->Advance(90 * 3);
    EXPECT_EQ(banner->GetFrame(), 3);
    EXPECT_TRUE(statements.empty());
    // The gust counts itself in Lua each time it comes round again.
    ASSERT_TRUE(banner->Play("gust"));
    banner->Advance(1);
    banner->Advance(40 * 4 + 400 + 40);
    EXPECT_EQ(statements.size(), 2u);
    // The count check above does not stop the test when it fails, so this guards the access to the
    // first element.
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements[0], "gFlagGusts = ( gFlagGusts or 0 ) + 1");

    TAnimatedSpritePtr sparkle = TAnimatedSprite::Create(0);
    ASSERT_TRUE(sparkle->SetAnimation("anims/sparkle.anm"));
    ASSERT_TRUE(sparkle->Play("main"));
    // The starting frame is recorded instead of assumed; the check after the step needs just a
    // different one.
    const int first = sparkle->GetFrame();
    sparkle->Advance(200);
    EXPECT_TRUE(sparkle->IsPlaying());
    EXPECT_NE(sparkle->GetFrame(), first) << "the sparkle moves on through its frames";
    SetConfig("animreadoldscript", "0");
    // Reader errors begin with "Animation " and the file name, so finding none shows that both
    // definitions were read without complaint.
    EXPECT_EQ(Log().find("Animation "), std::string::npos) << Log();
}
