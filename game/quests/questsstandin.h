// Stand-in of the tutorial's completion marks until the tutorial lands.
#pragma once

#include "core/base/sharedstring.h"
#include "quests/questsfake.h"
#include "quests/questscript.h"
#include "quests/rewardscene.h"

// Marks a tutorial done: preference "tutorial_" + name = 1, and "++TutorialsSkipped" when skipped.
void MarkDone(const TS50::TSharedString& tutorial, bool skipped, bool silent);
