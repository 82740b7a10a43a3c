// Stand-in (fake) of the economy singleton: a loading step that loads nothing, with recipes only tests add.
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

bool TEconomy::Load(int& units)
{
    units = 1;
    return true;
}

const TRecipe* TEconomy::FindRecipe(int type, const TS50::TSharedString& name) const
{
    if (type == 4)
    {
        for (int each = 0; each < 4; ++each)
            if (const TRecipe* recipe = FindRecipe(each, name))
                return recipe;
        return nullptr;
    }
    for (const TRecipe& recipe : m_recipes)
        if (recipe.type == type && recipe.name == name)
            return &recipe;
    return nullptr;
}

void TEconomy::AddRecipe(int type, const TS50::TSharedString& name)
{
    if (!FindRecipe(type, name))
        m_recipes.push_back(TRecipe{type, name});
}
