// The skin of one geometry as the game's COLLADA reader collects it from a controller.
#pragma once

#include "world/model/modelvertex.h"

#include "core/base/matrix.h"
#include "core/base/sharedstring.h"

#include <vector>

// Joint names in the order of the skin's joint list (an unknown joint keeps its place with an empty name),
// the inverse bind matrices, and one influence record per position of the geometry.
struct TColladaSkin
{
    std::vector<TS50::TSharedString> jointNames;
    std::vector<TS50::TMat4> bindMatrices;
    std::vector<TSkinInfluences> influences;
};
