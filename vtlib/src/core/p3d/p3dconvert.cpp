// Conversions between the engine's vectors, matrices, colours and materials and the P3D messages.
#include "core/p3d/p3dconvert.h"

#include "core/p3d/mat.pb.h"
#include "core/p3d/material.pb.h"
#include "core/p3d/mesh.pb.h"

namespace TS50
{
// Copies values field by field between engine records and P3D messages, with FromP3d reading a
// message and ToP3d filling one. The overloads build on each other: matrices go through the TVec4
// pair row by row, and materials through the colour overloads. The target is written through its
// pointer without a null check, so callers must pass a real object. Nothing is kept between calls.
// Primitive types are mapped by two separate switches that must stay in step.
void FromP3d(const TsProtoBuf::Vec2& from, TVec2* to)
{
    to->x = from.x();
    to->y = from.y();
}

void FromP3d(const TsProtoBuf::Vec3& from, TVec3* to)
{
    to->x = from.x();
    to->y = from.y();
    to->z = from.z();
}

void FromP3d(const TsProtoBuf::Vec4& from, TVec4* to)
{
    to->x = from.x();
    to->y = from.y();
    to->z = from.z();
    to->w = from.w();
}

void FromP3d(const TsProtoBuf::Mat4& from, TMat4* to)
{
    FromP3d(from.row0(), &to->rows[0]);
    FromP3d(from.row1(), &to->rows[1]);
    FromP3d(from.row2(), &to->rows[2]);
    FromP3d(from.row3(), &to->rows[3]);
}

void FromP3d(const TsProtoBuf::Color& from, TColor32* to)
{
    to->argb = from.argb();
}

// Goes through the packed word, so a channel arrives with no more precision than its share of
// argb; the unpacking itself is left to TColor::FromARGB.
void FromP3d(const TsProtoBuf::Color& from, TColor* to)
{
    TColor32 packed;
    packed.argb = from.argb();
    to->FromARGB(packed);
}

void FromP3d(const TsProtoBuf::Material& from, TMaterial* to)
{
    // The message orders its colours ambient, emissive, diffuse, specular; the engine's record does not.
    FromP3d(from.diffuse(), &to->diffuse);
    FromP3d(from.ambient(), &to->ambient);
    FromP3d(from.specular(), &to->specular);
    FromP3d(from.emissive(), &to->emissive);
    to->power = from.power();
}

void ToP3d(const TVec2& from, TsProtoBuf::Vec2* to)
{
    to->set_x(from.x);
    to->set_y(from.y);
}

void ToP3d(const TVec3& from, TsProtoBuf::Vec3* to)
{
    to->set_x(from.x);
    to->set_y(from.y);
    to->set_z(from.z);
}

void ToP3d(const TVec4& from, TsProtoBuf::Vec4* to)
{
    to->set_x(from.x);
    to->set_y(from.y);
    to->set_z(from.z);
    to->set_w(from.w);
}

// Each mutable_ call creates the row inside the message if needed and marks it present, so even an
// all-zero row is stored. The message keeps ownership of the rows.
void ToP3d(const TMat4& from, TsProtoBuf::Mat4* to)
{
    ToP3d(from.rows[0], to->mutable_row0());
    ToP3d(from.rows[1], to->mutable_row1());
    ToP3d(from.rows[2], to->mutable_row2());
    ToP3d(from.rows[3], to->mutable_row3());
}

void ToP3d(const TColor32& from, TsProtoBuf::Color* to)
{
    to->set_argb(from.argb);
}

void ToP3d(const TColor& from, TsProtoBuf::Color* to)
{
    to->set_argb(from.ToARGB().argb);
}

// Fields are matched by name, so the order of these calls doesn't affect which colour lands where.
// Power is copied as it is, with no range check.
void ToP3d(const TMaterial& from, TsProtoBuf::Material* to)
{
    ToP3d(from.diffuse, to->mutable_diffuse());
    ToP3d(from.emissive, to->mutable_emissive());
    ToP3d(from.ambient, to->mutable_ambient());
    ToP3d(from.specular, to->mutable_specular());
    to->set_power(from.power);
}

int32_t PrimitiveFromP3d(int32_t p3dPrimitive)
{
    switch (p3dPrimitive)
    {
    case TsProtoBuf::PRIMITIVE_TRIANGLE_LIST:
        return kPrimTriangleList;
    case TsProtoBuf::PRIMITIVE_TRIANGLE_FAN:
        return kPrimTriangleFan;
    case TsProtoBuf::PRIMITIVE_TRIANGLE_STRIP:
        return kPrimTriangleStrip;
    case TsProtoBuf::PRIMITIVE_LINE_LIST:
        return kPrimLineList;
    case TsProtoBuf::PRIMITIVE_LINE_STRIP:
        return kPrimLineStrip;
    case TsProtoBuf::PRIMITIVE_POINT_LIST:
        return kPrimPointList;
    default:
        // Shares its result with the explicit fan case, so a number matching no case can't be told
        // from a real fan afterwards, and saving it again writes PRIMITIVE_TRIANGLE_FAN in place
        // of the original number.
        return kPrimTriangleFan;
    }
}

int32_t PrimitiveToP3d(int32_t enginePrimitive)
{
    switch (enginePrimitive)
    {
    case kPrimPointList:
        return TsProtoBuf::PRIMITIVE_POINT_LIST;
    case kPrimLineList:
        return TsProtoBuf::PRIMITIVE_LINE_LIST;
    case kPrimLineStrip:
        return TsProtoBuf::PRIMITIVE_LINE_STRIP;
    case kPrimTriangleList:
        return TsProtoBuf::PRIMITIVE_TRIANGLE_LIST;
    case kPrimTriangleStrip:
        return TsProtoBuf::PRIMITIVE_TRIANGLE_STRIP;
    // kPrimTriangleFan has no case of its own and is handled here; changing this fallback would
    // also change how genuine fans are saved.
    default:
        return TsProtoBuf::PRIMITIVE_TRIANGLE_FAN;
    }
}
} // namespace TS50
