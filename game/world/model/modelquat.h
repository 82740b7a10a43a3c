// The quaternion toolkit of the game's model code: product, matrix conversions and interpolation.
#pragma once

#include "core/base/matrix.h"
#include "core/base/vector.h"

// Rotations are (x, y, z, w) in a TVec4, w last. QuatToMatrix writes the transpose of the usual
// column-vector rotation; TModelSkeleton::UpdateBones multiplies in the order that makes this right.

// The Hamilton product a * b; out may be a or b.
TS50::TVec4& QuatMultiply(TS50::TVec4& out, const TS50::TVec4& a, const TS50::TVec4& b);
// All sixteen elements of m: the rotation block of q, no translation, row 3 (0, 0, 0, 1).
void QuatToMatrix(const TS50::TVec4& q, TS50::TMat4& m);
// The inverse of QuatToMatrix on m's rotation block.
void MatrixToQuat(const TS50::TMat4& m, TS50::TVec4& q);
// From a (t = 0) to b (t = 1) along the shorter arc, not renormalised; out may be a or b.
TS50::TVec4& QuatSlerp(TS50::TVec4& out, const TS50::TVec4& a, const TS50::TVec4& b, float t);
