// Stand-in (fake) of the economy singleton (a loading step that loads nothing, with items and recipes only tests add) and of the inventory.
#include "economy/economyfake.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/window/text.h"
#include "world/worldfake.h"

#include <algorithm>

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

const TEconomyItem* TEconomy::FindItem(const TS50::TSharedString& name) const
{
    for (const TEconomyItem& item : m_items)
        if (item.name == name)
            return &item;
    return nullptr;
}

void TEconomy::AddItem(const TS50::TSharedString& name, int source)
{
    if (!FindItem(name))
        m_items.push_back(TEconomyItem{name, source});
}

void TEconomy::LearnAll(int type)
{
    TWorld* world = TWorld::Get();
    TInventory* inventory = world ? world->GetInventory() : nullptr;
    if (!inventory)
        return;
    for (const TRecipe& recipe : m_recipes)
        if (recipe.type == type)
        {
            if (type == 1 || type == 3)
                inventory->LearnPattern(recipe.name, false);
            else
                inventory->LearnRecipe(recipe.name, false);
        }
}

int TInventory::AddItem(const TItemAmount& amount, int count, int, const TS50::TVec2&)
{
    TEconomy* economy = TEconomy::Get();
    if (!economy->FindItem(amount.name) && !economy->FindRecipe(0, amount.name) &&
        !economy->FindRecipe(2, amount.name))
    {
        TS50::LogMessage(TS50::FormatString(
            "Attempting to pickup item type %s, but that item type does not exist!", amount.name));
        return 0;
    }
    const int room = std::max(0, m_capacity - static_cast<int>(m_items.size()));
    const int added = std::max(0, std::min(count, room));
    m_items.insert(m_items.end(), static_cast<size_t>(added), amount);
    return added;
}

void TInventory::FillWithApples()
{
    while (static_cast<int>(m_items.size()) < m_capacity)
        m_items.emplace_back("apple", -1);
}

void TInventory::SetMoney(int amount)
{
    m_money = amount;
    ShowMoney();
}

void TInventory::AddMoneyDisplay(TS50::TText* text)
{
    if (!text)
        return;
    m_moneyDisplays.push_back(text);
    ShowMoney();
}

void TInventory::RemoveMoneyDisplay(TS50::TText* text)
{
    m_moneyDisplays.erase(std::remove(m_moneyDisplays.begin(), m_moneyDisplays.end(), text), m_moneyDisplays.end());
}

void TInventory::ShowMoney()
{
    for (TS50::TText* text : m_moneyDisplays)
        text->SetText(TS50::FormatString("%d", m_money));
}
