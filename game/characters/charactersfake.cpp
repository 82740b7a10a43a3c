// Fake of the character libraries the shell releases.
#include "characters/charactersfake.h"

#include <memory>

namespace
{
std::unique_ptr<TAvatarLibrary> g_avatars;
std::unique_ptr<TNPCLibrary> g_npcs;
} // namespace

TAvatarLibrary* TAvatarLibrary::GetInstance()
{
    if (!g_avatars)
        g_avatars = std::make_unique<TAvatarLibrary>();
    return g_avatars.get();
}
TAvatarLibrary* TAvatarLibrary::Peek() { return g_avatars.get(); }
void TAvatarLibrary::DestroyInstance() { g_avatars.reset(); }

TNPCLibrary* TNPCLibrary::GetInstance()
{
    if (!g_npcs)
        g_npcs = std::make_unique<TNPCLibrary>();
    return g_npcs.get();
}
TNPCLibrary* TNPCLibrary::Peek() { return g_npcs.get(); }
void TNPCLibrary::DestroyInstance() { g_npcs.reset(); }
