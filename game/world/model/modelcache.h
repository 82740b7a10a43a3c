// The single owner of the game's skeletons, mesh lists and animations, each read once by name.
#pragma once

#include "world/model/modelanimation.h"
#include "world/model/modelmeshlist.h"
#include "world/model/modelskeleton.h"

#include "core/base/sharedstring.h"

#include <map>
#include <memory>

// Names are virtual paths without their ending; the COLLADA document (name + ".dae") is read when it exists,
// otherwise the game's binary file (name + ".p3d"). Nothing is removed or read again until shutdown: a name
// whose files are missing keeps its empty result. Main thread only.
class TModelCache
{
public:
    // The instance, created on first use.
    static TModelCache* Get();
    // The instance, or null while none exists.
    static TModelCache* Peek();
    // Deletes the instance at shutdown; a later Get makes a new, empty cache.
    static void Destroy();

    TModelCache() = default;
    ~TModelCache();
    TModelCache(const TModelCache&) = delete;
    TModelCache& operator=(const TModelCache&) = delete;

    // Never null; the cache keeps ownership.
    TModelSkeleton* GetSkeleton(const TS50::TSharedString& name);
    // The mesh bound to that skeleton (key skeleton + ":" + mesh); never null.
    TModelMeshList* GetMesh(const TS50::TSharedString& skeletonName, const TS50::TSharedString& meshName);
    TModelAnimation* GetAnimation(const TS50::TSharedString& name);

    // A name containing ".dae", or else ".p3d", loses its last four characters.
    static TS50::TSharedString NormalizeName(const TS50::TSharedString& name);

private:
    std::map<TS50::TSharedString, std::unique_ptr<TModelMeshList>> m_meshes;
    std::map<TS50::TSharedString, std::unique_ptr<TModelSkeleton>> m_skeletons;
    std::map<TS50::TSharedString, std::unique_ptr<TModelAnimation>> m_animations;
};
