// The meter window's gradient, fill and size, and the medal progress bar's meter, picture and text.
#include "gametestsupport.h"

#include "common/meterwindow.h"
#include "common/rolloverwindow.h"
#include "common/usersettings.h"
#include "core/render/texture.h"
#include "core/window/image.h"
#include "core/window/text.h"
#include "platform/graphics/headlesspresenter.h"
#include "quests/questservices.h"
#include "shell/progressbar.h"
#include "support/workbook.h"

#include <cmath>

using namespace TS50;
using shelltest::TGameTest;

namespace
{
// The back is 10 high and the front 8, so a meter's height tells which picture gave it its size.
class MeterTest : public TGameTest
{
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        WritePng("ui/back.png", 200, 10);
        WritePng("ui/front.png", 200, 8);
    }
    // Writes a plain white, opaque picture, so that a tint drawn over it shows as exactly the
    // tint's colour.
    void WritePng(const std::string& name, int w, int h)
    {
        const std::string path = std::string(m_root) + "/assets/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h), 0xFFFFFFFFu);
        ASSERT_TRUE(GfxWritePng(path, pixels.data(), uint32_t(w), uint32_t(h), uint32_t(w), true));
    }
    // The meter goes into the top modal window, so a test must push one first. The lookup is by
    // the fixed name 'meter', so a test that makes several renames the earlier one before the next
    // call. Callers check the result for null.
    TMeterWindow* MakeMeter(const std::string& style)
    {
        EXPECT_TRUE(Lua("MeterWindow{ name = 'meter', x = 0, y = 0, " + style + " }()")) << Log();
        return DynamicCastMeterWindow(GetWindowManager()->GetTopModal()->FindChild("meter"));
    }
};

// Compares all four channels, alpha included, with a tolerance of 0.01 for the rounding of the
// colour conversion.
bool Near(const TColor& a, const TColor& b)
{
    return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f && std::fabs(a.b - b.b) < 0.01f &&
           std::fabs(a.a - b.a) < 0.01f;
}
} // namespace

TEST_F(MeterTest, TheGradientTintsTheFrontAndTheFillIsTruncated)
{
    StartGame();
    ASSERT_TRUE(Lua("PushModal( 'meters' )"));
    TMeterWindow* one = MakeMeter("front = 'ui/front', colors = { { 0, 0, 1, 1 } }");
    ASSERT_NE(one, nullptr);
    // Without a back image the front gives the size; "percent" defaults to 1.
    EXPECT_EQ(one->GetWidth(), 200);
    EXPECT_EQ(one->GetHeight(), 8);
    EXPECT_FLOAT_EQ(one->GetValue(), 1.0f);
    // With a single colour there is nothing to blend, so the tint is the same at both ends and
    // between them.
    for (float value : {0.0f, 0.3f, 1.0f})
    {
        one->SetValue(value);
        EXPECT_TRUE(Near(one->GetTint(), TColor(0, 0, 1, 1))) << value;
    }
    // 0.004 of 200 pixels is 0.8, which truncates to no fill at all; rounding would show one
    // pixel.
    one->SetValue(0.004f);
    EXPECT_EQ(one->GetFillWidth(), 0);
    one->SetValue(0.5f);
    EXPECT_EQ(one->GetFillWidth(), 100);
    // Renamed so that the next MakeMeter finds its own meter and not this one.
    one->SetName("done");

    // Two colours blend half way in hue, saturation and value; three give exactly the middle one at 0.5.
    TMeterWindow* two = MakeMeter("back = 'ui/back', front = 'ui/front', percent = 0.5, "
                                  "colors = { { 1, 0, 0, 1 }, { 1, 1, 0, 0 } }");
    ASSERT_NE(two, nullptr);
    // With both pictures given, the back's height of 10 wins over the front's 8.
    EXPECT_EQ(two->GetHeight(), 10);
    // Red has hue 0 and yellow hue 60, so half way is hue 30, which is (1, 0.5, 0). Alpha goes
    // from 1 to 0 and stands at 0.5.
    EXPECT_TRUE(Near(two->GetTint(), TColor(1.0f, 0.5f, 0.0f, 0.5f)));
    two->SetName("done2");
    TMeterWindow* three = MakeMeter("front = 'ui/front', percent = 0.5, colors = { { 1, 0, 0, 1 }, "
                                    "{ 0, 1, 0, 1 }, { 0, 0, 1 }, 'not a colour' }");
    ASSERT_NE(three, nullptr);
    // The entry that is not a table keeps its place in the list, which affects where the other
    // colours fall.
    ASSERT_EQ(three->GetColors().size(), 4u);
    // A missing number and an entry that is not a table read as 0.
    EXPECT_TRUE(Near(three->GetColors()[2], TColor(0, 0, 1, 0)));
    EXPECT_TRUE(Near(three->GetColors()[3], TColor(0, 0, 0, 0)));
    // Four colours lie at 0, 1/3, 2/3 and 1, so a third of the way gives exactly the second one,
    // green.
    three->SetValue(1.0f / 3.0f);
    EXPECT_TRUE(Near(three->GetTint(), TColor(0, 1, 0, 1)));
    // The cast accepts null and a window of another type, and gives null for both.
    EXPECT_EQ(DynamicCastMeterWindow(nullptr), nullptr);
    EXPECT_EQ(DynamicCastMeterWindow(GetWindowManager()->GetTopModal()), nullptr);
}

TEST_F(MeterTest, AnEmptyMeterDrawsOnlyItsBack)
{
    WritePng("ui/red.png", 100, 10);
    StartGame();
    ASSERT_TRUE(
        Lua("PushModal( 'meters' ); Bitmap{ name = 'ground', x = 0, y = 0, image = 'ui/back.png' }()"));
    TMeterWindow* meter = MakeMeter("front = 'ui/front', percent = 0, colors = { { 1, 0, 0, 1 } }");
    ASSERT_NE(meter, nullptr);
    Frames(2);
    // The white ground picture shows here, as the empty meter covers nothing. This pixel is the
    // reference for the checks below.
    const uint32_t empty = Screen()->Pixel(10, 4);
    meter->SetValue(0.5f);
    Frames(2);
    // The tinted front covers the left half only.
    EXPECT_EQ(Screen()->Pixel(10, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(Screen()->Pixel(10, 4), empty);
    // Half of 200 pixels is 100, so x 150 lies beyond the fill and still shows the ground.
    EXPECT_EQ(Screen()->Pixel(150, 4), empty);
}

namespace
{
// A game window holding only the progress bar, the two medal pictures and the bar's texts.
class ProgressBarTest : public TGameTest
{
protected:
    // Writes the strings, the window script and the medal pictures. It has to run before StartGame
    // and before the script is read.
    void WriteBar()
    {
        WriteAsset("strings.xml", StringFile({{"windowtitle", "T"},
                                              {"progressbar_complete", "%1% chores"},
                                              {"progressbar_complete_singular", "%1% chore"},
                                              {"progress_medal_1_off", "First"},
                                              {"progress_medal_2_off", "Second"}}));
        // The bar's parts sit one level down, inside 'inner', so the bar has to look for them by
        // name below its direct children. A meterspeed of 2 moves the meter by two full lengths a
        // second: 50 ms give 0.1.
        WriteAsset("scripts/game.lua", R"(
PushModal( 'thegame' )
GameWindow{ name = 'game_win', x = 0, y = 0, w = 800, h = 600,
	ProgressBar{ name = 'progressbar', x = 0, y = 0, w = 300, h = 40, meterspeed = 2,
		Window{ name = 'inner',
			MeterWindow{ name = 'progressmeter', x = 0, y = 0, percent = 0 },
			Text{ name = 'progresstext', x = 0, y = 20, w = 200, h = 20, label = '#' },
			Bitmap{ name = 'progressicon', x = 0, y = 0 },
			RolloverWindow{ name = 'progressiconrollover', x = 0, y = 0, w = 20, h = 20 },
		},
	},
}()
)");
        std::filesystem::create_directories(std::filesystem::path(m_root) / "assets/ui/quest");
        // The pictures are named by medal number, which is how the bar's icon changes from one
        // medal to the next.
        for (int i = 1; i <= 2; ++i)
        {
            std::vector<uint32_t> pixels(16, 0xFF00FF00u);
            const std::string path =
                std::string(m_root) + "/assets/ui/quest/medal_" + std::to_string(i) + "_small.png";
            ASSERT_TRUE(GfxWritePng(path, pixels.data(), 4, 4, 4, true));
        }
    }
};
} // namespace

TEST_F(ProgressBarTest, TheProgressBarFillsToFullThenStartsTheNextMedalFromEmpty)
{
    WriteBar();
    // Quests a to o: e gives medal 1 after a to d, o gives medal 2 after f to n, which follow e.
    testsupport::TSheetRows rows = {{"note", "name", "medal"}};
    // A row holds a note, the quest's name, its medal and then the quests that must come before
    // it. The row for e is therefore: empty, e, 1, a, b, c, d.
    for (char c = 'a'; c <= 'o'; ++c)
    {
        const std::string name(1, c);
        WriteAsset("quests/" + name + ".lua", "return function() coroutine.yield(); coroutine.yield() end");
        std::vector<std::string> row = {"", name, c == 'e' ? "1" : (c == 'o' ? "2" : "")};
        if (c == 'e')
            row.insert(row.end(), {"a", "b", "c", "d"});
        else if (c == 'o')
            for (char p = 'f'; p <= 'n'; ++p)
                row.push_back(std::string(1, p));
        else if (c > 'e')
            row.push_back("e");
        rows.push_back(row);
    }
    WriteAsset("quests/quests.xml", testsupport::WorkbookXml({{"quests", rows}}));
    StartGame();
    TWorld::Create("grass", "");
    TQuestManager* quests = TWorld::Get()->GetQuestManager();
    // Saves the completion marks first and then reloads the quests, since the manager takes the
    // marks from the preferences. Marks from earlier calls stay, so the calls add up.
    const auto markComplete = [&](std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Settings()->SetIntPreference(TSharedString("quest_complete_") + name, 1, false);
        quests->LoadQuests();
    };
    // Resetting before the marks are set gives the count a known start of zero.
    quests->ResetQuests();
    markComplete({"a", "b", "c", "d"});
    ASSERT_TRUE(Lua("ReadFile( 'scripts/game.lua' )")) << Log();
    auto* bar = WindowCast<TProgressBar>(GetWindowManager()->GetTopModal()->FindChild("progressbar"));
    ASSERT_NE(bar, nullptr);
    TMeterWindow* meter = bar->GetMeter();
    ASSERT_NE(meter, nullptr);
    auto* icon = WindowCast<TImage>(bar->FindChild("progressicon"));
    auto* hover = WindowCast<TRolloverWindow>(bar->FindChild("progressiconrollover"));
    auto* text = WindowCast<TText>(bar->FindChild("progresstext"));
    // The meter starts at the current progress without moving.
    EXPECT_FLOAT_EQ(meter->GetValue(), 0.8f);
    // Counts the chores done, not those still missing for the medal.
    EXPECT_EQ(text->GetText(), TSharedString("4 chores"));
    EXPECT_EQ(hover->GetText(), TSharedString("First"));
    EXPECT_EQ(icon->GetTexture(), GetTexture("ui/quest/medal_1_small"));

    // The first medal is won and one of the second's ten chores is done.
    markComplete({"e", "f"});
    Settings()->SetIntPreference("progress_medal_1", 1, false);
    bar->Refresh(50, true);
    // The bar first finishes the old medal: 50 ms add 0.1 to 0.8. The progress towards the second
    // medal is just 0.1, yet the meter goes up and the first picture stays.
    EXPECT_NEAR(meter->GetValue(), 0.9f, 1e-4);
    EXPECT_EQ(hover->GetText(), TSharedString("First"));
    bar->Refresh(100, true);
    // Full: the picture changes to the next medal and the meter empties.
    EXPECT_FLOAT_EQ(meter->GetValue(), 0.0f);
    EXPECT_EQ(hover->GetText(), TSharedString("Second"));
    EXPECT_EQ(icon->GetTexture(), GetTexture("ui/quest/medal_2_small"));
    bar->Refresh(40, true);
    // 40 ms at speed 2 give 0.08, counted from the emptied meter.
    EXPECT_NEAR(meter->GetValue(), 0.08f, 1e-4);
    bar->Refresh(1000, true);
    // 1000 ms would move it by two full lengths, but it stops at its target: one of the ten chores
    // f to o.
    EXPECT_NEAR(meter->GetValue(), 0.1f, 1e-4);
    // The text counts chores across both medals, a to f, while the meter shows the second medal
    // alone.
    EXPECT_EQ(text->GetText(), TSharedString("6 chores"));

    // Every medal won: the last picture and a full meter.
    Settings()->SetIntPreference("progress_medal_2", 1, false);
    // With both medals won the number stays at the last one and does not run on to 3, for which
    // there is no picture.
    EXPECT_EQ(bar->GetCurrentMedal(), 2);
    // Five steps of 500 ms are more than enough to fill the meter. Repeating them also shows that
    // a full meter stays full and does not start over.
    for (int i = 0; i < 5; ++i)
        bar->Refresh(500, true);
    EXPECT_FLOAT_EQ(meter->GetValue(), 1.0f);
    EXPECT_EQ(hover->GetText(), TSharedString("Second"));

    // One chore done reads in the singular.
    quests->ResetQuests();
    markComplete({"a"});
    // No time passes, so the new text cannot depend on the meter moving.
    bar->Refresh(0, false);
    EXPECT_EQ(text->GetText(), TSharedString("1 chore"));
}

TEST_F(ProgressBarTest, AMedalOfOneChoreWonFromAnEmptyMeterChangesThePictureWithoutARestart)
{
    WriteBar();
    // a alone gives medal 1; c gives medal 2 after b, which follows a.
    for (const char* name : {"a", "b", "c"})
        WriteAsset(std::string("quests/") + name + ".lua", "return function() coroutine.yield() end");
    WriteAsset("quests/quests.xml",
               testsupport::WorkbookXml(
                   {{"quests",
                     {{"note", "name", "medal"}, {"", "a", "1"}, {"", "b", "", "a"}, {"", "c", "2", "b"}}}}));
    StartGame();
    TWorld::Create("grass", "");
    TQuestManager* quests = TWorld::Get()->GetQuestManager();
    quests->ResetQuests();
    ASSERT_TRUE(Lua("ReadFile( 'scripts/game.lua' )")) << Log();
    auto* bar = WindowCast<TProgressBar>(GetWindowManager()->GetTopModal()->FindChild("progressbar"));
    ASSERT_NE(bar, nullptr);
    auto* icon = WindowCast<TImage>(bar->FindChild("progressicon"));
    auto* hover = WindowCast<TRolloverWindow>(bar->FindChild("progressiconrollover"));
    // None of the first medal's one chore is done yet.
    EXPECT_FLOAT_EQ(bar->GetMeter()->GetValue(), 0.0f);
    EXPECT_EQ(hover->GetText(), TSharedString("First"));

    // The one chore is done and the medal won: the next medal's progress is 0, as the meter was.
    Settings()->SetIntPreference("quest_complete_a", 1, false);
    Settings()->SetIntPreference("progress_medal_1", 1, false);
    // The marks above are plain preferences; the manager learns of them through this reload.
    quests->LoadQuests();
    bar->Refresh(250, true);
    // The meter still runs up for the medal just won: 250 ms at speed 2 give 0.5. Comparing the
    // old and new progress alone would find 0 and 0 and show no movement.
    EXPECT_NEAR(bar->GetMeter()->GetValue(), 0.5f, 1e-4);
    bar->Refresh(250, true);
    EXPECT_EQ(hover->GetText(), TSharedString("Second"));
    EXPECT_EQ(icon->GetTexture(), GetTexture("ui/quest/medal_2_small"));
    // The second half second's worth of fill reaches 1.0, so the picture changes and the meter
    // empties in the same call.
    EXPECT_FLOAT_EQ(bar->GetMeter()->GetValue(), 0.0f);
    bar->Refresh(500, true);
    // The second medal has no chores done, so its target is 0. The meter must stay there and not
    // run up a second time.
    EXPECT_FLOAT_EQ(bar->GetMeter()->GetValue(), 0.0f);
    EXPECT_EQ(hover->GetText(), TSharedString("Second"));

    // Without animation the picture follows at once.
    Settings()->SetIntPreference("quest_complete_b", 1, false);
    Settings()->SetIntPreference("quest_complete_c", 1, false);
    Settings()->SetIntPreference("progress_medal_2", 1, false);
    quests->LoadQuests();
    // Taking the first medal back makes it the current one again, so the picture has to change in
    // this direction too.
    Settings()->SetIntPreference("progress_medal_1", 0, false);
    bar->Refresh(0, false);
    EXPECT_EQ(hover->GetText(), TSharedString("First"));
}

TEST_F(TGameTest, AProgressBarWithoutMedalsOrChildrenHidesItsPictureAndSkipsTheRest)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    auto* bar = WindowCast<TProgressBar>(m_game->FindChild("progressbar"));
    ASSERT_NE(bar, nullptr);
    World()->GetQuestManager()->ResetQuests(); // no quests.xml: no medals
    bar->RefreshMedal();
    // Both flags must be off: the hidden picture neither shows nor takes input.
    EXPECT_EQ(bar->FindChild("progressicon")->GetFlags() & (kWinEnabled | kWinVisible), 0u);
    // With no medal to show, this call has to return without failing.
    bar->Refresh(16, true);
    // The game's tick leaves the bar alone while the screen is dimmed.
    BlockInput(true);
    TickAt(100);
    TickAt(116);
    // Makes sure the two ticks above really brought the dimming about, since the check below means
    // nothing without it.
    ASSERT_TRUE(World()->IsScreenDimmed());
    // A value set by hand, so that any refresh that moved the meter would show as a difference.
    bar->GetMeter()->SetValue(0.25f);
    TickAt(200);
    EXPECT_FLOAT_EQ(bar->GetMeter()->GetValue(), 0.25f);
    // This bar has none of the named children, so each lookup in it comes back empty.
    ASSERT_TRUE(Lua("ProgressBar{ name = 'bare', x = 0, y = 0, w = 10, h = 10 }()")) << Log();
    auto* bare = WindowCast<TProgressBar>(GetWindowManager()->GetTopModal()->FindChild("bare"));
    ASSERT_NE(bare, nullptr);
    // Passes when the missing meter, text and picture are skipped instead of used.
    bare->Refresh(16, true);
    EXPECT_EQ(bare->GetMeter(), nullptr);
}
