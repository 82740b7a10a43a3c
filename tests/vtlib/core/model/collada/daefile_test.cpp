// COLLADA documents: root checks, sources, geometry, materials, skins, scenes, animations and exported files.
#include "../../asset/assettestsupport.h"
#include "core/model/collada/daefile.h"
#include "core/model/collada/daesource.h"
#include "core/model/containerfile.h"
#include "core/model/mesh.h"
#include "core/model/skeletalanimation.h"
#include "core/render/effect3d.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace TS50;

namespace
{
// Wraps a body in a COLLADA root. The asset text goes into the asset element, which is where a
// test sets the unit or the up axis; left empty, the document names neither.
std::string Doc(const std::string& body, const std::string& asset = "")
{
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><asset>" + asset + "</asset>" + body +
           "</COLLADA>";
}

// Builds a float source from an id, an accessor shape and the values as text. The array's own
// count is taken from the text, while the accessor's count and stride are written as given, so a
// test can ask for an accessor that disagrees with its array.
std::string Source(const std::string& id, int count, int stride, const std::string& values,
                   const std::string& params = "")
{
    std::string p = params;
    // Without params each component gets a float param named A, B, C and so on, so the accessor
    // exposes the full stride. Matrix sources pass one float4x4 param instead.
    if (p.empty())
        for (int i = 0; i < stride; ++i)
            p += "<param name=\"" + std::string(1, char('A' + i)) + "\" type=\"float\"/>";
    int n = 0;
    std::istringstream in(values);
    std::string token;
    // Counting words gives the number of values however they are spaced, and 0 for an empty text.
    while (in >> token)
        ++n;
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(n) + "\">" +
           values + "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
           std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" + p +
           "</accessor></technique_common></source>";
}

// A quad of two triangles over four corners with one normal and four texture coordinates.
std::string QuadGeometry(const std::string& id, const std::string& extra = "",
                         const std::string& positions = "0 0 0 100 0 0 100 100 0 0 100 0")
{
    // Each corner in the index list is three numbers: position, normal, texture coordinate. Six
    // corners make 18 numbers but just four different triples, since the second triangle repeats
    // corners 0 and 2. The extra text lands inside the mesh after these triangles, which lets a
    // test add a second primitive to the same geometry.
    return "<geometry id=\"" + id + "\"><mesh>" + Source(id + "-pos", 4, 3, positions) +
           Source(id + "-nrm", 1, 3, "0 0 1") + Source(id + "-uv", 4, 2, "0 0 1 0 1 0.25 0 1") +
           "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
           "-pos\"/></vertices><triangles material=\"mat\" count=\"2\"><input semantic=\"VERTEX\" "
           "source=\"#" +
           id + "-v\" offset=\"0\"/><input semantic=\"NORMAL\" source=\"#" + id +
           "-nrm\" offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#" + id +
           "-uv\" offset=\"2\" set=\"0\"/><p>0 0 0 1 0 1 2 0 2 0 0 0 2 0 2 3 0 3</p></triangles>" + extra +
           "</mesh></geometry>";
}

// Writes the visual scene and also a scene element that instances it. A test that adds a further
// scene element therefore instances the same visual scene twice.
std::string Scene(const std::string& nodes, const std::string& id = "Scene")
{
    return "<library_visual_scenes><visual_scene id=\"" + id + "\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#" + id +
           "\"/></scene>";
}

std::string ReadSourceFile(const std::string& relative)
{
    // Binary mode keeps the bytes as they are on disk, which the PNG texture needs. A file that
    // cannot be opened gives an empty string rather than an error here.
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DaeFileTest : public TAssetTest
{
protected:
    // The container factories are registered after the base class has set up, and TearDown removes
    // the "dae" one before the base class tears down. Log capture starts here so that Log() holds
    // the messages of the documents opened afterwards.
    void SetUp() override
    {
        TAssetTest::SetUp();
        RegisterContainerFactories();
        CaptureLog();
    }
    void TearDown() override
    {
        TAssetManager::UnregisterFactory("dae");
        TAssetTest::TearDown();
    }

    // Stores the text under the name and opens it. The tests read the load state straight after
    // this returns, so the load has to be complete by then.
    std::shared_ptr<TContainerFile> Open(const std::string& name, const std::string& text)
    {
        AddFile(name, text);
        return OpenContainerFile(name.c_str(), true);
    }

    // The list hands out iterators through Begin and End calls that fill them in, so it is copied
    // to a vector that the tests can index. The copies share ownership of the meshes.
    static std::vector<std::shared_ptr<TMesh>> Meshes(const std::shared_ptr<TContainerFile>& file)
    {
        std::vector<std::shared_ptr<TMesh>> out;
        TContainerFile::TMeshList::Iterator it, end;
        for (file->GetMeshes().Begin(it.Out()), file->GetMeshes().End(end.Out()); it != end; ++it)
            out.push_back(*it);
        return out;
    }
    // Copies the model's entries, each pairing a mesh with its effect and the id of the node it
    // hangs on.
    static std::vector<TModel::TModelMeshData> Entries(const std::shared_ptr<TModel>& model)
    {
        std::vector<TModel::TModelMeshData> out;
        TModel::TMeshDataList::Iterator it, end;
        for (model->GetMeshDataList()->Begin(it.Out()), model->GetMeshDataList()->End(end.Out()); it != end;
             ++it)
            out.push_back(*it);
        return out;
    }
    // Gives null for a file without animations, and also when the first one is not a skeletal
    // animation.
    static std::shared_ptr<TSkeletalAnimation> FirstAnimation(const std::shared_ptr<TContainerFile>& file)
    {
        if (file->GetAnimations().Size() == 0)
            return nullptr;
        return std::dynamic_pointer_cast<TSkeletalAnimation>(file->GetAnimations().Front());
    }
};
} // namespace

// Element names are matched by case, so a root called "collada" is reported as a missing COLLADA
// element. Plain text and an empty file both count as having no root element.
TEST_F(DaeFileTest, DocumentsThatAreNotColladaLogTheirRootAndFail)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"<collada><library_geometries/></collada>",
         "ERROR: Collada File m/a.dae missing 'COLLADA' element."},
        {"just some text, no markup", "ERROR: Collada File m/a.dae has no root element."},
        {"", "ERROR: Collada File m/a.dae has no root element."},
    };
    for (const auto& c : cases)
    {
        // All cases use the same file name, so the fixture is rebuilt for each one. That keeps an
        // asset or a log message left by one case from answering the next.
        TearDown();
        SetUp();
        auto file = Open("m/a.dae", c.text);
        // A document that fails still yields a file object. The failure shows in its load state
        // and in the log, not as a null pointer.
        ASSERT_NE(nullptr, file) << c.text;
        EXPECT_EQ(TAsset::kFailed, file->GetLoadState()) << c.text;
        EXPECT_EQ(0, file->GetMeshes().Size());
        EXPECT_NE(std::string::npos, Log().find(c.message)) << c.text << "\n" << Log();
    }
}

TEST_F(DaeFileTest, ATruncatedDocumentKeepsWhatWasBuiltButFails)
{
    std::string text =
        Doc("<library_geometries>" + QuadGeometry("A") + QuadGeometry("B") + "</library_geometries>");
    // Cuts the text 40 characters past the start of geometry B, inside its first source tag.
    // Geometry A is complete before the cut, so its mesh is built although the file as a whole
    // fails.
    text = text.substr(0, text.find("<geometry id=\"B\"") + 40);
    auto file = Open("m/cut.dae", text);
    EXPECT_EQ(TAsset::kFailed, file->GetLoadState());
    EXPECT_NE(std::string::npos, Log().find("ERROR: Collada File m/cut.dae is not well-formed XML"));
    ASSERT_EQ(1, file->GetMeshes().Size());
    EXPECT_EQ(TSharedString("A"), file->GetMeshes().Front()->GetName());
    // The cache key is the document's name without its extension, followed by the geometry's name
    // in angle brackets.
    EXPECT_NE(nullptr, m_manager->FindAsset("m/cut<A>"));
}

TEST_F(DaeFileTest, GeometriesDeduplicateVerticesFlipVAndScalePositionsOnly)
{
    // With a unit of 0.01 metres a position of 100 becomes 1. The document is already Z up, so the
    // axes stay as they are.
    auto file =
        Open("m/quad.dae", Doc("<library_geometries>" + QuadGeometry("Quad") + "</library_geometries>",
                               "<unit meter=\"0.01\"/><up_axis>Z_UP</up_axis>"));
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    // No scene: meshes but no model.
    EXPECT_EQ(0, file->GetModels().Size());
    auto meshes = Meshes(file);
    ASSERT_EQ(1u, meshes.size());
    // Six corners share four distinct combinations of position, normal and texture coordinate, so
    // four vertices remain and the six indices refer to them.
    EXPECT_EQ(4, meshes[0]->GetVertexCount());
    EXPECT_EQ(6, meshes[0]->GetIndexCount());
    const TMeshVertex* v = meshes[0]->GetNormalVertices();
    ASSERT_NE(nullptr, v);
    EXPECT_FLOAT_EQ(1.0f, v[1].x);
    EXPECT_FLOAT_EQ(1.0f, v[2].y);
    EXPECT_FLOAT_EQ(0.0f, v[2].z);
    // Normals and texture coordinates ignore the unit; v is flipped.
    EXPECT_FLOAT_EQ(1.0f, v[0].nz);
    EXPECT_FLOAT_EQ(1.0f, v[0].v);
    // The third corner has v = 0.25 in the document, and 1 - 0.25 = 0.75 in the mesh.
    EXPECT_FLOAT_EQ(0.75f, v[2].v);
    // Vertices are numbered in the order their corners first appear, which gives the second
    // triangle 0, 2, 3.
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], meshes[0]->GetIndices()[i]);
}

TEST_F(DaeFileTest, NumbersAreSeparatedByAnyWhiteSpace)
{
    std::vector<float> floats;
    EXPECT_EQ(3, ParseFloatList("1  2\n3", 3, 1.0f, floats));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), floats);
    std::vector<int> ints;
    EXPECT_EQ(3, ParseIntList("\t1\r\n2   3 ", 3, ints));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ints);
    // A surplus shows in the count but is not read.
    ints.clear();
    // The count stops one past the limit. Five numbers with a limit of 2 return 3 and store two,
    // so a caller learns that there was a surplus but not how large it was.
    EXPECT_EQ(3, ParseIntList("1 2 3 4 5", 2, ints));
    EXPECT_EQ(2u, ints.size());
    std::vector<TSharedString> names;
    // The leading space and the line break both count as separators, and a name is not cut at 32
    // characters.
    EXPECT_EQ(2, ParseNameList(" a_name_that_is_longer_than_thirty_two_bytes\nb ", 2, names));
    EXPECT_EQ(TSharedString("a_name_that_is_longer_than_thirty_two_bytes"), names[0]);
    // The type name is matched without regard to case: the documents write float4x4. An unknown
    // type counts as a single value.
    EXPECT_EQ(16, ParamTypeSize("FLOAT4x4"));
    EXPECT_EQ(1, ParamTypeSize("unknown"));
}

TEST_F(DaeFileTest, AccessorsPlaceNamedParamsAndTheFirstSourceOfAnIdWins)
{
    TiXmlDocument doc;
    doc.Parse(
        "<mesh><source id=\"s\"><float_array id=\"a\" count=\"6\">1 2 3 4 5 6</float_array>"
        "<technique_common><accessor source=\"#a\" count=\"2\" stride=\"3\"><param name=\"X\" "
        "type=\"float\"/>"
        "<param type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
        "<source id=\"s\"><float_array id=\"a\" count=\"3\">9 9 9</float_array></source>"
        "<source id=\"zero\"><technique_common><accessor source=\"#a\" count=\"0\" stride=\"3\">"
        "<param name=\"X\" type=\"float\"/></accessor></technique_common></source></mesh>");
    // The store sees two sources with id "s" and two arrays with id "a". Reading the repeats
    // succeeds, but the first of each stays in use, so the values 9 9 9 never show up.
    TDaeSourceStore store("doc");
    for (const TiXmlElement* s = doc.RootElement()->FirstChildElement("source"); s;
         s = s->NextSiblingElement("source"))
        EXPECT_TRUE(store.ReadSource(s));
    const TDaeAccessor* a = store.FindFloatAccessor("s");
    ASSERT_NE(nullptr, a);
    // The middle param has no name, so it is left out of the components but still takes up its
    // place in the stride. Component 1 is therefore the value at offset 2.
    EXPECT_EQ((std::vector<int>{0, 2}), a->components);
    // Element 1, component 1 is the value at 1 * 3 + 2 = 5, which is 6. An element past the count
    // or a component past the named ones reads as 0.
    EXPECT_FLOAT_EQ(6.0f, a->GetFloat(1, 1));
    EXPECT_FLOAT_EQ(0.0f, a->GetFloat(2, 0));
    EXPECT_FLOAT_EQ(0.0f, a->GetFloat(0, 2));
    const TDaeAccessor* zero = store.FindFloatAccessor("zero");
    ASSERT_NE(nullptr, zero);
    // An accessor with a count of 0 can be found but is not usable, and reading from it gives 0,
    // although its array holds values.
    EXPECT_FALSE(zero->IsUsable());
    EXPECT_FLOAT_EQ(0.0f, zero->GetFloat(0, 0));
}

TEST_F(DaeFileTest, CountsThatDoNotMatchTheirDataFailWithAMessageAndReadNothingOutside)
{
    const struct
    {
        std::string body;
        const char* message;
    } cases[] = {
        // A float array shorter than its count.
        {"<library_geometries><geometry id=\"G\"><mesh><source id=\"p\"><float_array id=\"pa\" "
         "count=\"900\">0 0 0"
         "</float_array><technique_common><accessor source=\"#pa\" count=\"300\" stride=\"3\"><param "
         "name=\"X\" "
         "type=\"float\"/></accessor></technique_common></source></mesh></geometry></library_geometries>",
         "has 3 values for a count of 900"},
        // A primitive count far beyond its indices.
        {"<library_geometries>" + QuadGeometry("G") + "</library_geometries>", nullptr},
        // Indices past the positions: the triangle is skipped.
        {"<library_geometries><geometry id=\"G\"><mesh>" + Source("p", 3, 3, "0 0 0 1 0 0 0 1 0") +
             "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices><triangles "
             "count=\"2\">"
             "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2 0 2 99</p></triangles></mesh>"
             "</geometry></library_geometries>",
         "has 1 primitives with indices outside its sources"},
        // An accessor reaching past its array.
        {"<library_geometries><geometry id=\"G\"><mesh>" + Source("p", 50, 3, "0 0 0 1 0 0") +
             "</mesh></geometry></library_geometries>",
         "counts 50 elements, its array holds 2"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        TearDown();
        SetUp();
        std::string body = cases[i].body;
        const char* message = cases[i].message;
        // A null message marks the case whose text is changed here before loading. The searched
        // text includes the following input tag so that it hits the triangles element and not an
        // accessor's count, and 9 is the length of count="2".
        if (!message)
        {
            body.replace(body.find("count=\"2\"><input"), 9, "count=\"2000000000\"");
            // The list holds 2 triangles * 3 corners * 3 numbers = 18 indices. The claimed two
            // billion triangles would need 18 billion, more than 32 bits can hold, so the
            // comparison has to survive that product.
            message = "has 18 indices for a count of";
        }
        auto file = Open("m/bad.dae", Doc(body));
        EXPECT_EQ(TAsset::kFailed, file->GetLoadState()) << i;
        EXPECT_NE(std::string::npos, Log().find(message)) << i << "\n" << Log();
    }
    // The skipped triangle leaves the good one.
    auto file = Open("m/bad2.dae", Doc(cases[2].body));
    // Index 99 lies outside the three positions, so the second triangle is dropped. The first one
    // still becomes a mesh with three indices, even though this same content marks the file as
    // failed.
    ASSERT_EQ(1, file->GetMeshes().Size());
    EXPECT_EQ(3, file->GetMeshes().Front()->GetIndexCount());
}

TEST_F(DaeFileTest, ColouredVerticesAreOpaqueAndNormalsWinOverColours)
{
    const std::string colours = Source("c", 3, 3, "1 0 0 0 1 0 0 0 1");
    // Builds a triangle with a colour for each corner and, on request, one shared normal. The
    // normal adds a third number to each corner, which is why the two index lists differ in
    // length.
    auto geometry = [&](const std::string& id, bool withNormal)
    {
        return "<geometry id=\"" + id + "\"><mesh>" + Source(id + "p", 3, 3, "0 0 0 1 0 0 0 1 0") + colours +
               Source(id + "n", 1, 3, "0 0 1") + "<vertices id=\"" + id +
               "v\"><input semantic=\"POSITION\" source=\"#" + id +
               "p\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id +
               "v\" offset=\"0\"/><input semantic=\"COLOR\" source=\"#c\" offset=\"1\"/>" +
               (withNormal ? "<input semantic=\"NORMAL\" source=\"#" + id +
                                 "n\" offset=\"2\"/><p>0 0 0 1 1 0 2 2 0</p>"
                           : std::string("<p>0 0 1 1 2 2</p>")) +
               "</triangles></mesh></geometry>";
    };
    auto file = Open("m/col.dae", Doc("<library_geometries>" + geometry("C", false) + geometry("N", true) +
                                      "</library_geometries>"));
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    auto meshes = Meshes(file);
    ASSERT_EQ(2u, meshes.size());
    ASSERT_NE(nullptr, meshes[0]->GetColorVertices());
    // The colour source has three components and no alpha, so alpha is filled in as 0xFF: red
    // becomes 0xFFFF0000.
    EXPECT_EQ(0xFFFF0000u, meshes[0]->GetColorVertices()[0].color);
    EXPECT_EQ(0xFF0000FFu, meshes[0]->GetColorVertices()[2].color);
    // The second geometry has both colours and normals. A mesh offers one vertex layout at a time,
    // and the one with normals is chosen.
    EXPECT_EQ(nullptr, meshes[1]->GetColorVertices());
    EXPECT_NE(nullptr, meshes[1]->GetNormalVertices());
}

TEST_F(DaeFileTest, MeshesOfOneGeometryGetUnderscoredCacheKeys)
{
    // This second primitive reuses the positions of the first by naming the vertices id that
    // QuadGeometry derives from "Box". It has no normals or texture coordinates.
    const std::string second =
        "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#Box-v\" offset=\"0\"/>"
        "<p>0 1 2</p></triangles>";
    auto file = Open("m/box.dae",
                     Doc("<library_geometries>" + QuadGeometry("Box", second) + "</library_geometries>"));
    auto meshes = Meshes(file);
    ASSERT_EQ(2u, meshes.size());
    // Both meshes keep the plain geometry name. The cache key alone is made unique, by adding
    // underscores until it is free.
    EXPECT_EQ(TSharedString("Box"), meshes[1]->GetName());
    EXPECT_EQ(meshes[0], m_manager->FindAsset("Box"));
    EXPECT_EQ(meshes[1], m_manager->FindAsset("Box_"));
    auto other =
        Open("m/box2.dae", Doc("<library_geometries>" + QuadGeometry("Box") + "</library_geometries>"));
    // The first document's meshes are still held, so "Box" and "Box_" are taken and the geometry
    // of the other document moves on to "Box__".
    EXPECT_EQ(Meshes(other)[0], m_manager->FindAsset("Box__"));
}

namespace
{
// The diffuse texture is reached through a chain of names: sampler "samp", surface "surf", image
// "img", then the path in initFrom. The images stand after the effects in the document, so the
// path cannot be resolved while the effect is first passed. The shininess text is inserted as it
// is, so a test chooses the element inside it, and the specular colour has a line break between
// its numbers on purpose.
std::string MaterialLibraries(const std::string& initFrom, const std::string& shininess)
{
    return "<library_effects><effect id=\"fx\"><profile_COMMON>"
           "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
           "<newparam sid=\"samp\"><sampler2D><source>surf</source><magfilter>NEAREST</magfilter>"
           "<wrap_s>CLAMP</wrap_s></sampler2D></newparam><technique sid=\"common\"><phong>"
           "<emission><color>0.1 0.2 0.3 1</color></emission><diffuse><texture texture=\"samp\" "
           "texcoord=\"uv\"/>"
           "</diffuse><specular><color>1\n1 1 1</color></specular><shininess>" +
           shininess +
           "</shininess></phong></technique></profile_COMMON></effect>"
           "<effect id=\"plain\"><profile_COMMON><technique><constant><diffuse><color>0.5 0.5 0.5 1</color>"
           "</diffuse></constant></technique></profile_COMMON></effect></library_effects>"
           "<library_images><image id=\"img\"><init_from>" +
           initFrom +
           "</init_from></image></library_images><library_materials><material id=\"M\"><instance_effect "
           "url=\"#fx\"/>"
           "</material><material id=\"P\"><instance_effect url=\"#plain\"/></material></library_materials>";
}
} // namespace

TEST_F(DaeFileTest, MaterialsBecomeEffectsWithTexturesFromTheTexturesFolder)
{
    // Whatever folder the document names, by drive path, file URL or none, just the file name is
    // kept and looked up in "textures" beside the document. Shininess is taken from a color
    // element, first number only; given as a float element it leaves the power at 0.
    const struct
    {
        const char* initFrom;
        const char* shininess;
        const char* texture;
        float power;
    } cases[] = {
        {"C:\\art\\maps\\wood.png", "<color>12 0 0 0</color>", "m/textures/wood.png", 12.0f},
        {"file:///home/art/stone.jpg", "<float>20</float>", "m/textures/stone.jpg", 0.0f},
        {"bare.png", "<color>3</color>", "m/textures/bare.png", 3.0f},
    };
    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        // The content is no valid image, yet the effect must still hold a texture with this file
        // name, so the check depends on the name and not on decoding.
        AddFile(c.texture, "not really an image");
        const std::string body =
            MaterialLibraries(c.initFrom, c.shininess) + "<library_geometries>" + QuadGeometry("Q") +
            "</library_geometries>" +
            Scene("<node id=\"n\"><instance_geometry url=\"#Q\"><bind_material><technique_common>"
                  "<instance_material symbol=\"mat\" target=\"#M\"/></technique_common>"
                  "</bind_material></instance_geometry></node>");
        auto file = Open("m/lit.dae", Doc(body));
        ASSERT_EQ(1, file->GetModels().Size());
        auto entries = Entries(file->GetModels().Front());
        // The triangles carry the symbol "mat", and the bind_material in the scene ties that
        // symbol to material M, which leads to the effect checked below.
        ASSERT_EQ(1u, entries.size());
        auto effect = EffectCast<T3dEffect>(entries[0].effect);
        ASSERT_NE(nullptr, effect) << c.initFrom;
        EXPECT_EQ(2, effect->GetShadeMode());
        EXPECT_EQ(1, effect->GetCullMode());
        // The sampler asks for NEAREST and clamps s, which gives 0 for the filter and for U. It
        // says nothing about t, and V comes out as 1.
        EXPECT_EQ(0, effect->GetFilter());
        EXPECT_EQ(0, effect->GetAddressU());
        EXPECT_EQ(1, effect->GetAddressV());
        EXPECT_FLOAT_EQ(c.power, effect->GetMaterial().power);
        // The diffuse channel has a texture and no colour, so the material's diffuse comes out as
        // full white rather than black.
        EXPECT_FLOAT_EQ(1.0f, effect->GetMaterial().diffuse.r);
        EXPECT_FLOAT_EQ(0.2f, effect->GetMaterial().emissive.g);
        EXPECT_FLOAT_EQ(1.0f, effect->GetMaterial().specular.a);
        ASSERT_NE(nullptr, effect->GetTexture()) << c.initFrom;
        EXPECT_EQ(TSharedString(c.texture), effect->GetTexture()->GetFileName()) << c.initFrom;
        EXPECT_EQ(TSharedString("n"), entries[0].attachNode);
    }
}

TEST_F(DaeFileTest, MaterialLibrariesAreReadOnlyWhenAScenePlacesAMesh)
{
    AddFile("m/textures/wood.png", "x");
    auto file = Open("m/unplaced.dae", Doc(MaterialLibraries("wood.png", "") + "<library_geometries>" +
                                           QuadGeometry("Q") + "</library_geometries>"));
    // Without a scene no mesh is placed, so the materials are not needed and the texture is never
    // requested, although its file exists. The load still counts as a success.
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState());
    EXPECT_EQ(nullptr, m_manager->FindAsset("m/textures/wood.png"));
}

namespace
{
// Skin over the quad: position 0 has six influences, position 1 weights summing to 0, 2 none, 3 one.
std::string SkinnedQuad(const std::string& bindShape)
{
    // The vcount list 6 2 0 1 shares out nine pairs of joint and weight index. Position 0 takes
    // six pairs with weights 0.1 0.4 0.05 0.3 0.1 0.05 for bones 0 to 5; position 1 takes two
    // pairs that both point at weight 6, which is 0; position 3 takes bone 3 with weight 7, which
    // is 1. The first inverse bind matrix moves by 10 in x, the other five are identity.
    return "<library_geometries>" + QuadGeometry("Q") +
           "</library_geometries><library_controllers><controller id=\"Skin\"><skin source=\"#Q\">"
           "<bind_shape_matrix>" +
           bindShape +
           "</bind_shape_matrix><source id=\"j\"><Name_array id=\"ja\" count=\"6\">b0 b1 b2 b3 b4 "
           "b5</Name_array>"
           "<technique_common><accessor source=\"#ja\" count=\"6\"><param name=\"JOINT\" type=\"name\"/>"
           "</accessor></technique_common></source>" +
           Source("ib", 6, 16,
                  "1 0 0 10 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
                  "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
                  "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
                  "<param name=\"T\" type=\"float4x4\"/>") +
           Source("w", 8, 1, "0.1 0.4 0.05 0.3 0.1 0.05 0 1") +
           "<joints><input semantic=\"JOINT\" source=\"#j\"/><input semantic=\"INV_BIND_MATRIX\" "
           "source=\"#ib\"/>"
           "</joints><vertex_weights count=\"4\"><input semantic=\"JOINT\" source=\"#j\" offset=\"0\"/>"
           "<input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/><vcount>6 2 0 1</vcount>"
           "<v>0 0 1 1 2 2 3 3 4 4 5 5  1 6 2 6  3 "
           "7</v></vertex_weights></skin></controller></library_controllers>" +
           Scene("<node id=\"root\" sid=\"b0\"><matrix>1 0 0 250 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
                 "<node id=\"mid\" sid=\"b1\"/><node id=\"skin\"><instance_controller url=\"#Skin\">"
                 "<skeleton>#root</skeleton></instance_controller></node></node>");
}
} // namespace

TEST_F(DaeFileTest, SkinsKeepFourSortedInfluencesAndRescaleTheInverseBind)
{
    auto file =
        Open("m/skin.dae", Doc(SkinnedQuad("1 0 0 0 0 1 0 0 0 0 1 200 0 0 0 1"), "<unit meter=\"0.01\"/>"));
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    auto meshes = Meshes(file);
    // The geometry stays in the mesh list as a mesh of its own, and the skin built on it follows
    // as the second.
    ASSERT_EQ(2u, meshes.size());
    auto skin = std::dynamic_pointer_cast<TSkinMesh>(meshes[1]);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(TSharedString("Skin"), skin->GetName());
    EXPECT_EQ(skin, m_manager->FindAsset("Skin"));
    const auto& influences = skin->GetInfluences();
    ASSERT_EQ(4u, influences.size());
    // The two weights of 0.05 fall outside the best four. The remaining 0.4 + 0.3 + 0.1 + 0.1 add
    // up to 0.9, and dividing by that brings the sum back to 1.
    const float expected[] = {0.4f / 0.9f, 0.3f / 0.9f, 0.1f / 0.9f, 0.1f / 0.9f};
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(expected[j], influences[0].weight[j], 1e-5f) << j;
    EXPECT_EQ(1, influences[0].boneIndex[0]);
    EXPECT_EQ(3, influences[0].boneIndex[1]);
    // Equal weights put the larger bone first.
    EXPECT_EQ(4, influences[0].boneIndex[2]);
    EXPECT_EQ(0, influences[0].boneIndex[3]);
    // Weights summing to 0 and no influences both leave the vertex unskinned.
    for (int v : {1, 2})
    {
        // Bone index 0xFFFF with weight 1 marks a vertex that no bone moves.
        EXPECT_EQ(0xFFFF, influences[size_t(v)].boneIndex[0]) << v;
        EXPECT_FLOAT_EQ(1.0f, influences[size_t(v)].weight[0]) << v;
    }
    EXPECT_EQ(3, influences[3].boneIndex[0]);
    EXPECT_FLOAT_EQ(1.0f, influences[3].weight[0]);
    // The inverse bind's translation is rescaled, then the bind shape (translation 2 after the unit) follows.
    const TMat4& inverse = skin->GetSkinBones()[0].inverseBind;
    // The translation of 10 becomes 0.1 under the unit of 0.01, and the bind shape's 200 in z
    // becomes 2. Both end up in the one matrix because the bind shape is folded into the inverse
    // bind.
    EXPECT_NEAR(0.1f, inverse[0].w, 1e-5f);
    EXPECT_NEAR(2.0f, inverse[2].w, 1e-5f);

    ASSERT_EQ(1, file->GetModels().Size());
    auto model = std::dynamic_pointer_cast<TSkinnedModel>(file->GetModels().Front());
    ASSERT_NE(nullptr, model->GetSkeleton());
    const auto& bones = model->GetSkeleton()->GetBones();
    // The skeleton takes in all the nodes below its root, including the one that carries the skin.
    // That node has no sid, so it gets the placeholder joint name, but it still needs its place
    // for the parent indices to work.
    ASSERT_EQ(3u, bones.size());
    EXPECT_EQ(TSharedString("b0"), model->GetSkeleton()->GetName());
    // The root node's translation of 250 is scaled by the unit to 2.5.
    EXPECT_NEAR(2.5f, bones[0].GetBindMatrix()[0].w, 1e-5f);
    EXPECT_EQ(TSharedString("NOT_A_BONE"), bones[2].GetJointName());
    EXPECT_EQ(0, bones[2].GetParentIndex());
    EXPECT_EQ(TSharedString("skin"), Entries(model)[0].attachNode);
}

TEST_F(DaeFileTest, SkeletonsRootAtTheLowestCommonAncestorInPreOrder)
{
    const std::string controllers =
        "<library_controllers><controller id=\"L\"><skin source=\"#Q\"/></controller></library_controllers>";
    // The two controller instances name different skeleton nodes, "left" and "right". The node "g"
    // has a translation of 5 and holds the plain geometry.
    const std::string nodes =
        "<node id=\"body\" sid=\"Body\"><translate>1 2 3</translate><rotate>0 0 1 90</rotate>"
        "<node id=\"arms\" sid=\"Arms\"><node id=\"left\" sid=\"Left\"><node sid=\"lost\"><node "
        "id=\"under\"/></node>"
        "</node><node id=\"right\" sid=\"Right\"/></node><node id=\"legs\" sid=\"Legs\"/></node>"
        "<node id=\"a\"><instance_controller url=\"#L\"><skeleton>#left</skeleton></instance_controller>"
        "<instance_controller url=\"#L\"><skeleton>#right</skeleton></instance_controller></node>"
        "<node id=\"g\"><matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry "
        "url=\"#Q\"/></node>";
    // The controller has no skin data, so only the geometry places a mesh.
    auto file = Open("m/tree.dae", Doc("<library_geometries>" + QuadGeometry("Q") + "</library_geometries>" +
                                       controllers + Scene(nodes)));
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    ASSERT_EQ(1, file->GetModels().Size());
    auto model = std::dynamic_pointer_cast<TSkinnedModel>(file->GetModels().Front());
    auto entries = Entries(model);
    // Controller L has an empty skin, so its two instances place nothing and the geometry on "g"
    // is the single entry.
    ASSERT_EQ(1u, entries.size());
    // The node's translation does not move the mesh.
    EXPECT_EQ(TSharedString("g"), entries[0].attachNode);
    // The x of 100 is unchanged: the document gives no unit, and the 5 from the node is not added
    // to the vertices. The node's id is kept with the entry instead.
    EXPECT_FLOAT_EQ(100.0f, entries[0].mesh->GetNormalVertices()[1].x);

    // With a skin that reads, both hands make the skeleton root at "arms".
    const std::string skinned = SkinnedQuad("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    // Cuts off the helper's own scene and keeps its geometry and controller, so a different node
    // tree can be put around the same skin.
    std::string body = skinned.substr(0, skinned.find("<library_visual_scenes>"));
    body += Scene(
        "<node id=\"body\" sid=\"Body\"><translate>1 2 3</translate><node id=\"arms\" sid=\"Arms\">"
        "<node id=\"left\" sid=\"Left\"><node sid=\"lost\"><node id=\"under\"/></node></node>"
        "<node id=\"right\"/></node><node id=\"legs\" sid=\"Legs\"/></node>"
        "<node id=\"a\"><instance_controller url=\"#Skin\"><skeleton>#left</skeleton></instance_controller>"
        "</node><node id=\"b\"><instance_controller url=\"#Skin\"><skeleton>#right</skeleton>"
        "</instance_controller></node><node id=\"loose\"><instance_controller url=\"#Q\"/></node>");
    auto tree = Open("m/tree2.dae", Doc(body));
    ASSERT_EQ(1, tree->GetModels().Size());
    auto posed = std::dynamic_pointer_cast<TSkinnedModel>(tree->GetModels().Front());
    ASSERT_NE(nullptr, posed->GetSkeleton());
    const auto& bones = posed->GetSkeleton()->GetBones();
    // The nearest node above both "left" and "right" is "arms", so "body" and "legs" stay out. The
    // node without an id is left out together with its child, even though the child has one. What
    // remains is listed parent before child: arms, left, right.
    ASSERT_EQ(3u, bones.size());
    EXPECT_EQ(TSharedString("arms"), bones[0].GetNodeId());
    EXPECT_EQ(TSharedString("left"), bones[1].GetNodeId());
    EXPECT_EQ(TSharedString("right"), bones[2].GetNodeId());
    EXPECT_EQ(TSharedString("NOT_A_BONE"), bones[2].GetJointName());
    EXPECT_EQ(0, bones[2].GetParentIndex());
    EXPECT_EQ(TMat4()[0].x, bones[0].GetBindMatrix()[0].x);
    // Two controller instances place the shared skin twice.
    EXPECT_EQ(2u, Entries(posed).size());
    EXPECT_EQ(Entries(posed)[0].mesh, Entries(posed)[1].mesh);
}

TEST_F(DaeFileTest, MatrixAnimationsBecomeRotationTranslationAndScaleTracks)
{
    // Writes one animation with its key times, one 4 x 4 matrix for each key, and a channel aimed
    // at the target. The target is a node name, a slash and the part of the node that is driven.
    auto animation = [](const std::string& id, const std::string& target, const std::string& times, int keys,
                        const std::string& matrices)
    {
        return "<animation id=\"" + id + "\">" + Source(id + "-t", keys, 1, times) +
               Source(id + "-m", keys, 16, matrices, "<param name=\"TRANSFORM\" type=\"float4x4\"/>") +
               "<sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
               "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-m\"/></sampler><channel source=\"#" +
               id + "-s\" target=\"" + target + "\"/></animation>";
    };
    const std::string scaled = "2 0 0 10 0 2 0 0 0 0 2 0 0 0 0 1 ";
    const std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
    // Of the five animations in the first library two become channels. A whole matrix is needed,
    // so targets ending in "transform" or "matrix" count, while "translate" and the single element
    // "transform(0)(3)" do not, and "heel" is dropped because it has no keys.
    const std::string body =
        "<library_animations>" + animation("a", "hip/transform", "0 1", 2, scaled + identity) +
        animation("b", "knee/matrix", "0 0.5 1.5", 3, identity + identity + identity) +
        animation("c", "foot/translate", "0", 1, identity) +
        animation("d", "toe/transform(0)(3)", "0", 1, identity) +
        animation("e", "heel/transform", "", 0, identity) + "</library_animations><library_animations>" +
        animation("f", "neck/transform", "0 2", 2, identity + identity) + "</library_animations>";
    auto file = Open("m/walk.dae", Doc(body, "<unit meter=\"0.01\"/>"));
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    // Each library_animations element becomes one animation, and both get the same name.
    ASSERT_EQ(2, file->GetAnimations().Size());
    auto walk = FirstAnimation(file);
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ(TSharedString("animation"), walk->GetName());
    // The length is the latest key time over the channels: "hip" ends at 1, "knee" at 1.5.
    EXPECT_FLOAT_EQ(1.5f, walk->GetDuration());
    const auto& channels = walk->GetChannels();
    ASSERT_EQ(2u, channels.size());
    EXPECT_EQ(TSharedString("hip"), channels[0].nodeName);
    EXPECT_EQ(TSharedString("knee"), channels[1].nodeName);
    EXPECT_EQ(3u, channels[1].rotationKeys.size());
    // The first key's matrix splits into a translation of 10 * 0.01 = 0.1, a scale of 2 that the
    // unit does not touch, and no rotation. The absolute value is used because a quaternion and
    // its negative describe the same rotation.
    EXPECT_NEAR(0.1f, channels[0].translationKeys[0].x, 1e-6f);
    EXPECT_FLOAT_EQ(2.0f, channels[0].scaleKeys[0].y);
    EXPECT_NEAR(1.0f, std::fabs(channels[0].rotationKeys[0].w), 1e-6f);
    EXPECT_EQ(TSharedString("animation"), file->GetAnimations().Back()->GetName());
}

TEST_F(DaeFileTest, ASecondLoadAnswersTheStateWithoutReadingAgain)
{
    auto file = Open("m/once.dae", Doc("<library_geometries>" + QuadGeometry("Q") + "</library_geometries>"));
    ASSERT_EQ(TAsset::kLoaded, file->GetLoadState());
    // Replaces the stored document with text that could not load. That Load still returns true and
    // the mesh is still there shows that the file was not read a second time.
    AddFile("m/once.dae", "garbage");
    EXPECT_TRUE(file->Load());
    EXPECT_EQ(1, file->GetMeshes().Size());
    EXPECT_TRUE(file->IsKindOf(&TDaeFile::ClassId));
    EXPECT_TRUE(file->IsKindOf(&TContainerFileImpl::ClassId));
    EXPECT_EQ(TSharedString("TDaeFile"), file->GetClassName());
}

// ---- Documents written by a modelling tool's exporter ---------------------------------------------

TEST_F(DaeFileTest, AnExportedSkinnedArmPosesFromItsOwnAnimation)
{
    auto file = Open("m/arm.dae", ReadSourceFile("tests/vtlib/core/model/collada/data/arm.dae"));
    ASSERT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    ASSERT_EQ(1, file->GetModels().Size());
    auto model = std::dynamic_pointer_cast<TSkinnedModel>(file->GetModels().Front());
    // Models are cached like meshes, by the document's name without extension, with the visual
    // scene's id in angle brackets.
    EXPECT_EQ(model, m_manager->FindAsset("m/arm<Scene>"));
    ASSERT_NE(nullptr, model->GetSkeleton());
    const auto& bones = model->GetSkeleton()->GetBones();
    ASSERT_EQ(3u, bones.size());
    // A bone has two names: the joint name, by which skins refer to it, and the id of its node,
    // here with the prefix "Rig_".
    EXPECT_EQ(TSharedString("Shoulder"), bones[0].GetJointName());
    EXPECT_EQ(TSharedString("Rig_Wrist"), bones[2].GetNodeId());
    EXPECT_EQ(1, bones[2].GetParentIndex());
    auto entries = Entries(model);
    ASSERT_EQ(1u, entries.size());
    auto skin = std::dynamic_pointer_cast<TSkinMesh>(entries[0].mesh);
    ASSERT_NE(nullptr, skin);
    auto animation = FirstAnimation(file);
    ASSERT_NE(nullptr, animation);
    EXPECT_FLOAT_EQ(1.0f, animation->GetDuration());
    EXPECT_EQ(21, animation->GetKeyCount());

    // The inner mesh keeps the vertices of the bind pose, while the skin's own vertices are the
    // posed result, so the two can be compared after each pose.
    const TMeshVertex* bind = skin->GetInnerMesh()->GetNormalVertices();
    const int count = skin->GetVertexCount();
    // Poses the skin at a given time. The skeleton is copied so that the model's own stays
    // untouched, and the order matters: the tracks set the bones, the world matrices are worked
    // out from them, and then the skin is applied. The returned vertices belong to the shared
    // skin, so the first pose is checked before the second is made.
    auto pose = [&](float time)
    {
        TVtLinkList<TAnimationTrackPtr> tracks;
        auto track = std::make_shared<TClockedAnimationTrack>(file->GetAnimations().Front(), 1.0f, false);
        track->SetTime(time);
        tracks.PushBack(track);
        auto skeleton = std::make_shared<TSkeleton>(*model->GetSkeleton());
        skeleton->ApplyTracks(tracks);
        skeleton->UpdateWorldMatrices();
        skin->ApplySkeleton(skeleton);
        return skin->GetNormalVertices();
    };
    // At the start the arm stands in its bind pose.
    const TMeshVertex* start = pose(0.0f);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_NEAR(bind[i].x, start[i].x, 1e-3f) << i;
        EXPECT_NEAR(bind[i].y, start[i].y, 1e-3f) << i;
        EXPECT_NEAR(bind[i].z, start[i].z, 1e-3f) << i;
    }
    // Half-way the elbow and wrist have each bent an eighth of a turn, so the top of the arm points sideways:
    // its centre moves from (0, 0, 3) to one unit beside the bent wrist, at (0, +-1.707, 1.707).
    // Keys fall evenly over the length, key i at i / 21 of it.
    const TMeshVertex* bent = pose(10.0f / 21.0f);
    int tops = 0;
    TVec3 centre(0, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        // Vertices are picked by their height in the bind pose: those near 3 form the top, whose
        // centre is averaged. Those near 0 belong to the base, which the bend must leave where it
        // is.
        if (bind[i].z > 2.9f)
        {
            ++tops;
            centre = centre + TVec3(bent[i].x, bent[i].y, bent[i].z);
        }
        else if (bind[i].z < 0.1f)
        {
            EXPECT_NEAR(bind[i].z, bent[i].z, 1e-3f) << i;
        }
    }
    // Stops before the division below if no vertex was found at the top.
    ASSERT_GT(tops, 0);
    centre = centre * (1.0f / float(tops));
    EXPECT_NEAR(0.0f, centre.x, 1e-2f);
    // From the elbow at height 1, the middle part leans 45 degrees and adds 0.707 both sideways
    // and up; the last part lies flat and adds 1 sideways. That makes 1.707 each way, and the
    // absolute value accepts a bend to either side.
    EXPECT_NEAR(1.707f, std::fabs(centre.y), 2e-2f);
    EXPECT_NEAR(1.707f, centre.z, 2e-2f);
}

TEST_F(DaeFileTest, ExportedTexturedAndColouredMeshesLoad)
{
    // The image goes where the loader looks for textures, in the "textures" folder beside the
    // document's own name.
    AddFile("m/textures/checker.png",
            ReadSourceFile("tests/vtlib/core/model/collada/data/textures/checker.png"));
    auto tile = Open("m/textured.dae", ReadSourceFile("tests/vtlib/core/model/collada/data/textured.dae"));
    ASSERT_EQ(TAsset::kLoaded, tile->GetLoadState()) << Log();
    ASSERT_EQ(1, tile->GetModels().Size());
    auto entries = Entries(tile->GetModels().Front());
    ASSERT_EQ(1u, entries.size());
    // The exporter writes one texture coordinate per corner: six corners, six vertices.
    EXPECT_EQ(6, entries[0].mesh->GetVertexCount());
    EXPECT_EQ(6, entries[0].mesh->GetIndexCount());
    auto effect = EffectCast<T3dEffect>(entries[0].effect);
    ASSERT_NE(nullptr, effect);
    ASSERT_NE(nullptr, effect->GetTexture());
    EXPECT_EQ(TSharedString("m/textures/checker.png"), effect->GetTexture()->GetFileName());
    EXPECT_EQ(TSharedString("Tile"), entries[0].attachNode);

    auto box = Open("m/coloured.dae", ReadSourceFile("tests/vtlib/core/model/collada/data/coloured.dae"));
    ASSERT_EQ(TAsset::kLoaded, box->GetLoadState()) << Log();
    auto meshes = Meshes(box);
    ASSERT_EQ(1u, meshes.size());
    // 36 indices are twelve triangles, two for each of a box's six sides.
    EXPECT_EQ(36, meshes[0]->GetIndexCount());
    EXPECT_EQ(1, box->GetModels().Size());
}

TEST_F(DaeFileTest, StripsAndFansAreReadStripByStripAndPolygonsAreNamedInTheLog)
{
    auto file = Open("m/strips.dae", ReadSourceFile("tests/vtlib/core/model/collada/data/strips.dae"));
    ASSERT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    // Several strips in one element must not be mistaken for a list of indices that is too short
    // for its count.
    EXPECT_EQ(std::string::npos, Log().find("for a count of")) << Log();
    auto meshes = Meshes(file);
    ASSERT_EQ(3u, meshes.size());
    std::vector<std::shared_ptr<TMeshImpl>> impl;
    for (const auto& mesh : meshes)
    {
        // The primitive type and the index vector are read through TMeshImpl, so each mesh must be
        // of that type before the checks go on.
        impl.push_back(std::dynamic_pointer_cast<TMeshImpl>(mesh));
        ASSERT_NE(nullptr, impl.back());
    }
    // Returns a slice of a mesh's indices, clamped at the end, so asking for 99 gives all that are
    // there and also shows that no more follow. The start must lie within the vector.
    const auto indices = [&](size_t m, size_t from, size_t count)
    {
        const std::vector<uint16_t>& all = impl[m]->GetIndexVector();
        return std::vector<int>(all.begin() + long(from),
                                all.begin() + long(std::min(all.size(), from + count)));
    };

    // Six strips of four corners: twelve triangles, every odd one turned to keep the strip's winding.
    EXPECT_EQ(TSharedString("BlueSG"), impl[0]->GetName());
    EXPECT_EQ(4, impl[0]->GetPrimitive());
    EXPECT_EQ(24, impl[0]->GetVertexCount());
    EXPECT_EQ(36, impl[0]->GetIndexCount());
    // The strip 0 1 2 3 becomes the triangles 0 1 2 and 2 1 3. The next strip starts afresh at 4,
    // so no triangle joins the two.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}), indices(0, 0, 12));
    EXPECT_EQ((std::vector<int>{20, 21, 22, 22, 21, 23}), indices(0, 30, 6));
    const TMeshVertex& corner = impl[0]->GetNormalVertices()[3];
    EXPECT_EQ((std::vector<float>{-1, 1, 1, -1, 0, 0}),
              (std::vector<float>{corner.x, corner.y, corner.z, corner.nx, corner.ny, corner.nz}));

    // Two fans of different lengths share their first corner.
    EXPECT_EQ(4, impl[1]->GetPrimitive());
    // The fans are flattened into a plain triangle list like the strips above, with the same
    // primitive value 4. All three triangles start at vertex 0, because the first corner of both
    // fans is one shared vertex.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}), indices(1, 0, 99));
    // One strip stays a strip, however long.
    EXPECT_EQ(5, impl[2]->GetPrimitive());
    // A single strip is not expanded: its five corners stay five indices, and the primitive value
    // is 5 instead of 4.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), indices(2, 0, 99));

    // Primitives of these two kinds are skipped with an error in the log, but the file itself
    // still counts as loaded, as checked at the top.
    for (const char* primitive : {"polylist", "polygons"})
        EXPECT_NE(std::string::npos,
                  Log().find(std::string("ERROR: Collada File m/strips.dae: geometry 'PolySG' has <") +
                             primitive + "> primitives, which are not read."))
            << Log();
    ASSERT_EQ(1, file->GetModels().Size());
    EXPECT_EQ(3u, Entries(file->GetModels().Front()).size());
}

TEST_F(DaeFileTest, FewerStripsThanTheirCountFailWithAMessage)
{
    // The element announces three strips and has two index lists.
    const std::string strips =
        "<library_geometries><geometry id=\"S\"><mesh>" + Source("p", 4, 3, "0 0 0 1 0 0 1 1 0 0 1 0") +
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
        "<tristrips count=\"3\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<p>0 1 2 3</p><p>3 2 1</p></tristrips></mesh></geometry></library_geometries>";
    auto file = Open("m/few.dae", Doc(strips));
    EXPECT_EQ(TAsset::kFailed, file->GetLoadState());
    EXPECT_NE(std::string::npos, Log().find("geometry 'S' has 2 strips for a count of 3")) << Log();
    // A wrong strip count drops the whole primitive, although both strips present could be read. A
    // bad index in a triangle list, by contrast, costs just that triangle.
    EXPECT_EQ(0, file->GetMeshes().Size());
}

TEST_F(DaeFileTest, AControllerInstanceWithoutSkeletonIsLookedUpAmongTheGeometries)
{
    // Scene already writes one scene element, and the extra one added here names the same visual
    // scene.
    const std::string body = "<library_geometries>" + QuadGeometry("Q") + "</library_geometries>" +
                             Scene("<node id=\"n\"><instance_controller url=\"#Q\"/></node>") +
                             "<scene><instance_visual_scene url=\"#Scene\"/></scene>";
    auto file = Open("m/plain.dae", Doc(body));
    EXPECT_EQ(TAsset::kLoaded, file->GetLoadState()) << Log();
    // Two scene elements naming one visual scene make two models of the same meshes.
    ASSERT_EQ(2, file->GetModels().Size());
    auto model = std::dynamic_pointer_cast<TSkinnedModel>(file->GetModels().Front());
    // The instance's url names a geometry and not a controller. The mesh is still placed, on a
    // skinned model that has no skeleton, so code using such a model has to expect null here.
    EXPECT_EQ(nullptr, model->GetSkeleton());
    auto entries = Entries(model);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(TSharedString("Q"), entries[0].mesh->GetName());
    // Without bind_material the symbol stays, and names no effect.
    EXPECT_EQ(nullptr, entries[0].effect);
    // The two models are separate, but their entries point at the same mesh object.
    EXPECT_EQ(entries[0].mesh, Entries(file->GetModels().Back())[0].mesh);
}
