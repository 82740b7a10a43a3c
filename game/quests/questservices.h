// The quests' services the other areas use: the quest manager and the tutorial hooks.
#pragma once

#include "common/loadingstep.h"
#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "quests/questmanager.h"
#include "quests/tutorialhooks.h"

#include <set>
#include <vector>

namespace TS34
{
class TXmlNode;
}
class TQuestTicker;
