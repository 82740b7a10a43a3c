// Stand-in of the shops and the shop table: the table file and the plain shop building.
#include "economy/shopstandin.h"

#include "core/app/engineapp.h"
#include "core/files/stringtable.h"
#include "core/files/xmlnode.h"

using namespace TS50;
using TS34::TXmlNode;

// Reads a level's shop file into a list of types, which Find searches by name. TShop copies the
// entry's name, so it no longer needs the table once built.
TShopTable::TShopTable(const TSharedString& level)
{
    TXmlNode document;
    TS34::ParseXmlFile(TSharedString("levels/") + level + "/shops.xml", document);
    const TXmlNode* root = document.FindChild("shops");
    // Without a "shops" root the table stays empty, and Find then returns null.
    for (size_t i = 0; root && i < root->GetChildCount(); ++i)
    {
        const TXmlNode* shop = root->GetChild(i);
        if (shop->GetName() == "shop" && !shop->GetAttribute("type").IsEmpty())
            m_entries.push_back({shop->GetAttribute("type")});
    }
}

const TShopEntry* TShopTable::Find(const TSharedString& type) const
{
    // The first of two equal types wins, and the pointer leads into m_entries.
    for (const TShopEntry& entry : m_entries)
        if (entry.name == type)
            return &entry;
    return nullptr;
}

TShop::TShop(int index, const TVec2& position, const TXmlNode* levelSetup, const TShopEntry& entry)
    : TBuilding(position, levelSetup, entry.name, false), m_index(index), m_name(entry.name)
{
}

TSharedString TShop::GetRolloverText()
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    // The name "bakery" looks up "store_bakery"; without a string table the text is empty.
    return strings ? strings->GetString(TSharedString("store_") + m_name) : TSharedString();
}
