// The world's answer to what buildings and portals ask of it.
#pragma once

#include "world/buildinglink.h"

// The one link that answers for whichever world is current.
IBuildingLink& WorldBuildingLink();
