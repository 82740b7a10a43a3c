/*
 * Checks how an image window gets its scale, size, flags and texture name. Scaling and naming are
 * static functions and are tested on plain values; the other tests put a TImage into a modal
 * dialog. There the size follows from a texture given directly or from a style, which is written
 * as a Lua table and read by Init.
 */
#include "core/window/image.h"

#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/window/windowstyle.h"
#include "vtlib/core/render/sizedtexture.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::texturetest;
using namespace TS50::wintest;

namespace
{
class ImageTest : public ::testing::Test, public TWindowFixture
{
protected:
    void SetUp() override
    {
        dialog = new TProbeModal("dialog", TRect(0, 0, 800, 600));
        manager->PushModal(dialog);
    }
    std::unique_ptr<TWindowStyle> Style(const std::string& table)
    {
        EXPECT_EQ(0, lua.DoLuaString(("style = " + table).c_str()));
        lua_getglobal(lua.GetState(), "style");
        // The wrapper is given only the Lua state, so the table has to be on top of the stack by
        // now. TWindowStyle receives a bare pointer to the wrapper, so tables keeps it alive for
        // the rest of the test.
        tables.emplace_back(new TLuaTable(lua.GetState()));
        return std::unique_ptr<TWindowStyle>(new TWindowStyle(tables.back().get()));
    }
    // Declared before tables and so destroyed after them, because the wrappers need this state
    // while they exist.
    TScript lua;
    std::vector<std::unique_ptr<TLuaTable>> tables;
    TProbeModal* dialog = nullptr;
};
} // namespace

TEST(ImageAutoScale, StretchesToTheScreenByHeightFirst)
{
    // Height decides: 600 / 768 = 0.78125, and 1024 x 300 gets 600 / 300 = 2 although that makes
    // it wider than the screen. A side of zero gives a scale of 1.
    struct Case
    {
        int w, h;
        float scale;
    } cases[] = {{400, 300, 2.0f}, {1024, 768, 0.78125f}, {1024, 300, 2.0f}, {800, 0, 1.0f}, {0, 600, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.scale, TImage::AutoScale(800, 600, c.w, c.h)) << c.w << "x" << c.h;
}

TEST(ImageTextureName, LoadOptionsAreAppendedWithTheirCommas)
{
    EXPECT_EQ(TSharedString("bg.png"), TImage::MakeTextureName("bg.png", false, false));
    EXPECT_EQ(TSharedString("bg.png?alpha,"), TImage::MakeTextureName("bg.png", true, false));
    EXPECT_EQ(TSharedString("bg.png?mipmap,"), TImage::MakeTextureName("bg.png", false, true));
    EXPECT_EQ(TSharedString("bg.png?alpha,mipmap,"), TImage::MakeTextureName("bg.png", true, true));
}

TEST_F(ImageTest, SizesToTheScaledTextureAndSwapsWhenTurned)
{
    auto* image = new TImage(true);
    dialog->AddChild(image, true);
    EXPECT_TRUE(image->GetFlags() & kWinOpaque);
    EXPECT_TRUE(image->GetFlags() & kWinMarker);

    image->SetTexture(std::make_shared<TSizedTexture>(100, 50), 1.0f);
    EXPECT_EQ(100, image->GetWidth());
    EXPECT_EQ(50, image->GetHeight());
    image->SetRotated(true);
    EXPECT_EQ(50, image->GetWidth());
    EXPECT_EQ(100, image->GetHeight());
    // Turned back first, so that the sizes below are read unswapped.
    image->SetRotated(false);
    // Halves round up: 101 * 0.5 = 50.5, 51 * 0.5 = 25.5.
    image->SetTexture(std::make_shared<TSizedTexture>(101, 51), 0.5f);
    EXPECT_EQ(51, image->GetWidth());
    EXPECT_EQ(26, image->GetHeight());
    EXPECT_EQ(image, TImage::DynamicCast(image));
    TWindow plain;
    EXPECT_EQ(nullptr, TImage::DynamicCast(&plain));
}

TEST_F(ImageTest, StyleSetsFlipsTurnAndTransparency)
{
    auto* image = static_cast<TImage*>(TImage::Create());
    dialog->AddChild(image, true);
    auto style = Style("{ name = 'pic', hflip = true, vflip = true, rotate = true, alpha = true }");
    image->Init(*style);
    EXPECT_EQ(kDrawFlipX | kDrawFlipY, image->GetDrawFlags());
    EXPECT_TRUE(image->IsRotated());
    // A new image starts out opaque, and alpha = true in the style takes that flag away.
    EXPECT_FALSE(image->GetFlags() & kWinOpaque);
    EXPECT_EQ(TSharedString("pic"), image->GetName());
}

TEST_F(ImageTest, WithoutAPictureTheStyleSizeStandsAndNothingIsDrawn)
{
    auto* image = static_cast<TImage*>(TImage::Create());
    dialog->AddChild(image, true);
    auto style = Style("{ image = 'no/such/picture.png', x = 10, y = 20, w = 30, h = 40 }");
    image->Init(*style);
    EXPECT_EQ(nullptr, image->GetTexture());
    // The rectangle holds edges, not sizes: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(TRect(10, 20, 40, 60), image->GetRect());
    image->Draw(); // nothing to draw, nothing to fail
}
