// 3D models: skinning 5,000 vertices with four influences over 40 bones on the processor; a 5,000-triangle
// mesh drawn toon-shaded and inked through the software device at 800 x 600; loading a 5 MB P3D file.

#include "../tests/vtlib/core/render/rendererondevice.h"
#include "core/asset/assetmanager.h"
#include "core/files/file.h"
#include "core/files/fileindex.h"
#include "core/model/containerfile.h"
#include "core/model/mesh.h"
#include "core/model/skeleton.h"
#include "core/p3d/p3dfile.pb.h"
#include "core/p3d/p3dpacked.h"
#include "core/render/effect3d.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "platform/graphics/headlesspresenter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace TS50;

namespace
{
// A sphere of rings x sides quads; 2 * rings * sides triangles.
std::shared_ptr<TMeshImpl> Sphere(int rings, int sides, float radius)
{
    // A ring has one vertex more than it has sides, because the first and the last share a place
    // but need u = 0 and u = 1 at the texture seam. Sphere(49, 99) gives 50 x 100 = 5,000
    // vertices.
    const int count = (rings + 1) * (sides + 1);
    std::unique_ptr<TMeshVertex[]> v(new TMeshVertex[size_t(count)]);
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= sides; ++s)
        {
            const float phi = 3.14159265f * float(r) / float(rings),
                        theta = 6.2831853f * float(s) / float(sides);
            const TVec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            v[size_t(r * (sides + 1) + s)] = TMeshVertex{
                n.x * radius,           n.y * radius, n.z * radius, n.x, n.y, n.z, float(s) / float(sides),
                float(r) / float(rings)};
        }
    std::vector<uint16_t> indices;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s)
        {
            // Indices are 16 bits wide, so a sphere must stay within 65,536 vertices. With 99
            // sides the first quad is a = 0, b = 1, c = 100, d = 101; c and d lie one ring further
            // on.
            const uint16_t a = uint16_t(r * (sides + 1) + s), b = uint16_t(a + 1),
                           c = uint16_t(a + sides + 1), d = uint16_t(c + 1);
            // Both triangles wind the same way round. In the rings at the poles one of the two has
            // no area, yet it counts in the index total.
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return std::make_shared<TMeshImpl>("sphere", std::move(v), count, indices, kPrimTriangleList);
}

void BM_SkinFiveThousandVerticesOverFortyBones(benchmark::State& state)
{
    constexpr int kBones = 40;
    std::shared_ptr<TMeshImpl> inner = Sphere(49, 99, 1.0f); // 50 x 100 = 5,000 vertices
    std::vector<TSkinMesh::TVertexInfluences> influences(size_t(inner->GetVertexCount()));
    for (size_t i = 0; i < influences.size(); ++i)
        for (int j = 0; j < 4; ++j)
        {
            // Each vertex gets four different bones, 7 apart: vertex 30 takes 30, 37, 4 and 11.
            // The weights add up to 0.4 + 3 x 0.2 = 1, so the blend does not scale the mesh.
            influences[i].boneIndex[j] = uint16_t((i + size_t(j) * 7) % kBones);
            influences[i].weight[j] = j == 0 ? 0.4f : 0.2f;
        }
    std::vector<TMat4> inverseBind(kBones);
    std::vector<TSharedString> names;
    std::vector<TBone> bones;
    for (int b = 0; b < kBones; ++b)
    {
        names.push_back(TSharedString(("b" + std::to_string(b)).c_str()));
        TMat4 bind = RotationMatrix(TVec4(0, 0.05f, 0, 0.9987f));
        bind[1].w = 0.05f;
        // Bone b hangs on b - 1 and the root has -1, so the rig is one chain of 40 with parents
        // ahead of their children. The names are kept in the same order as the bones.
        bones.emplace_back(names.back(), names.back(), b - 1, bind);
    }
    auto skeleton = std::make_shared<TSkeleton>("rig", bones);
    TSkinMesh skin("skin", inner, influences, inverseBind, names);
    for (auto _ : state)
    {
        skin.ApplySkeleton(skeleton);
        benchmark::DoNotOptimize(skin.GetNormalVertices());
    }
    state.SetItemsProcessed(state.iterations() * inner->GetVertexCount());
}
BENCHMARK(BM_SkinFiveThousandVerticesOverFortyBones)->Unit(benchmark::kMicrosecond);

void BM_DrawToonShadedInkedMesh800x600(benchmark::State& state)
{
    std::shared_ptr<IGfxSystem> system = CreateSoftwareGfxSystem(GfxSystemOptions());
    GfxPresentParameters params;
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    std::shared_ptr<IGfxDevice> device;
    system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device);
    TRenderer* renderer = GetFrontRenderer();
    // The lambda holds device by reference, so the renderer must not ask for it once this function
    // has returned; that is why the renderer is destroyed at the end.
    rendertest::StartRendererOnDevice(
        renderer, [&device]() { return device.get(); }, 800, 600);
    std::shared_ptr<TMeshImpl> mesh = Sphere(50, 50, 1.0f); // 5,000 triangles
    auto toon = std::make_shared<TToonShadingEffect>();
    TMaterial material;
    material.diffuse = TColor(0.5f, 0.8f, 0.4f, 1.0f);
    toon->SetMaterial(material);
    toon->GetLight(0).direction = TVec3(0.5f, -0.6f, 0.6f);
    toon->GetLight(0).enabled = 1;
    auto ink = std::make_shared<TInkingEffect>();
    ink->SetLineWidth(2.5f);
    // The renderer is handed only toon below; the inking effect is reached as the next one in its
    // chain.
    toon->SetNext(ink);
    for (auto _ : state)
    {
        // Colour and depth start afresh in each pass; otherwise the sphere would meet its own
        // depths from the last frame. The clear is part of the measured time.
        device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFFB4D2F0, 1.0f, 0);
        renderer->BeginDraw();
        renderer->Begin3d();
        renderer->SetProjectionTransform(TMat4::PerspectiveFov(0.1f, 50.0f, 0.8f, 800.0f / 600.0f));
        TMat4 view;
        // Set 3 units off, the sphere of radius 1 spans depths 2 to 4, well inside the 0.1 and 50
        // given to the projection.
        view[3] = TVec4(0.0f, 0.0f, 3.0f, 1.0f);
        renderer->SetViewTransform(view);
        renderer->SetEffect(toon);
        mesh->Draw();
        renderer->End3d();
        renderer->EndDraw();
    }
    state.SetItemsProcessed(state.iterations() * mesh->GetIndexCount() / 3);
    DestroyFrontRenderer();
}
BENCHMARK(BM_DrawToonShadedInkedMesh800x600)->Unit(benchmark::kMillisecond);

void BM_LoadFiveMegabyteP3dFile(benchmark::State& state)
{
    TAssetManager manager;
    TsProtoBuf::P3dFile file;
    // Meshes of 4,000 vertices with normals and texture coordinates, about 55 bytes each, until 5 MB.
    for (int m = 0; file.ByteSizeLong() < 5u * 1024u * 1024u; ++m)
    {
        // The size is tested before a mesh is added, so the file ends at the first total of
        // 5,242,880 bytes or more.
        TsProtoBuf::Mesh* mesh = file.add_meshes();
        mesh->set_name("mesh" + std::to_string(m));
        std::vector<uint32_t> indices;
        for (int i = 0; i < 4000; ++i)
        {
            TsProtoBuf::Vertex* v = mesh->add_vertices();
            TsProtoBuf::Vec3* p = v->mutable_position();
            p->set_x(float(i)), p->set_y(float(m)), p->set_z(0.5f);
            TsProtoBuf::Vec3* n = v->mutable_normal();
            n->set_x(0), n->set_y(0), n->set_z(1);
            TsProtoBuf::Vec2* uv = v->mutable_uv();
            uv->set_x(0.25f), uv->set_y(0.75f);
            indices.push_back(uint32_t(i));
        }
        PackUInt32s(indices, mesh->mutable_indices());
    }
    const std::string bytes = file.SerializeAsString();
    RegisterMemoryFile("bench/big.p3d", bytes.data(), uint32_t(bytes.size()));
    for (auto _ : state)
    {
        // A new container in each pass keeps the meshes of the last one from being reused; its
        // destruction is timed too.
        auto container = std::make_shared<TP3dFile>("bench/big.p3d");
        benchmark::DoNotOptimize(container->Load());
        benchmark::DoNotOptimize(container->GetMeshes().Size());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    RegisterMemoryFile("bench/big.p3d", nullptr, 0);
}
BENCHMARK(BM_LoadFiveMegabyteP3dFile)->Unit(benchmark::kMillisecond);
} // namespace
