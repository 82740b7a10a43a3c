// The vertex and per-vertex bone influences of the game's skinned meshes.
#pragma once

#include "core/base/color.h"
#include "core/base/vector.h"

#include <cstdint>
#include <vector>

// The renderer's 24-byte vertex of kind 1: position, ARGB colour, one texture coordinate pair.
struct TModelVertex
{
    TS50::TVec3 position;
    TS50::TColor32 color;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(TModelVertex) == 24, "model vertices are drawn as the renderer's kind 1");

// The bones that move one vertex: parallel lists of bone index, weight and the vertex's position in the
// space of that bone (the last filled once, at bind time).
struct TSkinInfluences
{
    std::vector<int32_t> boneIndices;
    std::vector<float> weights;
    std::vector<TS50::TVec3> boneSpacePositions;
};
