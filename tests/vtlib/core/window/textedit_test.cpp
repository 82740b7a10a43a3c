/*
 * Checks the single-line text edit: which characters it takes, how keys move the caret or delete,
 * what it shows compared with what it stores, and how paste and Tab behave. Edits are built from
 * script tables under a modal dialog and fed directly through OnChar and OnKeyDown, so no platform
 * events are involved. Backspace, Tab, Enter and Escape arrive as character codes, while arrows,
 * Delete and paste arrive as key codes. A probe subclass logs each AcceptChar question and
 * replaces the clipboard, and the fixture's clock is set by hand to reach a given phase of the
 * caret's blinking.
 */
#include "core/window/textedit.h"

#include "core/files/fileindex.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/text/vectorfont.h"
#include "core/window/windowstyle.h"
#include "vtlib/core/text/squarefont.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
// Records what it is asked and serves a clipboard of the test's choosing.
class TProbeEdit : public TTextEdit
{
public:
    std::vector<int> kinds;
    TSharedString clipboard;
    bool AcceptChar(int kind, TCodePoint code) override
    {
        // Logged before the base class decides, so refused questions are in the list too.
        kinds.push_back(kind);
        return TTextEdit::AcceptChar(kind, code);
    }

protected:
    TSharedString ReadClipboard() override { return clipboard; }
};

class TextEditTest : public ::testing::Test, public TWindowFixture
{
protected:
    void SetUp() override
    {
        dialog = new TProbeModal("dialog", TRect(0, 0, 800, 600));
        manager->PushModal(dialog);
    }
    TProbeEdit* MakeEdit(const std::string& table, TWindow* parent = nullptr)
    {
        EXPECT_EQ(0, lua.DoLuaString(("style = " + table).c_str()));
        lua_getglobal(lua.GetState(), "style");
        TLuaTable t(lua.GetState());
        TWindowStyle style(&t);
        auto* e = new TProbeEdit();
        (parent ? parent : dialog)->AddChild(e, true);
        e->Init(style);
        // Whatever Init asked while taking over the label is forgotten; a test sees only the
        // questions its own input caused.
        e->kinds.clear();
        return e;
    }
    void Type(TTextEdit* e, const std::u32string& text)
    {
        for (char32_t c : text)
            e->OnChar(TSharedString(static_cast<TCodePoint>(c)));
    }
    // Counts every message waiting in the manager, whoever queued it, so it stands for edits only
    // as long as nothing else queues one.
    int Changes() const { return manager->GetQueuedMessageCount(); }
    TScript lua;
    TProbeModal* dialog = nullptr;
};
} // namespace

TEST_F(TextEditTest, TypingStopsAtTheLengthAndAsksByKind)
{
    TProbeEdit* e = MakeEdit("{ name = 'who', w = 200, h = 30, length = 3, label = 'ab' }");
    EXPECT_EQ(TSharedString("ab"), e->GetText());
    EXPECT_EQ(2, e->GetCaret());
    Type(e, U"cd");
    EXPECT_EQ(TSharedString("abc"), e->GetText());
    // Two characters lead to three questions: the closing kRefused belongs to the "d", which found
    // the length of 3 already used up.
    EXPECT_EQ((std::vector<int>{TTextEdit::kTyped, TTextEdit::kTyped, TTextEdit::kRefused}), e->kinds);
    EXPECT_EQ(1, Changes()); // only the accepted character

    e->kinds.clear();
    e->OnKeyDown(kKeyLeft, 0);
    e->OnChar(TSharedString(static_cast<TCodePoint>(8))); // deletes the "b"
    EXPECT_EQ(TSharedString("ac"), e->GetText());
    EXPECT_EQ(1, e->GetCaret());
    // Delete takes the character after the caret: with "ac" and the caret at 1 that is the "c",
    // and the caret stays where it is.
    e->OnKeyDown(kKeyDelete, 0);
    EXPECT_EQ(TSharedString("a"), e->GetText());
    e->OnKeyDown(kKeyLeft, 0);
    EXPECT_EQ(0, e->GetCaret());
    e->OnChar(TSharedString(static_cast<TCodePoint>(8))); // at 0: nothing
    EXPECT_EQ(TSharedString("a"), e->GetText());
    EXPECT_EQ((std::vector<int>{TTextEdit::kMoveOrDelete, TTextEdit::kMoveOrDelete, TTextEdit::kMoveOrDelete,
                                TTextEdit::kRefused}),
              e->kinds);
}

TEST_F(TextEditTest, CharactersWithoutAGlyphIgnoredOnesAndControlCodes)
{
    TProbeEdit* e = MakeEdit("{ w = 200, h = 30, ignore = 'x' }");
    // The literal is split because a hex escape takes as many hex digits as follow: "\x01b" would
    // be the single code 27 instead of code 1 and a "b".
    Type(e, U"a\U0010FFFDx\x01"
            U"b");
    EXPECT_EQ(TSharedString("ab"), e->GetText());
    EXPECT_FALSE(e->OnChar(TSharedString(static_cast<TCodePoint>(27))));
    EXPECT_FALSE(e->OnChar(TSharedString(static_cast<TCodePoint>(13)))); // Enter is refused by default
}

TEST_F(TextEditTest, TypedCharactersAreCheckedAgainstTheFontTheEditDrawsWith)
{
    // A small fallback font must not refuse what the edit's own (here the built-in) font draws.
    const std::vector<uint8_t> small = texttest::MakeSquareFont(U"ab");
    RegisterMemoryFile("fonts/default.mvec", small.data(), static_cast<uint32_t>(small.size()));
    // Fonts loaded earlier would still be served from the cache, so it is emptied after the file
    // is registered, and once more at the end so that the small font does not reach other tests.
    TFontCache::Get().Clear();
    TProbeEdit* e = MakeEdit("{ w = 200, h = 30, length = 20 }");
    Type(e, U"aqZé􏿽");
    EXPECT_EQ(TSharedString("aqZ\xC3\xA9"), e->GetText());
    TFontCache::Get().Clear();
    RegisterMemoryFile("fonts/default.mvec", nullptr, 0);
}

TEST_F(TextEditTest, TypedMarkupIsShownLiterallyAndKeptRaw)
{
    TProbeEdit* e = MakeEdit("{ w = 200, h = 30, length = 20 }");
    Type(e, U"<b>x\\");
    EXPECT_EQ(TSharedString("<b>x\\"), e->GetText());
    // "<" and the backslash each get a backslash in front, while ">" stays as it is; the five
    // stored characters become seven shown ones.
    EXPECT_EQ(TSharedString("\\<b>x\\\\"), e->GetShownText()); // no focus: no caret
    EXPECT_EQ(TSharedString("a\\<\\\\"), TTextEdit::EscapeMarkup("a<\\"));
}

TEST_F(TextEditTest, PasswordShowsStarsWithTheBlinkingCaret)
{
    TProbeEdit* e = MakeEdit("{ w = 200, h = 30, password = true, label = 'abc' }");
    manager->SetFocus(e);
    // The label leaves the caret at 3 and this key takes it to 2, which is why the cursor tag
    // later stands between the second and third star.
    e->OnKeyDown(kKeyLeft, 0);
    now = 300; // hidden phase
    e->Refresh();
    EXPECT_EQ(TSharedString("***"), e->GetShownText());
    now = 500; // shown phase
    // The shown phase has to come from the timer alone; Refresh is not called again.
    e->OnTimer();
    EXPECT_EQ(TSharedString("**<cursor>*"), e->GetShownText());
    EXPECT_EQ(TSharedString("abc"), e->GetText());
}

TEST_F(TextEditTest, PasteReplacesTheTextWithoutControlCharacters)
{
    TProbeEdit* e = MakeEdit("{ w = 200, h = 30, length = 8, label = 'old' }");
    e->clipboard = "ab\t\tc\nd";
    EXPECT_TRUE(e->OnKeyDown('V', kModControl));
    // Seven characters fit the length of 8; dropping two tabs and a newline leaves four, and "old"
    // is gone.
    EXPECT_EQ(TSharedString("abcd"), e->GetText());
    EXPECT_EQ(4, e->GetCaret());
    e->clipboard = "0123456789";
    e->OnKeyDown(kKeyPaste, 0);
    EXPECT_EQ(TSharedString("01234567"), e->GetText());
    // The first eight characters are taken before the removals.
    e->clipboard = "\t\t\t\t\t\t\t\tabc";
    e->OnKeyDown('V', kModControl);
    // The eight characters taken were all tabs, so nothing is left of them, and "abc" lay beyond
    // the cut.
    EXPECT_EQ(TSharedString(""), e->GetText());
}

TEST_F(TextEditTest, KeysStopHereUnlessTheyCarryHotKeyModifiers)
{
    TProbeEdit* e = MakeEdit("{ w = 200, h = 30 }");
    // True means the key stops at the edit, although a key press alone types nothing; the text
    // comes through OnChar. Ctrl+S returns false so that it can still serve as a hot key.
    EXPECT_TRUE(e->OnKeyDown('A', 0));
    EXPECT_TRUE(e->OnKeyDown('A', kModShift));
    EXPECT_FALSE(e->OnKeyDown('S', kModControl));
    EXPECT_FALSE(e->OnKeyDown(112, 0)); // above "Z"
}

TEST_F(TextEditTest, TabSkipsHiddenEditsAndWraps)
{
    TProbeEdit* first = MakeEdit("{ name = 'first', w = 200, h = 30 }");
    TProbeEdit* second = MakeEdit("{ name = 'second', w = 200, h = 30 }");
    TProbeEdit* third = MakeEdit("{ name = 'third', w = 200, h = 30 }");
    ASSERT_EQ(first->GetTabGroup(), third->GetTabGroup());
    EXPECT_EQ(3u, first->GetTabGroup()->size());
    second->RemoveFlags(kWinVisible);
    manager->SetFocus(first);
    first->OnChar(TSharedString(static_cast<TCodePoint>(9)));
    EXPECT_EQ(third, manager->GetFocus());
    // The third edit is the last of the group, so Tab goes round to the first.
    third->OnChar(TSharedString(static_cast<TCodePoint>(9)));
    EXPECT_EQ(first, manager->GetFocus());

    dialog->RemoveChild(second);
    // RemoveChild only detaches the edit, so the test deletes it. The edit must also leave the
    // shared tab group, or Tab could reach a dead pointer.
    delete second;
    EXPECT_EQ(2u, first->GetTabGroup()->size());
}
