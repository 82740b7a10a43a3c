// Fake of the pet library the shell releases.
#include "animals/animalsfake.h"

#include <memory>

namespace
{
std::unique_ptr<TPetLibrary> g_pets;
} // namespace

TPetLibrary* TPetLibrary::GetInstance()
{
    if (!g_pets)
        g_pets = std::make_unique<TPetLibrary>();
    return g_pets.get();
}
TPetLibrary* TPetLibrary::Peek() { return g_pets.get(); }
void TPetLibrary::DestroyInstance() { g_pets.reset(); }
