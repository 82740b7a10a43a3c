// Conversions between the engine's vectors, matrices, colours and materials and the P3D messages.
#pragma once

#include "core/base/color.h"
#include "core/base/matrix.h"
#include "core/base/vector.h"
#include "core/render/rendertypes.h"

#include <cstdint>

namespace TsProtoBuf
{
class Vec2;
class Vec3;
class Vec4;
class Mat4;
class Color;
class Material;
} // namespace TsProtoBuf

namespace TS50
{
// Message to engine: the stored values bit for bit; an absent field reads as its default (zeros, word 0).
void FromP3d(const TsProtoBuf::Vec2& from, TVec2* to);
void FromP3d(const TsProtoBuf::Vec3& from, TVec3* to);
void FromP3d(const TsProtoBuf::Vec4& from, TVec4* to);
void FromP3d(const TsProtoBuf::Mat4& from, TMat4* to);
void FromP3d(const TsProtoBuf::Color& from, TColor32* to);
void FromP3d(const TsProtoBuf::Color& from, TColor* to);
void FromP3d(const TsProtoBuf::Material& from, TMaterial* to);

// Engine to message: every field set and marked present. A TColor is packed by TColor::ToARGB, each
// channel cut toward zero (0.5 gives 127).
void ToP3d(const TVec2& from, TsProtoBuf::Vec2* to);
void ToP3d(const TVec3& from, TsProtoBuf::Vec3* to);
void ToP3d(const TVec4& from, TsProtoBuf::Vec4* to);
void ToP3d(const TMat4& from, TsProtoBuf::Mat4* to);
void ToP3d(const TColor32& from, TsProtoBuf::Color* to);
void ToP3d(const TColor& from, TsProtoBuf::Color* to);
void ToP3d(const TMaterial& from, TsProtoBuf::Material* to);

// The file's primitive numbers and the engine's (the device's) primitive types. An unknown file value
// draws as a triangle fan; an unknown engine value saves as a fan.
int32_t PrimitiveFromP3d(int32_t p3dPrimitive);
int32_t PrimitiveToP3d(int32_t enginePrimitive);
} // namespace TS50
