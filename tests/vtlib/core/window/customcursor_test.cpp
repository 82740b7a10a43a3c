/*
 * Checks how a picture given to SetCustomCursor becomes the mouse cursor: the size its image
 * takes, where the transparency comes from, and whether it serves as a hardware cursor or is drawn
 * as a sprite. The fixture joins a texture test, which brings the renderer and readable pixels, to
 * a window fixture, which brings the manager and the event route. Tests set a cursor, find its
 * window through GetCustomCursorWindow, and read back the image, sprite or mouse state. That
 * window lives and dies with the window manager, which therefore has to go before the renderer.
 */
#include "core/window/customcursor.h"

#include "vtlib/core/render/texturetestfixture.h"
#include "windowtestsupport.h"

#include <functional>

using namespace TS50;
using namespace TS50::texturetest;
using namespace TS50::wintest;

namespace
{
// Colours are 0xAARRGGBB. Magenta is the colour key, so a picture without a telling alpha channel
// is clear wherever it holds this value.
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlack = 0xFF000000u;

// A picture that can never be locked.
class TUnlockableTexture : public TTexture
{
public:
    int32_t GetWidth() const override { return 32; }
    int32_t GetHeight() const override { return 32; }
    // Fails without writing to either output, so the caller gets no pixel pointer and no pitch to
    // work with.
    bool Lock(uint32_t**, int32_t*, int32_t) override { return false; }
};

class CustomCursorTest : public TTextureTest, public TWindowFixture
{
public:
    void SetUp() override
    {
        TTextureTest::SetUp();
        // This window fills the 800 x 600 root beneath the cursor window, so its trace shows
        // whether events still get past the cursor.
        dialog = new TProbeWindow("under", TRect(0, 0, 800, 600));
        screen->AddChild(dialog, true);
    }
    void TearDown() override
    {
        // The cursor window and its textures go before the renderer and the texture cache.
        TWindowFixture::manager.reset();
        TTextureTest::TearDown();
    }

    // A picture of w x h filled by fill(x, y).
    TTexturePtr Picture(int w, int h, bool alpha, const std::function<uint32_t(int, int)>& fill)
    {
        TTexturePtr texture = CreateTexture(w, h, alpha, 0);
        uint32_t* p = nullptr;
        int32_t pitch = 0;
        // The pitch is counted in pixels, not bytes, because it indexes a uint32_t pointer: with a
        // pitch of 64, pixel (3, 2) is p[2 * 64 + 3] = p[131].
        EXPECT_TRUE(texture->Lock(&p, &pitch, 2));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[y * pitch + x] = fill(x, y);
        texture->Unlock();
        return texture;
    }
    // Magenta with an opaque red square in the top-left 8 x 8, and one more visible pixel where asked.
    TTexturePtr KeyedPicture(int size, int extraX = -1, int extraY = -1)
    {
        // The default extraX and extraY of -1 match no pixel, which leaves just the corner square
        // visible. The picture is made without alpha, so the key alone decides what is clear.
        return Picture(size, size, false,
                       [=](int x, int y)
                       { return ((x < 8 && y < 8) || (x == extraX && y == extraY)) ? kRed : kMagenta; });
    }
    uint32_t CursorPixel(int x, int y)
    {
        TTexturePtr image = GetCustomCursorWindow()->GetCursorImage();
        // The rows follow each other without padding, so (20, 20) of an image 32 wide is entry 20
        // * 32 + 20 = 660.
        return Pixels(image)[size_t(y) * image->GetWidth() + x];
    }

    TProbeWindow* dialog = nullptr;
};
} // namespace

// Size is settled first. A 48 x 48 picture whose visible pixels all lie in the top-left 32 x 32 is
// cut down to 32, but one visible pixel at column 40 or row 32 keeps it at 48 and rules out the
// hardware cursor. Row 32 is the nearest failing case, as the corner ends at row 31.
TEST_F(CustomCursorTest, ChoosesTheHardwareCursorOnlyForA32By32ImageWithoutPartialAlpha)
{
    struct Case
    {
        const char* what;
        // A function, so that each picture is created when its case comes up in the loop.
        std::function<TTexturePtr(CustomCursorTest&)> make;
        // The expected side of the cursor image, which may differ from the picture's own: the 16 x
        // 16 picture gives 32.
        int size;
        bool hardware;
    } cases[] = {
        {"32 x 32 on magenta", [](CustomCursorTest& t) { return t.KeyedPicture(32); }, 32, true},
        {"48 x 48 drawn only in its corner", [](CustomCursorTest& t) { return t.KeyedPicture(48); }, 32,
         true},
        {"48 x 48 with a pixel at column 40", [](CustomCursorTest& t) { return t.KeyedPicture(48, 40, 3); },
         48, false},
        {"48 x 48 with a pixel just past the corner",
         [](CustomCursorTest& t) { return t.KeyedPicture(48, 3, 32); }, 48, false},
        {"16 x 16 grows to the device size", [](CustomCursorTest& t) { return t.KeyedPicture(16); }, 32,
         true},
        {"soft shadow",
         [](CustomCursorTest& t) {
             // Columns 8 to 11 have alpha 0x80, neither clear nor opaque. The size still fits, so
             // the partial alpha alone turns the hardware cursor off.
             return t.Picture(32, 32, true,
                              [](int x, int) { return x < 8 ? kRed : (x < 12 ? 0x80000000u : 0u); });
         },
         32, false},
        {"clear and opaque alpha",
         [](CustomCursorTest& t)
         { return t.Picture(32, 32, true, [](int x, int) { return x < 8 ? kRed : 0x00FFFFFFu; }); },
         32, true},
    };
    for (const Case& c : cases)
    {
        SetCustomCursor(c.make(*this), TPoint(1, 1));
        TCustomCursor* cursor = GetCustomCursorWindow();
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(cursor->GetCursorImage(), nullptr) << c.what;
        EXPECT_EQ(c.size, cursor->GetCursorImage()->GetWidth()) << c.what;
        EXPECT_EQ(c.size, cursor->GetCursorImage()->GetHeight()) << c.what;
        // The image carries alpha even when the picture had none, since keyed pixels have to be
        // stored as clear ones.
        EXPECT_TRUE(cursor->GetCursorImage()->HasAlpha()) << c.what;
        EXPECT_EQ(c.hardware, cursor->IsHardware()) << c.what;
        // The sprite refers to the same texture object as the cursor, not to a copy.
        EXPECT_EQ(cursor->GetCursorImage(), cursor->GetSprite()->GetTexture()) << c.what;
    }
}

TEST_F(CustomCursorTest, TheColourKeyOrTheAlphaChannelGivesTheTransparency)
{
    SetCustomCursor(KeyedPicture(32), TPoint(0, 0));
    EXPECT_EQ(kRed, CursorPixel(2, 2));
    EXPECT_EQ(0x00FF00FFu, CursorPixel(20, 20)) << "magenta keeps its colour and becomes clear";

    // An alpha channel with every pixel opaque says nothing: the key applies.
    SetCustomCursor(Picture(32, 32, true, [](int x, int) { return x < 4 ? kRed : kMagenta; }), TPoint(0, 0));
    EXPECT_EQ(0x00FF00FFu, CursorPixel(20, 20));
    EXPECT_TRUE(GetCustomCursorWindow()->IsHardware());

    // With a clear pixel anywhere the alpha channel is copied as it is, magenta included.
    SetCustomCursor(Picture(32, 32, true, [](int x, int) { return x == 0 ? 0u : kMagenta; }), TPoint(0, 0));
    // Column 0 alone is clear, and that is enough to switch the key off for the whole picture, so
    // this magenta stays opaque.
    EXPECT_EQ(kMagenta, CursorPixel(20, 20));
    EXPECT_EQ(0u, CursorPixel(0, 5));
}

TEST_F(CustomCursorTest, AReusedImageKeepsNothingOfTheLargerPictureBefore)
{
    SetCustomCursor(Picture(32, 32, false, [](int, int) { return kRed; }), TPoint(0, 0));
    // Holding this pointer keeps the first image alive, so the comparison below cannot match a new
    // texture that happens to reuse its address.
    const TTexturePtr first = GetCustomCursorWindow()->GetCursorImage();
    SetCustomCursor(KeyedPicture(16), TPoint(0, 0));
    EXPECT_EQ(first, GetCustomCursorWindow()->GetCursorImage()) << "same size, same image";
    EXPECT_EQ(kRed, CursorPixel(2, 2));
    // The shift leaves the alpha byte. The earlier picture was opaque red here, so a leftover
    // pixel would read 0xFF.
    EXPECT_EQ(0u, CursorPixel(20, 20) >> 24) << "outside the small picture is clear";
    EXPECT_EQ(0u, CursorPixel(31, 31) >> 24);
}

TEST_F(CustomCursorTest, APictureThatCannotBeLockedLeavesTheCursorAsItWas)
{
    // The starting cursor is 48 wide and not hardware. The picture that fails is 32 x 32, so a
    // half-done change would show in the size or the hardware state.
    SetCustomCursor(KeyedPicture(48, 40, 3), TPoint(0, 0));
    TCustomCursor* cursor = GetCustomCursorWindow();
    const TTexturePtr image = cursor->GetCursorImage();
    SetCustomCursor(std::make_shared<TUnlockableTexture>(), TPoint(3, 3));
    EXPECT_NE(Log().find("Texturelock failed for TCustomCursor"), std::string::npos);
    EXPECT_EQ(image, cursor->GetCursorImage());
    EXPECT_FALSE(cursor->IsHardware());
    EXPECT_EQ(48, cursor->GetCursorImage()->GetWidth());
}

TEST_F(CustomCursorTest, OneOverlayWindowWatchesTheMouseAndPassesEveryEventOn)
{
    SetCustomCursor(KeyedPicture(32), TPoint(1, 1));
    TCustomCursor* cursor = GetCustomCursorWindow();
    SetCustomCursor(KeyedPicture(48, 40, 3), TPoint(2, 2));
    EXPECT_EQ(cursor, GetCustomCursorWindow()) << "made once";
    EXPECT_EQ(TSharedString("TCustomCursor"), cursor->GetName());
    EXPECT_EQ(TRect(0, 0, 800, 600), cursor->GetRect()) << "sized to the root window";
    // No mouse event has come yet, and until one does the cursor counts as outside.
    EXPECT_TRUE(cursor->IsMouseOutside());

    Send(kEventMouseMove, 120, 80);
    EXPECT_EQ(TPoint(120, 80), cursor->GetMousePosition());
    EXPECT_FALSE(cursor->IsMouseOutside());
    EXPECT_TRUE(TWindowFixture::manager->GetTopModal()->IsCaptured(cursor));
    ASSERT_FALSE(Trace().empty());
    EXPECT_EQ("under:move", Trace().back()) << "the window below still hears the move";

    // Leaving undoes both effects of the first move: the cursor is outside again and lets go of
    // the mouse capture.
    Send(kEventMouseLeave);
    EXPECT_TRUE(cursor->IsMouseOutside());
    EXPECT_FALSE(TWindowFixture::manager->GetTopModal()->IsCaptured(cursor));
}

TEST_F(CustomCursorTest, TheSpriteIsDrawnAtTheMouseByItsHotSpotOnlyWhileTheMouseIsInside)
{
    // 40 x 40 opaque red: too large for the device cursor, so it is drawn.
    SetCustomCursor(Picture(40, 40, false, [](int, int) { return kRed; }), TPoint(4, 4));
    TCustomCursor* cursor = GetCustomCursorWindow();
    ASSERT_FALSE(cursor->IsHardware());

    auto draw = [&]
    {
        // Clearing on every call means a red pixel can only come from this draw.
        ClearTarget(kBlack);
        ASSERT_TRUE(TTextureTest::renderer->BeginDraw());
        cursor->Draw();
        TTextureTest::renderer->EndDraw();
    };
    draw();
    EXPECT_EQ(kBlack, Pixel(12, 12)) << "never moved inside yet";

    Send(kEventMouseMove, 10, 10);
    draw();
    // The mouse at 10 less the hot spot at 4 puts the sprite's edge at 6, and 40 pixels from there
    // end at 45. So (6, 6) and (45, 45) are its opposite corners and (5, 5) lies just outside.
    EXPECT_EQ(kRed, Pixel(6, 6)) << "the hot spot sits on the mouse";
    EXPECT_EQ(kBlack, Pixel(5, 5));
    EXPECT_EQ(kRed, Pixel(45, 45));

    Send(kEventMouseLeave);
    draw();
    EXPECT_EQ(kBlack, Pixel(12, 12));
}

TEST_F(CustomCursorTest, ADeviceResetRebuildsTheImageFromTheCurrentPicture)
{
    TTexturePtr picture = KeyedPicture(32);
    SetCustomCursor(picture, TPoint(5, 6));
    TCustomCursor* cursor = GetCustomCursorWindow();
    // The reset lost the picture's contents and they came back with a visible pixel outside the corner.
    uint32_t* p = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(picture->Lock(&p, &pitch, 2));
    // p[0] is pixel (0, 0), red until now. The cursor image is a separate texture, so the green
    // gets there only through a rebuild.
    p[0] = 0xFF00FF00u;
    picture->Unlock();

    // The listener is given neither cursor nor picture, so the picture and hot spot must be the
    // ones the cursor already remembers.
    TCustomCursorTextureListener listener;
    EXPECT_TRUE(listener.Run()) << "the listener keeps running";
    EXPECT_EQ(0xFF00FF00u, CursorPixel(0, 0));
    EXPECT_EQ(TPoint(5, 6), cursor->GetHotSpot());
    EXPECT_TRUE(cursor->IsHardware());
    // The hot spot (5, 6) must survive the rebuild as the sprite's registration point.
    EXPECT_FLOAT_EQ(5.0f, cursor->GetSprite()->GetDrawParams().registration.x);
    EXPECT_FLOAT_EQ(6.0f, cursor->GetSprite()->GetDrawParams().registration.y);
    EXPECT_EQ(kDrawRegistration, cursor->GetSprite()->GetDrawParams().flags);
}

TEST_F(CustomCursorTest, TheWindowManagerTakesTheCursorWindowWithIt)
{
    SetCustomCursor(KeyedPicture(32), TPoint(0, 0));
    ASSERT_NE(GetCustomCursorWindow(), nullptr);
    TWindowFixture::manager.reset();
    // The accessor has to answer null once the window is destroyed, or later callers would follow
    // a dangling pointer.
    EXPECT_EQ(GetCustomCursorWindow(), nullptr);
}
