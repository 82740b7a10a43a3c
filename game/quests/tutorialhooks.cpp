// The tutorial manager's event inbox.
#include "quests/tutorialhooks.h"

#include "core/script/luabind.h"

using namespace TS50;

TTutorialHooks::TTutorialHooks()
{
    RegisterLuaApi();
}

TTutorialHooks::~TTutorialHooks()
{
    ReleaseLuaBindings(this);
}
