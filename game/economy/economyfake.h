// Stand-in (fake) of the economy's services the shell calls (the shop and inventory windows), until they land.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <set>
#include <vector>

namespace TS50
{
class TText;
}

// The shop menu; its money display leaves the inventory when it closes.
class TShopMenu : public TPlainWindow<TShopMenu>
{
public:
    static constexpr const char* kClassName = "TShopMenu";
    static TShopMenu* Cast(TS50::TWindow* window) { return TS50::WindowCast<TShopMenu>(window); }
    void DetachMoneyDisplay() { m_detached = true; }
    bool IsMoneyDisplayDetached() const { return m_detached; }

private:
    bool m_detached = false;
};

DECLARE_PLAIN_WINDOW(TSeedMenu);
DECLARE_PLAIN_WINDOW(TInventoryWindow);
DECLARE_PLAIN_WINDOW(TInventorySlot);
DECLARE_PLAIN_WINDOW(TInventoryTrashWindow);
DECLARE_PLAIN_WINDOW(TCraftMenu);
DECLARE_PLAIN_WINDOW(TColorWindow);
