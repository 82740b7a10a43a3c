// The zoo's Lua global: playing a wild animal's animation.
#include "animals/zoo.h"

#include "animals/wildanimal.h"
#include "common/scriptstate.h"
#include "core/script/luabind.h"

using namespace TS50;

void TZoo::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "PlayWildAnimalAnimation", this, &TZoo::LuaPlayAnimation);
}

void TZoo::LuaPlayAnimation(int id, int anim, int count)
{
    if (TWildAnimal* animal = FindSpawned(id))
        animal->PlayAnim(anim, count);
}
