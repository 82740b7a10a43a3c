// Hover texts and cursor modes: the text bubble, the rollover, rollover windows, the cursor manager, the
// mouse watcher and the mouse-blocking bitmap, on the game shell with recording textures.
#include "shelltestsupport.h"
#include "support/testfolders.h"

#include "../animals/pettestsupport.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/cursormanager.h"
#include "common/rollover.h"
#include "common/rolloverwindow.h"
#include "common/textbubble.h"
#include "core/asset/assetmanager.h"
#include "core/base/task.h"
#include "core/files/fileindex.h"
#include "core/files/xmlnode.h"
#include "core/render/enginefunctions.h"
#include "core/script/luaobjectwrapper.h"
#include "core/text/textlayout.h"
#include "core/window/customcursor.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowstyle.h"
#include "shell/mousewatcher.h"
#include "shell/world.h"
#include "world/tileengine.h"

#include <vector>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// One draw as a recording texture saw it. The name and the parameters are stored by value, so a
// record can still be read after the bubble or texture behind it has been dropped.
struct TDrawRecord
{
    std::string name;
    TDrawParams params;
};
// Filled by TRecordingTexture::Draw in drawing order, so an index tells which piece was painted
// first. It is shared by the whole program run: the fixture empties it around each test, and a
// test that looks at a single pass has to clear it just before that pass.
std::vector<TDrawRecord> g_draws;

// A texture with its own pixels and storage height that records every draw and lock.
class TRecordingTexture : public TTexture
{
public:
    // A storageHeight of 0 means the storage is as high as the picture. With (4, 2, 4) the visible
    // picture is 4 by 2, but 4 by 4 = 16 pixels are allocated, all zero, leaving two spare rows
    // below the picture for the padding test.
    TRecordingTexture(const std::string& name, int w, int h, int storageHeight = 0)
        : m_name(name), m_w(w), m_h(h), m_storageH(storageHeight ? storageHeight : h),
          m_pixels(size_t(w) * size_t(m_storageH), 0)
    {
    }
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }
    // Reports the storage height, not the picture height. The difference between this and
    // GetHeight() is what tells the bubble code that there are spare rows to pad.
    void GetDeviceSize(int32_t* width, int32_t* height) const override
    {
        *width = m_w;
        *height = m_storageH;
    }
    // The attempt is counted before the refusal, so a texture with lockable set to false still
    // raises the count. The pitch is in pixels, not bytes: row y starts at pixels + y * pitch. The
    // pointer stays valid for the texture's lifetime because the vector is never resized after
    // construction.
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t) override
    {
        ++locks;
        if (!lockable)
            return false;
        *pixels = m_pixels.data();
        *pitch = m_w;
        return true;
    }
    void Draw(const TDrawParams& params) override { g_draws.push_back({m_name, params}); }
    // Reaches into the storage, so y may go past GetHeight() up to the storage height less one.
    // There is no bounds check.
    uint32_t& Pixel(int x, int y) { return m_pixels[size_t(y) * size_t(m_w) + size_t(x)]; }

    int locks = 0;
    bool lockable = true;

private:
    std::string m_name;
    int m_w, m_h, m_storageH;
    std::vector<uint32_t> m_pixels;
};
using TRecordingPtr = std::shared_ptr<TRecordingTexture>;

// A clickable with a fixed rollover; it hides itself from the rollover when destroyed, as owners must.
class TTestClickable : public IClickable
{
public:
    // Pass the rollover when the clickable may die while it is shown or pinned. Without one the
    // destructor does nothing, and the test itself has to hide the object or destroy the rollover
    // first.
    explicit TTestClickable(TRollover* rollover = nullptr) : m_rollover(rollover) {}
    ~TTestClickable() override
    {
        if (m_rollover)
        {
            // Both calls are needed because an owner can be the current bubble and a pinned entry
            // at once, and the two are removed separately.
            m_rollover->Hide(this);
            m_rollover->RemovePinnedFor(this);
        }
    }
    int HitTest(const TPoint&) override { return 4; }
    int GetCursorMode(bool) override { return 4; }
    // Overwrites the whole output with the test's info and counts the request. Tests change info
    // between updates and use the count to see that the rollover asked again.
    void GetRollover(TRolloverInfo& out) override
    {
        out = info;
        ++asked;
    }
    void OnClick(const TPoint&) override {}
    void GetScreenRect(TRect& rect) override { rect = TRect(); }
    TRolloverInfo info;
    int asked = 0;

private:
    TRollover* m_rollover;
};

// The world of a test level.
TWorld* MakeWorld()
{
    // The pointer returned belongs to TWorld and is dead after TWorld::Destroy(), as is the
    // rollover reached through it.
    TWorld::Create("testlevel", "");
    return TWorld::Get();
}

// Base of the fixtures in these tests: a started game shell, two font files, an empty draw list,
// and helpers that put recording textures under the names the bubbles load.
class HoverTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        WriteAsset("fonts/sans.mvec", "");
        // A real face, for the tests that need laid-out lines of different widths.
        std::filesystem::copy_file(std::filesystem::path(TS50::testsupport::SourceDir()) /
                                       "assets/fonts/default.mvec",
                                   std::filesystem::path(m_root) / "assets/fonts/default.mvec",
                                   std::filesystem::copy_options::overwrite_existing);
        // The font files are written before the game starts, so they are already in the asset
        // folder when the shell first looks at it.
        StartGame();
        g_draws.clear();
    }
    void TearDown() override
    {
        // The world goes first because its rollover has bubbles that use the shared textures. The
        // shared textures follow, and the base class closes the shell last. This also runs after
        // tests that destroyed the world themselves or never made one.
        TWorld::Destroy();
        TTextBubble::ReleaseSharedTextures();
        g_draws.clear();
        m_textures.clear();
        TShellTest::TearDown();
    }
    TRecordingPtr Texture(const std::string& name, int w, int h, int storageHeight = 0)
    {
        // The texture is cached under its name, so code that later asks the asset manager for that
        // name gets this recorder instead of loading a file. It must therefore be registered
        // before the bubble or cursor manager that uses it is built. m_textures shares ownership
        // until TearDown.
        auto texture = std::make_shared<TRecordingTexture>(name, w, h, storageHeight);
        m_app->GetAssetManager()->CacheAsset(TSharedString(name.c_str()), texture);
        m_textures.push_back(texture);
        return texture;
    }
    // The three pieces of a bubble style under the rollover's names.
    void BubbleTextures(const std::string& style, int topH = 10, int middleH = 10, int bottomH = 12,
                        int w = 100)
    {
        // The bottom piece is 20 wide whatever w is, so half of it, 10, is the registration x seen
        // in the draws. With the default heights a bubble without text is 10 + 12 = 22 high,
        // because the middle counts only once there is content to stretch to.
        Texture("ui/rollover_" + style + "_top", w, topH);
        Texture("ui/rollover_" + style + "_middle", w, middleH);
        Texture("ui/rollover_" + style + "_bottom", 20, bottomH);
    }
    std::vector<std::string> DrawnNames() const
    {
        std::vector<std::string> names;
        for (const TDrawRecord& r : g_draws)
            names.push_back(r.name);
        return names;
    }
    // Runs init with a style made from a Lua table text.
    template <class F> void WithStyle(const std::string& table, F init)
    {
        // ASSERT_TRUE returns from this helper alone. If the Lua text fails to run, init is
        // skipped and the calling test goes on with a window that was never initialised.
        ASSERT_TRUE(Lua("gTestStyle = " + table));
        // Pushes the table on the Lua stack, where the TLuaTable built next picks it up. The
        // global keeps the table from being collected while the style is in use. The style is a
        // local, so init must not keep a reference to it.
        lua_getglobal(L(), "gTestStyle");
        TLuaTable t(L());
        TWindowStyle style(&t);
        init(style);
    }
    std::vector<TRecordingPtr> m_textures;
};

// Text bubble -------------------------------------------------------------------------------------------

TEST_F(HoverTest, BubblePlacementsMoveTheAnchorByIntegerHalves)
{
    // Odd sizes are chosen on purpose: 101 and 23 do not halve evenly, so a rounding or
    // floating-point half would show up as a rectangle that is off by one.
    BubbleTextures("yes", 10, 10, 13, 101);
    TTextBubble bubble("ui/rollover_yes_top", "ui/rollover_yes_middle", "ui/rollover_yes_bottom",
                       "fonts/sans.mvec", 10, TColor(0, 0, 0, 1));
    // Without text: W = 101, H = 10 + 13 = 23; halves 50 and 11.
    struct
    {
        // Placement 0 puts the bubble above the anchor: left 200 - 50 = 150, top 200 - 23 = 177.
        // The others shift the anchor first. Placement 1 adds 50 to x and 11 to y, giving left 200
        // and top 200 + 11 - 23 = 188. Placement 2 subtracts 50, so the right edge lands on 201,
        // one past the anchor. Placement 3 adds the full 23 to y, 4 adds 11, and the unknown 7
        // acts as 0.
        int placement;
        TRect expected;
    } cases[] = {
        {0, TRect(150, 177, 251, 200)}, {1, TRect(200, 188, 301, 211)}, {2, TRect(100, 188, 201, 211)},
        {3, TRect(150, 200, 251, 223)}, {4, TRect(150, 188, 251, 211)}, {7, TRect(150, 177, 251, 200)},
    };
    for (const auto& c : cases)
    {
        const TRect r = bubble.GetScreenRect(TVec2(200, 200), c.placement, true);
        EXPECT_EQ(r.left, c.expected.left) << c.placement;
        EXPECT_EQ(r.top, c.expected.top) << c.placement;
        EXPECT_EQ(r.right, c.expected.right) << c.placement;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.placement;
    }
    // In world space the view's translation moves it.
    MakeWorld()->GetTileEngine()->SetTileSize(64, 32);
    // Makes the map big enough that centring on (430, 340) is not held back by its edges. The view
    // then moves by (-30, -40): the anchor (200, 200) is seen at (170, 160), so the left edge is
    // 170 - 50 = 120 and the bottom is 160.
    TWorld::Get()->GetTileEngine()->Resize(80, 40);
    ASSERT_FALSE(TWorld::Get()->CenterViewOn(TVec2(430, 340)));
    const TRect world = bubble.GetScreenRect(TVec2(200, 200), 0, false);
    EXPECT_EQ(world.left, 120);
    EXPECT_EQ(world.bottom, 160);
}

// Checks how the three pieces stack. Caps keep their size and the middle alone is scaled, so the
// bubble grows upwards from the tip while the bottom piece stays at the anchor.
TEST_F(HoverTest, BubbleTextBoxIsSixInAndTwelveNarrowerAndTheMiddleStretchesToTextAndIcon)
{
    BubbleTextures("yes", 10, 10, 12, 100);
    TTextBubble bubble("ui/rollover_yes_top", "ui/rollover_yes_middle", "ui/rollover_yes_bottom",
                       "fonts/sans.mvec", 10, TColor(0, 0, 0, 1));
    EXPECT_EQ(bubble.GetTextBox().left, 6);
    // 100 wide less 12 leaves 88, that is 6 on either side. The 600 is room for the layout, not
    // the height drawn; that comes from GetTextBounds().
    EXPECT_EQ(bubble.GetTextBox().Width(), 88);
    EXPECT_EQ(bubble.GetTextBox().Height(), 600);
    ASSERT_NE(bubble.GetLayout(), nullptr);
    bubble.SetText("Two\nlines");
    EXPECT_EQ(bubble.GetText(), TSharedString("Two\nlines"));
    const int textH = bubble.GetTextBounds().Height();
    ASSERT_GT(textH, 0);

    bubble.Draw(TVec2(300, 300), 0.5f, 0, true, nullptr);
    ASSERT_EQ(DrawnNames(), (std::vector<std::string>{"ui/rollover_yes_bottom", "ui/rollover_yes_middle",
                                                      "ui/rollover_yes_top"}));
    // transform[1].y is the vertical scale and transform[2] the position. The middle texture is 10
    // high, so a scale of textH / 10 makes it exactly as high as the text.
    EXPECT_FLOAT_EQ(g_draws[1].params.transform[1].y, float(textH) / 10.0f);
    EXPECT_FLOAT_EQ(g_draws[0].params.transform[2].y, 300.0f);
    // Positions are worked out from the tip upwards: the bottom piece stands at 300, the middle at
    // 300 - 12 = 288, and the top a further textH higher. A wrong piece height would open a gap or
    // an overlap here.
    EXPECT_FLOAT_EQ(g_draws[1].params.transform[2].y, 288.0f);
    EXPECT_FLOAT_EQ(g_draws[2].params.transform[2].y, 288.0f - float(textH));
    EXPECT_FLOAT_EQ(g_draws[2].params.transform[1].y, 1.0f);
    for (const TDrawRecord& r : g_draws)
    {
        EXPECT_FLOAT_EQ(r.params.alpha, 0.5f);
        EXPECT_EQ(r.params.flags, uint32_t(kDrawRegistration));
        // The pieces share one registration x, half of the 20-wide bottom piece, which keeps their
        // left edges in line although the widths differ.
        EXPECT_FLOAT_EQ(r.params.registration.x, 10.0f);
    }

    // An icon 20 high adds to the middle's stretch and is drawn after the caps.
    g_draws.clear();
    // The icon's height of 20 joins the text height before the division by 10, so text and icon
    // share the stretched middle. The icon comes last in the list and so lies over the pieces.
    auto iconTexture = Texture("icon", 16, 20);
    TSprite::TSpritePtr icon = TSprite::Create(0, iconTexture);
    bubble.Draw(TVec2(300, 300), 1.0f, 0, true, icon);
    ASSERT_EQ(DrawnNames(), (std::vector<std::string>{"ui/rollover_yes_bottom", "ui/rollover_yes_middle",
                                                      "ui/rollover_yes_top", "icon"}));
    EXPECT_FLOAT_EQ(g_draws[1].params.transform[1].y, float(textH + 20) / 10.0f);
}

TEST_F(HoverTest, BubbleTextStartsSixInWhateverTheLineLengthSoTheLayoutAloneCentresIt)
{
    BubbleTextures("yes", 10, 10, 12, 100);
    TTextBubble bubble("ui/rollover_yes_top", "ui/rollover_yes_middle", "ui/rollover_yes_bottom",
                       "fonts/default.mvec", 10, TColor(0, 0, 0, 1));
    bubble.SetText("Hi");
    // Guards the test itself: if the layout did not centre short lines, the equal x positions
    // below would prove nothing about centring being applied twice.
    ASSERT_GT(bubble.GetTextBounds().left, 0) << "a short line stands centred in its box";
    for (const char* text : {"Hi", "A line long enough to fill the whole box", "Two\nlines"})
    {
        // The expected x is 300 - 10 + 6 = 296 for short, long and broken lines alike. Adding the
        // bounds' left offset here as well would shift short lines to the right, since the layout
        // has already centred them.
        bubble.SetText(text);
        // The pieces' left edge is the tip less half the bottom's width (10); the text box starts 6 inside.
        EXPECT_FLOAT_EQ(bubble.GetTextPosition(TVec2(300, 300), 0, true).x, 296.0f) << text;
        EXPECT_FLOAT_EQ(bubble.GetTextPosition(TVec2(300, 300), 0, true).y,
                        float(bubble.GetTextBounds().top) + 288.0f - float(bubble.GetTextBounds().Height()))
            << text;
    }
}

TEST_F(HoverTest, KeepOnScreenMovesTheAnchorJustFarEnoughToHoldTheWholeBubble)
{
    // Uses the odd sizes again, so the two sides differ: 50 to the left of the anchor and 51 to
    // the right.
    BubbleTextures("yes", 10, 10, 13, 101);
    TTextBubble bubble("ui/rollover_yes_top", "ui/rollover_yes_middle", "ui/rollover_yes_bottom",
                       "fonts/sans.mvec", 10, TColor(0, 0, 0, 1));
    // W = 101, H = 23: above the anchor it spans x - 50 to x + 51 and y - 23 to y.
    struct
    {
        // For (10, 5) the bubble starts at x = -40 and y = -18, so the anchor moves by 40 and 18
        // to (50, 23). For (790, 640) it ends at x = 841, 41 too far, which gives 749, and the
        // bottom comes up to 600. In the last case the area starts at y = 92: the top at 77 is 15
        // short, so y becomes 115.
        TVec2 anchor;
        TRect area;
        TVec2 expected;
    } cases[] = {
        {TVec2(400, 300), TRect(0, 0, 800, 600), TVec2(400, 300)},
        {TVec2(10, 5), TRect(0, 0, 800, 600), TVec2(50, 23)},
        {TVec2(790, 640), TRect(0, 0, 800, 600), TVec2(749, 600)},
        {TVec2(400, 100), TRect(0, 92, 800, 600), TVec2(400, 115)},
    };
    for (const auto& c : cases)
    {
        const TVec2 moved = bubble.KeepOnScreen(c.anchor, 0, true, c.area);
        EXPECT_FLOAT_EQ(moved.x, c.expected.x) << c.anchor.x << ", " << c.anchor.y;
        EXPECT_FLOAT_EQ(moved.y, c.expected.y) << c.anchor.x << ", " << c.anchor.y;
        // Measures the moved anchor again with GetScreenRect, so the two methods are also held to
        // the same idea of the bubble's size.
        const TRect r = bubble.GetScreenRect(moved, 0, true);
        EXPECT_GE(r.left, c.area.left);
        EXPECT_LE(r.right, c.area.right);
        EXPECT_GE(r.top, c.area.top);
        EXPECT_LE(r.bottom, c.area.bottom);
    }
}

TEST_F(HoverTest, MissingTexturesDrawNothingAndMeasureEmpty)
{
    // One piece out of three is not enough: the bubble measures as an empty rectangle at the
    // origin and draws nothing, not even the piece it has.
    Texture("ui/only_top", 100, 10);
    TTextBubble partial("ui/only_top", "ui/missing_middle", "ui/missing_bottom", "fonts/sans.mvec", 10,
                        TColor(0, 0, 0, 1));
    const TRect r = partial.GetScreenRect(TVec2(50, 50), 0, true);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    partial.Draw(TVec2(50, 50), 1.0f, 0, true, nullptr);
    EXPECT_TRUE(g_draws.empty());

    TTextBubble none("ui/missing_top", "ui/missing_middle", "ui/missing_bottom", "fonts/sans.mvec", 10,
                     TColor(0, 0, 0, 1));
    // With no textures there is no text box to lay out in, so no layout is created and the text is
    // dropped instead of being kept for later.
    none.SetText("ignored");
    EXPECT_EQ(none.GetText(), TSharedString());
    EXPECT_EQ(none.GetLayout(), nullptr);

    // Alpha 0 draws nothing, yet the rectangle is reported.
    BubbleTextures("yes");
    TTextBubble full("ui/rollover_yes_top", "ui/rollover_yes_middle", "ui/rollover_yes_bottom",
                     "fonts/sans.mvec", 10, TColor(0, 0, 0, 1));
    full.Draw(TVec2(50, 50), 0.0f, 0, true, nullptr);
    EXPECT_TRUE(g_draws.empty());
    // Placement 3 hangs the bubble below the anchor: 50 + 10 + 12 = 72. The fade therefore has no
    // influence on the measured rectangle.
    EXPECT_EQ(full.GetScreenRect(TVec2(50, 50), 3, true).bottom, 72);
}

// Covers the shared texture table. Padding repeats the last visible row in the first spare row of
// the storage, and it is done once for a name however many bubbles use it.
TEST_F(HoverTest, PaddingCopiesTheLastRowOncePerNameAndAgainAfterADeviceReset)
{
    // Two visible rows in four rows of storage: row 1 is the one to copy, row 2 receives it, and
    // row 3 has to stay untouched. The middle texture below has no spare row, yet it is still
    // locked once.
    auto top = Texture("ui/rollover_yes_top", 4, 2, 4);
    auto middle = Texture("ui/rollover_yes_middle", 4, 2);
    Texture("ui/rollover_yes_bottom", 4, 2);
    for (int x = 0; x < 4; ++x)
        top->Pixel(x, 1) = 0xFF000000u | uint32_t(x + 1);
    {
        // Both bubbles are gone at the end of this block. The table keeps the textures beyond
        // them, which is why the refresh further down still finds something to pad.
        TTextBubble first("ui/rollover_yes_top", "ui/rollover_yes_middle", "ui/rollover_yes_bottom", "", 10,
                          TColor(0, 0, 0, 1));
        TTextBubble second("ui/rollover_yes_top", "ui/rollover_yes_middle", "ui/rollover_yes_bottom", "", 10,
                           TColor(0, 0, 0, 1));
    }
    EXPECT_EQ(top->locks, 1);
    EXPECT_EQ(middle->locks, 1);
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(top->Pixel(x, 2), 0xFF000000u | uint32_t(x + 1));
        EXPECT_EQ(top->Pixel(x, 3), 0u);
    }
    EXPECT_EQ(TTextBubble::GetPaddedTexture("ui/rollover_yes_top"), top);
    EXPECT_EQ(TTextBubble::GetPaddedTexture("ui/nothing_here"), nullptr);
    // A failed lookup must leave no entry in the table.
    EXPECT_EQ(TTextBubble::SharedTextures().count("ui/nothing_here"), 0u);

    // Running the refresh listeners stands for a device reset. The names in the table are locked
    // and padded again, so both counts go from 1 to 2.
    m_app->RunRefreshListeners();
    EXPECT_EQ(top->locks, 2);
    EXPECT_EQ(middle->locks, 2);

    // A texture that cannot be locked is left alone.
    auto stuck = Texture("ui/stuck", 4, 2, 4);
    stuck->lockable = false;
    stuck->Pixel(0, 1) = 7;
    // The texture is still handed out when it cannot be locked; it merely goes without the padded
    // row.
    EXPECT_EQ(TTextBubble::GetPaddedTexture("ui/stuck"), stuck);
    EXPECT_EQ(stuck->Pixel(0, 2), 0u);

    TTextBubble::ReleaseSharedTextures();
    EXPECT_TRUE(TTextBubble::SharedTextures().empty());
    // The table is empty by now, so the listeners have nothing to pad and the count stays at 2.
    m_app->RunRefreshListeners();
    EXPECT_EQ(top->locks, 2);
}

// Cursor manager ----------------------------------------------------------------------------------------

class CursorTest : public HoverTest
{
protected:
    void SetUp() override
    {
        HoverTest::SetUp();
        // A manager left from before would keep the images it already loaded. It is destroyed
        // first and fetched again after the recording textures are cached, so the new one picks
        // those up. The cursors pointer is dead once a test calls Destroy() itself.
        TCursorManager::Destroy();
        for (int mode = 0; mode < TCursorManager::kModeCount; ++mode)
            Texture(TCursorManager::GetModeTextureName(mode), 32, 32);
        cursors = TCursorManager::Get();
    }
    TTexturePtr Shown() const { return GetCustomCursorWindow()->GetSourceTexture(); }
    // The pass before drawing, as the frame loop runs it.
    void DrawPass() { m_app->GetTaskList()->Run(1); }
    TCursorManager* cursors = nullptr;
};

TEST_F(CursorTest, TenColourKeyedImagesWithTheHotSpotOneOne)
{
    const char* names[] = {"cursor",     "seedpacket", "wateringcan", "open",  "shovel",
                           "talkbubble", "attack",     "sell",        "nodig", "noclimb"};
    for (int mode = 0; mode < 10; ++mode)
    {
        EXPECT_EQ(std::string(TCursorManager::GetModeTextureName(mode)),
                  std::string("cursor/") + names[mode] + "?colorkeyed");
        ASSERT_NE(cursors->GetModeTexture(mode), nullptr);
    }
    EXPECT_EQ(Shown(), cursors->GetModeTexture(0));
    cursors->SetMode(5);
    EXPECT_EQ(cursors->GetMode(), 5);
    EXPECT_EQ(Shown(), cursors->GetModeTexture(5));
    EXPECT_EQ(GetCustomCursorWindow()->GetHotSpot(), TPoint(1, 1));
    // 10 is one past the last mode and -1 one before the first. Both are ignored, so mode 5 stays
    // and no image outside the table is looked up.
    cursors->SetMode(10);
    cursors->SetMode(-1);
    EXPECT_EQ(cursors->GetMode(), 5);
}

// A claim is a call to SetMode, also with the mode already set, and Release takes one claim back
// when the mouse moves. The draw pass compares the two and falls back to mode 0 when a move was
// not followed by a new claim.
TEST_F(CursorTest, ClaimsHoldTheModeUntilAMoveGoesUnclaimedOrTheTopModalChanges)
{
    cursors->SetMode(4);
    // SetMode with the current mode does not touch the cursor but still claims.
    GetCustomCursorWindow()->SetImage(TPoint(1, 1), cursors->GetModeTexture(9));
    cursors->SetMode(4);
    EXPECT_EQ(Shown(), cursors->GetModeTexture(9));
    EXPECT_EQ(cursors->GetHoldCount(), 1);
    cursors->SetMode(4);
    // The count stops at 1. If it grew with repeated claims, one Release would no longer be enough
    // to let the mode go.
    EXPECT_EQ(cursors->GetHoldCount(), 1);

    // Without moves a mode stays.
    DrawPass();
    DrawPass();
    EXPECT_EQ(cursors->GetMode(), 4);
    // A move that someone claims again keeps it; an unclaimed one falls back at the next draw.
    cursors->Release();
    cursors->SetMode(4);
    DrawPass();
    EXPECT_EQ(cursors->GetMode(), 4);
    cursors->Release();
    DrawPass();
    EXPECT_EQ(cursors->GetMode(), 0);
    EXPECT_EQ(Shown(), cursors->GetModeTexture(0));

    // A dialog opening returns the cursor to mode 0 whatever claims it.
    cursors->SetMode(2);
    // Settles mode 2 before the dialog opens. No Release follows, so the drop to 0 can come only
    // from the change of the top modal window.
    DrawPass();
    TModalWindow* dialog = new TModalWindow();
    GetWindowManager()->PushModal(dialog);
    DrawPass();
    EXPECT_EQ(cursors->GetMode(), 0);
    GetWindowManager()->PopModal();
}

TEST_F(CursorTest, TheResetTaskRunsOnlyInTheDrawPass)
{
    cursors->SetMode(3);
    DrawPass();
    cursors->Release();
    // Group 0 runs without the reset, so the mode holds until the draw pass even though the claim
    // is already released.
    m_app->GetTaskList()->Run(0);
    EXPECT_EQ(cursors->GetMode(), 3);
    DrawPass();
    EXPECT_EQ(cursors->GetMode(), 0);
    const int before = m_app->GetTaskList()->Count();
    TCursorManager::Destroy();
    // Destroying the manager takes its task off the list. A task left behind would run on a
    // manager that no longer exists.
    EXPECT_EQ(m_app->GetTaskList()->Count(), before - 1);
}

// Rollover ----------------------------------------------------------------------------------------------

class RolloverTest : public HoverTest
{
protected:
    // Caches the three bubble styles before a test creates a rollover. The widths 100, 120 and 200
    // differ, and so do the texture names, by which the draws tell the styles apart.
    void SetUp() override
    {
        HoverTest::SetUp();
        BubbleTextures("yes");
        BubbleTextures("no", 10, 10, 12, 120);
        BubbleTextures("wide_yes", 10, 10, 12, 200);
    }
    void Settings(const std::string& body)
    {
        // Replaces the settings file and rebuilds the file index, so that the new file can be
        // found. Call it before creating the world or the rollover, whose settings are taken when
        // they are built.
        WriteAsset("config/textsettings.xml",
                   "<?xml version=\"1.0\"?>\n<textsettings>" + body + "</textsettings>\n");
        TS50::BuildFileIndex();
    }
};

TEST_F(RolloverTest, SettingsAndTheirDefaults)
{
    Settings(
        "<rollover><font>sans</font><size>14</size><r>255</r><g>51</g><b>0</b><delay>400</delay></rollover>");
    {
        TWorld* world = MakeWorld();
        TRollover* r = world->GetRollover();
        EXPECT_EQ(r->GetFontPath(), TSharedString("fonts/sans.mvec"));
        EXPECT_EQ(r->GetFontSize(), 14);
        EXPECT_FLOAT_EQ(r->GetColour().r, 1.0f);
        // Colour channels are divided by 255: 51 / 255 = 0.2. The settings give no alpha, so it
        // takes its default of 1.
        EXPECT_FLOAT_EQ(r->GetColour().g, 0.2f);
        EXPECT_FLOAT_EQ(r->GetColour().a, 1.0f);
        EXPECT_EQ(r->GetDelay(), 400);
        // No "rollover_no": the refusal bubble takes the first font.
        EXPECT_EQ(r->GetNoFontPath(), TSharedString("fonts/sans.mvec"));
        EXPECT_EQ(r->GetNoFontSize(), 14);
        TWorld::Destroy();
    }
    // Null settings are allowed and give the defaults: no font path, size 10, opaque black and no
    // delay.
    TRollover none(nullptr);
    EXPECT_EQ(none.GetFontPath(), TSharedString());
    EXPECT_EQ(none.GetFontSize(), 10);
    EXPECT_FLOAT_EQ(none.GetColour().a, 1.0f);
    EXPECT_FLOAT_EQ(none.GetColour().r, 0.0f);
    EXPECT_EQ(none.GetDelay(), 0);
}

// Follows the hold count of one bubble. The first Show sets it to 0, a repeated Show raises it to
// 1 at most, and Release lowers it by one. Update hides the bubble once the count is below 0.
TEST_F(RolloverTest, HoldCountsHideAnUnclaimedBubbleAtTheNextUpdate)
{
    TRollover rollover(nullptr);
    TTestClickable a;
    a.info.text = "Pumpkin";
    a.info.screenSpace = true;
    a.info.anchor = TVec2(100, 100);
    rollover.Show(&a);
    EXPECT_TRUE(rollover.IsShownFor(&a));
    EXPECT_EQ(rollover.GetCurrent().holdCount, 0);
    EXPECT_EQ(rollover.GetCurrent().bubbles[0]->GetText(), TSharedString("Pumpkin"));
    // A second Show in the same frame only raises the count, to at most 1.
    rollover.Show(&a);
    rollover.Show(&a);
    EXPECT_EQ(rollover.GetCurrent().holdCount, 1);
    // The count goes from 1 to 0 here, which is still enough to stay. The second Release further
    // down takes it to -1, and the update after that hides the bubble.
    rollover.Release();
    rollover.Update(16);
    EXPECT_TRUE(rollover.IsShownFor(&a));
    // Without moves nothing changes.
    rollover.Update(16);
    EXPECT_TRUE(rollover.IsShownFor(&a));
    // A move that leaves every object.
    rollover.Release();
    rollover.Update(16);
    EXPECT_FALSE(rollover.IsShownFor(&a));
    EXPECT_FALSE(rollover.GetCurrent().shown);
    // Show with no owner stays idle.
    rollover.Show(nullptr);
    EXPECT_FALSE(rollover.GetCurrent().shown);
}

TEST_F(RolloverTest, FadeIsElapsedOverDelayAndADelayOfZeroShowsAtOnce)
{
    Settings("<rollover><font>sans</font><size>10</size><delay>400</delay></rollover>");
    TWorld* world = MakeWorld();
    TRollover* rollover = world->GetRollover();
    TTestClickable a;
    a.info.text = "Fern";
    rollover->Show(&a);
    std::vector<float> fades;
    for (int i = 0; i < 5; ++i)
    {
        // Showing the same owner again must not restart the fade. With a delay of 400 and steps of
        // 100 it climbs by 0.25 an update and stops at 1.
        rollover->Show(&a);
        rollover->Update(100);
        fades.push_back(rollover->GetCurrent().fade);
    }
    EXPECT_EQ(fades, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    TTestClickable b;
    rollover->Show(&b);
    // 5000 / 400 would be 12.5; the fade is capped at 1 even when a single long step passes the
    // whole delay.
    rollover->Update(5000);
    EXPECT_FLOAT_EQ(rollover->GetCurrent().fade, 1.0f);
    TWorld::Destroy();

    Settings("<rollover><font>sans</font><size>10</size><delay>0</delay></rollover>");
    // The temporary node lives to the end of this declaration and no longer, so the settings have
    // to be read while the rollover is being constructed.
    TRollover zero(ParseTextSettings(*std::make_unique<TS34::TXmlNode>()));
    TRollover missing(nullptr);
    for (TRollover* r : {&zero, &missing})
    {
        r->Show(&a);
        EXPECT_FLOAT_EQ(r->GetCurrent().fade, 1.0f);
        r->Hide(&a);
    }
}

TEST_F(RolloverTest, KindsSelectTheirBubbleAndFont)
{
    Settings("<rollover><font>sans</font><size>10</size></rollover>"
             "<rollover_no><font>bold</font><size>12</size><r>255</r></rollover_no>");
    TS34::TXmlNode root;
    TRollover rollover(ParseTextSettings(root));
    EXPECT_EQ(rollover.GetNoFontPath(), TSharedString("fonts/bold.mvec"));
    EXPECT_EQ(rollover.GetNoFontSize(), 12);
    EXPECT_FLOAT_EQ(rollover.GetNoColour().r, 1.0f);
    TTestClickable a;
    a.info.screenSpace = true;
    a.info.anchor = TVec2(400, 300);
    a.info.text = "No";
    // The kind is used directly as the bubble index: 0 is the normal style, 1 the refusal and 2
    // the wide one. The bottom piece is drawn first, so the first record is enough to identify the
    // style.
    for (int kind : {0, 1, 2})
    {
        a.info.kind = kind;
        rollover.Show(&a);
        rollover.Update(0);
        EXPECT_EQ(rollover.GetCurrent().bubbleIndex, kind);
        g_draws.clear();
        rollover.Draw();
        const char* expected[] = {"ui/rollover_yes_bottom", "ui/rollover_no_bottom",
                                  "ui/rollover_wide_yes_bottom"};
        ASSERT_FALSE(g_draws.empty());
        EXPECT_EQ(g_draws[0].name, expected[kind]);
        // Hidden before the next kind, so that the following Show starts a new bubble instead of
        // merely renewing the claim on this one.
        rollover.Hide(&a);
    }
}

TEST_F(RolloverTest, PinnedEntriesReplaceTheCurrentOfTheSameOwnerAndLeaveWithTheirOwner)
{
    TRollover rollover(nullptr);
    auto a = std::make_unique<TTestClickable>(&rollover);
    a->info.screenSpace = true;
    a->info.anchor = TVec2(100, 200);
    TTestClickable b;
    b.info.screenSpace = true;
    b.info.anchor = TVec2(500, 200);
    rollover.AddPinned(a.get());
    // Pinned bubbles do not fade in; they are at full strength from the moment they are added.
    EXPECT_FLOAT_EQ(rollover.GetPinned().front()->fade, 1.0f);
    rollover.Show(a.get());
    g_draws.clear();
    rollover.Draw();
    // Three draws are one bubble: bottom, middle and top. The owner is pinned and current at once,
    // yet it is painted a single time.
    EXPECT_EQ(g_draws.size(), 3u);
    // Another owner's current bubble is drawn after the pinned one.
    rollover.Show(&b);
    g_draws.clear();
    rollover.Draw();
    ASSERT_EQ(g_draws.size(), 6u);
    // Records 0 to 2 belong to the pinned bubble at x = 100 and records 3 to 5 to the current one
    // at x = 500, so the current bubble lies on top.
    EXPECT_FLOAT_EQ(g_draws[0].params.transform[2].x, 100.0f);
    EXPECT_FLOAT_EQ(g_draws[3].params.transform[2].x, 500.0f);
    // Owners ask for fresh text on each update.
    const int asked = a->asked;
    rollover.Update(0);
    EXPECT_GT(a->asked, asked);

    // A destroyed owner leaves nothing to draw.
    rollover.Show(a.get());
    // The owner is both pinned and current at this point. Its destructor clears both entries, so
    // the update and draw below never call into the destroyed object.
    a.reset();
    EXPECT_TRUE(rollover.GetPinned().empty());
    EXPECT_FALSE(rollover.GetCurrent().shown);
    g_draws.clear();
    rollover.Update(16);
    rollover.Draw();
    EXPECT_TRUE(g_draws.empty());
}

TEST_F(RolloverTest, KeepOnScreenPushesTheBubbleInsideTheScreen)
{
    TRollover rollover(nullptr);
    TTestClickable a;
    a.info.screenSpace = true;
    a.info.keepOnScreen = true;
    // W = 100, H = 22: the rectangle spans (-10, 58, 90, 80).
    a.info.anchor = TVec2(40, 80);
    rollover.Show(&a);
    rollover.Draw();
    ASSERT_FALSE(g_draws.empty());
    // The left edge would be 40 - 50 = -10, so the anchor moves 10 to the right, to 50.
    EXPECT_FLOAT_EQ(g_draws[0].params.transform[2].x, 50.0f);
    // Ending at x = 830 (and above the top) it moves 30 left and down inside.
    a.info.anchor = TVec2(780, 10);
    // The new anchor is seen only after an update, because that is when the rollover asks its
    // owner again. A step of 0 refreshes it without advancing time.
    rollover.Update(0);
    g_draws.clear();
    rollover.Draw();
    ASSERT_FALSE(g_draws.empty());
    EXPECT_FLOAT_EQ(g_draws[0].params.transform[2].x, 750.0f);
    // The top would be 10 - 22 = -12, so the anchor moves down by 12 to 22.
    EXPECT_FLOAT_EQ(g_draws[0].params.transform[2].y, 22.0f);
    a.info.anchor = TVec2(400, 650);
    rollover.Update(0);
    g_draws.clear();
    rollover.Draw();
    EXPECT_FLOAT_EQ(g_draws[0].params.transform[2].y, 600.0f);
    rollover.Hide(&a);
}

TEST_F(RolloverTest, OnlyTheFirstPetSpeciesPlaceholderIsReplaced)
{
    WriteAsset("strings.xml", StringFile({{"windowtitle", "Shell test"}, {"bunny", "Meadow Bunny"}}));
    WriteAsset("config/pets.xml", pettest::PetsWorkbook({}, {}, {{"bunny", pettest::SpeciesRows("bunny")}}));
    // Both files are written before the restart, so the game comes up with the strings and the pet
    // table in place. The bubble textures are registered again afterwards for the new run.
    RestartGame();
    BubbleTextures("yes");
    int units = 0;
    TPetLibrary::GetInstance()->Load(units);
    TWorld* world = MakeWorld();
    world->GetStable()->AddAnimal("bunny", 0, 0, 0, false);
    world->GetPlayer()->CreatePet(world->GetStable());
    TTestClickable a;
    a.info.text = "Feed your $PETSPECIES$ ($PETSPECIES$)";
    // The placeholder is filled in when the text is fetched for display, from the species name of
    // the player's pet. The second one stays as written, which pins down that a single replacement
    // is made.
    world->GetRollover()->Show(&a);
    EXPECT_EQ(world->GetRollover()->GetCurrent().bubbles[0]->GetText(),
              TSharedString("Feed your Meadow Bunny ($PETSPECIES$)"));
    // Hidden while the world still exists, since the rollover dies with it.
    world->GetRollover()->Hide(&a);
    // Without a world no substitution is made.
    TWorld::Destroy();
    TRollover alone(nullptr);
    alone.Show(&a);
    EXPECT_EQ(alone.GetCurrent().bubbles[0]->GetText(), a.info.text);
}

TEST_F(RolloverTest, MarkersGoOnTheGroundLayerAndFadeWithTheBubble)
{
    Settings("<rollover><delay>200</delay></rollover>");
    TWorld* world = MakeWorld();
    TTestClickable a;
    a.info.marker = TSprite::Create(0);
    world->GetRollover()->Show(&a);
    // Show attaches the owner's marker sprite to a layer of the tile engine, so it is drawn with
    // the world and not with the bubble. Hide detaches it again, leaving it without a parent.
    EXPECT_EQ(a.info.marker->GetParent(), world->GetTileEngine()->GetLayer(5));
    world->GetRollover()->Update(100);
    // After 100 of 200 milliseconds the fade is 0.5, and the marker takes the same value as its
    // alpha.
    EXPECT_FLOAT_EQ(a.info.marker->GetDrawParams().alpha, 0.5f);
    world->GetRollover()->Hide(&a);
    EXPECT_EQ(a.info.marker->GetParent(), nullptr);
}

TEST_F(RolloverTest, TheUpdateTaskRunsEverySixteenMillisecondsOnTheApplicationList)
{
    TRollover rollover(nullptr);
    TRolloverUpdate* task = rollover.GetUpdateTask();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(m_app->GetTaskList()->Contains(task));
    EXPECT_EQ(task->GetPeriod(), 16);
    TTestClickable a;
    rollover.Show(&a);
    // Show leaves the count at 0 and this takes it to -1, so the first update that runs hides the
    // bubble. The frames below show that the task list does this unprompted.
    rollover.Release();
    // A dialog on top does not stop it.
    GetWindowManager()->PushModal(new TModalWindow());
    Frames(3);
    EXPECT_FALSE(rollover.IsShownFor(&a));
    GetWindowManager()->PopModal();
    // The rollover adds its task in the constructor and removes it in the destructor, so the count
    // returns to where it was when the inner block ends.
    const int before = m_app->GetTaskList()->Count();
    {
        TRollover other(nullptr);
        EXPECT_EQ(m_app->GetTaskList()->Count(), before + 1);
    }
    EXPECT_EQ(m_app->GetTaskList()->Count(), before);
}

// Rollover windows --------------------------------------------------------------------------------------

class RolloverWindowTest : public RolloverTest
{
protected:
    void SetUp() override
    {
        RolloverTest::SetUp();
        // The test windows live in a modal dialog, as rollover windows attach themselves to the
        // top modal window while the mouse is over them.
        dialog = new TModalWindow();
        dialog->SetName("hoverdialog");
        dialog->SetSize(800, 600);
        GetWindowManager()->PushModal(dialog);
    }
    void TearDown() override
    {
        // Popped only if it is still on top, so a window that a test pushed over it is not taken
        // off by mistake.
        if (GetWindowManager()->GetTopModal() == dialog)
            GetWindowManager()->PopModal();
        RolloverTest::TearDown();
    }
    template <class T> T* Add(const char* name, const TRect& rect)
    {
        T* window = new T();
        window->SetName(name);
        window->SetPosition(rect.left, rect.top);
        window->SetSize(rect.Width(), rect.Height());
        window->AddFlags(kWinEnabled | kWinVisible);
        // The dialog now holds the window. A test that wants to delete it has to call RemoveChild
        // first.
        dialog->AddChild(window, true);
        return window;
    }
    TRolloverWindow* Hot(const char* name, const TRect& rect, const std::string& style)
    {
        TRolloverWindow* window = Add<TRolloverWindow>(name, rect);
        // The window is added to the dialog before its style is applied, because the style can
        // name other windows there. Tests therefore add a watcher or an activate target before
        // they call this.
        WithStyle(style, [&](TWindowStyle& s) { window->PostChildrenInit(s); });
        return window;
    }
    TModalWindow* dialog = nullptr;
};

TEST_F(RolloverWindowTest, AnchorsFromPositionPlusOffsetAndHitTestFour)
{
    struct
    {
        const char* position;
        int placement;
        TVec2 anchor;
    } cases[] = {
        {"topcenter", 3, TVec2(155, 138)},   {"leftcenter", 1, TVec2(206, 117)},
        {"rightcenter", 2, TVec2(105, 117)}, {"bottomcenter", 0, TVec2(155, 97)},
        {"elsewhere", 0, TVec2(155, 97)},
    };
    for (const auto& c : cases)
    {
        TRolloverWindow& window = *Hot("hot", TRect(100, 100, 201, 141),
                                       std::string("{ position = '") + c.position +
                                           "', text = 'Hello', positionoffsetx = 5, positionoffsety = -3 }");
        TRolloverInfo info;
        window.GetRollover(info);
        EXPECT_EQ(window.GetPlacement(), c.placement) << c.position;
        EXPECT_EQ(info.placement, c.placement);
        EXPECT_TRUE(info.screenSpace);
        EXPECT_EQ(info.kind, 0);
        EXPECT_EQ(info.text, TSharedString("Hello"));
        EXPECT_FLOAT_EQ(info.anchor.x, c.anchor.x) << c.position;
        EXPECT_FLOAT_EQ(info.anchor.y, c.anchor.y) << c.position;
        EXPECT_EQ(window.HitTest(TPoint(0, 0)), 4);
        EXPECT_EQ(window.GetCursorMode(true), 0);
        // Taken off the dialog before it is deleted, so the dialog keeps no pointer to it and the
        // next case can use the name again.
        dialog->RemoveChild(&window);
        delete &window;
    }
}

TEST_F(RolloverWindowTest, HoveringShowsTheWatchersBubbleWhileAttachedToTheTopModal)
{
    auto* watcher = Add<TRolloverWatcher>("watcher", TRect(0, 0, 10, 10));
    auto* hot = Hot("hot", TRect(100, 100, 200, 140),
                    "{ text = 'Hover text', watcher = 'watcher', position = 'topcenter' }");
    EXPECT_EQ(hot->GetUsedRollover(), watcher->GetRollover());
    // Points are relative to the window, so (5, 5) is inside its 100 by 40. The move is reported
    // as not handled, which lets other windows react to it too.
    EXPECT_FALSE(hot->OnMouseMove(TPoint(5, 5)));
    EXPECT_TRUE(hot->IsHovering());
    EXPECT_TRUE(dialog->IsCaptured(hot));
    EXPECT_TRUE(watcher->GetRollover()->IsShownFor(hot));
    g_draws.clear();
    // The watcher paints its own rollover after its normal drawing. The three records are the
    // pieces of one bubble.
    watcher->PostDraw();
    EXPECT_EQ(g_draws.size(), 3u);
    // Leaving the rectangle detaches and hides.
    EXPECT_FALSE(hot->OnMouseMove(TPoint(150, 5)));
    EXPECT_FALSE(hot->IsHovering());
    EXPECT_FALSE(dialog->IsCaptured(hot));
    EXPECT_FALSE(watcher->GetRollover()->IsShownFor(hot));
}

TEST_F(RolloverWindowTest, ActivateRevealsAWindowAndNeverTouchesARollover)
{
    auto* watcher = Add<TRolloverWatcher>("watcher", TRect(0, 0, 10, 10));
    TText* info = Add<TText>("info", TRect(0, 0, 200, 40));
    // The text window needs a layout before it can take the text that hovering passes to it.
    info->CreateLayout(200, 40, 0, "fonts/sans.mvec", 10, TColor(0, 0, 0, 1), "#");
    Add<TWindow>("plain", TRect(0, 50, 200, 90));
    auto* hot = Hot("hot", TRect(100, 100, 200, 140),
                    "{ text = 'Revealed', activate = 'info', watcher = 'watcher' }");
    auto* hot2 = Hot("hot2", TRect(300, 100, 400, 140), "{ text = 'Unused', activate = 'plain' }");
    // Hidden after the hot windows are set up, so the flags seen after the move can come only from
    // the hover.
    info->RemoveFlags(kWinEnabled | kWinVisible);
    hot->OnMouseMove(TPoint(1, 1));
    EXPECT_EQ(info->GetFlags() & (kWinEnabled | kWinVisible), uint32_t(kWinEnabled | kWinVisible));
    EXPECT_EQ(info->GetText(), TSharedString("Revealed"));
    // Both a watcher and an activate target are named, and the target wins: the watcher's rollover
    // stays empty.
    EXPECT_FALSE(watcher->GetRollover()->GetCurrent().shown);
    hot->OnMouseLeave();
    EXPECT_EQ(info->GetFlags() & (kWinEnabled | kWinVisible), 0u);

    TWindow* plain = dialog->FindChild("plain");
    plain->RemoveFlags(kWinEnabled | kWinVisible);
    // A target that is not a text window is shown and hidden in the same way, and its text is left
    // out.
    hot2->OnMouseMove(TPoint(1, 1));
    EXPECT_NE(plain->GetFlags() & kWinVisible, 0u);
    hot2->OnMouseLeave();
    EXPECT_EQ(plain->GetFlags() & kWinVisible, 0u);
}

TEST_F(RolloverWindowTest, WithoutWorldOrWatcherNothingHappensAndTheWorldsRolloverIsUsedWhenThereIsOne)
{
    {
        TRolloverWindow* window = Hot("alone", TRect(0, 0, 10, 10), "{ text = 'x', watcher = 'nobody' }");
        EXPECT_EQ(window->GetUsedRollover(), nullptr);
        // With neither a world nor a matching watcher there is no rollover to use. Both calls must
        // get through that null without harm.
        window->OnMouseMove(TPoint(0, 0));
        window->OnMouseLeave();
    }
    TWorld* world = MakeWorld();
    std::unique_ptr<TRolloverWindow> window(Hot("hot", TRect(0, 0, 10, 10), "{ text = 'x' }"));
    // The unique_ptr owns the window from here on. Without RemoveChild the dialog would still hold
    // a pointer to it after the reset below.
    dialog->RemoveChild(window.get());
    EXPECT_EQ(window->GetUsedRollover(), world->GetRollover());
    window->OnMouseMove(TPoint(1, 1));
    EXPECT_TRUE(world->GetRollover()->IsShownFor(window.get()));
    // Destroyed while hovering: it hides itself.
    window.reset();
    EXPECT_FALSE(world->GetRollover()->GetCurrent().shown);
}

// Mouse watcher and blocking bitmap ---------------------------------------------------------------------

TEST_F(RolloverTest, TheMouseWatcherIsTheFrontOverlayAndReleasesBothClaims)
{
    TWorld* world = MakeWorld();
    TTestClickable a;
    world->GetRollover()->Show(&a);
    TCursorManager::Get()->SetMode(4);
    const int held = TCursorManager::Get()->GetHoldCount();
    // A move through the window manager reaches the watcher before anything else.
    TPlatformEvent move;
    move.type = kEventMouseMove;
    move.x = 10;
    move.y = 10;
    // The event goes through the window manager, not straight to the watcher, so this also shows
    // that creating the world put a watcher in place. One move takes one claim from the rollover,
    // 0 to -1, and one from the cursor.
    GetWindowManager()->HandleEvent(move);
    EXPECT_EQ(world->GetRollover()->GetCurrent().holdCount, -1);
    EXPECT_EQ(TCursorManager::Get()->GetHoldCount(), held - 1);
    world->GetRollover()->Update(16);
    EXPECT_FALSE(world->GetRollover()->IsShownFor(&a));
    TMouseWatcher watcher;
    // The watcher never uses up a move; windows below must still get it so that they can renew
    // their claims.
    EXPECT_FALSE(watcher.OnMouseMove(TPoint(1, 1)));
    // The watcher is a local object, so it is taken off the overlay list before it goes out of
    // scope.
    GetWindowManager()->RemoveOverlayWindow(&watcher);
}

TEST_F(HoverTest, BlockingBitmapMaskIsAlphaAboveZeroBuiltOnceAfterTheChildren)
{
    auto picture = Texture("ui/blocker", 4, 2);
    // The three pixels separate alpha from colour: alpha 1 with black blocks, full alpha blocks,
    // and white with alpha 0 does not. A test on the whole pixel value would get the last one
    // wrong.
    picture->Pixel(0, 0) = 0x01000000u;
    picture->Pixel(3, 1) = 0xFF123456u;
    picture->Pixel(1, 0) = 0x00FFFFFFu;
    TMouseBlockBitmap block;
    block.SetTexture(picture, 1.0f);
    // Setting the texture does not build the mask; PostChildrenInit does, with a single lock.
    EXPECT_FALSE(block.HasMask());
    WithStyle("{}", [&](TWindowStyle& style) { block.PostChildrenInit(style); });
    ASSERT_TRUE(block.HasMask());
    EXPECT_EQ(picture->locks, 1);
    EXPECT_TRUE(block.GetMaskAt(TPoint(0, 0)));
    EXPECT_FALSE(block.GetMaskAt(TPoint(1, 0)));
    EXPECT_TRUE(block.GetMaskAt(TPoint(3, 1)));
    // Points outside the 4 by 2 picture count as open. x = 4 needs its own check, since in a
    // row-by-row mask it would otherwise fall on the first pixel of the next row.
    EXPECT_FALSE(block.GetMaskAt(TPoint(4, 0)));
    EXPECT_FALSE(block.GetMaskAt(TPoint(-1, 0)));
    EXPECT_FALSE(block.GetMaskAt(TPoint(0, 2)));
    // A later pixel change is not seen.
    picture->Pixel(1, 0) = 0xFF000000u;
    EXPECT_FALSE(block.GetMaskAt(TPoint(1, 0)));

    TCursorManager::Get()->SetMode(6);
    EXPECT_TRUE(block.OnMouseDown(TPoint(0, 0)));
    EXPECT_TRUE(block.OnMouseUp(TPoint(3, 1)));
    // A blocked move also sets the cursor back to mode 0, so a mode chosen by something beneath
    // the bitmap does not show through it.
    EXPECT_TRUE(block.OnMouseMove(TPoint(0, 0)));
    EXPECT_EQ(TCursorManager::Get()->GetMode(), 0);
    EXPECT_FALSE(block.OnMouseDown(TPoint(4, 0)));
    EXPECT_FALSE(block.OnMouseMove(TPoint(1, 0)));
    EXPECT_TRUE(block.IsKindOf(TImage::ClassId()));
    EXPECT_EQ(TMouseBlockBitmap::Cast(&block), &block);

    // A failed lock leaves it maskless, blocking nothing.
    auto stuck = Texture("ui/stuck", 4, 2);
    stuck->lockable = false;
    TMouseBlockBitmap open;
    open.SetTexture(stuck, 1.0f);
    WithStyle("{}", [&](TWindowStyle& style) { open.PostChildrenInit(style); });
    EXPECT_FALSE(open.HasMask());
    // Without a mask the window lets clicks pass instead of blocking its whole rectangle.
    EXPECT_FALSE(open.OnMouseDown(TPoint(0, 0)));
}
} // namespace
