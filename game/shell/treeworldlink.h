// The world's answer to what trees and their fruit ask of it.
#pragma once

#include "world/treelink.h"

// The one link that answers for whichever world is current.
ITreeLink& WorldTreeLink();
