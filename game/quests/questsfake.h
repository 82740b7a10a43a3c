// Fake of the quests' window classes the shell registers (ticker, tracker, reward windows), until the quests land.
#pragma once

#include "shell/plainwindow.h"

DECLARE_PLAIN_WINDOW(TQuestTicker);
DECLARE_PLAIN_WINDOW(TQuestTracker);
DECLARE_PLAIN_WINDOW(TRewardWindow);
DECLARE_PLAIN_WINDOW(TRewardWindowTray);
