// The main menu window and the script-failure box.
#include "shell/mainmenu.h"

#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/color.h"
#include "core/files/fileindex.h"
#include "core/files/stringtable.h"
#include "core/render/renderer.h"
#include "core/script/luabind.h"
#include "core/window/text.h"

using namespace TS50;

namespace
{
// Falls back to "#####" without an application or string table, so the caller still has a text to
// show.
TSharedString LookUp(const char* label, const TSharedString& argument = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, argument) : TSharedString("#####");
}

// Accepts null, so that a dialog without the named child needs no test at the call.
void HideAndDisable(TWindow* window)
{
    if (window)
        window->RemoveFlags(kWinEnabled | kWinVisible);
}
} // namespace

// The script globals are bound on construction, before PostChildrenInit works on the children.
TMainMenu::TMainMenu()
{
    RegisterLuaApi();
}

TWindow* TMainMenu::Create()
{
    return new TMainMenu();
}

TClassId TMainMenu::ClassId()
{
    return MakeClassId(&TMainMenu::Create);
}

const char* TMainMenu::GetClassName() const
{
    return "TMainMenu";
}

bool TMainMenu::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TMainMenu::PostChildrenInit(TWindowStyle& style)
{
    // The button for more games is hidden unless its data file is there.
    if (!FileExists("xsell/xsell.xml"))
        HideAndDisable(FindChild("moregames"));
    SetWelcomeName();
    TWindow::PostChildrenInit(style);
}

// With at least one user the name is put into the greeting and "changeplayer" is left as it is.
// With none, both children are hidden, as there is nobody to greet or to change from.
void TMainMenu::SetWelcomeName()
{
    TUserSettings* settings = TUserSettings::Get();
    if (settings && settings->GetNumUsers() > 0)
    {
        TText* welcome = WindowCast<TText>(FindChild("welcome"));
        if (!welcome)
            return;
        welcome->SetText(LookUp("welcome", settings->GetCurrentUserName()));
        return;
    }
    HideAndDisable(FindChild("welcome"));
    HideAndDisable(FindChild("changeplayer"));
}

// The text is laid out once here and reused by each Draw. The 300 by 100 size is repeated in the
// layout and in Draw's rectangle, so a change has to be made in all of them.
TLuaCrash::TLuaCrash()
{
    SetSize(300, 100);
    SetPosition(500, 0);
    m_layout = std::make_unique<TTextLayout>(LookUp("lua_crash"), 300, 100, 5, TSharedString(""), 14,
                                             TColor(1.0f, 0.0f, 0.0f, 1.0f));
}

void TLuaCrash::Draw()
{
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    // Lives to the end of the method and so covers both calls. The black box is filled first,
    // because the red text goes on top of it.
    TRender2dScope scope(renderer);
    renderer->FillRect(TRect(0, 0, 300, 100), TColor(0.0f, 0.0f, 0.0f, 1.0f));
    m_layout->Draw(0.0f, 0.0f, 100, 1.0f, 1.0f);
}
