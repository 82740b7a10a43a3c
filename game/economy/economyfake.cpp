// Fake of the economy singleton the shell releases.
#include "economy/economyfake.h"

#include <memory>

namespace
{
std::unique_ptr<TEconomy> g_economy;
} // namespace

TEconomy* TEconomy::Get()
{
    if (!g_economy)
        g_economy = std::make_unique<TEconomy>();
    return g_economy.get();
}
TEconomy* TEconomy::Peek() { return g_economy.get(); }
void DestroyEconomy() { g_economy.reset(); }
