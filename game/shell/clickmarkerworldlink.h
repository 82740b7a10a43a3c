// The world's answer to what the click marker asks of it.
#pragma once

#include "world/clickmarkerlink.h"

// The one link that answers for whichever world is current.
IClickMarkerLink& WorldClickMarkerLink();
