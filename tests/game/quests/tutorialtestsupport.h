// Reaching into the tutorial's own Lua state from tests: running code there and reading an expression back.
#pragma once

#include "core/script/script.h"
#include "quests/tutorialmanager.h"

#include <string>

namespace tutorialtest
{
// Runs code in the tutorial's state; false when it fails or there is no tutorial.
inline bool RunInTutorial(const TTutorialManager* manager, const std::string& code)
{
    return manager && manager->GetScript() && manager->GetScript()->DoLuaString(code.c_str()) == 0;
}

// An expression of the tutorial's state as text ("error" when it fails).
inline std::string TutorialValue(const TTutorialManager* manager, const std::string& expression)
{
    if (!RunInTutorial(manager, "gValue = tostring( " + expression + " )"))
        return "error";
    lua_State* state = manager->GetScript()->GetState();
    lua_getglobal(state, "gValue");
    const std::string text = lua_tostring(state, -1) ? lua_tostring(state, -1) : "?";
    lua_pop(state, 1);
    return text;
}
} // namespace tutorialtest
