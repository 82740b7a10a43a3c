// The hiscore window: its states, the rows it fills, its buttons and its 20 ms poll of the hiscore client.
#include "shell/hiscorewindow.h"

#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/online/vthiscores.h"
#include "core/script/luabind.h"
#include "core/text/textlayout.h"
#include "core/window/image.h"
#include "core/window/message.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Returns "#####" when there is no string table, so a missing text shows up on screen instead of
// as a blank.
TSharedString LookUp(const char* label, const TSharedString& argument = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, argument) : TSharedString("#####");
}

void Redraw()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

// The text's extent lies inside its window.
bool Fits(const TText* text)
{
    // The right edge must stay strictly inside while the bottom may touch: in a window 100 wide
    // and 20 high, an extent ending at 100 across fails, but one ending at 20 down passes.
    const TRect extent = text->GetTextExtent();
    return extent.right < text->GetWidth() && extent.top >= 0 && extent.bottom <= text->GetHeight();
}
} // namespace

// The hiscore client comes from the user settings and stays null without them, which is why its
// uses below are guarded. The Lua bindings made here hold this object's address until the
// destructor releases them.
THiscore::THiscore()
{
    TUserSettings* settings = TUserSettings::Get();
    m_hiscores = settings ? settings->GetHiscores() : nullptr;
    RegisterLuaApi();
}

THiscore::~THiscore()
{
    ReleaseLuaBindings(this);
}

TWindow* THiscore::Create()
{
    return new THiscore();
}

TClassId THiscore::ClassId()
{
    return MakeClassId(&THiscore::Create);
}

const char* THiscore::GetClassName() const
{
    return "THiscore";
}

bool THiscore::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void THiscore::Show(const char* name, bool show)
{
    ShowPart(FindChild(name), show);
}

void THiscore::SetChildText(const char* name, const TSharedString& text)
{
    if (TText* child = WindowCast<TText>(FindChild(name)))
        child->SetText(text);
}

// Passes null for the details, as only the yes or no answer is wanted.
bool THiscore::ScoreAvailable()
{
    return m_hiscores && m_hiscores->GetPlayerScore(0, nullptr, nullptr, nullptr);
}

// Looks up the row controls once the children exist and keeps their pointers. Names count from 1
// and the arrays from 0, so "name1" is stored at index 0. WindowCast leaves null for a row part
// that is missing or of another type.
void THiscore::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetTimer(20, 1);
    for (int i = 1; i <= 10; ++i)
    {
        m_nameTexts[i - 1] = WindowCast<TText>(FindChild(FormatString("name%d", i)));
        m_scoreTexts[i - 1] = WindowCast<TText>(FindChild(FormatString("score%d", i)));
        m_rankTexts[i - 1] = WindowCast<TText>(FindChild(FormatString("%d", i)));
        m_accountIcons[i - 1] = WindowCast<TImage>(FindChild(FormatString("p1_%d", i)));
    }
    if (IsEnabled("hiscorelocal"))
        if (TWindow* left = FindChild("leftpanel"))
        {
            // UpdateText hides both right panels in local-only mode, so the left panel moves over
            // by 130: from 100 to 230, for example.
            const TRect screen = left->GetScreenRect();
            left->SetPosition(screen.left + 130, screen.top);
        }
    m_gameModeText = WindowCast<TText>(FindChild("gamemode"));
    UpdateText();
    UpdateButtons();
}

// Gives UpdateText a blank start, after which it shows just what the state needs. A new part that
// depends on the state has to be listed here too, or it stays visible after the state changes.
void THiscore::HideAll()
{
    for (int i = 0; i < 10; ++i)
    {
        ShowPart(m_nameTexts[i], false);
        ShowPart(m_scoreTexts[i], false);
        ShowPart(m_rankTexts[i], false);
        ShowPart(m_accountIcons[i], false);
    }
    for (const char* name : {"eligible", "eligibleasterisk", "server", "error", "info", "category", "local",
                             "global", "topplayers", "congratulations", "dnq", "yourrank",
                             "yourrankglobalinfo", "rankvalue", "scrollup", "scrolldown"})
        Show(name, false);
}

// Rebuilds the display from m_state: 0 is the local table, 1 waits for the categories, 2 waits for
// the scores, 4 shows the downloaded scores and 5 shows an error. Call it after changing the
// state, the scroll position or the submission result.
void THiscore::UpdateText()
{
    HideAll();
    const bool localOnly = IsEnabled("hiscorelocal");
    TUserSettings* settings = TUserSettings::Get();
    const int mode = settings ? settings->GetCurrentGameMode() : -1;
    // A mode other than 0 or 1, such as the -1 used without settings, leaves the text blank.
    if (m_gameModeText)
        m_gameModeText->SetText(mode == 0   ? LookUp("gamemode1")
                                : mode == 1 ? LookUp("gamemode2")
                                            : TSharedString());

    if (localOnly)
    {
        Show("rightpanel", false);
        Show("rightpanelsmall", false);
    }
    else
    {
        Show("rightpanel", m_state == 0);
        Show("rightpanelsmall", m_state != 0);
    }
    if (m_state == 0 || m_state == 4)
        FillRows();
    if (m_state == 0)
    {
        if (ScoreAvailable())
        {
            Show("eligible");
            Show("eligibleasterisk");
        }
        Show("info");
    }
    if (m_state == 4)
    {
        TSharedString name;
        if (m_hiscores && m_hiscores->GetCategoryName(m_tableIndex, &name))
            SetChildText("category", name);
        Show("category");
        Show("yourrankglobalinfo");
        // The general rank information shown above is the default. It gives way to the result of a
        // submission (1 for success, 2 for failure) or to the player's own rank below, so these
        // steps must follow it.
        if (m_submissionResult == 1 || m_submissionResult == 2)
        {
            Show(m_submissionResult == 1 ? "congratulations" : "dnq");
            Show("yourrankglobalinfo", false);
        }
        int rank = 0;
        if (m_hiscores && m_hiscores->GetPlayerScore(1, nullptr, &rank, nullptr))
        {
            SetChildText("yourrank", LookUp("yourrank", FormatString("%d", rank)));
            Show("yourrank");
            Show("yourrankglobalinfo", false);
        }
    }
    if (m_state == 1 || m_state == 2)
        Show("server");
    if (m_state == 5)
    {
        SetChildText("error", m_errorText);
        Show("error");
    }
    // Comes last because it has to override what state 0 has shown above.
    if (localOnly)
    {
        Show("info", false);
        Show("eligible", false);
        Show("eligibleasterisk", false);
    }
}

// Fills up to ten rows from the scroll position on. It relies on HideAll having run, since rows
// past the end of the table are not touched and so stay hidden.
void THiscore::FillRows()
{
    const bool localOnly = IsEnabled("hiscorelocal");
    const bool local = m_state == 0;
    int count = 0;
    if (!local)
    {
        count = m_hiscores ? m_hiscores->GetScoreCount(false) : 0;
        if (!localOnly)
            Show("global");
        // Brings any scroll position back into range and keeps at least five entries in view if
        // there are that many. With 23 entries, 20 becomes 18 and the last five show; with 3
        // entries the limit of -2 is raised to 0.
        m_scrollTop = std::max(std::min(m_scrollTop, count - 5), 0);
        Show("scrollup", m_scrollTop >= 1);
        Show("scrolldown", m_scrollTop + 10 < count);
    }
    else
    {
        count = m_hiscores ? m_hiscores->GetScoreCount(true) : 0;
        Show("local", !localOnly);
        Show("topplayers", localOnly);
        Show("scrollup", false);
        Show("scrolldown", false);
        m_scrollTop = 0;
    }
    const bool icons = !localOnly && !IsEnabled("hiscoreanon");
    // Without a client count is 0, so the loop body can use m_hiscores unchecked.
    for (int r = 0; r < 10 && m_scrollTop + r < count; ++r)
    {
        int rank = 0, score = 0;
        // Starts as true so that an entry which does not fill it in gets no account icon.
        bool anonymous = true;
        TSharedString name;
        m_hiscores->GetScoreEntry(local, m_scrollTop + r, &rank, &name, &anonymous, &score, nullptr);
        if (TText* text = m_nameTexts[r])
        {
            ShowPart(text, true);
            text->SetText(name);
            // Shrinks a name that is too wide or too high, one size at a time. A name that first
            // fits at 16 is tried at 19, 18, 17 and 16; one that fits at once keeps its size. The
            // text has to be set and shown first, because Fits measures the current layout.
            for (int size = 19; size >= 1 && !Fits(text) && text->GetLayout(); --size)
                text->GetLayout()->SetFontSize(size);
        }
        if (TText* text = m_scoreTexts[r])
        {
            text->SetText(FormatString("%d", score));
            ShowPart(text, true);
        }
        if (TText* text = m_rankTexts[r])
        {
            ShowPart(text, true);
            text->SetText(FormatString("%d.", rank));
        }
        if (!anonymous && icons)
            ShowPart(m_accountIcons[r], true);
    }
}

// The window script decides about the buttons, so it is told after each change of state that
// affects them.
void THiscore::UpdateButtons()
{
    DoWindowScriptString("UpdateButtons();");
}

// Whatever the outcome, the scores are fetched anew from the categories on. The result is kept in
// m_submissionResult and appears only once OnTimer has brought the window to state 4.
void THiscore::SubmissionDone(bool success)
{
    m_state = 1;
    if (m_hiscores)
        m_hiscores->RequestCategories();
    m_submissionResult = success ? 1 : 2;
    UpdateText();
    UpdateButtons();
}

bool THiscore::OnTimer()
{
    // Polls just while a request is open, in state 1 or 2.
    if ((m_state != 1 && m_state != 2) || !m_hiscores)
        return true;
    // A result of 2 is a failure, with its message in m_errorText, and 0 means the request is
    // finished. Anything else leaves the state alone until the next tick.
    const int result = m_hiscores->Update(&m_errorText, nullptr);
    if (result == 2)
    {
        m_state = 5;
        UpdateText();
        UpdateButtons();
        Redraw();
    }
    else if (result == 0 && m_state == 1)
    {
        // States 1 and 2 both show the "server" part, so the display needs no update when the
        // categories arrive and the scores are requested.
        m_state = 2;
        m_hiscores->RequestScores(m_tableIndex);
    }
    else if (result == 0)
    {
        m_state = 4;
        UpdateText();
        UpdateButtons();
        Redraw();
    }
    return true;
}

// Takes messages of type 3 and tells the buttons apart by their text. The mode and category arrows
// return true when they act; the view and scroll buttons act but still return false.
bool THiscore::OnMessage(TMessage* message)
{
    if (!message || message->GetType() != 3)
        return false;
    const TSharedString& button = message->GetText();
    TUserSettings* settings = TUserSettings::Get();
    if (button == "gamemodeleft" || button == "gamemoderight")
    {
        // The mode can be changed only while a table is on show, not during a request or after an
        // error.
        if ((m_state != 0 && m_state != 4) || !settings)
            return false;
        // The two modes wrap round: left from 0 gives -1 and then 1, right from 1 gives 2 and then
        // 0.
        int mode = settings->GetCurrentGameMode() + (button == "gamemodeleft" ? -1 : 1);
        if (mode < 0)
            mode = 1;
        if (mode > 1)
            mode = 0;
        settings->SetCurrentGameMode(mode);
        // Downloaded scores have to be requested again for the new mode, while the local table is
        // just refilled by UpdateText.
        if (m_state == 4)
        {
            m_state = 2;
            if (m_hiscores)
                m_hiscores->RequestScores(m_tableIndex);
        }
        // The submission result belonged to the mode just left, so its message must not appear
        // under the new one.
        m_submissionResult = 0;
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (button == "categoryleft" || button == "categoryright")
    {
        const int count = m_hiscores ? m_hiscores->GetCategoryCount() : 0;
        if (button == "categoryleft")
        {
            // Wraps at both ends: with 3 categories, left from 0 gives 2 and right from 2 gives 0.
            if (--m_tableIndex < 0)
                m_tableIndex = count - 1;
        }
        else if (++m_tableIndex >= count)
            m_tableIndex = 0;
        m_state = 2;
        if (m_hiscores)
            m_hiscores->RequestScores(m_tableIndex);
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (button == "view")
    {
        // Clears an earlier submission result, so that the scores appear without its message.
        m_submissionResult = 0;
        m_state = 1;
        if (m_hiscores)
            m_hiscores->RequestCategories();
        UpdateText();
        UpdateButtons();
    }
    else if (button == "viewlocal")
    {
        // Needs no request. Leaving states 1 and 2 also stops the polling in OnTimer.
        m_state = 0;
        UpdateText();
        UpdateButtons();
    }
    else if (button == "scrollup" || button == "scrolldown")
    {
        // May go out of range here, as FillRows corrects it: up from 3 gives -7, which becomes 0.
        m_scrollTop += button == "scrollup" ? -10 : 10;
        UpdateText();
    }
    return false;
}
