// The game's text field: clearing its initial text, guarding its OK button, and choosing typing sounds.
#include "dialogtestsupport.h"

#include "core/window/button.h"
#include "shell/customtextedit.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// A printf template: the first gap takes the label, already inside Lua quotes, so a label must not
// contain a quote itself; the second takes a bare true or false. The OK button sits in a window of
// its own, so the field has to find it by name outside its direct neighbours.
const char* const kNameDialog = R"(
	Window{ name = "panel", x = 0, y = 0, w = 300, h = 200,
		TextEdit{ name = "field", x = 0, y = 0, w = 200, h = 24, length = 5, label = "%s",
			clearinitial = %s, enablewindow = "ok" },
		Window{ name = "buttons", x = 0, y = 100, w = 300, h = 50,
			Button{ name = "ok", x = 0, y = 0, w = 80, h = 30 } },
	}()
)";

// Keys and clicks are sent straight to the field's handlers, and the effect is read from its text
// and from the flags of the OK button.
class CustomTextEditTest : public TDialogTest
{
protected:
    // The buffer has room for the template and a short label; snprintf would cut a longer script
    // off, and Build would then get an incomplete one. Returns null when the script fails.
    TCustomTextEdit* Open(const char* label, bool clearInitial)
    {
        char lua[1024];
        std::snprintf(lua, sizeof(lua), kNameDialog, label, clearInitial ? "true" : "false");
        if (!Build(lua))
            return nullptr;
        return FindAs<TCustomTextEdit>("field");
    }
    // Sends one OnChar for each byte, so it suits plain ASCII only; "\b" stands for Backspace. The
    // step through unsigned char keeps a byte above 127 from turning into a negative value.
    static void Type(TCustomTextEdit* edit, const std::string& keys)
    {
        for (char c : keys)
            edit->OnChar(TSharedString(static_cast<TCodePoint>(static_cast<unsigned char>(c))));
    }
    // True only with both flags set. False does not tell which one is missing, so a test that
    // needs both cleared has to look at the flags itself.
    bool OkShown()
    {
        return (Find("ok")->GetFlags() & (kWinEnabled | kWinVisible)) == (kWinEnabled | kWinVisible);
    }
    static std::string Text(TCustomTextEdit* edit) { return edit->GetText().CStr(); }
};
} // namespace

TEST_F(CustomTextEditTest, TheScriptsTextEditIsTheGamesOne)
{
    StartGame();
    TCustomTextEdit* edit = Open("Ann", false);
    ASSERT_NE(edit, nullptr) << Log();
    EXPECT_TRUE(edit->IsKindOf(TTextEdit::ClassId()));
    EXPECT_TRUE(edit->IsKindOf(TText::ClassId()));
    EXPECT_STREQ(edit->GetClassName(), "TCustomTextEdit");
    EXPECT_EQ(Text(edit), "Ann");
    // The number is padded to two digits, so 3 becomes 03.
    EXPECT_EQ(std::string(TCustomTextEdit::TypingSoundName(3).CStr()), "audio/sfx/sfx_typing_03.ogg?group=0");
}

TEST_F(CustomTextEditTest, ClearInitialEmptiesOnTheFirstClickOrKeyAndAppliesThatKey)
{
    StartGame();
    TCustomTextEdit* clicked = Open("Your name", true);
    ASSERT_NE(clicked, nullptr) << Log();
    EXPECT_FALSE(clicked->IsCleared());
    EXPECT_TRUE(clicked->OnMouseUp(TPoint(5, 5)));
    EXPECT_EQ(Text(clicked), "");
    EXPECT_TRUE(clicked->IsCleared());
    Type(clicked, "Bo");
    EXPECT_EQ(Text(clicked), "Bo") << "later clicks leave the text alone";
    clicked->OnMouseUp(TPoint(5, 5));
    EXPECT_EQ(Text(clicked), "Bo");

    // The label fills the field to its length limit; the first key still reaches the emptied field.
    TCustomTextEdit* typed = Open("Fives", true);
    ASSERT_NE(typed, nullptr) << Log();
    // "Fives" has five characters, the same as the field's length. The field must be emptied
    // before the limit is checked, or the Z would be refused.
    Type(typed, "Z");
    EXPECT_EQ(Text(typed), "Z");

    // A first Backspace empties the field and deletes nothing more.
    TCustomTextEdit* erased = Open("Sam", true);
    ASSERT_NE(erased, nullptr) << Log();
    Type(erased, "\b");
    EXPECT_EQ(Text(erased), "");
    EXPECT_FALSE(OkShown());
    Type(erased, "Al");
    EXPECT_EQ(Text(erased), "Al");
    // The caret has to start again from 0 when the field is emptied; one left behind "Sam" would
    // not be at 2 after two new characters.
    EXPECT_EQ(erased->GetCaret(), 2);
}

TEST_F(CustomTextEditTest, TheEnableWindowFollowsTypedAndErasedCharacters)
{
    StartGame();
    TCustomTextEdit* edit = Open("", false);
    ASSERT_NE(edit, nullptr) << Log();
    EXPECT_TRUE(OkShown()) << "nothing changes it before the first edit";
    Type(edit, "ab");
    EXPECT_TRUE(OkShown());
    Type(edit, "\b");
    // One character is left, so the button stays.
    EXPECT_TRUE(OkShown());
    Type(edit, "\b");
    EXPECT_EQ(Text(edit), "");
    EXPECT_FALSE(OkShown()) << "hidden and disabled after the last character is erased";
    EXPECT_EQ(Find("ok")->GetFlags() & (kWinEnabled | kWinVisible), 0u);
    Type(edit, "c");
    EXPECT_TRUE(OkShown()) << "shown and enabled again with the first typed character";
}

TEST_F(CustomTextEditTest, EachFieldPicksItsSoundsWithItsOwnGeneratorAndARefusedKeyPicksNone)
{
    StartGame();
    TCustomTextEdit* first = Open("", false);
    ASSERT_NE(first, nullptr) << Log();
    std::vector<int> a;
    for (char c : std::string("abcde"))
    {
        // Keys go in one at a time because GetLastSound keeps just the latest choice.
        Type(first, std::string(1, c));
        a.push_back(first->GetLastSound());
        EXPECT_GE(a.back(), 1);
        EXPECT_LE(a.back(), 4);
    }
    // The field is at its length limit: the refused character chooses no sound.
    const int before = first->GetLastSound();
    // This is the sixth character for a length of 5.
    Type(first, "f");
    EXPECT_EQ(Text(first), "abcde");
    EXPECT_EQ(first->GetLastSound(), before);

    // A new field starts from the same default seed, whatever the application drew meanwhile.
    for (int i = 0; i < 7; ++i)
        m_app->Random();
    // Had the field drawn from the application's generator, the seven numbers taken above would
    // have shifted its choices.
    TCustomTextEdit* second = Open("", false);
    ASSERT_NE(second, nullptr) << Log();
    std::vector<int> b;
    // The letters differ from the first run on purpose: the sequence depends on how many keys were
    // accepted, not on which ones.
    for (char c : std::string("vwxyz"))
    {
        Type(second, std::string(1, c));
        b.push_back(second->GetLastSound());
    }
    EXPECT_EQ(a, b);
}
