// The world's answer to what dragged items ask of it.
#pragma once

#include "animals/draglink.h"

// The one link that answers for whichever world is current.
IDragLink& WorldDragLink();
