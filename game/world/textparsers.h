// The game's parsers of number texts in its data files (rectangles of comma-separated integers).
#pragma once

#include "core/base/rect.h"
#include "core/base/sharedstring.h"

// Up to four integers "left,top,right,bottom"; a missing number repeats the one before, an empty text gives
// (0, 0, 0, 0).
TS50::TRect ParseRect(const TS50::TSharedString& text);
