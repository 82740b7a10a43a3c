// The COLLADA importer: turns one document's libraries into meshes, skin meshes, effects, skinned models and
// skeletal animations.
#pragma once

#include "core/base/sharedstring.h"
#include "core/model/collada/daesource.h"
#include "core/model/containerfile.h"
#include "core/model/skeletalanimation.h"
#include "core/render/texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TiXmlElement;

namespace TS50
{
class T3dEffect;
class TSkeleton;
class TBone;

// One mesh placed by a geometry, a controller or a scene instance.
struct TDaeMeshEntry
{
    std::shared_ptr<TMesh> mesh;
    // The primitive's material symbol, or the material id an instance binds it to.
    TSharedString material;
    // The skeleton's root node id, for skin meshes placed by a controller instance.
    TSharedString skeletonRoot;
    TSharedString nodeId;
};

// One sampler2D of an effect; -1 in the numbers of a sampler no sampler2D defined.
struct TDaeSampler
{
    TTexturePtr texture;
    int filter = -1;
    int addressU = -1;
    int addressV = -1;
};

// Transient: made for one document and dropped when its items have passed to the container.
class TDaeImporter
{
public:
    // Runs the whole import. An empty textures folder is taken as "textures" beside the document; logName
    // names the document in messages (the base name when empty).
    TDaeImporter(const TSharedString& baseName, const TiXmlElement* root, const TSharedString& texturesFolder,
                 const TSharedString& logName = TSharedString());

    bool Succeeded() const { return m_success; }
    float GetUnitScale() const { return m_unitScale; }
    const TSharedString& GetTexturesFolder() const { return m_texturesFolder; }
    std::vector<std::shared_ptr<TCamera>>& GetCameras() { return m_cameras; }
    std::vector<std::shared_ptr<TMesh>>& GetMeshes() { return m_meshes; }
    std::vector<std::shared_ptr<TModel>>& GetModels() { return m_models; }
    std::vector<std::shared_ptr<TAnimation>>& GetAnimations() { return m_animations; }

    // The effect the material id names; null when none. Reads the material libraries on first use.
    bool GetEffect(const TSharedString& materialId, std::shared_ptr<T3dEffect>& effect);

private:
    struct TBinding
    {
        const TDaeAccessor* accessor = nullptr;
        int offset = -1;
    };
    using TEntryList = std::vector<TDaeMeshEntry>;

    // Geometry.
    bool ReadGeometries();
    bool ReadMesh(const TSharedString& geometryId, const TiXmlElement* mesh);
    bool ReadPrimitive(const TSharedString& geometryId, const TiXmlElement* element, int primitive,
                       const TDaeAccessor* positions);
    // The index groups of a tristrips or trifans element: one strip stays as it is, several become one
    // triangle list (primitive then 4). False, logged, when the element holds fewer strips than its count.
    bool ReadStrips(const TSharedString& geometryId, const TiXmlElement* element, int& primitive, int n,
                    int64_t count, std::vector<int>& indices);
    bool BuildMesh(const TSharedString& geometryId, const TSharedString& material,
                   const TDaeAccessor* positions, int vertexOffset, const TBinding& texcoord,
                   const TBinding& normal, TBinding colour, int n, const std::vector<int>& indices,
                   int primitive);
    void CacheUnique(const TSharedString& name, const TAssetPtr& asset);

    // Materials.
    void ReadMaterialLibraries();
    void ReadImage(const TiXmlElement* image);
    void ReadEffect(const TiXmlElement* effect);
    void ReadShading(const TiXmlElement* shading, T3dEffect& effect);

    // Controllers.
    bool ReadController(const TiXmlElement* controller);
    bool ReadSkin(const TSharedString& controllerId, const TiXmlElement* skin, const TDaeMeshEntry& entry);
    void BuildSkinMesh(const TSharedString& controllerId, const TDaeMeshEntry& entry,
                       const TDaeAccessor& inverseBind, const TDaeAccessor& weights,
                       const TDaeAccessor* jointNames, const TMat4& bindShape, int d, int jointSlot,
                       int weightSlot, const std::vector<int>& vcount, const std::vector<int>& v);

    // Scenes and skeletons.
    bool ReadScenes();
    bool ReadVisualScene(const TiXmlElement* scene);
    void FindSkeletonRoot(const TiXmlElement* scene, const TiXmlElement* node, TSharedString& root);
    bool CommonAncestor(const TiXmlElement* scene, const TSharedString& a, const TSharedString& b,
                        TSharedString& out);
    bool ReadNode(const TSharedString& sceneId, const TiXmlElement* node, const TSharedString& root);
    void BindInstance(TEntryList& list, const TiXmlElement* node, const TiXmlElement* instance,
                      const TSharedString& root);
    void BindGeometry(TEntryList& list, const TSharedString& geometryId);
    void BindController(TEntryList& list, const TSharedString& controllerId, const TSharedString& root);
    bool GetSkeleton(const TSharedString& rootId, std::shared_ptr<TSkeleton>& skeleton);
    void ReadBone(const TiXmlElement* node, int parentIndex, std::vector<TBone>& bones, int depth);

    // Animations.
    bool ReadAnimationLibraries();
    bool ReadAnimation(const TiXmlElement* animation,
                       std::vector<TSkeletalAnimation::TAnimationChannel>& channels, float& length);

    std::vector<std::shared_ptr<TCamera>> m_cameras;
    std::vector<std::shared_ptr<TMesh>> m_meshes;
    std::vector<std::shared_ptr<TAnimation>> m_animations;
    std::vector<std::shared_ptr<TModel>> m_models;
    bool m_success = true;
    TDaeSourceStore m_sources;
    TSharedString m_baseName;
    TSharedString m_texturesFolder;
    float m_unitScale = 1.0f;
    const TiXmlElement* m_root;
    std::map<TSharedString, TTexturePtr> m_textures;
    std::map<TSharedString, std::shared_ptr<T3dEffect>> m_effects;
    std::map<TSharedString, std::shared_ptr<TSkeleton>> m_skeletons;
    // For each mesh, the vertex numbers made from each position index.
    std::map<const TMesh*, std::map<int, std::vector<int>>> m_vertexOrigins;
    std::map<TSharedString, TEntryList> m_sceneEntries;
    std::map<TSharedString, TEntryList> m_geometryEntries;
    std::map<TSharedString, TEntryList> m_controllerEntries;
    std::map<TSharedString, TDaeSampler> m_samplers;
    bool m_materialsRead = false;
};
} // namespace TS50
