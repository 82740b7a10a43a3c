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
