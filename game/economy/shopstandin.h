// Stand-in of the shops and the level's shop table until the shops land: a shop is a plain building.
#pragma once

#include "core/base/sharedstring.h"
#include "world/building.h"

#include <vector>

// One shop of the level's table: its type, which is also its picture's name.
struct TShopEntry
{
    TS50::TSharedString name;
};

// The shops of "levels/<level>/shops.xml": each child element "shop" names one by its attribute "type".
class TShopTable
{
public:
    explicit TShopTable(const TS50::TSharedString& level);
    // Null for a type the table does not hold.
    const TShopEntry* Find(const TS50::TSharedString& type) const;

private:
    std::vector<TShopEntry> m_entries;
};

// A shop standing in the town; the stand-in opens nothing on arrival.
class TShop : public TBuilding
{
public:
    TShop(int index, const TS50::TVec2& position, const TS34::TXmlNode* levelSetup, const TShopEntry& entry);
    const TS50::TSharedString& GetName() const { return m_name; }
    int GetIndex() const { return m_index; }
    // The string table's "store_" + name.
    TS50::TSharedString GetRolloverText() override;

private:
    int m_index;
    TS50::TSharedString m_name;
};
