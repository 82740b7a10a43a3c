// Stand-in of the developer's unlock of every piece of clothing until the inventory holds clothing: it only counts the calls.
#include "economy/economy.h"

void TEconomy::UnlockAllClothes() { ++m_clothesGiven; }
