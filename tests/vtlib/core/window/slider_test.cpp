/*
 * Drives TSlider from three sides: built from a script table, moved by calls and mouse events, and
 * drawn on a software device. The input tests hang the slider under a probe window inside a modal
 * dialog; the probe records the message types the slider sends it, and the dialog answers who
 * holds the mouse capture. Most of the numbers rest on one geometry, a 20-pixel thumb on a
 * 200-pixel slider, which leaves 180 pixels of travel. The drawing test has a fixture of its own
 * and reads pixels back from the render target.
 */
#include "core/window/slider.h"

#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/window/image.h"
#include "core/window/windowstyle.h"
#include "vtlib/core/render/sizedtexture.h"
#include "vtlib/core/render/texturetestfixture.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::texturetest;
using namespace TS50::wintest;

namespace
{
class SliderTest : public ::testing::Test, public TWindowFixture
{
protected:
    void SetUp() override
    {
        dialog = new TProbeModal("dialog", TRect(0, 0, 800, 600));
        manager->PushModal(dialog);
        parent = new TProbeWindow("parent", TRect(0, 0, 800, 600));
        dialog->AddChild(parent, true);
    }
    // Runs the table text as a Lua assignment and leaves the resulting global on the Lua stack,
    // from where TLuaTable picks it up. The slider joins its parent before Init. EXPECT is used
    // because gtest's ASSERT macros cannot stand in a function that returns a value.
    TSlider* MakeSlider(const std::string& table)
    {
        EXPECT_EQ(0, lua.DoLuaString(("style = " + table).c_str()));
        lua_getglobal(lua.GetState(), "style");
        TLuaTable t(lua.GetState());
        TWindowStyle style(&t);
        auto* s = static_cast<TSlider*>(TSlider::Create());
        parent->AddChild(s, true);
        s->Init(style);
        return s;
    }
    // A 200 x 20 horizontal slider with a 20 x 20 thumb.
    TSlider* Horizontal()
    {
        TSlider* s = MakeSlider("{ name = 'vol', w = 200, h = 20 }");
        // The textures arrive after Init has run, so size and thumb position have to be worked out
        // again by hand.
        s->SetThumbTextures(std::make_shared<TSizedTexture>(20, 20), std::make_shared<TSizedTexture>(20, 20));
        s->UpdateSize();
        s->PositionThumb();
        // Tests compare the whole message list, so nothing from the set-up may stay in it.
        parent->messageTypes.clear();
        return s;
    }
    TScript lua;
    TProbeModal* dialog = nullptr;
    TProbeWindow* parent = nullptr;
};
} // namespace

TEST_F(SliderTest, OrientationComesFromTheSizeUnlessGiven)
{
    EXPECT_TRUE(MakeSlider("{ w = 200, h = 20 }")->IsHorizontal());
    EXPECT_FALSE(MakeSlider("{ w = 200, h = 20, hslider = false }")->IsHorizontal());
    EXPECT_FALSE(MakeSlider("{ w = 20, h = 200 }")->IsHorizontal());
    // hslider overrules the proportions in both directions, and a number works as well as a
    // boolean.
    EXPECT_TRUE(MakeSlider("{ w = 20, h = 200, hslider = 1 }")->IsHorizontal());
}

TEST_F(SliderTest, ValuesClampAndTellTheParentAtOnceExceptQuietOnes)
{
    TSlider* quiet = MakeSlider("{ name = 'q', w = 200, h = 20, value = 0.25 }");
    EXPECT_FLOAT_EQ(0.25f, quiet->GetValue());
    EXPECT_TRUE(parent->messageTypes.empty());

    TSlider* s = Horizontal();
    s->SetValue(1.5f, false);
    EXPECT_FLOAT_EQ(1.0f, s->GetValue());
    // 1.5 clamps to 1, the full travel: 200 - 20 = 180.
    EXPECT_EQ(TPoint(180, 0), TPoint(s->GetThumb()->GetRect().left, s->GetThumb()->GetRect().top));
    s->SetValue(-0.2f, false);
    EXPECT_FLOAT_EQ(0.0f, s->GetValue());
    s->SetValue(0.5f, true);
    EXPECT_EQ(90, s->GetThumb()->GetRect().left);
    // Sent, not queued: the parent has them before any dispatch.
    EXPECT_EQ((std::vector<int>{kMsgSliderValChanged, kMsgSliderValChanged}), parent->messageTypes);
}

TEST_F(SliderTest, DragPastTheEndKeepsOneAndReleaseEndsIt)
{
    TSlider* s = Horizontal();
    EXPECT_TRUE(s->OnMouseDown(TPoint(5, 5))); // on the thumb at value 0
    EXPECT_TRUE(s->IsDragging());
    EXPECT_TRUE(dialog->IsCaptured(s));
    EXPECT_TRUE(s->OnMouseMove(TPoint(100, 5)));
    // The pointer moved 95 pixels from the press; keeping the grab offset would give 95 / 180,
    // about 0.53, not the 0.5 wanted here.
    EXPECT_FLOAT_EQ(0.5f, s->GetValue());
    s->OnMouseMove(TPoint(400, 5));
    s->OnMouseMove(TPoint(500, 5));
    EXPECT_FLOAT_EQ(1.0f, s->GetValue());
    EXPECT_TRUE(s->OnMouseUp(TPoint(500, 5)));
    EXPECT_FALSE(s->IsDragging());
    EXPECT_FALSE(dialog->IsCaptured(s));
    EXPECT_EQ((std::vector<int>{kMsgSliderValChanged, kMsgSliderValChanged, kMsgSliderValChanged,
                                kMsgSliderMouseUp}),
              parent->messageTypes);
    EXPECT_FALSE(s->OnMouseUp(TPoint(5, 5))); // no drag running
}

TEST_F(SliderTest, RailClicksPageBeforeOrAfterTheThumb)
{
    TSlider* s = Horizontal();
    s->SetValue(0.5f, true); // thumb at 90..110
    s->OnMouseDown(TPoint(30, 5));
    s->OnMouseDown(TPoint(150, 5));
    // The thumb covers 90 to 110, so 30 lies before it and 150 after it. The quiet SetValue above
    // added no message of its own.
    EXPECT_EQ((std::vector<int>{kMsgSliderPageUp, kMsgSliderPageDown}), parent->messageTypes);
    EXPECT_FALSE(s->IsDragging());
}

namespace
{
// Drawing over the software device whose textures are padded to powers of two.
class SliderDrawTest : public texturetest::TPow2Test, public TWindowFixture
{
public:
    void TearDown() override
    {
        // The window manager goes before the render fixture is torn down, while the slider may
        // still hold textures made there.
        TWindowFixture::manager.reset();
        texturetest::TPow2Test::TearDown();
    }
    TTexturePtr Solid(int w, int h, uint32_t argb)
    {
        TTexturePtr texture = CreateTexture(w, h, false, 0);
        uint32_t* p = nullptr;
        int32_t pitch = 0;
        EXPECT_TRUE(texture->Lock(&p, &pitch, 2));
        // The pitch counts pixels, not bytes, and can exceed w because the storage is padded: a
        // row of 10 may take 16. Stepping by w would skew the picture.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[y * pitch + x] = argb;
        texture->Unlock();
        return texture;
    }
};
} // namespace

TEST_F(SliderDrawTest, TheRailDrawsItsThreePicturesAlongTheSlider)
{
    auto* slider = new TSlider();
    screen->AddChild(slider, true);
    slider->SetHorizontal(true);
    slider->SetSize(60, 10);
    // Rail pictures are upright: 10 across, 8 along; a horizontal slider lays them on their side.
    slider->SetRailTextures(Solid(10, 8, 0xFF0000FFu), Solid(10, 8, 0xFFFF0000u), Solid(10, 8, 0xFF00FF00u));
    ASSERT_EQ(10, slider->GetHeight());

    ClearTarget(0xFF000000u);
    ASSERT_TRUE(texturetest::TPow2Test::renderer->BeginDraw());
    slider->Draw();
    texturetest::TPow2Test::renderer->EndDraw();
    // The end pictures take 8 pixels each, so the start covers x 0 to 7, the middle 8 to 51 and
    // the end 52 to 59.
    EXPECT_EQ(0xFF0000FFu, Pixel(4, 5)) << "start";
    EXPECT_EQ(0xFFFF0000u, Pixel(12, 2)) << "middle";
    EXPECT_EQ(0xFFFF0000u, Pixel(47, 8)) << "middle";
    EXPECT_EQ(0xFF00FF00u, Pixel(56, 5)) << "end";
    EXPECT_EQ(0xFF000000u, Pixel(30, 20)) << "outside";
    // The rail drew with the default 2D effect in plain blending without culling.
    const std::shared_ptr<T2dEffect> effect = texturetest::TPow2Test::renderer->GetDefault2dEffect();
    EXPECT_EQ(0, effect->GetBlendMode());
    EXPECT_EQ(1, effect->GetCullMode());
}
