// Small builders of P3D messages and engine values for the 3D model tests.
#pragma once

#include "core/base/matrix.h"
#include "core/p3d/mesh.pb.h"
#include "core/p3d/p3dpacked.h"
#include "core/p3d/skeleton.pb.h"

#include <gtest/gtest.h>

#include <vector>

namespace TS50
{
namespace modeltest
{
// Fills protobuf meshes and skeletons from plain values and compares vectors and matrices within a
// tolerance, so that a test can state its input and expectation in a few lines. The vertex and
// bone builders append to the message they are given and write their vectors through this
// function. The functions are inline because several test sources may include the header.
inline void SetVec3(TsProtoBuf::Vec3* v, float x, float y, float z)
{
    v->set_x(x), v->set_y(y), v->set_z(z);
}

// A type-1 vertex; a zero normal is left absent.
inline void AddVertex(TsProtoBuf::Mesh* mesh, TVec3 p, TVec3 n = TVec3(0, 0, 0))
{
    TsProtoBuf::Vertex* v = mesh->add_vertices();
    SetVec3(v->mutable_position(), p.x, p.y, p.z);
    if (n.x != 0 || n.y != 0 || n.z != 0)
        SetVec3(v->mutable_normal(), n.x, n.y, n.z);
}

inline void SetIndices(TsProtoBuf::Mesh* mesh, const std::vector<uint32_t>& indices)
{
    // Clearing first makes a second call replace the indices instead of adding to them.
    mesh->clear_indices();
    PackUInt32s(indices, mesh->mutable_indices());
}

inline void AddBone(TsProtoBuf::Skeleton* s, const char* joint, const char* node, int parent, TVec3 position,
                    TVec4 rotation = TVec4(0, 0, 0, 1))
{
    TsProtoBuf::Skeleton_Bone* b = s->add_bones();
    b->set_joint_name(joint);
    b->set_node_id(node);
    // Parent 0 is left absent, since an absent index reads as 0. A root has to pass -1, which is
    // written.
    if (parent != 0)
        b->set_parent_index(parent);
    SetVec3(b->mutable_position(), position.x, position.y, position.z);
    TsProtoBuf::Vec4* q = b->mutable_rotation()->mutable_value();
    q->set_x(rotation.x), q->set_y(rotation.y), q->set_z(rotation.z), q->set_w(rotation.w);
}

// A column-vector translation matrix.
inline TMat4 Translation(float x, float y, float z)
{
    // Only the w column is set, so this relies on a new TMat4 being the identity.
    TMat4 m;
    m[0].w = x, m[1].w = y, m[2].w = z;
    return m;
}

inline void ExpectNear(const TVec3& expected, const TVec3& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Compares element by element and names the row on failure, so one wrong matrix can report up to
// 16 differences.
inline void ExpectNear(const TMat4& expected, const TMat4& actual, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_NEAR(expected[r].x, actual[r].x, tolerance) << "row " << r;
        EXPECT_NEAR(expected[r].y, actual[r].y, tolerance) << "row " << r;
        EXPECT_NEAR(expected[r].z, actual[r].z, tolerance) << "row " << r;
        EXPECT_NEAR(expected[r].w, actual[r].w, tolerance) << "row " << r;
    }
}
} // namespace modeltest
} // namespace TS50
