// The world's answer to what the little map asks of it.
#pragma once

#include "world/minimaplink.h"

// The one link that answers for whichever world is current.
IMiniMapLink& WorldMiniMapLink();
