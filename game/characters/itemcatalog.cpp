// The one installed item catalogue.
#include "characters/itemcatalog.h"

namespace
{
const IItemCatalog* g_catalog = nullptr;
}

void SetItemCatalog(const IItemCatalog* catalog)
{
    g_catalog = catalog;
}

const IItemCatalog* GetItemCatalog()
{
    return g_catalog;
}
