// COLLADA import rates: a 20,000-triangle textured grid, and a 60-frame animation of 40 joints.
#include "core/files/tinyxmlfile.h"
#include "core/model/collada/daeimporter.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cmath>
#include <string>

using namespace TS50;

namespace
{
// Two COLLADA documents are built as strings and the benchmarks time how long parsing and
// importing them takes. FloatSource writes one source element, and both document builders join
// several of these by id, since inputs, samplers and channels refer to one another by "#id". Each
// benchmark builds its document once, then Import parses it with TinyXML and hands the root
// element to a TDaeImporter on every pass.
std::string FloatSource(const std::string& id, int count, int stride, const std::string& values,
                        const std::string& params)
{
    // The array counts single floats, the accessor whole elements: 60 keys with stride 16 give 960
    // in the first and 60 in the second. The accessor finds its array by the "-a" suffix, so an id
    // must not repeat within a document.
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" +
           std::to_string(count * stride) + "\">" + values +
           "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
           std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" + params +
           "</accessor></technique_common></source>";
}

// A grid of 100 by 100 quads: 10,201 corners and 20,000 triangles, with normals and texture coordinates.
std::string GridDocument()
{
    const int n = 100;
    std::string positions, uvs;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
        {
            // The loops run to n inclusive because 100 quads need 101 corners a side. The
            // remainder makes the surface uneven: x = 3, y = 4 gives height 12 % 7 = 5.
            positions +=
                std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + " ";
            // Dividing by a float keeps the fraction; integer division would give 0 everywhere but
            // on the last row and column.
            uvs += std::to_string(x / float(n)) + " " + std::to_string(y / float(n)) + " ";
        }
    std::string p;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Corner numbers follow the order in which the positions were written, 101 to a row.
            // For x = 2, y = 1 they are a = 103, b = 104, c = 204 and d = 205, and both triangles
            // share the edge from a to d.
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            // Three indices go out per corner, in the order of the input offsets 0, 1 and 2:
            // position, normal, texture coordinate. The normal index stays 0 because the "nrm"
            // source holds a single normal.
            for (int v : {a, b, d, a, d, c})
                p += std::to_string(v) + " 0 " + std::to_string(v) + " ";
        }
    const std::string xyz = "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                            "<param name=\"Z\" type=\"float\"/>";
    const int corners = (n + 1) * (n + 1);
    return "<COLLADA><library_geometries><geometry id=\"Grid\"><mesh>" +
           FloatSource("pos", corners, 3, positions, xyz) + FloatSource("nrm", 1, 3, "0 0 1", xyz) +
           FloatSource("uv", corners, 2, uvs,
                       "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>") +
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles count=\"" +
           std::to_string(2 * n * n) +
           "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"NORMAL\" "
           "source=\"#nrm\" "
           "offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/><p>" +
           p + "</p></triangles></mesh></geometry></library_geometries></COLLADA>";
}

// 40 chained joints, each turning over 60 keys.
std::string AnimationDocument()
{
    const int joints = 40, keys = 60;
    std::string nodes, closes, animations;
    for (int j = 0; j < joints; ++j)
    {
        // The node is left open so that the next joint nests inside it; the end tags gathered in
        // closes follow after the last one. The matrix is written row by row and moves the joint
        // one unit along Y from its parent.
        nodes += "<node id=\"j" + std::to_string(j) + "\" sid=\"J" + std::to_string(j) +
                 "\"><matrix>1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1</matrix>";
        closes += "</node>";
        std::string times, matrices;
        for (int k = 0; k < keys; ++k)
        {
            const float a = 0.05f * float(k + j);
            times += std::to_string(k / 30.0f) + " ";
            // A turn about Z that repeats the Y offset of 1 from the node's own matrix, so an
            // animated joint keeps its distance from its parent. The trailing space separates this
            // key's 16 numbers from the next.
            matrices += std::to_string(std::cos(a)) + " " + std::to_string(-std::sin(a)) + " 0 0 " +
                        std::to_string(std::sin(a)) + " " + std::to_string(std::cos(a)) +
                        " 0 1 0 0 1 0 0 0 0 1 ";
        }
        const std::string id = "a" + std::to_string(j);
        animations +=
            "<animation id=\"" + id + "\">" +
            FloatSource(id + "-t", keys, 1, times, "<param name=\"TIME\" type=\"float\"/>") +
            FloatSource(id + "-m", keys, 16, matrices, "<param name=\"TRANSFORM\" type=\"float4x4\"/>") +
            "<sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
            "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-m\"/></sampler><channel source=\"#" + id +
            "-s\" target=\"j" + std::to_string(j) + "/transform\"/></animation>";
    }
    return "<COLLADA><library_animations>" + animations +
           "</library_animations><library_visual_scenes><visual_scene id=\"S\">" + nodes + closes +
           "</visual_scene></library_visual_scenes></COLLADA>";
}

void Import(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
        // The document is declared before the importer and so destroyed after it, which keeps the
        // root element alive as long as the importer that was given it.
        TiXmlDocument document;
        ParseTinyXml(text, document);
        TDaeImporter importer("bench/doc", document.RootElement(), TSharedString());
        benchmark::DoNotOptimize(importer.Succeeded());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
} // namespace

static void BM_ColladaGrid20000Triangles(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles on an
    // iteration count; the text is built on the first call alone.
    static const std::string text = GridDocument();
    Import(state, text);
}
BENCHMARK(BM_ColladaGrid20000Triangles)->Unit(benchmark::kMillisecond);

static void BM_ColladaAnimation60Frames40Joints(benchmark::State& state)
{
    static const std::string text = AnimationDocument();
    Import(state, text);
}
BENCHMARK(BM_ColladaAnimation60Frames40Joints)->Unit(benchmark::kMillisecond);

// Defines main, so an executable can link just one file with this line.
BENCHMARK_MAIN();
