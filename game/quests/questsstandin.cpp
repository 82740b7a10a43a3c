// Stand-in of the tutorial's completion marks until the tutorial lands.
#include "quests/questsstandin.h"

#include "core/gamestate/gamestate.h"
#include "shell/usersettings.h"

using namespace TS50;

void MarkDone(const TSharedString& tutorial, bool skipped, bool)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(TSharedString("tutorial_") + tutorial, 1, false);
    if (skipped)
        if (TGameState* state = TGameState::Get())
            state->SetStateInt("++TutorialsSkipped", 1);
}
