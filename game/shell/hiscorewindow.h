// The hiscore screen: the local or a global score table, its paging, and the outcome of a submission.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"

namespace TS50
{
class TImage;
class TText;
class TVtHiscores;
} // namespace TS50

// Window type "HiscoreWindow". It fills the named children of its dialog and polls the hiscore client every
// 20 ms; after every change of state it runs the dialog script's "UpdateButtons();". States: 0 local view,
// 1 fetching tables, 2 fetching scores, 4 global view, 5 error. Registers "GetState", "ScoreAvailable",
// "UpdateText" and "SubmissionDone"; the window built last owns them, and they do nothing once it is gone.
class THiscore : public TS50::TWindow
{
public:
    THiscore();
    ~THiscore() override;
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;
    bool OnTimer() override;

    void UpdateText();
    void FillRows();
    void HideAll();
    void UpdateButtons();
    void SubmissionDone(bool success);

    int GetState() { return m_state; }
    bool ScoreAvailable();
    int GetScrollTop() const { return m_scrollTop; }
    int GetTableIndex() const { return m_tableIndex; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void Show(const char* name, bool show = true);
    void SetChildText(const char* name, const TS50::TSharedString& text);

    int m_state = 0;
    int m_submissionResult = 0;
    TS50::TVtHiscores* m_hiscores = nullptr;
    TS50::TSharedString m_errorText;
    int m_tableIndex = 0;
    int m_scrollTop = 0;
    TS50::TText* m_nameTexts[10] = {};
    TS50::TText* m_scoreTexts[10] = {};
    TS50::TText* m_rankTexts[10] = {};
    TS50::TImage* m_accountIcons[10] = {};
    TS50::TText* m_gameModeText = nullptr;
};
