// The world's answer to what dig lumps and their manager ask of it.
#pragma once

#include "world/lumplink.h"

// The one link that answers for whichever world is current.
ILumpLink& WorldLumpLink();
