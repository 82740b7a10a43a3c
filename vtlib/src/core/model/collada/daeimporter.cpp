// The COLLADA importer's run and its readers of geometry, materials, skins, scenes and animations.
#include "core/model/collada/daeimporter.h"

#include "core/asset/assetmanager.h"
#include "core/base/log.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/skeleton.h"
#include "core/render/effect3d.h"
#include "core/render/surfacetexture.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace TS50
{
namespace
{
// Marks a vertex attribute that the primitive has no input for. It differs from a plain -1 in the
// file, which is a bad index and fails the range check in BuildMesh.
constexpr int kAbsent = INT32_MIN;
// Mesh indices are stored as uint16_t, so vertex numbers run from 0 to 65535.
constexpr int kMaxVertices = 65536;
// TEXCOORD sets above this are not kept.
constexpr int kMaxTexcoordSets = 32;

// Visits the direct children of that name in document order; a null parent has none. A return
// inside the visitor therefore skips one element and does not end the loop.
template <typename TVisit> void ForEachChild(const TiXmlElement* parent, const char* name, TVisit visit)
{
    if (!parent)
        return;
    for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name))
        visit(e);
}

// A null text, as TinyXML gives for a missing attribute, matches nothing.
bool Is(const char* text, const char* expected)
{
    return text && std::strcmp(text, expected) == 0;
}

// The source indices of one corner. Corners with equal keys share a mesh vertex. second is the
// index of the normal or of the colour, whichever the mesh carries.
struct TVertexKey
{
    int position, second, texcoord;
    bool operator==(const TVertexKey& o) const
    {
        return position == o.position && second == o.second && texcoord == o.texcoord;
    }
};

struct TVertexKeyHash
{
    size_t operator()(const TVertexKey& k) const
    {
        // Multiplying between the fields makes their order count, so (1, 2, 3) and (3, 2, 1) hash
        // differently. The unsigned casts keep a negative index from filling the upper half with
        // sign bits, and the last shift folds high bits into the low ones.
        uint64_t h = uint32_t(k.position);
        h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(k.second);
        h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(k.texcoord);
        return size_t(h ^ (h >> 29));
    }
};

// Measures all four components, so ReadAnimation clears the translation in w before it measures
// the scale.
float RowLength(const TVec4& r)
{
    return std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
}
} // namespace

// ---- The run ---------------------------------------------------------------------------------------

TDaeImporter::TDaeImporter(const TSharedString& baseName, const TiXmlElement* root,
                           const TSharedString& texturesFolder, const TSharedString& logName)
    : m_sources(logName.IsEmpty() ? baseName : logName), m_baseName(baseName), m_root(root)
{
    // An empty folder becomes "textures" beside the document: the base name "models/tank" gives
    // "models/textures", and "tank" gives "textures".
    std::string folder = texturesFolder.CStr();
    if (folder.empty())
    {
        const std::string base = baseName.CStr();
        const size_t slash = base.rfind('/');
        folder = (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + "textures";
    }
    // ReadImage appends a name that begins with a slash, so a trailing one here would be doubled.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    m_texturesFolder = TSharedString(folder.c_str());

    if (!m_root)
    {
        m_success = false;
        return;
    }
    // The document's up axis is not applied: coordinates are used as they stand.
    if (const TiXmlElement* asset = m_root->FirstChildElement("asset"))
        if (const TiXmlElement* unit = asset->FirstChildElement("unit"))
        {
            double meter = 0.0;
            // A missing or unreadable meter leaves the scale at its initial value. With meter
            // 0.01, a coordinate of 150 becomes 1.5.
            if (unit->QueryDoubleAttribute("meter", &meter) == TIXML_SUCCESS)
                m_unitScale = float(meter);
        }
    // Geometries come first because the scenes look their meshes up by id. The call stands left of
    // && so that a later step still runs after an earlier one failed; the same order is used for
    // ok throughout the importer.
    m_success = ReadGeometries() && m_success;
    m_success = ReadScenes() && m_success;
    m_success = ReadAnimationLibraries() && m_success;
}

// Puts an asset in the shared cache without replacing another of the same name: a second "Box" is
// stored as "Box_", a third as "Box__". The asset's own name does not change. Without a manager
// nothing is cached, and the importer's lists still hold the asset.
void TDaeImporter::CacheUnique(const TSharedString& name, const TAssetPtr& asset)
{
    TAssetManager* manager = GetAssetManager();
    if (!manager)
        return;
    TSharedString key = name;
    while (manager->FindAsset(key))
        key = key + "_";
    manager->CacheAsset(key, asset);
}

// ---- Geometry --------------------------------------------------------------------------------------

bool TDaeImporter::ReadGeometries()
{
    const TiXmlElement* library = m_root->FirstChildElement("library_geometries");
    bool ok = true;
    ForEachChild(library, "geometry",
                 [&](const TiXmlElement* geometry)
                 {
                     const TSharedString id = DaeAttribute(geometry, "id");
                     ForEachChild(geometry, "mesh",
                                  [&](const TiXmlElement* mesh) { ok = ReadMesh(id, mesh) && ok; });
                 });
    return ok;
}

// Turns each primitive element of a mesh into a mesh of its own, all listed under the geometry's
// id. A failing element clears the result, but the others are still built.
bool TDaeImporter::ReadMesh(const TSharedString& geometryId, const TiXmlElement* mesh)
{
    bool ok = true;
    // Sources must be read before anything else here, because the inputs below find their
    // accessors by source id.
    ForEachChild(mesh, "source",
                 [&](const TiXmlElement* source) { ok = m_sources.ReadSource(source) && ok; });
    // Stays null when no POSITION input is found. BuildMesh then places the vertices at the
    // origin.
    const TDaeAccessor* positions = nullptr;
    ForEachChild(mesh, "vertices",
                 [&](const TiXmlElement* vertices)
                 {
                     ForEachChild(vertices, "input",
                                  [&](const TiXmlElement* input)
                                  {
                                      if (Is(input->Attribute("semantic"), "POSITION"))
                                          positions = m_sources.FindFloatAccessor(
                                              DaeReference(input->Attribute("source")));
                                  });
                 });
    // The primitive codes that the rest of the geometry code tests. Elements are read kind by kind
    // in this order, not in document order, and that fixes the order of the geometry's meshes.
    static const struct
    {
        const char* name;
        int primitive;
    } kKinds[] = {{"triangles", 4}, {"trifans", 6}, {"tristrips", 5}, {"lines", 2}, {"linestrip", 3}};
    for (const auto& kind : kKinds)
        ForEachChild(mesh, kind.name,
                     [&](const TiXmlElement* element)
                     { ok = ReadPrimitive(geometryId, element, kind.primitive, positions) && ok; });
    // Polygons are not turned into triangles here; the geometry is made without them, and the log says so
    // rather than leaving an empty model unexplained.
    for (const char* unread : {"polylist", "polygons", "linestrips"})
        if (mesh->FirstChildElement(unread))
            LogMessage("ERROR: Collada File %s: geometry '%s' has <%s> primitives, which are not read.",
                       m_sources.GetLogName(), geometryId, TSharedString(unread));
    return ok;
}

// Collects the inputs, checks their offsets, reads the index list and hands both to BuildMesh.
// False means that this element gave no mesh, or gave one with primitives skipped.
bool TDaeImporter::ReadPrimitive(const TSharedString& geometryId, const TiXmlElement* element, int primitive,
                                 const TDaeAccessor* positions)
{
    const TSharedString material = DaeAttribute(element, "material");
    int n = 0;
    int vertexOffset = -1;
    std::vector<TBinding> texcoords;
    TBinding normal, colour;
    bool offsetsOk = true;
    ForEachChild(
        element, "input",
        [&](const TiXmlElement* input)
        {
            // Counts the inputs that are ignored too, since n is the width of an index group.
            // VERTEX, NORMAL and TEXCOORD give n = 3, so corner 4 starts at index 12.
            ++n;
            const char* semantic = input->Attribute("semantic");
            const int offset = DaeIntAttribute(input, "offset");
            const int set = DaeIntAttribute(input, "set");
            // Only inputs the mesh may use have to carry a usable offset; an unknown semantic or a
            // second normal set cannot fail the element.
            const bool used = Is(semantic, "VERTEX") || Is(semantic, "TEXCOORD") ||
                              ((Is(semantic, "NORMAL") || Is(semantic, "COLOR")) && set <= 0);
            if (used && offset < 0)
                offsetsOk = false;
            if (Is(semantic, "VERTEX"))
                vertexOffset = offset;
            else if (Is(semantic, "TEXCOORD"))
            {
                if (set < 0 || set >= kMaxTexcoordSets)
                    return;
                // Sets may arrive in any order. If set 2 comes first, the list grows to three
                // entries and sets 0 and 1 stay unbound until their inputs are met.
                if (int(texcoords.size()) <= set)
                    texcoords.resize(size_t(set) + 1);
                texcoords[size_t(set)] = {
                    m_sources.FindFloatAccessor(DaeReference(input->Attribute("source"))), offset};
            }
            else if ((Is(semantic, "NORMAL") || Is(semantic, "COLOR")) && set <= 0)
            {
                // Normals and colours are handled alike here; BuildMesh decides between them when
                // both are present.
                TBinding& binding = Is(semantic, "NORMAL") ? normal : colour;
                binding = {m_sources.FindFloatAccessor(DaeReference(input->Attribute("source"))), offset};
            }
        });
    const TSharedString& logName = m_sources.GetLogName();
    // Every offset in use must fall inside an index group.
    for (int offset :
         {vertexOffset, normal.offset, colour.offset, texcoords.empty() ? -1 : texcoords[0].offset})
        if (offset >= n)
            offsetsOk = false;
    // BuildMesh reads indices[group * n + offset] without a further check, so an offset of n or
    // more would reach into the next group, or past the end for the last one.
    if (!offsetsOk)
    {
        LogMessage("ERROR: Collada File %s: geometry '%s' has an input offset outside its index groups.",
                   logName, geometryId);
        return false;
    }

    // A negative count is taken as 0. The 64-bit type keeps the products below from overflowing
    // for a huge count.
    const int64_t c = std::max(0, DaeIntAttribute(element, "count"));
    std::vector<int> indices;
    // Strips and fans have one p element apiece, so their length cannot be worked out from the
    // count as it is for the other kinds.
    if (primitive == 5 || primitive == 6)
    {
        if (!ReadStrips(geometryId, element, primitive, n, c, indices))
            return false;
    }
    else
    {
        // The number of indices the count calls for. With n = 3, a count of 10 asks for 90 for
        // triangles and 60 for lines; a line strip has one corner more than segments and asks for
        // 33.
        const int64_t expected = (primitive == 4 ? 3 * c : primitive == 2 ? 2 * c : c + 1) * n;
        const TiXmlElement* p = element->FirstChildElement("p");
        if (p && expected > 0)
        {
            // The text bounds the list: a count larger than what it holds is a mismatch, never an allocation.
            const int limit = int(std::min<int64_t>(expected, INT32_MAX));
            const int found = ParseIntList(p->GetText(), limit, indices);
            if (found != expected)
            {
                LogMessage("ERROR: Collada File %s: geometry '%s' has %d indices for a count of %d.", logName,
                           geometryId, found, int(expected));
                // Too few indices end the element. Too many are only logged, and the mesh is still
                // built.
                if (found < expected)
                    return false;
            }
        }
    }
    // Also catches an element without inputs: n is then 0, no indices were read, and BuildMesh
    // would divide by it.
    if (indices.empty())
    {
        LogMessage("ERROR: Collada File %s: geometry '%s' has a primitive without indices.", logName,
                   geometryId);
        return false;
    }
    // Only TEXCOORD set 0 reaches the mesh; the other sets were collected but are not passed on.
    const TBinding texcoord = texcoords.empty() ? TBinding() : texcoords[0];
    return BuildMesh(geometryId, material, positions, vertexOffset, texcoord, normal, colour, n, indices,
                     primitive);
}

// Fills indices from the p elements. One strip is kept as it is; several become a triangle list,
// and primitive is changed for the caller to match. Returning true with empty indices leaves the
// error to ReadPrimitive.
bool TDaeImporter::ReadStrips(const TSharedString& geometryId, const TiXmlElement* element, int& primitive,
                              int n, int64_t count, std::vector<int>& indices)
{
    // The count is the number of strips (or fans), and each p is one of them, as long as it likes.
    if (n <= 0)
        return true;
    std::vector<std::vector<int>> strips;
    ForEachChild(element, "p",
                 [&](const TiXmlElement* p)
                 {
                     strips.emplace_back();
                     ParseIntList(p->GetText(), -1, strips.back());
                     // Cuts an incomplete last group: 13 numbers with n = 2 become 12. The later
                     // loops can then count in whole groups.
                     strips.back().resize(strips.back().size() / size_t(n) * size_t(n));
                 });
    const int64_t found = int64_t(strips.size());
    // A lone p of count + 2 index groups is one strip of count triangles, as some writers count.
    const bool countsTriangles = found == 1 && int64_t(strips[0].size()) == (count + 2) * n;
    // For example, count 5 and n = 2 with a single p of 14 indices is 7 groups, which is one strip
    // of 5 triangles and is accepted.
    if (found != count && !countsTriangles)
    {
        LogMessage("ERROR: Collada File %s: geometry '%s' has %d strips for a count of %d.",
                   m_sources.GetLogName(), geometryId, int(found), int(std::min<int64_t>(count, INT32_MAX)));
        // Missing strips end the element, while surplus ones are logged and used.
        if (found < count)
            return false;
    }
    // A lone strip keeps its primitive code and needs no unrolling.
    if (found == 1)
    {
        indices = std::move(strips[0]);
        return true;
    }
    // Several strips cannot share one strip's draw, so they are unrolled into one triangle list, each
    // triangle wound the way its strip or fan winds it.
    auto copyGroup = [&](const std::vector<int>& strip, size_t group)
    {
        // Copies all n indices of one corner, so normals and texture coordinates move along with
        // the position.
        indices.insert(indices.end(), strip.begin() + int64_t(group * size_t(n)),
                       strip.begin() + int64_t((group + 1) * size_t(n)));
    };
    for (const std::vector<int>& strip : strips)
    {
        const size_t groups = strip.size() / size_t(n);
        // A strip of g groups gives g - 2 triangles. Written as t + 2 < groups because groups - 2
        // would wrap round for a strip of fewer than two groups.
        for (size_t t = 0; t + 2 < groups; ++t)
        {
            if (primitive == 6)
            {
                // A fan shares its first corner: groups 0 to 4 give (0 1 2), (0 2 3) and (0 3 4).
                copyGroup(strip, 0);
                copyGroup(strip, t + 1);
            }
            else if (t % 2 == 0)
            {
                // Odd triangles swap their first two corners, because a strip alternates its
                // winding. Groups 0 to 4 give (0 1 2), (2 1 3) and (2 3 4), which all face the
                // same way.
                copyGroup(strip, t);
                copyGroup(strip, t + 1);
            }
            else
            {
                copyGroup(strip, t + 1);
                copyGroup(strip, t);
            }
            copyGroup(strip, t + 2);
        }
    }
    // primitive is a reference to the caller's value, so BuildMesh sees a triangle list and checks
    // it three groups at a time.
    primitive = 4;
    return true;
}

// Merges the separate position, normal or colour, and texture indices of each corner into single
// vertices with one index list, then stores the mesh in the cache, in the result list and under
// its geometry id. Expects n above 0 and offsets below n, as ReadPrimitive has checked.
bool TDaeImporter::BuildMesh(const TSharedString& geometryId, const TSharedString& material,
                             const TDaeAccessor* positions, int vertexOffset, const TBinding& texcoord,
                             const TBinding& normal, TBinding colour, int n, const std::vector<int>& indices,
                             int primitive)
{
    const TSharedString& logName = m_sources.GetLogName();
    // A mesh has either normals or colours. When the file gives both, the normals win and the
    // colours are dropped.
    if (normal.offset >= 0 && colour.offset >= 0)
        colour = TBinding();
    const bool coloured = colour.offset >= 0;
    const TBinding& second = coloured ? colour : normal;
    const int groups = int(indices.size() / size_t(n));
    // Groups are checked by whole primitives, so a bad index drops its triangle or line, not its neighbours.
    const int unit = primitive == 4 ? 3 : primitive == 2 ? 2 : 1;

    // With n = 3, group 4 and offset 1 this reads indices[13]. An unbound attribute gives kAbsent
    // and never touches the list.
    auto indexOf = [&](int group, const TBinding& binding) -> int
    { return binding.offset < 0 ? kAbsent : indices[size_t(group) * size_t(n) + size_t(binding.offset)]; };
    // An absent attribute, or one whose source was not found, counts as inside; its values stay 0
    // in the vertex. Any other index must lie from 0 to count - 1.
    auto inside = [](int index, const TDaeAccessor* accessor)
    { return index == kAbsent || !accessor || (index >= 0 && index < accessor->count); };
    // Without a position source the binding is made absent, so the later code need not test the
    // accessor's pointer again.
    const TBinding positionBinding{positions, positions ? vertexOffset : -1};

    std::unordered_map<TVertexKey, int, TVertexKeyHash> known;
    std::vector<TMeshVertex> normalVertices;
    std::vector<TColoredVertex> colouredVertices;
    std::vector<uint16_t> out;
    out.reserve(indices.size() / size_t(n));
    // Maps a position index of the document to the mesh vertices made from it. Skin weights are
    // given per position, and one position may be split: a cube corner with three face normals
    // becomes three vertices.
    std::map<int, std::vector<int>> origins;
    int skipped = 0;
    int made = 0;
    // Steps by whole primitives, so leftover groups are ignored: of 7 groups in a triangle list,
    // only the first 6 are used.
    for (int first = 0; first + unit <= groups; first += unit)
    {
        bool good = true;
        // All corners are checked before any vertex is made. A skipped triangle thus leaves no
        // unused vertices behind.
        for (int g = first; g < first + unit && good; ++g)
            good = inside(indexOf(g, positionBinding), positions) &&
                   inside(indexOf(g, second), second.accessor) &&
                   inside(indexOf(g, texcoord), texcoord.accessor);
        if (!good)
        {
            ++skipped;
            continue;
        }
        for (int g = first; g < first + unit; ++g)
        {
            const TVertexKey key{indexOf(g, positionBinding), indexOf(g, second), indexOf(g, texcoord)};
            auto found = known.find(key);
            int number;
            if (found != known.end())
                number = found->second;
            else
            {
                // Checked before a number is given out, so the largest one is 65535 and fits the
                // 16-bit index. Nothing has been cached or listed yet at this point, so the
                // element leaves no trace.
                if (made >= kMaxVertices)
                {
                    LogMessage(
                        "ERROR: Collada File %s: geometry '%s' has more than %d vertices in one primitive "
                        "element; it is left out.",
                        logName, geometryId, kMaxVertices);
                    return false;
                }
                number = made++;
                known.emplace(key, number);
                if (key.position != kAbsent)
                    origins[key.position].push_back(number);
                float pos[3] = {0, 0, 0};
                // A source with fewer than three components leaves the missing coordinates at 0.
                // The unit scale is applied here, once, and skins reuse these scaled positions.
                if (key.position != kAbsent)
                    for (int k = 0; k < 3; ++k)
                        if (positions->GetComponentCount() > k)
                            pos[k] = positions->GetFloat(key.position, k) * m_unitScale;
                float u = 0.0f, v = 0.0f;
                if (key.texcoord != kAbsent && texcoord.accessor)
                {
                    u = texcoord.accessor->GetFloat(key.texcoord, 0);
                    // COLLADA counts v from the bottom of the image and the mesh from the top, so
                    // 0.25 becomes 0.75. A one-component source leaves v at 0.
                    if (texcoord.accessor->GetComponentCount() >= 2)
                        v = 1.0f - texcoord.accessor->GetFloat(key.texcoord, 1);
                }
                // Holds the normal or the colour, depending on coloured. An attribute without a
                // source stays at 0.
                float s[3] = {0, 0, 0};
                if (key.second != kAbsent && second.accessor)
                    for (int k = 0; k < 3; ++k)
                        s[k] = second.accessor->GetFloat(key.second, k);
                if (coloured)
                {
                    // Opaque: under the default alpha-over blend a vertex alpha of 0 would hide the mesh.
                    TColor c(std::clamp(s[0], 0.0f, 1.0f), std::clamp(s[1], 0.0f, 1.0f),
                             std::clamp(s[2], 0.0f, 1.0f), 1.0f);
                    colouredVertices.push_back(TColoredVertex{pos[0], pos[1], pos[2], c.ToARGB().argb, u, v});
                }
                else
                    normalVertices.push_back(TMeshVertex{pos[0], pos[1], pos[2], s[0], s[1], s[2], u, v});
            }
            out.push_back(uint16_t(number));
        }
    }
    bool ok = true;
    // The mesh is still made from the remaining primitives, but the false result marks the
    // document as damaged.
    if (skipped > 0)
    {
        LogMessage(
            "ERROR: Collada File %s: geometry '%s' has %d primitives with indices outside its sources; "
            "they are skipped.",
            logName, geometryId, skipped);
        ok = false;
    }
    // No primitive survived the check, so no empty mesh is made or cached.
    if (made == 0)
        return false;

    std::shared_ptr<TMeshImpl> mesh;
    if (coloured)
    {
        // The mesh takes ownership of an array of exactly made vertices, so the vector's contents
        // are copied into one.
        std::unique_ptr<TColoredVertex[]> array(new TColoredVertex[size_t(made)]);
        std::copy(colouredVertices.begin(), colouredVertices.end(), array.get());
        mesh = std::make_shared<TMeshImpl>(geometryId, std::move(array), made, out, primitive);
    }
    else
    {
        std::unique_ptr<TMeshVertex[]> array(new TMeshVertex[size_t(made)]);
        std::copy(normalVertices.begin(), normalVertices.end(), array.get());
        mesh = std::make_shared<TMeshImpl>(geometryId, std::move(array), made, out, primitive);
    }
    CacheUnique(geometryId, mesh);
    // Keyed by the mesh's address, which BuildSkinMesh uses to find the map again. The entry below
    // holds the mesh, so the address is not reused while the importer keeps it.
    m_vertexOrigins[mesh.get()] = std::move(origins);
    // material is still the symbol from the primitive element. BindInstance replaces it with a
    // material id and fills in the node and skeleton fields in its own copy.
    m_geometryEntries[geometryId].push_back(TDaeMeshEntry{mesh, material, TSharedString(), TSharedString()});
    m_meshes.push_back(mesh);
    return ok;
}

// ---- Materials -------------------------------------------------------------------------------------

bool TDaeImporter::GetEffect(const TSharedString& materialId, std::shared_ptr<T3dEffect>& effect)
{
    if (!m_materialsRead)
        ReadMaterialLibraries();
    auto it = m_effects.find(materialId);
    effect = it == m_effects.end() ? nullptr : it->second;
    return true;
}

// The order matters: effects look up images, and materials look up effects. The flag is set first,
// so the libraries are read once.
void TDaeImporter::ReadMaterialLibraries()
{
    m_materialsRead = true;
    ForEachChild(m_root, "library_images",
                 [&](const TiXmlElement* library)
                 { ForEachChild(library, "image", [&](const TiXmlElement* image) { ReadImage(image); }); });
    ForEachChild(m_root, "library_effects",
                 [&](const TiXmlElement* library) {
                     ForEachChild(library, "effect", [&](const TiXmlElement* effect) { ReadEffect(effect); });
                 });
    ForEachChild(m_root, "library_materials",
                 [&](const TiXmlElement* library)
                 {
                     ForEachChild(library, "material",
                                  [&](const TiXmlElement* material)
                                  {
                                      std::shared_ptr<T3dEffect> effect;
                                      if (const TiXmlElement* instance =
                                              material->FirstChildElement("instance_effect"))
                                      {
                                          auto it = m_effects.find(DaeReference(instance->Attribute("url")));
                                          if (it != m_effects.end())
                                              effect = it->second;
                                      }
                                      // Materials and effects share one map. A material id points
                                      // to the same effect object as the effect it names, or to
                                      // null when that effect is unknown, and scenes look effects
                                      // up by material id.
                                      m_effects[DaeAttribute(material, "id")] = effect;
                                  });
                 });
}

// Finds or creates the texture of an image and records it under the image's id. Loading is only
// queued here, so a texture may not be loaded yet when an effect receives it.
void TDaeImporter::ReadImage(const TiXmlElement* image)
{
    const TiXmlElement* init = image->FirstChildElement("init_from");
    if (!init)
        return;
    std::string path = init->GetText() ? init->GetText() : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    // Only the file's own name is kept, looked for in the textures folder beside the document.
    const size_t slash = path.rfind('/');
    // "C:\art\wood.png" has become "C:/art/wood.png" above; this leaves "/wood.png", and a bare
    // "wood.png" gives the same result.
    const std::string rest = slash == std::string::npos ? "/" + path : path.substr(slash);
    const TSharedString name = m_texturesFolder + TSharedString(rest.c_str());
    // A texture that already exists under this name is shared, and is queued again unless it is
    // loaded.
    TTexturePtr texture = GetTexture(name);
    if (!texture)
    {
        texture = TSurfaceTexture::Create(name, false);
        texture->QueueLoad(false);
    }
    else if (texture->GetLoadState() != TAsset::kLoaded)
        texture->QueueLoad(false);
    m_textures[DaeAttribute(image, "id")] = texture;
}

// Resolves a chain of names: the shading's texture names a sampler, the sampler names a surface,
// and the surface names an image. Each link is stored before the next step looks it up. The
// effect's id is recorded even when no effect could be made.
void TDaeImporter::ReadEffect(const TiXmlElement* effect)
{
    ForEachChild(effect, "image", [&](const TiXmlElement* image) { ReadImage(image); });
    const TiXmlElement* profile = effect->FirstChildElement("profile_COMMON");
    if (!profile)
        return;
    ForEachChild(profile, "image", [&](const TiXmlElement* image) { ReadImage(image); });
    // Surfaces take a pass of their own before the samplers, so a sampler may stand ahead of its
    // surface in the document. The surface's sid goes into the same map as the image ids.
    ForEachChild(profile, "newparam",
                 [&](const TiXmlElement* param)
                 {
                     if (const TiXmlElement* surface = param->FirstChildElement("surface"))
                     {
                         auto it = m_textures.find(DaeText(surface->FirstChildElement("init_from")));
                         m_textures[DaeAttribute(param, "sid")] =
                             it == m_textures.end() ? nullptr : it->second;
                     }
                 });
    ForEachChild(
        profile, "newparam",
        [&](const TiXmlElement* param)
        {
            const TiXmlElement* sampler = param->FirstChildElement("sampler2D");
            if (!sampler)
                return;
            // All effects share this map, so an equal sid in a later effect overwrites the entry.
            // ReadShading runs within this same call and therefore sees this effect's samplers.
            TDaeSampler& out = m_samplers[DaeAttribute(param, "sid")];
            auto it = m_textures.find(DaeText(sampler->FirstChildElement("source")));
            out.texture = it == m_textures.end() ? nullptr : it->second;
            const std::string filter = DaeText(sampler->FirstChildElement("magfilter")).CStr();
            // Only the magnification filter is read. The three names give 0, and any other text
            // gives 1.
            out.filter =
                filter == "NONE" || filter == "NEAREST" || filter == "NEAREST_MIPMAP_NEAREST" ? 0 : 1;
            auto wrap = [](const std::string& text) {
                // MIRROR gives 2; CLAMP, BORDER and NONE give 0; any other text, such as WRAP,
                // gives 1.
                return text == "MIRROR" ? 2 : text == "CLAMP" || text == "BORDER" || text == "NONE" ? 0 : 1;
            };
            out.addressU = wrap(DaeText(sampler->FirstChildElement("wrap_s")).CStr());
            out.addressV = wrap(DaeText(sampler->FirstChildElement("wrap_t")).CStr());
        });
    const TiXmlElement* technique = profile->FirstChildElement("technique");
    if (!technique)
    {
        // Recorded as null, so a material that names this effect resolves to no effect.
        m_effects[DaeAttribute(effect, "id")] = nullptr;
        return;
    }
    static const struct
    {
        const char* name;
        int shadeMode;
    } kShadings[] = {{"lambert", 2}, {"constant", 1}, {"phong", 2}, {"blinn", 2}};
    // The first kind in table order that the technique contains is used, so lambert wins over
    // phong whatever their order in the document.
    for (const auto& shading : kShadings)
    {
        if (const TiXmlElement* element = technique->FirstChildElement(shading.name))
        {
            std::shared_ptr<T3dEffect> made = T3dEffect::Create();
            made->SetShadeMode(shading.shadeMode);
            ReadShading(element, *made);
            made->SetCullMode(1);
            m_effects[DaeAttribute(effect, "id")] = made;
            return;
        }
    }
    m_effects[DaeAttribute(effect, "id")] = nullptr;
}

void TDaeImporter::ReadShading(const TiXmlElement* shading, T3dEffect& effect)
{
    TMaterial material;
    float c[4];
    // c is a scratch buffer that is refilled before each colour is taken from it.
    ReadColourElement(shading->FirstChildElement("emission"), c);
    material.emissive = TColor(c[0], c[1], c[2], c[3]);
    ReadColourElement(shading->FirstChildElement("ambient"), c);
    material.ambient = TColor(c[0], c[1], c[2], c[3]);
    ReadColourElement(shading->FirstChildElement("specular"), c);
    material.specular = TColor(c[0], c[1], c[2], c[3]);
    // The power is read from a colour child only; a "float" child is not read.
    if (const TiXmlElement* shininess = shading->FirstChildElement("shininess"))
    {
        std::vector<float> values;
        // Only the first number is wanted, hence the limit of 1; the 1.0 leaves it unscaled.
        // Without a value the power is 0.
        ParseFloatList(shininess->FirstChildElement("color")
                           ? shininess->FirstChildElement("color")->GetText()
                           : nullptr,
                       1, 1.0f, values);
        material.power = values.empty() ? 0.0f : values[0];
    }
    const TiXmlElement* diffuse = shading->FirstChildElement("diffuse");
    const TiXmlElement* texture = diffuse ? diffuse->FirstChildElement("texture") : nullptr;
    if (texture)
    {
        // A textured surface gets a white diffuse colour so that the material does not tint the
        // texture.
        material.diffuse = TColor(1, 1, 1, 1);
        // A name no sampler has creates a default entry instead of failing, and its texture and
        // modes are used as they are.
        const TDaeSampler& sampler = m_samplers[DaeAttribute(texture, "texture")];
        effect.SetTexture(sampler.texture);
        effect.SetFilter(sampler.filter);
        effect.SetAddressU(sampler.addressU);
        effect.SetAddressV(sampler.addressV);
    }
    else
    {
        ReadColourElement(diffuse, c);
        material.diffuse = TColor(c[0], c[1], c[2], c[3]);
    }
    // An effect whose material already equals this one is left alone.
    if (material != effect.GetMaterial())
        effect.SetMaterial(material);
}

// ---- Controllers -----------------------------------------------------------------------------------

bool TDaeImporter::ReadController(const TiXmlElement* controller)
{
    const TSharedString id = DaeAttribute(controller, "id");
    const TiXmlElement* skin = controller->FirstChildElement("skin");
    if (!skin)
        return false;
    TEntryList entries;
    // Copies the geometry's entries. A source that names no known geometry, such as another
    // controller, leaves the list empty and fails.
    BindGeometry(entries, DaeReference(skin->Attribute("source")));
    if (entries.empty())
        return false;
    // Creates the list even if no skin follows, so BindController finds an entry next time and
    // does not read the controller again.
    m_controllerEntries[id];
    bool ok = true;
    for (const TDaeMeshEntry& entry : entries)
        ok = ReadSkin(id, skin, entry) && ok;
    return ok;
}

// Gathers the weights, joints and matrices of a skin for one mesh and passes them to
// BuildSkinMesh. Missing elements mean that no skin is made, which by itself does not count as a
// failure.
bool TDaeImporter::ReadSkin(const TSharedString& controllerId, const TiXmlElement* skin,
                            const TDaeMeshEntry& entry)
{
    bool ok = true;
    ForEachChild(skin, "source",
                 [&](const TiXmlElement* source) { ok = m_sources.ReadSource(source) && ok; });
    const TiXmlElement* weightsElement = skin->FirstChildElement("vertex_weights");
    const TiXmlElement* jointsElement = skin->FirstChildElement("joints");
    if (!weightsElement || !jointsElement)
        return ok;
    const TMat4 bindShape = ParseMatrixText(skin->FirstChildElement("bind_shape_matrix"), m_unitScale);
    // A slot is the input's place in document order, and d is the number of inputs. JOINT followed
    // by WEIGHT gives slots 0 and 1 with d = 2.
    int d = 0, jointSlot = -1, weightSlot = -1;
    const TDaeAccessor* weights = nullptr;
    ForEachChild(weightsElement, "input",
                 [&](const TiXmlElement* input)
                 {
                     if (Is(input->Attribute("semantic"), "JOINT"))
                         jointSlot = d;
                     else if (Is(input->Attribute("semantic"), "WEIGHT"))
                     {
                         weightSlot = d;
                         weights = m_sources.FindFloatAccessor(DaeReference(input->Attribute("source")));
                     }
                     ++d;
                 });
    const TiXmlElement* vcountElement = weightsElement->FirstChildElement("vcount");
    const TiXmlElement* vElement = weightsElement->FirstChildElement("v");
    if (!vcountElement || !vElement)
        return ok;
    // Read without a limit, because its length follows from the sum of the weight counts.
    // BuildSkinMesh checks each access against the real size.
    std::vector<int> v;
    ParseIntList(vElement->GetText(), -1, v);
    const int count = std::max(0, DaeIntAttribute(weightsElement, "count"));
    std::vector<int> vcount;
    const int found = ParseIntList(vcountElement->GetText(), count, vcount);
    // Logged and marked as a failure, yet the skin is still built from the counts that were read.
    if (found != count)
    {
        LogMessage("ERROR: Collada File %s: controller '%s' has %d weight counts for a count of %d.",
                   m_sources.GetLogName(), controllerId, found, count);
        ok = false;
    }
    const TDaeAccessor* jointNames = nullptr;
    const TDaeAccessor* inverseBind = nullptr;
    ForEachChild(jointsElement, "input",
                 [&](const TiXmlElement* input)
                 {
                     const TSharedString ref = DaeReference(input->Attribute("source"));
                     if (Is(input->Attribute("semantic"), "JOINT"))
                         jointNames = m_sources.FindNameAccessor(ref);
                     else if (Is(input->Attribute("semantic"), "INV_BIND_MATRIX"))
                         inverseBind = m_sources.FindFloatAccessor(ref);
                 });
    // Both sources are needed for skinning; the joint names are optional, and without them the
    // skin gets an empty name list.
    if (inverseBind && weights)
        BuildSkinMesh(controllerId, entry, *inverseBind, *weights, jointNames, bindShape, d, jointSlot,
                      weightSlot, vcount, v);
    return ok;
}

// Turns the weights per document position into one record of up to four bones for each mesh
// vertex, and prepares the bone matrices. Damaged influence data is logged and shortens the
// result; a skin is still made.
void TDaeImporter::BuildSkinMesh(const TSharedString& controllerId, const TDaeMeshEntry& entry,
                                 const TDaeAccessor& inverseBind, const TDaeAccessor& weights,
                                 const TDaeAccessor* jointNames, const TMat4& bindShape, int d, int jointSlot,
                                 int weightSlot, const std::vector<int>& vcount, const std::vector<int>& v)
{
    std::shared_ptr<TMeshImpl> inner = std::dynamic_pointer_cast<TMeshImpl>(entry.mesh);
    if (!inner)
        return;
    const TSharedString& logName = m_sources.GetLogName();
    // Read at scale 1, because the unit scale is applied below to the bind matrix and not to its
    // inverse.
    std::vector<TMat4> inverses = ReadMatrixSource(inverseBind, 1.0f);
    for (TMat4& m : inverses)
    {
        if (m_unitScale != 1.0f)
        {
            // Inverts back to the bind matrix, scales its translation and inverts again. With a
            // scale of 0.01 and no rotation, an inverse translation of -200 becomes 200, then 2,
            // then -2.
            TMat4 bind;
            m.Inverse(bind);
            for (int r = 0; r < 3; ++r)
                bind[r].w *= m_unitScale;
            bind.Inverse(m);
        }
        // Folds the bind shape into each bone's matrix, so the skin is not given it separately.
        TMat4::Multiply(m, m, bindShape);
    }

    // One record per mesh vertex. Vertices that no usable influence reaches keep the default
    // record.
    std::vector<TSkinMesh::TVertexInfluences> records(size_t(inner->GetVertexCount()));
    const std::map<int, std::vector<int>>& origins = m_vertexOrigins[inner.get()];
    // The index in v of the current position's first influence. With d = 2 and weight counts 2, 3,
    // 1, the starts are 0, 4 and 10. It is 64 bits wide because the counts come from the file
    // unchecked.
    int64_t start = 0;
    int dropped = 0;
    bool overrun = false;
    struct TInfluence
    {
        float weight;
        uint16_t bone;
    };
    std::vector<TInfluence> influences;
    for (size_t i = 0; i < vcount.size() && !overrun; ++i)
    {
        const int m = vcount[i];
        // A negative count would move start backwards, so reading stops here. The positions
        // already handled keep their weights.
        if (m < 0)
        {
            overrun = true;
            break;
        }
        // A position no primitive used has no mesh vertex. Its influences are passed over, but
        // start must still advance past them.
        auto made = origins.find(int(i));
        if (made != origins.end())
        {
            influences.clear();
            for (int j = 0; j < m; ++j)
            {
                const int64_t at = start + int64_t(j) * d;
                // Checks both slots against the real list. This also ends the loop early when the
                // file claims a huge count.
                if (weightSlot < 0 || at + weightSlot >= int64_t(v.size()) ||
                    (jointSlot >= 0 && at + jointSlot >= int64_t(v.size())))
                {
                    overrun = true;
                    break;
                }
                const int weightIndex = v[size_t(at + weightSlot)];
                const int bone = jointSlot < 0 ? -1 : v[size_t(at + jointSlot)];
                // An influence of no bone (-1), of a bone past 16 bits or of a weight the source lacks
                // is dropped.
                if (bone < 0 || bone >= 0xFFFF || weightIndex < 0 || weightIndex >= weights.count)
                {
                    // COLLADA uses -1 for an influence of the bind shape itself, so it is left out
                    // without being counted as an error.
                    if (bone != -1)
                        ++dropped;
                    continue;
                }
                influences.push_back(TInfluence{weights.GetFloat(weightIndex, 0), uint16_t(bone)});
            }
            // Heaviest first, so the cut to four keeps the strongest bones. Equal weights put the
            // higher bone index first, which makes the choice independent of the order in the
            // file.
            std::stable_sort(influences.begin(), influences.end(),
                             [](const TInfluence& a, const TInfluence& b)
                             { return a.weight != b.weight ? a.weight > b.weight : a.bone > b.bone; });
            const size_t kept = std::min<size_t>(influences.size(), 4);
            float sum = 0.0f;
            for (size_t j = 0; j < kept; ++j)
                sum += influences[j].weight;
            // Scales the kept weights to a sum of 1: 0.4, 0.2, 0.1, 0.1 and 0.05 lose the last,
            // sum to 0.8 and become 0.5, 0.25, 0.125 and 0.125. The test keeps out a division by
            // zero and infinite or NaN sums.
            if (kept > 0 && sum > 0.0f && std::isfinite(sum))
            {
                TSkinMesh::TVertexInfluences record;
                for (size_t j = 0; j < kept; ++j)
                {
                    record.boneIndex[j] = influences[j].bone;
                    record.weight[j] = influences[j].weight / sum;
                }
                for (size_t j = kept; j < 4; ++j)
                    record.weight[j] = 0.0f;
                // All vertices split from this position take the same record, so the seams between
                // them stay closed when the bones move.
                for (int vertex : made->second)
                    if (vertex >= 0 && size_t(vertex) < records.size())
                        records[size_t(vertex)] = record;
            }
            // Weights summing to 0 leave the vertex unskinned: the new record stays.
        }
        // Runs for unused positions as well, because the influence list has no other marker of
        // where a position begins.
        start += int64_t(m) * d;
    }
    if (overrun)
        LogMessage("ERROR: Collada File %s: controller '%s' has weight counts past its influence list.",
                   logName, controllerId);
    if (dropped > 0)
        LogMessage("ERROR: Collada File %s: controller '%s' has %d influences outside its sources; they are "
                   "dropped.",
                   logName, controllerId, dropped);

    // Listed in source order, so the name at place i belongs to bone index i in the records.
    std::vector<TSharedString> boneNames;
    if (jointNames)
        for (int i = 0; i < jointNames->count; ++i)
            boneNames.push_back(jointNames->GetName(i, 0));
    auto skin = std::make_shared<TSkinMesh>(controllerId, inner, records, inverses, boneNames);
    CacheUnique(controllerId, skin);
    // Keeps the geometry's material symbol, so BindInstance can resolve it just as for an
    // unskinned mesh. The skeleton root is filled in by BindController.
    m_controllerEntries[controllerId].push_back(
        TDaeMeshEntry{skin, entry.material, TSharedString(), TSharedString()});
    m_meshes.push_back(skin);
}

// ---- Scenes ----------------------------------------------------------------------------------------

bool TDaeImporter::ReadScenes()
{
    bool ok = true;
    ForEachChild(m_root, "library_visual_scenes",
                 [&](const TiXmlElement* library)
                 {
                     ForEachChild(library, "visual_scene",
                                  [&](const TiXmlElement* scene) { ok = ReadVisualScene(scene) && ok; });
                 });
    ForEachChild(m_root, "scene",
                 [&](const TiXmlElement* scene)
                 {
                     const TiXmlElement* instance = scene->FirstChildElement("instance_visual_scene");
                     if (!instance)
                         return;
                     const TSharedString sceneId = DaeReference(instance->Attribute("url"));
                     auto entries = m_sceneEntries.find(sceneId);
                     // A scene that places no known mesh gives no model, and this does not count
                     // as a failure.
                     if (entries == m_sceneEntries.end() || entries->second.empty())
                         return;
                     TModel::TMeshDataList meshes;
                     TSharedString modelRoot;
                     for (const TDaeMeshEntry& entry : entries->second)
                     {
                         if (!entry.mesh)
                             continue;
                         // A model has one skeleton. The first root met is kept and entries with a
                         // different one are left out; unskinned entries have an empty root and
                         // pass. Roots A, empty, B keep the first two.
                         if (modelRoot.NotEmpty() && entry.skeletonRoot.NotEmpty() &&
                             modelRoot != entry.skeletonRoot)
                             continue;
                         if (entry.skeletonRoot.NotEmpty())
                             modelRoot = entry.skeletonRoot;
                         TModel::TModelMeshData data;
                         data.mesh = entry.mesh;
                         std::shared_ptr<T3dEffect> effect;
                         ok = GetEffect(entry.material, effect) && ok;
                         data.effect = effect;
                         // Names the scene node that placed the mesh, so the model can attach it
                         // there.
                         data.attachNode = entry.nodeId;
                         meshes.PushBack(data);
                     }
                     // Stays null when no entry is skinned, and the model is then made without a
                     // skeleton.
                     std::shared_ptr<TSkeleton> skeleton;
                     if (modelRoot.NotEmpty())
                         ok = GetSkeleton(modelRoot, skeleton) && ok;
                     m_models.push_back(std::make_shared<TSkinnedModel>(sceneId, skeleton, meshes, TMat4()));
                 });
    return ok;
}

// Takes two passes over the nodes: the skeleton root depends on all controllers in the scene, so
// it must be settled before ReadNode binds the first one.
bool TDaeImporter::ReadVisualScene(const TiXmlElement* scene)
{
    TSharedString root;
    ForEachChild(scene, "node", [&](const TiXmlElement* node) { FindSkeletonRoot(scene, node, root); });
    bool ok = true;
    const TSharedString sceneId = DaeAttribute(scene, "id");
    ForEachChild(scene, "node", [&](const TiXmlElement* node) { ok = ReadNode(sceneId, node, root) && ok; });
    return ok;
}

// Walks the node tree and widens root until it covers every skeleton reference that shares an
// ancestor with it. With references to two arms under one chest, root ends as the chest.
void TDaeImporter::FindSkeletonRoot(const TiXmlElement* scene, const TiXmlElement* node, TSharedString& root)
{
    ForEachChild(node, "instance_controller",
                 [&](const TiXmlElement* instance)
                 {
                     ForEachChild(instance, "skeleton",
                                  [&](const TiXmlElement* skeleton)
                                  {
                                      const TSharedString s = DaeReference(skeleton->GetText());
                                      if (root.IsEmpty())
                                          root = s;
                                      else
                                      {
                                          // Without a common ancestor the earlier root is kept.
                                          TSharedString common;
                                          if (CommonAncestor(scene, s, root, common))
                                              root = common;
                                      }
                                  });
                 });
    ForEachChild(node, "node", [&](const TiXmlElement* child) { FindSkeletonRoot(scene, child, root); });
}

namespace
{
// Bit 1: a is in the subtree, bit 2: b is. The deepest node holding both is written first.
int SearchBoth(const TiXmlElement* node, const TSharedString& a, const TSharedString& b, TSharedString& out,
               bool& found)
{
    const TSharedString id = DaeAttribute(node, "id");
    int mask = (id == a ? 1 : 0) | (id == b ? 2 : 0);
    // Children are searched before the node itself is judged, so the deepest match is written
    // first and found stops its ancestors from replacing it. With a under one child and b under
    // another, the masks 1 and 2 join to 3 here.
    ForEachChild(node, "node",
                 [&](const TiXmlElement* child) { mask |= SearchBoth(child, a, b, out, found); });
    if (mask == 3 && !found)
    {
        out = id;
        found = true;
    }
    return mask;
}
} // namespace

// Writes the id of the deepest node that holds both ids, and leaves out unchanged when it answers
// false.
bool TDaeImporter::CommonAncestor(const TiXmlElement* scene, const TSharedString& a, const TSharedString& b,
                                  TSharedString& out)
{
    // Equal ids need no search, and are not checked for being in the scene.
    if (a == b)
    {
        out = a;
        return true;
    }
    // Each top-level node is searched as a tree of its own, so two ids under different top-level
    // nodes have no common ancestor.
    for (const TiXmlElement* node = scene->FirstChildElement("node"); node;
         node = node->NextSiblingElement("node"))
    {
        bool found = false;
        SearchBoth(node, a, b, out, found);
        if (found)
            return true;
    }
    return false;
}

// Adds the meshes placed by a node and then those of its children to the scene's list: controllers
// first, geometries second. The node's own transform is not read here; entries carry the node's id
// instead.
bool TDaeImporter::ReadNode(const TSharedString& sceneId, const TiXmlElement* node, const TSharedString& root)
{
    TEntryList& list = m_sceneEntries[sceneId];
    ForEachChild(node, "instance_controller",
                 [&](const TiXmlElement* instance) { BindInstance(list, node, instance, root); });
    // The empty root tells BindInstance to look the id up as a geometry, not as a controller.
    ForEachChild(node, "instance_geometry",
                 [&](const TiXmlElement* instance) { BindInstance(list, node, instance, TSharedString()); });
    bool ok = true;
    ForEachChild(node, "node", [&](const TiXmlElement* child) { ok = ReadNode(sceneId, child, root) && ok; });
    return ok;
}

void TDaeImporter::BindInstance(TEntryList& list, const TiXmlElement* node, const TiXmlElement* instance,
                                const TSharedString& root)
{
    const TSharedString id = DaeReference(instance->Attribute("url"));
    // Marks where this instance's entries begin, so the loop below does not touch entries added by
    // earlier instances.
    const size_t before = list.size();
    if (root.NotEmpty())
        BindController(list, id, root);
    else
        BindGeometry(list, id);
    const TiXmlElement* bind = instance->FirstChildElement("bind_material");
    const TiXmlElement* common = bind ? bind->FirstChildElement("technique_common") : nullptr;
    for (size_t i = before; i < list.size(); ++i)
    {
        TDaeMeshEntry& entry = list[i];
        entry.nodeId = DaeAttribute(node, "id");
        for (const TiXmlElement* material = common ? common->FirstChildElement("instance_material") : nullptr;
             material; material = material->NextSiblingElement("instance_material"))
            if (DaeAttribute(material, "symbol") == entry.material)
            {
                // From here material is an id and no longer a symbol. The break matters: a later
                // symbol could equal the new id and replace it again. Without a match the symbol
                // stays and is later looked up as an id.
                entry.material = DaeReference(material->Attribute("target"));
                break;
            }
    }
}

// Appends copies, so each placement can have its own node and material. An unknown id adds
// nothing.
void TDaeImporter::BindGeometry(TEntryList& list, const TSharedString& geometryId)
{
    auto it = m_geometryEntries.find(geometryId);
    if (it != m_geometryEntries.end())
        list.insert(list.end(), it->second.begin(), it->second.end());
}

// Appends the skins of a controller, reading it on first use. An unknown controller adds nothing
// and reports no failure.
void TDaeImporter::BindController(TEntryList& list, const TSharedString& controllerId,
                                  const TSharedString& root)
{
    auto it = m_controllerEntries.find(controllerId);
    if (it == m_controllerEntries.end())
    {
        const TiXmlElement* found = nullptr;
        for (const TiXmlElement* library = m_root->FirstChildElement("library_controllers");
             library && !found; library = library->NextSiblingElement("library_controllers"))
            for (const TiXmlElement* c = library->FirstChildElement("controller"); c && !found;
                 c = c->NextSiblingElement("controller"))
                if (DaeAttribute(c, "id") == controllerId)
                    found = c;
        if (!found)
            return;
        // A controller that fails to read places what it could; the scene step does not fail for it.
        ReadController(found);
        // Looked up again because ReadController adds the entry. It is still missing when the
        // controller has no skin or its geometry is unknown.
        it = m_controllerEntries.find(controllerId);
        if (it == m_controllerEntries.end())
            return;
    }
    // A copy on purpose: the stored entries keep an empty root, and another scene can place the
    // same controller under a different one.
    for (TDaeMeshEntry entry : it->second)
    {
        entry.skeletonRoot = root;
        list.push_back(entry);
    }
}

namespace
{
// Searches depth first, the element itself included, and answers the first match in document
// order, or null.
const TiXmlElement* FindById(const TiXmlElement* element, const TSharedString& id)
{
    if (DaeAttribute(element, "id") == id)
        return element;
    for (const TiXmlElement* node = element->FirstChildElement("node"); node;
         node = node->NextSiblingElement("node"))
        if (const TiXmlElement* found = FindById(node, id))
            return found;
    return nullptr;
}
} // namespace

// Builds the skeleton below a node once and shares it between the models that ask for the same
// root. An unknown root gives null and still answers true, so the model is made without a
// skeleton.
bool TDaeImporter::GetSkeleton(const TSharedString& rootId, std::shared_ptr<TSkeleton>& skeleton)
{
    auto it = m_skeletons.find(rootId);
    if (it != m_skeletons.end())
    {
        skeleton = it->second;
        return true;
    }
    skeleton = nullptr;
    for (const TiXmlElement* library = m_root->FirstChildElement("library_visual_scenes"); library;
         library = library->NextSiblingElement("library_visual_scenes"))
        for (const TiXmlElement* scene = library->FirstChildElement("visual_scene"); scene;
             scene = scene->NextSiblingElement("visual_scene"))
        {
            if (!scene->FirstChildElement("node"))
                continue;
            if (const TiXmlElement* found = FindById(scene, rootId))
            {
                std::vector<TBone> bones;
                // The root bone has the parent index -1, even when its node has a parent in the
                // scene.
                ReadBone(found, -1, bones, 0);
                // The skeleton takes the joint name of its first bone, which is the root.
                skeleton = std::make_shared<TSkeleton>(
                    bones.empty() ? TSharedString() : bones[0].GetJointName(), bones);
                m_skeletons[rootId] = skeleton;
                return true;
            }
        }
    return true;
}

// Adds a node and its subtree to the bone list, parents before children. A hip with a spine and a
// leg, and a head on the spine, gives hip 0, spine 1, head 2, leg 3 with parents -1, 0, 1, 0.
void TDaeImporter::ReadBone(const TiXmlElement* node, int parentIndex, std::vector<TBone>& bones, int depth)
{
    const TSharedString id = DaeAttribute(node, "id");
    // A node without an id is left out together with everything below it, as its children would
    // have no parent index.
    if (id.IsEmpty())
        return;
    // Only a matrix places a bone; translate, rotate and scale elements are not read.
    const TMat4 local = ParseMatrixText(node->FirstChildElement("matrix"), m_unitScale);
    // The sid is the joint's name and the id the node's. A node without a sid still becomes a
    // bone, because its matrix is part of the chain to its children.
    TSharedString joint = DaeAttribute(node, "sid");
    if (joint.IsEmpty())
        joint = "NOT_A_BONE";
    // Taken before the bone is added, so it is this bone's own place and the parent index for its
    // children.
    const int index = int(bones.size());
    bones.emplace_back(joint, id, parentIndex, local);
    ForEachChild(node, "node", [&](const TiXmlElement* child) { ReadBone(child, index, bones, depth + 1); });
}

// ---- Animations ------------------------------------------------------------------------------------

bool TDaeImporter::ReadAnimationLibraries()
{
    bool ok = true;
    ForEachChild(m_root, "library_animations",
                 [&](const TiXmlElement* library)
                 {
                     std::vector<TSkeletalAnimation::TAnimationChannel> channels;
                     float length = 0.0f;
                     ForEachChild(library, "animation",
                                  [&](const TiXmlElement* animation)
                                  { ok = ReadAnimation(animation, channels, length) && ok; });
                     if (!channels.empty())
                         m_animations.push_back(
                             std::make_shared<TSkeletalAnimation>("animation", channels, length));
                 });
    return ok;
}

// Turns each matrix channel into translation, scale and rotation keys, and adds them to the
// caller's list. Channels of other kinds are skipped without failing.
bool TDaeImporter::ReadAnimation(const TiXmlElement* animation,
                                 std::vector<TSkeletalAnimation::TAnimationChannel>& channels, float& length)
{
    bool ok = true;
    // The samplers' inputs find their accessors by source id, so the sources are read first.
    ForEachChild(animation, "source",
                 [&](const TiXmlElement* source) { ok = m_sources.ReadSource(source) && ok; });
    ForEachChild(animation, "channel",
                 [&](const TiXmlElement* channel)
                 {
                     const TSharedString samplerId = DaeReference(channel->Attribute("source"));
                     const std::string target =
                         channel->Attribute("target") ? channel->Attribute("target") : "";
                     // "hip/transform" and "hip/matrix" both give the bone "hip". A target such as
                     // "hip/transform(0)(3)" animates a single matrix element and is skipped, as
                     // is one that names neither.
                     size_t at = target.find("/transform");
                     if (at == std::string::npos)
                         at = target.find("/matrix");
                     if (at == std::string::npos || target.find('(', at) != std::string::npos)
                         return;
                     const TSharedString bone(target.substr(0, at).c_str());
                     const TiXmlElement* sampler = nullptr;
                     // The sampler is looked for in the same animation element as its channel.
                     for (const TiXmlElement* s = animation->FirstChildElement("sampler"); s && !sampler;
                          s = s->NextSiblingElement("sampler"))
                         if (DaeAttribute(s, "id") == samplerId)
                             sampler = s;
                     if (!sampler)
                         return;
                     const TDaeAccessor* times = nullptr;
                     const TDaeAccessor* outputs = nullptr;
                     ForEachChild(sampler, "input",
                                  [&](const TiXmlElement* input)
                                  {
                                      const TSharedString ref = DaeReference(input->Attribute("source"));
                                      if (Is(input->Attribute("semantic"), "INPUT"))
                                          times = m_sources.FindFloatAccessor(ref);
                                      else if (Is(input->Attribute("semantic"), "OUTPUT"))
                                          outputs = m_sources.FindFloatAccessor(ref);
                                  });
                     if (!times || !outputs)
                         return;
                     const int k = times->count;
                     // A time source without keys has no last time: the channel is left out.
                     if (k <= 0)
                         return;
                     const std::vector<TMat4> matrices = ReadMatrixSource(*outputs, m_unitScale);
                     // Each key needs its own matrix, or the loop below would read past the list.
                     // The channel is dropped and the import marked as failed; surplus matrices
                     // are ignored.
                     if (int(matrices.size()) < k)
                     {
                         LogMessage("ERROR: Collada File %s: animation of '%s' has %d keys and %d matrices.",
                                    m_sources.GetLogName(), bone, k, int(matrices.size()));
                         ok = false;
                         return;
                     }
                     // Takes the last key as the latest, which relies on the times being in
                     // ascending order.
                     length = std::max(length, times->GetFloat(k - 1, 0));
                     TSkeletalAnimation::TAnimationChannel out;
                     out.nodeName = bone;
                     for (int i = 0; i < k; ++i)
                     {
                         TMat4 m = matrices[size_t(i)];
                         // The translation sits in the w of the first three rows. It is cleared
                         // after being taken, so that it does not enter the row lengths below.
                         out.translationKeys.push_back(TVec3(m[0].w, m[1].w, m[2].w));
                         m[0].w = m[1].w = m[2].w = 0.0f;
                         TVec3 scale;
                         float* s[3] = {&scale.x, &scale.y, &scale.z};
                         for (int r = 0; r < 3; ++r)
                         {
                             // The length of a row is its scale, and dividing by it leaves the
                             // rotation: the row (0, 2, 0) gives scale 2 and (0, 1, 0). A zero row
                             // keeps scale 0 and is not divided.
                             const float len = RowLength(m[r]);
                             *s[r] = len;
                             if (len != 0.0f)
                                 m[r] /= len;
                         }
                         out.scaleKeys.push_back(scale);
                         TVec4 q = RotationOf(m);
                         // Brings the quaternion to length 1, as matrix values rounded in the file
                         // may leave it slightly off. A zero quaternion is stored as it is.
                         const float qlen = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                         if (qlen > 0.0f)
                             q /= qlen;
                         out.rotationKeys.push_back(q);
                     }
                     channels.push_back(std::move(out));
                 });
    // Exporters group the animations of one action inside an outer one.
    ForEachChild(animation, "animation",
                 [&](const TiXmlElement* inner) { ok = ReadAnimation(inner, channels, length) && ok; });
    return ok;
}
} // namespace TS50
