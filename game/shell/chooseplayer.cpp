// The player-choice dialog: the profile names handed to the script and the selected player.
#include "shell/chooseplayer.h"

#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/window/button.h"

#include <algorithm>
#include <vector>

using namespace TS50;

// Hands the saved profile names to the dialog's script and reads back which one is chosen. The Lua
// functions are bound on construction, and the names are sent once the child windows exist. The
// selection is not stored: each query looks at the buttons again, so button numbers must follow
// the profile order.
TChoosePlayer::TChoosePlayer()
{
    RegisterLuaApi();
}

TWindow* TChoosePlayer::Create()
{
    return new TChoosePlayer();
}

TClassId TChoosePlayer::ClassId()
{
    return MakeClassId(&TChoosePlayer::Create);
}

const char* TChoosePlayer::GetClassName() const
{
    return "TChoosePlayer";
}

bool TChoosePlayer::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TChoosePlayer::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices()
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    const int count = settings->GetNumUsers();
    const int current = settings->GetCurrentUser();
    std::vector<TSharedString> names;
    // With 12 users only ten names are collected, yet the count sent below is still 12, so the
    // script can tell that there are more.
    for (int i = 0; i < std::min(count, kMaxChoices); ++i)
        names.push_back(settings->GetUserName(i));
    SendChoices(current, count, names);
}

int TChoosePlayer::GetCurrentSelectedUser()
{
    for (int i = 0; i < kMaxChoices; ++i)
    {
        TButton* button = WindowCast<TButton>(FindChild(FormatString("button%d", i)));
        // A missing button, or a window of another type under that name, is passed over.
        if (button && button->IsOn())
            return i;
    }
    return 0;
}

TSharedString TChoosePlayer::GetSelectedPlayerName()
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetUserName(GetCurrentSelectedUser()) : TSharedString("");
}
