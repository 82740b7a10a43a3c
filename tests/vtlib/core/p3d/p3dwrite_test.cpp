// The P3D writer's fixtures read back through the engine's reader and effect factory.
#include "core/p3d/p3dfile.pb.h"
#include "core/p3d/p3dpacked.h"
#include "core/p3d/p3dread.h"
#include "core/render/effect3d.h"
#include "support/testfolders.h"

#include "../render/rendertestsupport.h"
#include "p3dfixtures.h"
#include "p3dtestbytes.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::p3dtest;

namespace
{
// Fetches the named fixture's bytes and parses them into file. The name also goes to the parser as
// the label it logs on failure, which is how the edge test can look for "missingname" in the log.
bool Read(const std::string& name, TsProtoBuf::P3dFile* file)
{
    // Data() hands out a pointer into this string, so the string must stay alive until the parse
    // returns.
    const std::string bytes = P3dFixture(name);
    return ParseP3dFile(Data(bytes), bytes.size(), file, TSharedString(name.c_str()));
}
} // namespace

TEST(P3dWriteTest, TheSceneFixtureHoldsOneOfEachItem)
{
    TsProtoBuf::P3dFile file;
    ASSERT_TRUE(Read("scene", &file));
    // These sizes are asserted rather than expected because the checks below index into the lists,
    // and an empty list would be read out of range.
    ASSERT_EQ(1, file.meshes_size());
    ASSERT_EQ(1, file.skins_size());
    ASSERT_EQ(1, file.models_size());
    ASSERT_EQ(1, file.animations_size());
    ASSERT_EQ(1, file.cameras_size());
    std::vector<uint32_t> indices;
    // Indices and weights are stored packed, so they can be compared only after unpacking.
    ASSERT_TRUE(UnpackUInt32s(file.meshes(0).indices(), &indices));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), indices);
    const TsProtoBuf::Skin& skin = file.skins(0);
    EXPECT_EQ("LeavesMesh", skin.mesh().name());
    ASSERT_EQ(3, skin.vertex_skin_data_size());
    std::vector<float> weights;
    ASSERT_TRUE(UnpackFloats(skin.vertex_skin_data(1).weights(), &weights));
    // 0.5 has an exact binary form, so the floats can be compared without a tolerance.
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f}), weights);
    EXPECT_EQ(2, skin.inverse_bind_matrices_size());
    EXPECT_EQ(-2.0f, skin.inverse_bind_matrices(1).row3().y());
    const TsProtoBuf::Model& model = file.models(0);
    // Bone 0 carries an explicit -1 while bone 1 leaves the field out. Only the has_ call can tell
    // an absent field from one that holds the default.
    EXPECT_EQ(-1, model.skeleton().bones(0).parent_index());
    EXPECT_FALSE(model.skeleton().bones(1).has_parent_index());
    EXPECT_EQ("Top", model.meshes(1).attach_bone());
    EXPECT_TRUE(model.meshes(1).flag());
    EXPECT_EQ(2, file.animations(0).channels(0).rotation_keys_size());
    EXPECT_EQ(2.0f, file.animations(0).length());
    EXPECT_EQ(-5.0f, file.cameras(0).matrix().row3().z());
}

TEST(P3dWriteTest, FixturesOfTheFormatsEdges)
{
    // The capture starts before the first read, so the empty-log check further down covers every
    // successful parse above it.
    rendertest::TLogCapture log;
    TsProtoBuf::P3dFile file;
    EXPECT_EQ("", P3dFixture("empty"));
    // A protobuf message with no fields set takes zero bytes, so empty input parses as an empty
    // file and is no error.
    EXPECT_TRUE(Read("empty", &file));

    ASSERT_TRUE(Read("meshkinds", &file));
    EXPECT_EQ(TsProtoBuf::VERTEX_POSITION_COLOR_UV, file.meshes(0).vertex_type());
    EXPECT_EQ(TsProtoBuf::PRIMITIVE_TRIANGLE_STRIP, file.meshes(0).primitive());
    EXPECT_EQ(0x80FFFFFFu, file.meshes(0).vertices(3).color().argb());
    EXPECT_EQ(TsProtoBuf::PRIMITIVE_TRIANGLE_FAN, file.meshes(1).primitive());
    EXPECT_EQ(0, file.meshes(1).indices_size());

    ASSERT_TRUE(Read("unpacked", &file));
    std::vector<uint32_t> indices;
    // Unpacking succeeds and yields an empty list here, so callers must not take an empty list for
    // a failure. The vertices are still present.
    EXPECT_TRUE(UnpackUInt32s(file.meshes(0).indices(), &indices));
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(3, file.meshes(0).vertices_size());

    EXPECT_EQ("", log.Text());
    // This has to follow the empty-log check, since the failed parse adds the one message counted
    // below.
    EXPECT_FALSE(Read("missingname", &file));
    EXPECT_EQ(0, file.cameras_size());
    EXPECT_EQ(1, log.Count("TP3dFile : Failed to parse missingname"));
}

TEST(P3dWriteTest, EffectChainsOfTheFixtureLoadAsTheirClasses)
{
    rendertest::TLogCapture log;
    TsProtoBuf::P3dFile file;
    ASSERT_TRUE(Read("effects", &file));
    const TsProtoBuf::Model& model = file.models(0);
    ASSERT_EQ(4, model.meshes_size());

    const TEffectPtr inked = TEffect::CreateFromMessage("models/effects", model.meshes(0).effect());
    // The cast gives a typed view of the chain's head, while inked remains the way to the next
    // link.
    const auto surface = EffectCast<T3dEffect>(inked);
    ASSERT_NE(nullptr, surface);
    EXPECT_STREQ("T3dEffect", surface->GetClassName());
    EXPECT_EQ(2, surface->GetShadeMode());
    EXPECT_EQ(4.0f, surface->GetMaterial().power);
    EXPECT_EQ(3, surface->GetCullMode());
    ASSERT_NE(nullptr, inked->GetNext());
    EXPECT_STREQ("TInkingEffect", inked->GetNext()->GetClassName());
    // The head has cull mode 3 and the inking effect behind it 1: each link keeps its own state.
    EXPECT_EQ(1, inked->GetNext()->GetCullMode());

    const TEffectPtr toon = TEffect::CreateFromMessage("models/effects", model.meshes(1).effect());
    ASSERT_NE(nullptr, toon);
    EXPECT_STREQ("TToonShadingEffect", toon->GetClassName());
    EXPECT_EQ(1, toon->GetBlendMode());

    const auto twoD =
        EffectCast<T2dEffect>(TEffect::CreateFromMessage("models/effects", model.meshes(2).effect()));
    ASSERT_NE(nullptr, twoD);
    EXPECT_EQ(0, twoD->GetFilter());

    EXPECT_EQ("", log.Text());
    // The fourth mesh's effect gives a null pointer and one log line, so it comes after the check
    // that the three before it logged nothing.
    EXPECT_EQ(nullptr, TEffect::CreateFromMessage("models/effects", model.meshes(3).effect()));
    EXPECT_EQ(1, log.Count("An un-subclassed TBasicEffect was found in the p3d file."));
}

// Compares byte for byte, so a change to the description or to the writer's output fails here
// until the sample is regenerated.
TEST(P3dWriteTest, TheSampleCrateIsCurrent)
{
    // The committed sample is what its description writes.
    const std::string written = WriteP3d("tools/p3dwrite/content/crate.txt");
    // Opened as binary so that no newline translation alters the bytes. If the file can't be
    // opened, the text compares as empty.
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/models/crate.p3d",
                     std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    EXPECT_EQ(written, committed.str()) << "run tools/p3dwrite/regenerate.sh";
    TsProtoBuf::P3dFile file;
    ASSERT_TRUE(ParseP3dFile(Data(written), written.size(), &file, "crate"));
    // The index count is known only after unpacking, so the lambda unpacks in place and returns
    // the length.
    EXPECT_EQ(36,
              [&]
              {
                  std::vector<uint32_t> indices;
                  UnpackUInt32s(file.meshes(0).indices(), &indices);
                  return int(indices.size());
              }());
}
