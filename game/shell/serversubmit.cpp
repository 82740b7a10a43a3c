// The score-submission window and the setup statements of its dialog.
#include "shell/serversubmit.h"

#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/online/vthiscores.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/textedit.h"
#include "core/window/windowmanager.h"

using namespace TS50;

namespace
{
// Sends the player's score or medals to the hiscore service and reports the outcome in the dialog.
// The setup function gives the dialog script its starting values, and the script then calls
// SubmitToServer. When something was sent, that starts a timer whose ticks poll the client until
// it reports an error or success. An error is shown in the window; a success sets gReturnValue and
// closes the modal dialog.
TVtHiscores* Hiscores()
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetHiscores() : nullptr;
}

} // namespace

// Builds one line of statements for the script to run. With no remembered account and a score of
// 120, the part after the name reads gAccountEdit=''; gPassEdit=''; gRemember=false;
// gMedalsMode=false;gEligibleScore=120.
TSharedString GetLuaServerSubmitSetupVars(bool medalsMode)
{
    TUserSettings* settings = TUserSettings::Get();
    TVtHiscores* hiscores = Hiscores();
    std::string text = "gNameEdit=";
    text += LuaQuote(settings ? settings->GetCurrentUserName() : TSharedString()).CStr();
    text += "; ";
    TSharedString account, password;
    if (hiscores && hiscores->GetRememberedAccount(&account, &password))
    {
        text += "gAccountEdit=";
        text += LuaQuote(account).CStr();
        text += "; gPassEdit=";
        text += LuaQuote(password).CStr();
        text += "; gRemember=true; ";
    }
    else
        text += "gAccountEdit=''; gPassEdit=''; gRemember=false; ";
    if (medalsMode)
        text += "gMedalsMode=true;";
    else
    {
        int score = 0;
        // A missing client or a failed lookup gives a score of 0, so the script finds
        // gEligibleScore set whenever medals mode is off.
        if (!hiscores || !hiscores->GetPlayerScore(0, &score, nullptr, nullptr))
            score = 0;
        text += FormatString("gMedalsMode=false;gEligibleScore=%d", score).CStr();
    }
    return TSharedString(text.c_str());
}

// The client is looked up once, when the window is built, and may be null; the methods that use it
// test for that.
TServerSubmit::TServerSubmit() : m_hiscores(Hiscores())
{
    RegisterLuaApi();
}

TServerSubmit::~TServerSubmit()
{
    // The bindings hold this object, so they have to go before it does.
    ReleaseLuaBindings(this);
}

TWindow* TServerSubmit::Create()
{
    return new TServerSubmit();
}

TClassId TServerSubmit::ClassId()
{
    return MakeClassId(&TServerSubmit::Create);
}

const char* TServerSubmit::GetClassName() const
{
    return "TServerSubmit";
}

bool TServerSubmit::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TServerSubmit::Register(TWindowManager* manager)
{
    manager->RegisterWindowType("SubmitWindow", &TServerSubmit::Create);
    RegisterSetupLuaApi();
}

// Swaps the connecting part for the error text and its OK button. It serves both a submission that
// never started and one that failed while polling.
void TServerSubmit::ShowError(const TSharedString& text)
{
    if (TText* error = WindowCast<TText>(FindChild("submiterror")))
    {
        ShowPart(error, true);
        error->SetText(text);
    }
    ShowPart(FindChild("submitconnect"), false);
    ShowPart(FindChild("submiterrorok"), true);
}

const char* TServerSubmit::NotSentLabel() const
{
    // A null client is treated as no service, so the label can be chosen without a client to ask.
    switch (m_hiscores ? m_hiscores->GetNotSent() : TVtHiscores::TNotSent::NoService)
    {
    case TVtHiscores::TNotSent::NoService:
        return "submit_noservice";
    case TVtHiscores::TNotSent::BadName:
        return "submit_badname";
    default:
        return "submit_nothing";
    }
}

void TServerSubmit::SubmitToServer(const TSharedString& name, const TSharedString& account,
                                   const TSharedString& password, bool remember, bool medalsOnly)
{
    const int options = medalsOnly ? 2 : -1;
    bool sent = false;
    // A filled account decides the form: account, password and the remember choice are sent and
    // the name is not used. Otherwise the name goes alone, with an empty password and nothing to
    // remember.
    if (m_hiscores)
        sent = account.NotEmpty() ? m_hiscores->Submit(account, password, remember, options)
                                  : m_hiscores->Submit(name, TSharedString(), false, options);
    // Runs before the result is examined, so the dialog has changed over by the time an error is
    // shown or polling begins.
    DoWindowScriptString("SwitchModes(true)");
    if (!sent)
    {
        // Nothing left: polling would report an earlier request's outcome as this one's. No connection was
        // tried, so the text says what stopped the sending instead.
        ShowError(LabelText(NotSentLabel()));
        return;
    }
    SetTimer(20, 1);
}

// True keeps the timer running and false ends it. Only a result of 1, still under way, asks for
// another tick.
bool TServerSubmit::OnTimer()
{
    if (!m_hiscores)
        return false;
    TSharedString error;
    bool qualified = false;
    const int result = m_hiscores->Update(&error, &qualified);
    if (result == 1)
        return true;
    if (result == 2)
    {
        ShowError(error);
        return false;
    }
    // Set before the dialog is popped, so the value is in place when the script carries on after
    // the close.
    DoWindowScriptString(qualified ? "gReturnValue='qualified'" : "gReturnValue='success'");
    if (TWindowManager* manager = GetWindowManager())
        if (TModalWindow* modal = GetModalParent())
            manager->DoPopModal(modal->GetIdText());
    return false;
}

bool TServerSubmit::OnMessage(TMessage* message)
{
    if (!message || message->GetType() != 7)
        return false;
    TTextEdit* name = WindowCast<TTextEdit>(FindChild("nameedit"));
    TTextEdit* account = WindowCast<TTextEdit>(FindChild("accountedit"));
    // Either field is enough to offer the submit button; it is hidden only when both are empty or
    // absent.
    const bool any = (name && name->GetText().NotEmpty()) || (account && account->GetText().NotEmpty());
    TWindow* submit = FindChild("submittoserver");
    ShowPart(submit, any);
    if (submit && !any)
        submit->OnMouseLeave();
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}
