// The P3D messages on the wire: type names, tags, example encodings, required fields, dropped values, limits.
#include "core/p3d/p3dfile.pb.h"
#include "core/p3d/p3dpacked.h"
#include "core/p3d/p3dread.h"

#include "../render/rendertestsupport.h"
#include "p3dtestbytes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace TS50;
using namespace TS50::p3dtest;

namespace
{
// Pins the P3D wire format from both sides. Some tests fill messages and compare their serialized
// bytes with hex text; the others assemble bytes by hand from nested Field calls and Bytes
// literals, pass them through Parse, and inspect the resulting P3dFile. Parse hands the bytes to
// ParseP3dFile under the fixed name test.p3d, which the tests that capture the log look for in the
// failure line. Payloads are built from the inside out, since each enclosing field needs the
// finished length of its content.
bool Parse(const std::string& bytes, TsProtoBuf::P3dFile* file)
{
    return ParseP3dFile(Data(bytes), bytes.size(), file, "test.p3d");
}

// A length-delimited field: tag, length, payload.
std::string Field(uint8_t tag, const std::string& payload)
{
    // The tag is one byte, which limits this helper to field numbers 1 to 15. It is the number
    // times 8 plus wire type 2, so 0x1A is field 3 and 0x2A is field 5.
    std::string out(1, char(tag));
    size_t n = payload.size();
    // The length is a varint: seven bits per byte, lowest first, with the high bit set while more
    // follow. A payload of 300 bytes gets the length AC 02. A payload under 128 bytes skips the
    // loop and takes one byte.
    while (n >= 0x80)
    {
        out.push_back(char(uint8_t(n | 0x80)));
        n >>= 7;
    }
    out.push_back(char(n));
    return out + payload;
}

// Tags 0D, 15 and 1D are fields 1 to 3 with wire type 5, each followed by a little-endian float.
// This is hex text, so it can be compared with the output of Hex directly but needs Bytes before
// it can be parsed.
const std::string kVec3 = "0D 00 00 80 3F 15 00 00 00 40 1D 00 00 40 40"; // (1, 2, 3)
} // namespace

TEST(P3dSchemaTest, EveryTypeAnswersItsFullName)
{
    // Default instances live as long as the program, so the table can keep plain pointers to them.
    // Nested types answer with dots where C++ writes double colons.
    const std::pair<const google::protobuf::MessageLite*, const char*> types[] = {
        {&TsProtoBuf::Vec2::default_instance(), "TsProtoBuf.Vec2"},
        {&TsProtoBuf::Vec3::default_instance(), "TsProtoBuf.Vec3"},
        {&TsProtoBuf::Vec4::default_instance(), "TsProtoBuf.Vec4"},
        {&TsProtoBuf::Quat::default_instance(), "TsProtoBuf.Quat"},
        {&TsProtoBuf::Mat3::default_instance(), "TsProtoBuf.Mat3"},
        {&TsProtoBuf::Mat4::default_instance(), "TsProtoBuf.Mat4"},
        {&TsProtoBuf::Color::default_instance(), "TsProtoBuf.Color"},
        {&TsProtoBuf::Material::default_instance(), "TsProtoBuf.Material"},
        {&TsProtoBuf::Vertex::default_instance(), "TsProtoBuf.Vertex"},
        {&TsProtoBuf::Mesh::default_instance(), "TsProtoBuf.Mesh"},
        {&TsProtoBuf::Mesh::VertexData::default_instance(), "TsProtoBuf.Mesh.VertexData"},
        {&TsProtoBuf::Skin::default_instance(), "TsProtoBuf.Skin"},
        {&TsProtoBuf::Skin::VertexSkinData::default_instance(), "TsProtoBuf.Skin.VertexSkinData"},
        {&TsProtoBuf::Skeleton::default_instance(), "TsProtoBuf.Skeleton"},
        {&TsProtoBuf::Skeleton::Bone::default_instance(), "TsProtoBuf.Skeleton.Bone"},
        {&TsProtoBuf::SkeletalAnimation::default_instance(), "TsProtoBuf.SkeletalAnimation"},
        {&TsProtoBuf::SkeletalAnimation::AnimationChannel::default_instance(),
         "TsProtoBuf.SkeletalAnimation.AnimationChannel"},
        {&TsProtoBuf::Camera::default_instance(), "TsProtoBuf.Camera"},
        {&TsProtoBuf::Effect::default_instance(), "TsProtoBuf.Effect"},
        {&TsProtoBuf::AbstractEffect::default_instance(), "TsProtoBuf.AbstractEffect"},
        {&TsProtoBuf::BasicEffect::default_instance(), "TsProtoBuf.BasicEffect"},
        {&TsProtoBuf::Effect2d::default_instance(), "TsProtoBuf.Effect2d"},
        {&TsProtoBuf::Effect3d::default_instance(), "TsProtoBuf.Effect3d"},
        {&TsProtoBuf::ToonShadingEffect::default_instance(), "TsProtoBuf.ToonShadingEffect"},
        {&TsProtoBuf::InkingEffect::default_instance(), "TsProtoBuf.InkingEffect"},
        {&TsProtoBuf::Model::default_instance(), "TsProtoBuf.Model"},
        {&TsProtoBuf::Model::MeshData::default_instance(), "TsProtoBuf.Model.MeshData"},
        {&TsProtoBuf::P3dFile::default_instance(), "TsProtoBuf.P3dFile"},
    };
    for (const auto& t : types)
        EXPECT_EQ(t.second, t.first->GetTypeName());
    // Lite messages carry no field names at run time, so the protobuf runtime can only give this
    // fixed text. Code that reports a bad file cannot learn from it which field is absent.
    EXPECT_EQ("(cannot determine missing fields for lite message)",
              TsProtoBuf::Mesh::default_instance().InitializationErrorString());
}

// Every field of a message set once: the encoding shows each tag byte in field-number order.
TEST(P3dSchemaTest, FieldsEncodeWithTheirTagsInNumberOrder)
{
    struct TCase
    {
        const char* what;
        std::function<std::string()> encode;
        const char* hex;
    };
    // The setters run out of order on purpose: the bytes must follow the field numbers, not the
    // order of the calls. Cases that leave required fields unset use SerializePartialAsString,
    // which skips the check for them.
    const TCase cases[] = {
        {"vec3 example",
         []
         {
             TsProtoBuf::Vec3 v;
             v.set_z(3), v.set_x(1), v.set_y(2);
             return v.SerializeAsString();
         },
         kVec3.c_str()},
        {"vec2 and vec4",
         []
         {
             TsProtoBuf::Vec4 v;
             v.set_w(0), v.set_x(0), v.set_y(0), v.set_z(0);
             TsProtoBuf::Vec2 u;
             u.set_x(0), u.set_y(0);
             return v.SerializeAsString() + u.SerializeAsString();
         },
         "0D 00 00 00 00 15 00 00 00 00 1D 00 00 00 00 25 00 00 00 00 0D 00 00 00 00 15 00 00 00 00"},
        {"opaque green",
         []
         {
             TsProtoBuf::Color c;
             // The colour is an unsigned varint, so a high alpha costs five bytes after the tag
             // instead of a fixed four.
             c.set_argb(0xFF00FF00u);
             return c.SerializeAsString();
         },
         "08 80 FE 83 F8 0F"},
        {"material",
         []
         {
             TsProtoBuf::Material m;
             m.set_power(1);
             m.mutable_specular()->set_argb(4);
             m.mutable_diffuse()->set_argb(3);
             m.mutable_emissive()->set_argb(2);
             m.mutable_ambient()->set_argb(1);
             return m.SerializeAsString();
         },
         "0A 02 08 01 12 02 08 02 1A 02 08 03 22 02 08 04 2D 00 00 80 3F"},
        {"quat and mat4 rows",
         []
         {
             TsProtoBuf::Quat q;
             // Calling a mutable accessor is enough to make a submessage present. Left empty, it
             // encodes as its tag and a zero length, here 0A 00.
             q.mutable_value();
             TsProtoBuf::Mat4 m;
             m.mutable_row3(), m.mutable_row0(), m.mutable_row2(), m.mutable_row1();
             return q.SerializePartialAsString() + m.SerializePartialAsString();
         },
         "0A 00 0A 00 12 00 1A 00 22 00"},
        {"mesh with the example indices",
         []
         {
             TsProtoBuf::Mesh m;
             m.set_primitive(TsProtoBuf::PRIMITIVE_TRIANGLE_STRIP);
             // The four indices take five bytes, because 300 needs two (AC 02) and the others one
             // each. That is the length 05 after tag 22.
             PackUInt32s({0, 1, 2, 300}, m.mutable_indices());
             m.set_vertex_type(TsProtoBuf::VERTEX_POSITION_COLOR_UV);
             TsProtoBuf::Vertex* v = m.add_vertices();
             v->mutable_color()->set_argb(5);
             v->mutable_uv();
             v->mutable_normal();
             v->mutable_position();
             m.set_name("M");
             return m.SerializePartialAsString();
         },
         "0A 01 4D 12 0A 0A 00 12 00 1A 00 22 02 08 05 18 02 22 05 00 01 02 AC 02 28 03"},
        {"skin",
         []
         {
             TsProtoBuf::Skin s;
             s.add_inverse_bind_matrices();
             s.add_bone_names("B");
             s.mutable_mesh();
             TsProtoBuf::Skin::VertexSkinData* d = s.add_vertex_skin_data();
             // Weights are packed as raw four-byte floats and bone indices as varints, so one
             // influence gives 04 00 00 80 3F and 01 07 after their tags.
             PackFloats({1.0f}, d->mutable_weights());
             PackUInt32s({7}, d->mutable_bone_indices());
             s.set_name("S");
             return s.SerializePartialAsString();
         },
         "0A 01 53 12 09 0A 01 07 12 04 00 00 80 3F 1A 00 22 01 42 2A 00"},
        {"root bone",
         []
         {
             TsProtoBuf::Skeleton s;
             TsProtoBuf::Skeleton::Bone* b = s.add_bones();
             b->mutable_rotation();
             b->mutable_position();
             // A negative int32 is sign-extended to 64 bits before encoding, so -1 takes ten
             // bytes: nine FF and a final 01. The bone's length of 15 hex, 21 bytes, includes
             // them.
             b->set_parent_index(-1);
             b->set_node_id("N");
             b->set_joint_name("J");
             s.set_name("K");
             return s.SerializePartialAsString();
         },
         "0A 01 4B 12 15 0A 01 4A 12 01 4E 18 FF FF FF FF FF FF FF FF FF 01 2A 00 32 00"},
        {"model, camera, animation",
         []
         {
             TsProtoBuf::Model m;
             m.mutable_transform();
             m.mutable_skeleton();
             TsProtoBuf::Model::MeshData* d = m.add_meshes();
             d->set_attach_bone("A");
             d->mutable_effect();
             // The flag is field 2, a varint, and shows up as 10 01 between the mesh name and the
             // empty effect.
             d->set_flag(true);
             d->set_mesh_name("M");
             m.set_name("O");
             TsProtoBuf::Camera c;
             c.mutable_matrix();
             c.set_name("C");
             TsProtoBuf::SkeletalAnimation a;
             a.set_length(1);
             TsProtoBuf::SkeletalAnimation::AnimationChannel* ch = a.add_channels();
             ch->add_scale_keys();
             ch->add_translation_keys();
             ch->add_rotation_keys();
             ch->set_bone_name("B");
             a.set_name("W");
             return m.SerializePartialAsString() + c.SerializePartialAsString() +
                    a.SerializePartialAsString();
         },
         "0A 01 4F 12 0A 0A 01 4D 10 01 1A 00 22 01 41 1A 00 22 00 "
         "0A 01 43 12 00 "
         "0A 01 57 12 09 0A 01 42 12 00 1A 00 22 00 1D 00 00 80 3F"},
        {"file",
         []
         {
             TsProtoBuf::P3dFile f;
             // The order on the wire is animations, cameras, meshes, skins, models, as fields 1 to
             // 5. The hand-built files in the other tests rely on these numbers.
             f.add_models(), f.add_skins(), f.add_meshes(), f.add_cameras(), f.add_animations();
             return f.SerializePartialAsString();
         },
         "0A 00 12 00 1A 00 22 00 2A 00"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.hex, Hex(c.encode())) << c.what;
}

TEST(P3dSchemaTest, AbsentFieldsReadTheirDefaults)
{
    TsProtoBuf::P3dFile file;
    // A mesh with a name only; a skeleton bone with names only; a material with only power; a model and a
    // camera without matrices.
    const std::string bone = Field(0x0A, "J") + Field(0x12, "N");
    // The skeleton, field 3, comes before the mesh entry, field 2, which the parser accepts. The
    // material sits in the entry's effect (1A), inside effect3d (22), as 2A, and holds only a
    // power of 2.
    const std::string model =
        Field(0x1A, Field(0x0A, "K") + Field(0x12, bone)) +
        Field(0x12, Field(0x0A, "M") + Field(0x1A, Field(0x22, Field(0x2A, Bytes("2D 00 00 00 40")))));
    const std::string bytes =
        Field(0x12, Field(0x0A, "C")) + Field(0x1A, Field(0x0A, "M")) + Field(0x2A, model);
    ASSERT_TRUE(Parse(bytes, &file));

    const TsProtoBuf::Mesh& mesh = file.meshes(0);
    EXPECT_EQ(TsProtoBuf::VERTEX_POSITION_NORMAL_UV, mesh.vertex_type());
    EXPECT_EQ(TsProtoBuf::PRIMITIVE_TRIANGLE_LIST, mesh.primitive());
    // The getters above return the first enum value although nothing was stored, so only the has
    // call tells an absent type from one written as 1.
    EXPECT_FALSE(mesh.has_vertex_type());

    const TsProtoBuf::Skeleton::Bone& b = file.models(0).skeleton().bones(0);
    // An absent parent reads as 0, a valid bone index, and not as the -1 that a root bone writes
    // out.
    EXPECT_EQ(0, b.parent_index());
    EXPECT_FALSE(b.has_rotation());
    // Reading through absent submessages is allowed and ends at default instances. The rotation
    // comes out as all zeros, not as the identity quaternion with w of 1.
    EXPECT_EQ(0.0f, b.rotation().value().w());
    EXPECT_EQ(0.0f, b.position().z());

    const TsProtoBuf::Material& m = file.models(0).meshes(0).effect().effect3d().material();
    EXPECT_EQ(2.0f, m.power());
    EXPECT_EQ(0u, m.diffuse().argb());
    EXPECT_EQ(0u, m.ambient().argb());

    EXPECT_FALSE(file.models(0).has_transform());
    EXPECT_EQ(0.0f, file.models(0).transform().row0().x());
    EXPECT_EQ(0.0f, file.cameras(0).matrix().row3().w());
    EXPECT_FALSE(file.models(0).has_name());
}

TEST(P3dSchemaTest, RequiredFieldsFailTheFileOnlyWhereTheirMessageIsPresent)
{
    struct TCase
    {
        const char* what;
        std::string bytes;
        bool parses;
    };
    // Both a mesh and a model's mesh entry keep their name in field 1, so the same bytes serve for
    // either.
    const std::string mesh = Field(0x0A, "M");
    // A name is required in a mesh and optional in a model. A present but empty message is checked
    // too, so an empty mesh fails the whole file, while an empty file has nothing to check.
    const TCase cases[] = {
        {"empty file", "", true},
        {"mesh without name", Field(0x1A, ""), false},
        {"vertex without position", Field(0x1A, mesh + Field(0x12, "")), false},
        {"vec3 lacking z",
         Field(0x1A, mesh + Field(0x12, Field(0x0A, Bytes("0D 00 00 80 3F 15 00 00 00 40")))), false},
        {"whole vertex", Field(0x1A, mesh + Field(0x12, Field(0x0A, Bytes(kVec3)))), true},
        {"skin without mesh", Field(0x22, Field(0x0A, "S")), false},
        {"model without name", Field(0x2A, ""), true},
        {"channel without bone name", Field(0x0A, Field(0x0A, "A") + Field(0x12, "")), true},
        {"bone without node id", Field(0x2A, Field(0x1A, Field(0x0A, "K") + Field(0x12, Field(0x0A, "J")))),
         false},
        {"mesh entry without mesh name", Field(0x2A, Field(0x12, "")), false},
        {"effect with no fields at all", Field(0x2A, Field(0x12, mesh + Field(0x1A, ""))), true},
    };
    for (const TCase& c : cases)
    {
        TsProtoBuf::P3dFile file;
        EXPECT_EQ(c.parses, Parse(c.bytes, &file)) << c.what;
    }
}

TEST(P3dSchemaTest, UnknownFieldsAndValuesAreSkipped)
{
    const std::string name = Field(0x0A, "M");
    struct TCase
    {
        const char* what;
        std::string mesh;   // the Mesh payload
        int32_t vertexType; // as read
        int32_t primitive;
        std::vector<uint32_t> indices;
    };
    // An enum value outside the known range is dropped as if it were not there, so an earlier
    // valid value stays: 18 02 18 09 reads 2. Among valid values the last one wins. Packed blocks
    // add up, and the single varint 20 05 between them is dropped because its wire type does not
    // fit. The unknown fields 6 to 9 cover a varint, four bytes, a length-delimited block and
    // eight bytes, each skipped by its own size.
    const TCase cases[] = {
        {"vertex type 7", name + Bytes("18 07"), 1, 1, {}},
        {"vertex type 0", name + Bytes("18 00"), 1, 1, {}},
        {"primitive 0", name + Bytes("28 00"), 1, 1, {}},
        {"valid then invalid keeps the valid", name + Bytes("18 02 18 09 28 04 28 07"), 2, 4, {}},
        {"last valid wins", name + Bytes("28 04 28 05"), 1, 5, {}},
        {"negative primitive", name + Bytes("28 FF FF FF FF FF FF FF FF FF 01"), 1, 1, {}},
        {"unpacked indices", name + Bytes("20 00 20 01 20 02"), 1, 1, {}},
        {"packed blocks append", name + Bytes("22 02 00 01 20 05 22 01 02"), 1, 1, {0, 1, 2}},
        {"unknown field number and wire types",
         name + Bytes("30 05 3D 00 00 00 00 42 01 00 49 00 00 00 00 00 00 00 00"),
         1,
         1,
         {}},
        {"known number, wrong wire type", name + Bytes("1D 01 00 00 00 0D 00 00 00 00"), 1, 1, {}},
    };
    for (const TCase& c : cases)
    {
        TsProtoBuf::P3dFile file;
        ASSERT_TRUE(Parse(Field(0x1A, c.mesh), &file)) << c.what;
        const TsProtoBuf::Mesh& mesh = file.meshes(0);
        // Also guards the last case, where field 1 occurs again as a four-byte value: the name
        // read earlier must survive it.
        EXPECT_EQ("M", mesh.name()) << c.what;
        EXPECT_EQ(c.vertexType, mesh.vertex_type()) << c.what;
        EXPECT_EQ(c.primitive, mesh.primitive()) << c.what;
        std::vector<uint32_t> indices;
        EXPECT_TRUE(UnpackUInt32s(mesh.indices(), &indices)) << c.what;
        EXPECT_EQ(c.indices, indices) << c.what;
    }

    // Field 6 of the file and field 4 of a bone are unknown; the rest of the file loads.
    TsProtoBuf::P3dFile file;
    // The unknown varint stands before the parent index, so reading -1 afterwards shows that the
    // parser resumed at the right byte.
    const std::string bone =
        Field(0x0A, "J") + Field(0x12, "N") + Bytes("20 07") + Bytes("18 FF FF FF FF FF FF FF FF FF 01");
    const std::string bytes = Field(0x32, "junk") +
                              Field(0x2A, Field(0x1A, Field(0x0A, "K") + Field(0x12, bone))) +
                              Field(0x1A, name);
    ASSERT_TRUE(Parse(bytes, &file));
    EXPECT_EQ(-1, file.models(0).skeleton().bones(0).parent_index());
    EXPECT_EQ("M", file.meshes(0).name());
}

TEST(P3dSchemaTest, UnpackedSkinInfluencesAreSkipped)
{
    TsProtoBuf::P3dFile file;
    // The influence data starts with index 3 as a plain varint and weight 1.0 as a plain float,
    // both dropped for their wire type. Only the packed blocks after them count, giving index 4
    // and weight 0.5.
    const std::string skin = Field(0x0A, "S") + Field(0x1A, Field(0x0A, "M")) +
                             Field(0x12, Bytes("08 03 15 00 00 80 3F 0A 01 04 12 04 00 00 00 3F"));
    ASSERT_TRUE(Parse(Field(0x22, skin), &file));
    std::vector<uint32_t> indices;
    std::vector<float> weights;
    EXPECT_TRUE(UnpackUInt32s(file.skins(0).vertex_skin_data(0).bone_indices(), &indices));
    EXPECT_TRUE(UnpackFloats(file.skins(0).vertex_skin_data(0).weights(), &weights));
    EXPECT_EQ(std::vector<uint32_t>{4}, indices);
    EXPECT_EQ(std::vector<float>{0.5f}, weights);
}

TEST(P3dSchemaTest, SingularMessagesMergeAndRepeatedOnesAppend)
{
    TsProtoBuf::P3dFile file;
    // The camera's matrix occurs twice: the second merges its row1 into the first's row0.
    const std::string row0 =
        Field(0x0A, Bytes("0D 00 00 80 3F 15 00 00 00 40 1D 00 00 40 40 25 00 00 80 40"));
    const std::string row1 =
        Field(0x12, Bytes("0D 00 00 A0 40 15 00 00 00 00 1D 00 00 00 00 25 00 00 00 00"));
    // Rows 2 and 3 are filled with zeros because all four rows are required, and the check applies
    // to the merged matrix.
    const std::string rest =
        Field(0x1A, Bytes("0D 00 00 00 00 15 00 00 00 00 1D 00 00 00 00 25 00 00 00 00")) +
        Field(0x22, Bytes("0D 00 00 00 00 15 00 00 00 00 1D 00 00 00 00 25 00 00 00 00"));
    // Neither matrix block is complete by itself; together they hold all four rows. The name also
    // occurs twice, and for a plain value the later one, B, replaces the earlier.
    const std::string camera =
        Field(0x0A, "A") + Field(0x12, row0) + Field(0x0A, "B") + Field(0x12, row1 + rest);
    // The cameras are a repeated field, so the second block becomes a new entry instead of merging
    // into the first. It has no matrix, which is allowed.
    ASSERT_TRUE(Parse(Field(0x12, camera) + Field(0x12, Field(0x0A, "C")), &file));
    ASSERT_EQ(2, file.cameras_size());
    EXPECT_EQ("B", file.cameras(0).name());
    EXPECT_EQ(4.0f, file.cameras(0).matrix().row0().w());
    EXPECT_EQ(5.0f, file.cameras(0).matrix().row1().x());
    EXPECT_EQ("C", file.cameras(1).name());
}

TEST(P3dSchemaTest, MalformedDataFailsTheFileWithALoggedLine)
{
    rendertest::TLogCapture log;
    const std::string mesh = Field(0x1A, Field(0x0A, "M"));
    struct TCase
    {
        const char* what;
        std::string bytes;
    };
    // Several cases put a valid mesh before the bad bytes, so they fail only once something has
    // been read. In the short packed varint, 80 announces another byte that never comes. Three
    // bytes cannot hold a float, so that weight block is refused.
    const TCase cases[] = {
        {"truncated varint", Bytes("0A 02 08")},
        {"length past the end", mesh.substr(0, mesh.size() - 1)},
        {"truncated float", Field(0x0A, Field(0x0A, "A") + Bytes("1D 00 00"))},
        {"end-group tag", mesh + Bytes("0C")},
        {"end-group tag inside a message", Field(0x1A, Field(0x0A, "M") + Bytes("0C"))},
        {"tag zero", mesh + Bytes("00")},
        {"packed varint cut short", Field(0x1A, Field(0x0A, "M") + Bytes("22 02 00 80"))},
        {"packed floats not a multiple of four",
         Field(0x22,
               Field(0x0A, "S") + Field(0x1A, Field(0x0A, "M")) + Field(0x12, Bytes("12 03 00 00 00")))},
        {"missing required field", Field(0x1A, "")},
    };
    for (const TCase& c : cases)
    {
        // The capture is shared by all cases, so it is emptied first to make the count below
        // belong to one case.
        log.Clear();
        TsProtoBuf::P3dFile file;
        EXPECT_FALSE(Parse(c.bytes, &file)) << c.what;
        // A failed parse must not leave a half-read file behind, even when the mesh before the bad
        // byte was complete.
        EXPECT_EQ(0, file.meshes_size()) << c.what;
        EXPECT_EQ(1, log.Count("TP3dFile : Failed to parse test.p3d")) << c.what;
    }
    // The runtime's own text about missing required fields stays off the console.
    testing::internal::CaptureStderr();
    TsProtoBuf::P3dFile file;
    EXPECT_FALSE(Parse(Field(0x1A, ""), &file));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(P3dSchemaTest, NestingAndSizeLimits)
{
    // Effect.next nests Effect messages: n levels below the root file are the mesh entry's model (1), the
    // entry (2), its effect (3) and n - 3 next links.
    auto nested = [](int levels)
    {
        // The innermost effect is empty, which is valid because an effect has no required fields.
        // Each turn wraps it in one next link, tag 3A; for 5 levels the loop runs twice.
        std::string effect;
        for (int i = 3; i < levels; ++i)
            effect = Field(0x3A, effect);
        return Field(0x2A, Field(0x12, Field(0x0A, "M") + Field(0x1A, effect)));
    };
    TsProtoBuf::P3dFile file;
    EXPECT_TRUE(Parse(nested(kP3dMaxDepth), &file));
    // One link beyond the limit fails the whole file; the deep part is not merely cut off.
    EXPECT_FALSE(Parse(nested(kP3dMaxDepth + 1), &file));

    // Created after the nesting checks, so the failure they provoke is not part of the counts
    // below.
    rendertest::TLogCapture log;
    // Unknown fields up to the limit parse; one byte more fails.
    std::string big = Field(0x32, std::string(kP3dMaxBytes - 5, 'x'));
    // The 5 taken off the payload is one tag byte plus a four-byte length, which fits payloads
    // from 2097152 to 268435455 bytes. If the limit moves out of that range, this stops the test
    // before it measures the wrong size.
    ASSERT_EQ(kP3dMaxBytes, big.size());
    EXPECT_TRUE(Parse(big, &file));
    EXPECT_EQ(0, log.Count("TP3dFile"));
    // A whole field behind the limit is still input past it.
    EXPECT_FALSE(Parse(big + Bytes("30 00"), &file));
    // Input over the size limit is reported with the same line as malformed data, and just once.
    EXPECT_EQ(1, log.Count("TP3dFile : Failed to parse test.p3d"));
}
