// Stand-in (fake) of the inventory.
#include "economy/economyfake.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/window/text.h"
#include "world/world.h"

#include <algorithm>

#include <memory>

// Keeps the bag as a flat list with one entry per unit, so counting, adding and removing work on
// single entries matched by name. Money is a plain number that is pushed to the registered labels
// whenever it is set.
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
    // Room is counted in units: with a capacity of 10 and 8 held, adding 5 stores 2 and returns 2.
    // The lower bounds keep an overfull bag or a negative count from giving a negative insert.
    const int room = std::max(0, m_capacity - static_cast<int>(m_items.size()));
    const int added = std::max(0, std::min(count, room));
    m_items.insert(m_items.end(), static_cast<size_t>(added), amount);
    return added;
}

bool TInventory::Load(int& units)
{
    units = 1;
    return true;
}

int TInventory::RemoveItem(const TItemAmount& item, int, int count, bool)
{
    int removed = 0;
    for (auto it = m_items.begin(); it != m_items.end() && removed < count;)
    {
        if (it->name == item.name)
        {
            // Erasing yields the next valid position, so the iterator advances only in the other
            // branch.
            it = m_items.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    return removed;
}

int TInventory::GetItemCount(const TItemAmount& item) const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                          [&](const TItemAmount& held) { return held.name == item.name; }));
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
    // The label is borrowed, not owned, and must be removed before it is destroyed, since the next
    // money change writes to it.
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
