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

DECLARE_PLAIN_WINDOW(TSeedMenu);
