// The player-choice dialog's native side: up to ten profiles handed to the script, and the selection.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/window.h"

#include <vector>

// Window type "ChoosePlayerWindow". After its children are built it calls the script's
// "UpdatePlayerChoices"(current user, user count, names of users 0 to 9). Buttons "button0" to "button9"
// show the players; the first of them that is on is the selection. Registers "SetPlayerChoices",
// "GetCurrentSelectedUser" and "GetSelectedPlayerName"; the dialog built last owns them, and they do
// nothing once it is gone.
class TChoosePlayer : public TS50::TWindow
{
public:
    static constexpr int kMaxChoices = 10;

    TChoosePlayer();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void SetPlayerChoices();
    // The index of the first "button%d" that is on, else 0.
    int GetCurrentSelectedUser();
    TS50::TSharedString GetSelectedPlayerName();

private:
    void RegisterLuaApi();
    // Calls the script's "UpdatePlayerChoices" with the names.
    static void SendChoices(int current, int count, const std::vector<TS50::TSharedString>& names);
};
