// The shared opening of a dialog script in a centred window under the game window.
#include "../shell/dialogtestsupport.h"

#include "common/dialogparts.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
class CentredDialogTest : public TDialogTest
{
};
} // namespace

TEST_F(CentredDialogTest, TheScriptRunsInANamedWindowUnderTheGameCentredOnTheScreen)
{
    StartGame();
    WriteAsset("scripts/probedialog.lua",
               "Window{ name = 'probepanel', x = 10, y = 20, w = 200, h = 100 }()\n");
    BuildFileIndex();
    // Without the game window nothing opens.
    EXPECT_EQ(OpenCentredDialog("probe_dialog", "scripts/probedialog.lua"), nullptr);
    EXPECT_EQ(FindUnderRoot("probe_dialog"), nullptr);

    ASSERT_TRUE(Build("Window{ name = 'game_win', x = 0, y = 0, w = 800, h = 600 }()")) << Log();
    TWindow* dialog = OpenCentredDialog("probe_dialog", "scripts/probedialog.lua");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FindUnderRoot("probe_dialog"), dialog);
    EXPECT_EQ(dialog->GetParent(), FindUnderRoot("game_win"));
    ASSERT_NE(dialog->FindChild("probepanel", -1), nullptr) << Log();
    // Fitted to the panel, which keeps its place inside, and centred as a whole.
    EXPECT_EQ(dialog->GetWidth(), 210);
    EXPECT_EQ(dialog->GetHeight(), 120);
    EXPECT_EQ(dialog->GetRect().left, (800 - 210) / 2);
    EXPECT_EQ(dialog->GetRect().top, (600 - 120) / 2);
}

TEST_F(CentredDialogTest, RemoveAndDestroyTakesANestedWindowOutAtOnceAndSkipsNull)
{
    StartGame();
    ASSERT_TRUE(Build("Window{ name = 'game_win', x = 0, y = 0, w = 800, h = 600,"
                      " Window{ name = 'holder', x = 0, y = 0, w = 100, h = 100,"
                      " Window{ name = 'inner', x = 0, y = 0, w = 10, h = 10 } } }()"))
        << Log();
    TWindow* holder = FindUnderRoot("holder");
    TWindow* inner = FindUnderRoot("inner");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(inner ? inner->GetParent() : nullptr, holder);
    RemoveAndDestroy(inner);
    // Gone from the tree at once, though deleted only when the manager gets to it.
    EXPECT_EQ(FindUnderRoot("inner"), nullptr);
    EXPECT_EQ(holder->FindChild("inner", -1), nullptr);
    RemoveAndDestroy(nullptr);
    Frames(2);
    EXPECT_EQ(FindUnderRoot("holder"), holder);
    EXPECT_EQ(Log().find("twice"), std::string::npos) << Log();
}

TEST_F(CentredDialogTest, LabelTextIsTheTableTextOrTheLabelItselfWithoutATable)
{
    // Before the game starts there is no application and so no string table.
    EXPECT_EQ(std::string(LabelText("no_such_label_anywhere").CStr()), "no_such_label_anywhere");
    StartGame();
    EXPECT_EQ(std::string(LabelText("welcome", "Fern").CStr()), "Hello Fern");
    // A label the table lacks gives the table's own missing-label text.
    EXPECT_EQ(std::string(LabelText("no_such_label_anywhere").CStr()), "#####");
}
