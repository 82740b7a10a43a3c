// The game's own model code: processor skinning of a crowd, reading a 10k-triangle skinned COLLADA document,
// the vertex-sharing key, and importing a 60-frame animation of 40 joints.
#include "world/model/colladatext.h"
#include "world/model/modelanimation.h"
#include "world/model/modelloader.h"
#include "world/model/modelmeshlist.h"
#include "world/model/modelskeleton.h"

#include "core/base/formatstring.h"
#include "core/files/xmlnode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

using namespace TS50;

namespace
{
// Times skinning, COLLADA reading and vertex sharing on inputs computed from formulas, so no asset
// files are needed and the work is the same on each run. Skeletons, meshes, document texts and
// corner lists are built before the timed loops; parsed documents and sharing maps are built
// inside them, so their allocation and release count. Both skinning benchmarks go through
// SkinCrowd, and both sharing benchmarks walk the list from GridCorners, so each pair differs only
// in the step being compared.
constexpr int kBones = 20;

// Builds a chain in which each bone is the parent of the next, the first having none. UpdateBones
// runs before the skeleton is returned because CrowdMesh inverts the bones' m_world matrices.
std::unique_ptr<TModelSkeleton> ChainSkeleton()
{
    auto skeleton = std::make_unique<TModelSkeleton>("crowd");
    TModelBone* parent = nullptr;
    for (int i = 0; i < kBones; ++i)
    {
        auto bone = std::make_unique<TModelBone>(TSharedString::Printf("joint_%02d", i), parent);
        bone->m_bindTranslation = bone->m_localTranslation = TVec3(0.0f, 0.1f, 0.0f);
        // The squares add up to one (0.0025 + 0.9975), so this is a unit quaternion, a turn of
        // about 0.1 radian around z at each joint. Bind and local values are equal, which leaves
        // the chain in its bind pose.
        bone->m_bindRotation = bone->m_localRotation = TVec4(0.0f, 0.0f, 0.05f, 0.9987492f);
        // The raw pointer stays valid after the move below, because moving the unique_ptr doesn't
        // move the bone.
        parent = bone.get();
        skeleton->AddBone(std::move(bone));
    }
    skeleton->UpdateBones();
    return skeleton;
}

// A mesh of 800 vertices, each on three of the chain's bones.
std::unique_ptr<TModelMesh> CrowdMesh(const TModelSkeleton& skeleton)
{
    std::vector<TModelVertex> vertices(800);
    std::vector<uint16_t> indices;
    std::vector<TSkinInfluences> influences(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        vertices[i].position = TVec3(float(i % 10) * 0.1f, float(i / 40) * 0.1f, float(i % 7) * 0.05f);
        for (int k = 0; k < 3; ++k)
        {
            // Each run of 40 vertices starts one bone further along, and the modulo wraps the end
            // of the chain: vertex 799 gets bones 19, 0 and 1. The weights 0.5, 0.25 and 0.25 add
            // up to 1.
            influences[i].boneIndices.push_back(int((i / 40 + size_t(k)) % kBones));
            influences[i].weights.push_back(k == 0 ? 0.5f : 0.25f);
        }
        // Each vertex starts a triangle with the two after it, except the last two: 798 triangles.
        // The highest index is 799, well within 16 bits.
        if (i + 2 < vertices.size())
            indices.insert(indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    }
    // Names and inverse matrices are parallel lists in skeleton order. The influences' bone
    // indices count into them, so the two must be filled together.
    std::vector<TSharedString> names;
    std::vector<TMat4> inverseBinds;
    for (int j = 0; j < kBones; ++j)
    {
        const TModelBone* bone = skeleton.GetBone(j);
        names.push_back(bone->m_name);
        TMat4 inverse;
        bone->m_world.Inverse(inverse);
        inverseBinds.push_back(inverse);
    }
    auto mesh = std::make_unique<TModelMesh>("crowd", "", vertices, indices);
    mesh->SetSkin(&skeleton, names, inverseBinds, influences);
    return mesh;
}

// 20 characters x 12 meshes x 800 vertices x 3 influences, the meshes' bones found through the pointers
// cached at bind time (one skeleton), or looked up by name on every draw (two skeletons taking turns, so
// the cache never holds).
void SkinCrowd(benchmark::State& state, bool lookUpEveryDraw)
{
    std::unique_ptr<TModelSkeleton> skeletons[2] = {ChainSkeleton(), ChainSkeleton()};
    std::vector<std::unique_ptr<TModelMesh>> meshes;
    // All twelve meshes are bound to the first skeleton, so the run that uses only that one never
    // meets a different skeleton.
    for (int i = 0; i < 12; ++i)
        meshes.push_back(CrowdMesh(*skeletons[0]));
    int turn = 0;
    for (auto _ : state)
    {
        for (int character = 0; character < 20; ++character)
        {
            // The turn changes per character, not per mesh, so a mesh meets the other skeleton at
            // each of its draws. Twenty characters is an even number, so the alternation also
            // holds between frames: character 19 uses skeleton 1 and the next frame starts with
            // skeleton 0.
            const TModelSkeleton* skeleton = skeletons[lookUpEveryDraw ? (turn++ & 1) : 0].get();
            for (const auto& mesh : meshes)
                mesh->Skin(skeleton);
        }
        benchmark::DoNotOptimize(meshes[0]->GetVertices()[5].position.x);
    }
    state.SetLabel("one frame of 20 characters, target <= 2 ms");
}
void BM_SkinCrowdCachedBones(benchmark::State& state)
{
    SkinCrowd(state, false);
}
void BM_SkinCrowdLookupPerDraw(benchmark::State& state)
{
    SkinCrowd(state, true);
}
BENCHMARK(BM_SkinCrowdCachedBones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinCrowdLookupPerDraw)->Unit(benchmark::kMillisecond);

// A grid of 71 x 71 quads (10,082 triangles) skinned to four joints.
std::string SkinnedGridDocument()
{
    // 71 quads need 72 vertices a side, hence the inclusive loops below and the n + 1 in the index
    // arithmetic: 5,184 vertices in all.
    const int n = 71;
    std::string positions, uvs, vcount, v, p;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
        {
            positions += std::to_string(x) + " " + std::to_string(y) + " 0 ";
            uvs += std::to_string(x / float(n)) + " " + std::to_string(y / float(n)) + " ";
            vcount += "2 ";
            // Two joint and weight index pairs per vertex, matching the 2 in vcount. Rows fall
            // into four bands of 18: row 40 gives 160 / 72 = 2, so it writes "2 0 3 1", joint 2 at
            // weight 0.75 and joint 3 at 0.25. The last band takes joint 0 as its second.
            v += std::to_string(y * 4 / (n + 1)) + " 0 " + std::to_string((y * 4 / (n + 1) + 1) % 4) + " 1 ";
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            // The index is written twice because VERTEX and TEXCOORD have separate offsets in the
            // triangles element. In the first quad a, b, c, d are 0, 1, 72, 73, giving triangles 0
            // 1 73 and 0 73 72.
            for (int corner : {a, b, d, a, d, c})
                p += std::to_string(corner) + " " + std::to_string(corner) + " ";
        }
    const int corners = (n + 1) * (n + 1);
    std::string joints, binds;
    for (int j = 0; j < 4; ++j)
    {
        // The node is left open so that the next joint nests inside it; the loop after this one
        // closes all four.
        joints += "<node type=\"JOINT\" sid=\"j" + std::to_string(j) + "\" name=\"joint" + std::to_string(j) +
                  "\"><matrix>1 0 0 0 0 1 0 " + std::to_string(j * 20) + " 0 0 1 0 0 0 0 1</matrix>";
        binds += "1 0 0 0 0 1 0 " + std::to_string(-j * 20) + " 0 0 1 0 0 0 0 1 ";
    }
    for (int j = 0; j < 4; ++j)
        joints += "</node>";
    // The counts in the text come from the same n as the data, or must be kept in step by hand: 64
    // is four joints of 16 numbers.
    return "<COLLADA><asset><unit meter=\"0.01\"/></asset><library_visual_scenes><visual_scene>" + joints +
           "</visual_scene></library_visual_scenes><library_controllers><controller><skin source=\"#grid\">"
           "<source id=\"s-joints\"><Name_array>j0 j1 j2 j3</Name_array></source>"
           "<source id=\"s-bind_poses\"><float_array count=\"64\">" +
           binds +
           "</float_array></source><source id=\"s-weights\"><float_array count=\"2\">0.75 0.25</float_array>"
           "</source><vertex_weights count=\"" +
           std::to_string(corners) + "\"><vcount>" + vcount + "</vcount><v>" + v +
           "</v></vertex_weights></skin></controller></library_controllers><library_geometries>"
           "<geometry id=\"grid\"><mesh><source name=\"position\"><float_array count=\"" +
           std::to_string(corners * 3) + "\">" + positions +
           "</float_array></source><source name=\"map1\"><float_array count=\"" +
           std::to_string(corners * 2) + "\">" + uvs + "</float_array></source><triangles count=\"" +
           std::to_string(2 * n * n) +
           "\"><input semantic=\"VERTEX\" offset=\"0\"/><input semantic=\"TEXCOORD\" offset=\"1\"/><p>" + p +
           "</p></triangles></mesh></geometry></library_geometries></COLLADA>";
}

void BM_ReadSkinnedDocument10kTriangles(benchmark::State& state)
{
    const TSharedString text = SkinnedGridDocument().c_str();
    for (auto _ : state)
    {
        TS34::TXmlNode document;
        ParseXmlString(text, document);
        // The skeleton is read first because the mesh reader takes it. Being declared before the
        // list, it is also destroyed after it.
        std::unique_ptr<TModelSkeleton> skeleton = TModelLoader::ReadColladaSkeleton("grid", document);
        std::unique_ptr<TModelMeshList> list =
            TModelLoader::ReadColladaMeshes(skeleton.get(), "grid.dae", document);
        benchmark::DoNotOptimize(list->GetMesh(0)->GetVertexCount());
    }
    state.SetLabel("parse and read, target <= 80 ms");
}
BENCHMARK(BM_ReadSkinnedDocument10kTriangles)->Unit(benchmark::kMillisecond);

// The vertex-sharing step alone over the grid's 30,246 corners: a "%d:%d" text key in an ordered map
// against a hash of the pair (the same vertices either way).
std::vector<std::pair<int, int>> GridCorners()
{
    const int n = 71;
    std::vector<std::pair<int, int>> corners;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            for (int corner : {a, b, d, a, d, c})
                corners.emplace_back(corner, corner);
        }
    return corners;
}
void BM_ShareVerticesTextKey(benchmark::State& state)
{
    const auto corners = GridCorners();
    for (auto _ : state)
    {
        std::map<TSharedString, int> shared;
        for (auto [position, texture] : corners)
        {
            const TSharedString key = TSharedString::Printf("%d:%d", position, texture);
            // The size is taken before the insertion, so a new key gets the next free number, and
            // emplace leaves a known key's number alone. The first quad's corners 0, 1, 73, 0, 73,
            // 72 get 0, 1, 2, 0, 2, 3.
            shared.emplace(key, int(shared.size()));
        }
        benchmark::DoNotOptimize(shared.size());
    }
}
void BM_ShareVerticesPairHash(benchmark::State& state)
{
    const auto corners = GridCorners();
    for (auto _ : state)
    {
        std::unordered_map<uint64_t, uint16_t> shared;
        // Position fills the upper half of the key and texture the lower; going through uint32_t
        // keeps a sign from spreading into the upper half. Pair (1, 1) becomes 4294967297. The
        // grid's 5,184 distinct pairs fit the 16-bit numbers.
        for (auto [position, texture] : corners)
            shared.emplace(uint64_t(uint32_t(position)) << 32 | uint32_t(texture), uint16_t(shared.size()));
        benchmark::DoNotOptimize(shared.size());
    }
}
BENCHMARK(BM_ShareVerticesTextKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareVerticesPairHash)->Unit(benchmark::kMillisecond);

// 40 chained joints, each animated over 60 baked matrices.
std::string AnimationDocument()
{
    std::string joints, animations;
    for (int j = 0; j < 40; ++j)
        joints += "<node type=\"JOINT\" sid=\"j" + std::to_string(j) + "\" name=\"joint" + std::to_string(j) +
                  "\"><matrix>1 0 0 0 0 1 0 10 0 0 1 0 0 0 0 1</matrix>";
    for (int j = 0; j < 40; ++j)
        joints += "</node>";
    for (int j = 0; j < 40; ++j)
    {
        std::string out;
        for (int k = 0; k < 60; ++k)
        {
            // Each joint starts 0.01 radian ahead of its parent, and each frame adds as much, up
            // to 0.98 for the last frame of the last joint. The matrix is a turn around z with a
            // fixed 10 along y, as in the joint's node.
            const float a = 0.01f * float(k + j);
            out += std::to_string(std::cos(a)) + " " + std::to_string(-std::sin(a)) + " 0 0 " +
                   std::to_string(std::sin(a)) + " " + std::to_string(std::cos(a)) + " 0 10 0 0 1 0 0 0 0 1 ";
        }
        // The names tie the parts together: for joint 3 the id is joint3.matrix, and its sampler
        // points to #o3, the source written right after it. 960 is 60 frames of 16 numbers, so it
        // must change with the frame loop.
        animations += "<animation id=\"joint" + std::to_string(j) +
                      ".matrix\"><sampler><input "
                      "semantic=\"OUTPUT\" source=\"#o" +
                      std::to_string(j) + "\"/></sampler><source id=\"o" + std::to_string(j) +
                      "\"><float_array count=\"960\">" + out + "</float_array></source></animation>";
    }
    return "<COLLADA><library_visual_scenes><visual_scene>" + joints +
           "</visual_scene></library_visual_scenes><library_animations>" + animations +
           "</library_animations></COLLADA>";
}

void BM_ReadAnimation60Frames40Joints(benchmark::State& state)
{
    const TSharedString text = AnimationDocument().c_str();
    for (auto _ : state)
    {
        TS34::TXmlNode document;
        ParseXmlString(text, document);
        std::unique_ptr<TModelAnimation> animation = TModelLoader::ReadColladaAnimation("walk", document);
        benchmark::DoNotOptimize(animation->GetFrameCount());
    }
    state.SetLabel("parse and import, target <= 20 ms");
}
BENCHMARK(BM_ReadAnimation60Frames40Joints)->Unit(benchmark::kMillisecond);
} // namespace
