// The game's COLLADA mesh reader: texture chains, skins from the controllers and one mesh per triangle group.
#include "world/model/colladaskin.h"
#include "world/model/colladatext.h"
#include "world/model/modelloader.h"
#include "world/model/modelmeshlist.h"

#include "core/base/log.h"

#include <map>
#include <unordered_map>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
using TTable = std::map<TSharedString, TSharedString>;

// "%s: a triangle group of %s has more than 65535 vertices and was left out." with the file and geometry.
const char* const kTooManyVertices =
    "%s: a triangle group of %s has more than 65535 vertices and was left out.";
// Triangle corners are stored as uint16_t, and the limit is tested before a vertex is added, so
// the highest index handed out is 65534.
constexpr size_t kMaxVertices = 65535;

// The tables of one document, dropped at its end.
struct TDocumentTables
{
    // Links of the texture chain: bindings lead from a material symbol to a material id, materials
    // to an effect id, effects to an image id, images to a file path. Joints lead from a node's
    // "sid" to its "name".
    TTable images, effects, materials, bindings, joints;
    // Keyed by the id of the geometry the skin deforms, which is how ReadMeshElement finds it.
    std::map<TSharedString, TColladaSkin> skins;
    // Multiplies positions and the translations of the bind matrices alike; scaling just one of
    // them would pull the skin off its skeleton.
    float scale = 1.0f;
    TSharedString fileName;
};

// A missing key gives an empty string and adds nothing to the table, so calls can be nested and a
// broken link needs no test of its own.
TSharedString Lookup(const TTable& table, const TSharedString& key)
{
    const auto found = table.find(key);
    return found == table.end() ? TSharedString() : found->second;
}

// Looks at the children of the node, not at the node itself, and descends into nested nodes. A
// symbol bound twice keeps the binding met last.
void WalkBindings(const TXmlNode& node, TTable& bindings)
{
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        const TXmlNode& child = *node.GetChild(i);
        if (child.GetName() == "instance_controller" || child.GetName() == "instance_geometry")
            ForEachChild(child, "bind_material",
                         [&](const TXmlNode& bind)
                         {
                             if (const TXmlNode* technique = bind.FindChild("technique_common"))
                                 ForEachChild(*technique, "instance_material",
                                              [&](const TXmlNode& material) {
                                                  bindings[material.GetAttribute("symbol")] =
                                                      ReferenceAttribute(material, "target");
                                              });
                         });
        else if (child.GetName() == "node")
            WalkBindings(child, bindings);
    }
}

// Tests the node itself before its children, and descends through nodes that are no joints too, so
// a joint below a plain group node is still found.
void WalkJoints(const TXmlNode& node, TTable& joints)
{
    if (node.GetAttribute("type") == "JOINT")
        joints[node.GetAttribute("sid")] = node.GetAttribute("name");
    ForEachChild(node, "node", [&](const TXmlNode& child) { WalkJoints(child, joints); });
}

// Needs tables.joints filled beforehand, because the skin lists its joints by "sid" while the
// record keeps their names.
void ReadSkin(const TXmlNode& skin, TDocumentTables& tables)
{
    TColladaSkin& record = tables.skins[ReferenceAttribute(skin, "source")];
    // A second skin for the same geometry starts from an empty record and replaces the first
    // instead of adding to it.
    record = TColladaSkin();
    // Filled while the sources are visited and used only after that loop, so the order of the
    // sources in the file does not matter.
    std::vector<float> weights;
    ForEachChild(
        skin, "source",
        [&](const TXmlNode& source)
        {
            // What a source holds is told by a part of its id alone; the first matching branch
            // wins.
            const TSharedString id = source.GetAttribute("id");
            const TXmlNode* floats = source.FindChild("float_array");
            if (id.Find("-weights") >= 0)
            {
                if (floats)
                    weights = ParseFloatList(floats->GetAttribute("count").ToInt(), floats->GetValue(), 1.0f);
            }
            else if (id.Find("-joints") >= 0)
            {
                const TXmlNode* names = source.FindChild("Name_array");
                const TSharedString text = names ? names->GetValue() : TSharedString();
                const char* at = text.CStr();
                // Splits at spaces only, so line feeds must have been turned into spaces before
                // parsing, as ReadXmlDocument does.
                while (*at)
                {
                    while (*at == ' ')
                        ++at;
                    const char* end = at;
                    while (*end && *end != ' ')
                        ++end;
                    // Reached with an empty word only when the text ends in spaces; without this
                    // test an additional nameless joint would be appended.
                    if (end == at)
                        break;
                    // An unknown joint keeps its place, so the later joint indices still name their bones.
                    const auto joint = tables.joints.find(TSharedString(at, static_cast<int>(end - at)));
                    record.jointNames.push_back(joint == tables.joints.end() ? TSharedString()
                                                                             : joint->second);
                    at = end;
                }
            }
            else if (id.Find("-bind_poses") >= 0 && floats)
            {
                // The count attribute counts floats, sixteen to a matrix: 32 gives two matrices.
                ParseMatrixList(floats->GetValue(), floats->GetAttribute("count").ToInt() / 16, tables.scale,
                                record.bindMatrices);
            }
        });
    const TXmlNode* vertexWeights = skin.FindChild("vertex_weights");
    // The record then stays without influences, and ReadMeshElement drops the triangles of this
    // geometry, since no position has an influence record.
    if (!vertexWeights)
        return;
    const TXmlNode* vcount = vertexWeights->FindChild("vcount");
    const TXmlNode* v = vertexWeights->FindChild("v");
    const std::vector<int> counts = ParseIntList(vertexWeights->GetAttribute("count").ToInt(),
                                                 vcount ? vcount->GetValue() : TSharedString());
    // Summed in 64 bits, with negative counts taken as 0, so that large counts from the file
    // cannot overflow before the total is capped below.
    long long total = 0;
    for (int count : counts)
        total += count > 0 ? count : 0;
    // Two integers per influence, a joint index and a weight index: the counts 2 and 1 add up to 3
    // and ask for 6 integers.
    const std::vector<int> pairs = ParseIntList(static_cast<int>(std::min<long long>(2 * total, 0x7FFFFFFF)),
                                                v ? v->GetValue() : TSharedString());
    // Runs on across the vertices. With the counts 2 and 1 and the list "0 1 1 2 0 3", the first
    // vertex takes the pairs (0, 1) and (1, 2), the second takes (0, 3).
    size_t at = 0;
    record.influences.reserve(counts.size());
    for (int count : counts)
    {
        TSkinInfluences influence;
        // The step of 2 sits in the loop header so that a skipped influence still uses up its
        // pair; otherwise the later vertices would read shifted data.
        for (int k = 0; k < count && at + 1 < pairs.size(); ++k, at += 2)
        {
            const int weight = pairs[at + 1];
            // A weight index outside the weights moves nothing.
            if (weight < 0 || size_t(weight) >= weights.size())
                continue;
            influence.boneIndices.push_back(pairs[at]);
            influence.weights.push_back(weights[size_t(weight)]);
        }
        // Added even when it is empty, because the records are found by position index and a gap
        // would shift the ones behind it.
        record.influences.push_back(std::move(influence));
    }
}

// Builds one mesh per "triangles" element. The tables must be complete by now: the texture chain,
// the skin and the scale are only read here.
void ReadMeshElement(const TXmlNode& mesh, const TSharedString& geometryId, const TModelSkeleton* skeleton,
                     const TDocumentTables& tables, TModelMeshList& list)
{
    std::vector<float> positions, coordinates;
    ForEachChild(mesh, "source",
                 [&](const TXmlNode& source)
                 {
                     // Sources are told apart by their "name" attribute here, not by their id as
                     // in ReadSkin.
                     const TSharedString name = source.GetAttribute("name");
                     const TXmlNode* floats = source.FindChild("float_array");
                     if (!floats)
                         return;
                     if (name == "position")
                         positions = ParseFloatList(floats->GetAttribute("count").ToInt(), floats->GetValue(),
                                                    tables.scale);
                     else if (name == "map1")
                         coordinates =
                             ParseFloatList(floats->GetAttribute("count").ToInt(), floats->GetValue(), 1.0f);
                 });
    // Whole entries only: 8 position floats make 2 positions, and the 2 left over cannot be
    // reached by an index.
    const size_t positionCount = positions.size() / 3, coordinateCount = coordinates.size() / 2;
    const auto skin = tables.skins.find(geometryId);
    // Null for a geometry without a controller; its meshes are then built without SetSkin.
    const TColladaSkin* skinRecord = skin == tables.skins.end() ? nullptr : &skin->second;

    ForEachChild(
        mesh, "triangles",
        [&](const TXmlNode& triangles)
        {
            const int count = triangles.GetAttribute("count").ToInt();
            // The offsets that apply when an input is not declared: position first, texture
            // coordinate second.
            int vertexOffset = 0, textureOffset = 1, stride = 0;
            ForEachChild(triangles, "input",
                         [&](const TXmlNode& input)
                         {
                             if (input.GetAttribute("semantic") == "VERTEX")
                                 vertexOffset = input.GetAttribute("offset").ToInt();
                             else if (input.GetAttribute("semantic") == "TEXCOORD")
                                 textureOffset = input.GetAttribute("offset").ToInt();
                             // Inputs that are not read, such as normals, count too, since their
                             // indices also stand in the list. VERTEX, NORMAL and TEXCOORD at
                             // offsets 0, 1 and 2 give a stride of 3. This needs a distinct offset
                             // per input.
                             ++stride;
                         });
            const TXmlNode* p = triangles.FindChild("p");
            // Leaves only this visit, so the next triangle group of the mesh is still read.
            if (!p || stride == 0 || count < 0)
                return;
            // Three corners per triangle, one index per input: 2 triangles with a stride of 3 ask
            // for 18 integers. The product is formed in 64 bits and capped before it becomes an
            // int.
            const std::vector<int> indices = ParseIntList(
                static_cast<int>(std::min<long long>(3LL * count * stride, 0x7FFFFFFF)), p->GetValue());
            // Read from the inside out: symbol, material, effect, image, path. A break in the
            // chain normally ends in an empty texture name, and the mesh is built all the same.
            const TSharedString texture = Lookup(
                tables.images,
                Lookup(tables.effects, Lookup(tables.materials,
                                              Lookup(tables.bindings, triangles.GetAttribute("material")))));

            std::vector<TModelVertex> vertices;
            std::vector<uint16_t> order;
            std::vector<TSkinInfluences> influences;
            // One output vertex per (position, texture coordinate) pair of the group.
            std::unordered_map<uint64_t, uint16_t> shared;
            const size_t corners = size_t(stride) * 3;
            // Steps by whole triangles, so an incomplete one at the end of the list is ignored.
            for (size_t base = 0; base + corners <= indices.size(); base += corners)
            {
                int position[3], coordinate[3];
                bool valid = true;
                for (int k = 0; k < 3; ++k)
                {
                    // With a stride of 3 and a base of 9, corner 2 starts at 15, and a texture
                    // offset of 2 reads index 17.
                    const size_t at = base + size_t(k * stride);
                    // The offsets come from the file and may be negative or beyond the stride. The
                    // sign is tested before the cast to size_t, which would turn a negative offset
                    // into a huge one.
                    const bool inside = vertexOffset >= 0 && textureOffset >= 0 &&
                                        at + size_t(vertexOffset) < indices.size() &&
                                        at + size_t(textureOffset) < indices.size();
                    position[k] = inside ? indices[at + size_t(vertexOffset)] : -1;
                    coordinate[k] = inside ? indices[at + size_t(textureOffset)] : -1;
                    // A skinned position must have an influence record as well, because the record
                    // is read by the same index when the vertex is made.
                    valid = valid && position[k] >= 0 && size_t(position[k]) < positionCount &&
                            coordinate[k] >= 0 && size_t(coordinate[k]) < coordinateCount &&
                            (!skinRecord || size_t(position[k]) < skinRecord->influences.size());
                }
                // A corner pointing outside the lists drops its whole triangle.
                if (!valid)
                    continue;
                // The corners are written last to first, so 0, 1, 2 becomes 2, 1, 0 and the
                // winding of the triangle is reversed.
                for (int k = 2; k >= 0; --k)
                {
                    // Position in the upper 32 bits, coordinate in the lower: position 1 with
                    // coordinate 2 gives 0x0000000100000002, so two different pairs cannot share a
                    // key.
                    const uint64_t key = uint64_t(uint32_t(position[k])) << 32 | uint32_t(coordinate[k]);
                    auto found = shared.find(key);
                    if (found == shared.end())
                    {
                        // Tested only when a new vertex is needed, so a group with exactly 65535
                        // distinct pairs still passes.
                        if (vertices.size() >= kMaxVertices)
                        {
                            LogMessage(kTooManyVertices, tables.fileName, geometryId);
                            // Returns before the mesh is added, which leaves out the whole group
                            // and not just its remaining triangles.
                            return;
                        }
                        TModelVertex vertex;
                        const size_t pi = size_t(position[k]) * 3, ti = size_t(coordinate[k]) * 2;
                        vertex.position = TVec3(positions[pi], positions[pi + 1], positions[pi + 2]);
                        vertex.color.Set(0xFFFFFFFFu);
                        vertex.u = coordinates[ti];
                        // COLLADA counts v from the bottom of the image; the mesh gets it from the
                        // top, so 0.25 becomes 0.75.
                        vertex.v = 1.0f - coordinates[ti + 1];
                        // The size before push_back is the index the new vertex is about to get.
                        found = shared.emplace(key, static_cast<uint16_t>(vertices.size())).first;
                        vertices.push_back(vertex);
                        // Pushed together with the vertex, so influences[i] belongs to
                        // vertices[i]. A position used with two texture coordinates has its record
                        // copied twice.
                        if (skinRecord)
                            influences.push_back(skinRecord->influences[size_t(position[k])]);
                    }
                    order.push_back(found->second);
                }
            }
            auto built = std::make_unique<TModelMesh>(geometryId, texture, vertices, order);
            if (skinRecord)
                built->SetSkin(skeleton, skinRecord->jointNames, skinRecord->bindMatrices, influences);
            list.Add(std::move(built));
        });
}
} // namespace

// Fills the tables from the libraries first and reads the geometries last. The result is never
// null; a document without a COLLADA root gives an empty list.
std::unique_ptr<TModelMeshList> TModelLoader::ReadColladaMeshes(const TModelSkeleton* skeleton,
                                                                const TSharedString& fileName,
                                                                const TXmlNode& document)
{
    auto list = std::make_unique<TModelMeshList>();
    const TXmlNode* collada = document.FindChild("COLLADA");
    if (!collada)
        return list;
    TDocumentTables tables;
    tables.scale = ReadUnitScale(*collada);
    tables.fileName = fileName;

    // Texture paths: the image's file name looked up in the document's own "textures" folder.
    const int slash = fileName.FindChar('/', TFindFlags(kFindBackwards));
    // Keeps the trailing slash: "models/hero.dae" gives "models/", and a bare file name gives an
    // empty folder.
    const TSharedString folder = slash < 0 ? TSharedString() : fileName.Substring(0, slash) + "/";
    if (const TXmlNode* images = collada->FindChild("library_images"))
        ForEachChild(*images, "image",
                     [&](const TXmlNode& image)
                     {
                         const TSharedString from = image.GetChildValue("init_from");
                         const int last = from.FindChar('/', TFindFlags(kFindBackwards));
                         // The slash stays in front of the name: "../maps/skin.png" gives
                         // "/skin.png", and with the folder "models/" the path becomes
                         // "models/textures/skin.png".
                         const TSharedString path = last < 0 ? TSharedString() : from.Substring(last);
                         tables.images[image.GetAttribute("id")] = folder + "textures" + path;
                     });
    if (const TXmlNode* effects = collada->FindChild("library_effects"))
        ForEachChild(*effects, "effect",
                     [&](const TXmlNode& effect)
                     {
                         if (const TXmlNode* common = effect.FindChild("profile_COMMON"))
                             ForEachChild(*common, "newparam",
                                          [&](const TXmlNode& param)
                                          {
                                              const TSharedString sid = param.GetAttribute("sid");
                                              if (sid.Find("-surface") >= 0)
                                                  tables.effects[effect.GetAttribute("id")] =
                                                      sid.Substring(0, sid.Length() - 8);
                                          });
                     });
    if (const TXmlNode* materials = collada->FindChild("library_materials"))
        ForEachChild(*materials, "material",
                     [&](const TXmlNode& material)
                     {
                         if (const TXmlNode* instance = material.FindChild("instance_effect"))
                             tables.materials[material.GetAttribute("id")] =
                                 ReferenceAttribute(*instance, "url");
                     });
    // Must come before the controllers, since ReadSkin looks up its joint names in the table
    // filled here.
    if (const TXmlNode* scenes = collada->FindChild("library_visual_scenes"))
        ForEachChild(*scenes, "visual_scene",
                     [&](const TXmlNode& scene)
                     {
                         ForEachChild(scene, "node",
                                      [&](const TXmlNode& node)
                                      {
                                          WalkBindings(node, tables.bindings);
                                          WalkJoints(node, tables.joints);
                                      });
                     });
    if (const TXmlNode* controllers = collada->FindChild("library_controllers"))
        ForEachChild(
            *controllers, "controller",
            [&](const TXmlNode& controller)
            { ForEachChild(controller, "skin", [&](const TXmlNode& skin) { ReadSkin(skin, tables); }); });
    // Has to stay the last library read, wherever it stands in the document, because meshes are
    // built at once from the finished tables.
    if (const TXmlNode* geometries = collada->FindChild("library_geometries"))
        ForEachChild(*geometries, "geometry",
                     [&](const TXmlNode& geometry)
                     {
                         ForEachChild(geometry, "mesh",
                                      [&](const TXmlNode& mesh) {
                                          ReadMeshElement(mesh, geometry.GetAttribute("id"), skeleton, tables,
                                                          *list);
                                      });
                     });
    return list;
}
