// The options dialog: its live volume sliders, the switches it shows and the volumes it saves.
#include "dialogtestsupport.h"

#include "core/sound/soundmanager.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/slider.h"
#include "shell/options.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// The dialog and the tests find these controls by name, so a renamed control here would no longer
// be found.
const char* const kOptions = R"(
	OptionsWindow{ name = "options", x = 0, y = 0, w = 400, h = 300,
		Button{ name = "fullscreen", x = 0, y = 0, w = 40, h = 40, type = 1 },
		Button{ name = "mutebox", x = 50, y = 0, w = 40, h = 40, type = 1 },
		Slider{ name = "sfxlevelslider", x = 0, y = 60, w = 200, h = 20, hslider = 1 },
		Slider{ name = "musiclevelslider", x = 0, y = 100, w = 200, h = 20, hslider = 1 },
	}()
)";

class OptionsTest : public TDialogTest
{
protected:
    // The assertions return from this helper alone. Callers wrap it in ASSERT_NO_FATAL_FAILURE, or
    // a failed build would leave m_options null and the test would run on.
    void Open(const char* lua = kOptions)
    {
        ASSERT_TRUE(Build(lua)) << Log();
        m_options = FindAs<TOptions>("options");
        ASSERT_NE(m_options, nullptr);
    }
    TSlider* Slider(const char* name) { return FindAs<TSlider>(name); }
    float Group(int group) { return GetSoundManager()->GetVolume(group); }
    TOptions* m_options = nullptr;
};
} // namespace

TEST_F(OptionsTest, ShowsTheUsersLevelsAndSetsTheGroupsAtOnce)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    // Levels are saved in thousandths: 400 shows as 0.4 on the slider and 200 as 0.2.
    Settings()->SetIntPreference("soundlevel", 400, true);
    Settings()->SetIntPreference("musiclevel", 200, true);
    Settings()->SetIntPreference("soundoff", 1, true);
    // Another volume in the groups, so the dialog's own setting shows.
    GetSoundManager()->SetGroupVolume(0, 0.9f);
    GetSoundManager()->SetGroupVolume(1, 0.9f);
    GetSoundManager()->SetMasterVolume(1.0f);
    // The preferences and group volumes have to be set before this call, because the checks below
    // look at what opening alone has changed.
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FLOAT_EQ(Slider("sfxlevelslider")->GetValue(), 0.4f);
    EXPECT_FLOAT_EQ(Slider("musiclevelslider")->GetValue(), 0.2f);
    EXPECT_FLOAT_EQ(Group(0), 0.4f) << "the sliders were set unquietly";
    EXPECT_FLOAT_EQ(Group(1), 0.2f);
    EXPECT_TRUE(FindAs<TButton>("mutebox")->IsOn());
    // Compared with the setting rather than a fixed value, so the check holds in either screen
    // mode.
    EXPECT_EQ(FindAs<TButton>("fullscreen")->IsOn(), Settings()->IsFullScreen());

    // A slider move changes the volume before anything is saved.
    Slider("musiclevelslider")->SetValue(0.65f, false);
    EXPECT_FLOAT_EQ(Group(1), 0.65f);
    // Still the 200 saved above, not 650. The default of 0 would show up if the key were lost.
    EXPECT_EQ(Settings()->GetIntPreference("musiclevel", 0), 200);
    // Only slider messages are handled: a button press goes on to the script.
    TMessage press(kMsgButtonPress, "mutebox", nullptr);
    EXPECT_FALSE(m_options->OnMessage(&press));
    TMessage other(kMsgSliderValChanged, "someotherslider", nullptr);
    EXPECT_FALSE(m_options->OnMessage(&other));
}

TEST_F(OptionsTest, SaveVolumesTruncatesCommitsAndRewritesTheFlashVolumeWithTheMusicSlider)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FLOAT_EQ(Slider("sfxlevelslider")->GetValue(), 0.75f) << "the default level";
    // 0.7509 is 750.9 thousandths. Truncation stores 750, while rounding would store 751.
    Slider("sfxlevelslider")->SetValue(0.7509f, false);
    Slider("musiclevelslider")->SetValue(1.0f, false);
    // Removed first, so that the file read below must have been written by SaveVolumes.
    std::filesystem::remove(std::filesystem::path(UserFolder()) / "flashvolume.xml");
    ASSERT_TRUE(Lua("SaveVolumes()"));
    EXPECT_EQ(Settings()->GetIntPreference("soundlevel", 0), 750);
    EXPECT_EQ(Settings()->GetIntPreference("musiclevel", 0), 1000);
    // The music slider at 1.0 gives 100. The sound slider would have given 75, so this also tells
    // which of the two was used.
    EXPECT_NE(ReadUserFile("flashvolume.xml").find(">100<"), std::string::npos);
}

TEST_F(OptionsTest, WithoutAMusicSliderOnlyTheSoundLevelIsSaved)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    // Two names belong to Text windows here and the mute box is absent, so a lookup by name alone
    // would reach a window of the wrong type.
    ASSERT_NO_FATAL_FAILURE(Open(R"(
	OptionsWindow{ name = "options", x = 0, y = 0, w = 400, h = 300,
		Slider{ name = "sfxlevelslider", x = 0, y = 60, w = 200, h = 20, hslider = 1 },
		Text{ name = "musiclevelslider", x = 0, y = 100, w = 200, h = 20, label = "#not a slider" },
		Text{ name = "fullscreen", x = 0, y = 130, w = 20, h = 20, label = "#" },
	}()
)"));
    Slider("sfxlevelslider")->SetValue(0.25f, false);
    std::filesystem::remove(std::filesystem::path(UserFolder()) / "flashvolume.xml");
    ASSERT_TRUE(Lua("SaveVolumes()"));
    EXPECT_EQ(Settings()->GetIntPreference("soundlevel", 0), 250);
    // The new user's level, unchanged: the read default is 0, so 750 does not come from this call.
    EXPECT_EQ(Settings()->GetIntPreference("musiclevel", 0), 750);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(UserFolder()) / "flashvolume.xml"));
}

TEST_F(OptionsTest, SaveVolumesDoesNothingOnceTheDialogIsGone)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    ASSERT_NO_FATAL_FAILURE(Open());
    Slider("sfxlevelslider")->SetValue(0.1f, false);
    // The frames that follow let the close take effect. The assertion then proves the dialog is
    // gone before the script function is called.
    ASSERT_TRUE(Build("CloseWindow( 'gone' ) PushModal( 'again' )"));
    Frames(2);
    ASSERT_EQ(Find("options"), nullptr);
    EXPECT_TRUE(Lua("SaveVolumes()"));
    // A save from the slider would have stored 100.
    EXPECT_EQ(Settings()->GetIntPreference("soundlevel", 0), 750);
}
