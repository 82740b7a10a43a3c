// The one slot that holds the animals' link to the level being played.
#include "animals/animallink.h"

namespace
{
IAnimalLink* g_link = nullptr;
} // namespace

void SetAnimalLink(IAnimalLink* link)
{
    g_link = link;
}

IAnimalLink* GetAnimalLink()
{
    return g_link;
}
