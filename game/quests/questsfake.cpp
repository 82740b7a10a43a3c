// Stand-in (fake) of the tutorial manager: its restarts, resets and done tutorials.
#include "quests/questsfake.h"

#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/script/luaquote.h"
#include "shell/scriptstate.h"
#include "shell/usersettings.h"
#include "core/files/fileindex.h"
#include "world/world.h"

#include <algorithm>

using namespace TS50;

// Runs the tutorial's window script and tells from the user settings which tutorials are done: a
// preference other than 0 marks one, and without settings none is.
bool TTutorialManager::IsDone(const TSharedString& name) const
{
    TUserSettings* settings = TUserSettings::Get();
    return settings && settings->GetIntPreference(FormatString("tutorial_%s", name), 0) != 0;
}

TTutorialManager::TTutorialManager(const TS34::TXmlNode*)
{
    // Without the script file nothing is run and no restart is counted.
    if (FileExists("scripts/tutorial.lua"))
        Restart();
}

bool TTutorialManager::Restart()
{
    ++m_restarts;
    return RunWindowScript("scripts/tutorial.lua");
}

void TTutorialManager::SetEnabled(bool enabled)
{
    m_enabled = enabled;
}

void TTutorialManager::ResetAll()
{
    // A reset counts as a restart too, since Restart raises its own counter.
    ++m_resets;
    Restart();
}
