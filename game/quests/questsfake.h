// The quests' headers that the other areas reach through this one include: the quest manager and the tutorial hooks.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "quests/questmanager.h"
#include "quests/tutorialhooks.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <set>
#include <vector>

namespace TS34
{
class TXmlNode;
}
class TFXManager;
class TQuestTicker;
class TWorld;
