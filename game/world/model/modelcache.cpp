// The game's model cache: the choice between COLLADA and binary files, and one load per name.
#include "world/model/modelcache.h"

#include "world/model/colladatext.h"
#include "world/model/modelloader.h"

#include "core/files/fileindex.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Loads skeletons, mesh lists and animations on first request and keeps them in three maps owned
// by one global instance. Each getter strips the name's ending to form a key, answers from its map
// when it can, and otherwise reads the COLLADA document or the binary file and stores the result.
// Loading a mesh goes through GetSkeleton first, because the mesh is read against its skeleton.
// The raw pointers handed out stay valid until Destroy.
std::unique_ptr<TModelCache> g_cache;
} // namespace

TModelCache* TModelCache::Get()
{
    if (!g_cache)
        g_cache = std::make_unique<TModelCache>();
    return g_cache.get();
}

TModelCache* TModelCache::Peek()
{
    return g_cache.get();
}

void TModelCache::Destroy()
{
    // Frees everything the getters handed out, so holders of those pointers must be finished by
    // now. Peek already answers null while the destructor runs.
    g_cache.reset();
}

TModelCache::~TModelCache()
{
    // Skeletons, then mesh lists, then animations; none is used by another while it goes.
    m_skeletons.clear();
    m_meshes.clear();
    m_animations.clear();
}

TSharedString TModelCache::NormalizeName(const TSharedString& name)
{
    // Only a trailing extension is dropped: a folder such as "x.dae/" is part of the name.
    const int length = name.Length();
    if (length < 4)
        return name;
    // One ending is removed at most: "a/orc.dae" gives "a/orc", and "orc.dae.p3d" gives "orc.dae".
    // The comparison is made on exactly these four characters.
    const TSharedString extension = name.Substring(length - 4);
    if (extension == ".dae" || extension == ".p3d")
        return name.Substring(0, length - 4);
    return name;
}

TModelSkeleton* TModelCache::GetSkeleton(const TSharedString& name)
{
    const TSharedString key = NormalizeName(name);
    auto found = m_skeletons.find(key);
    if (found != m_skeletons.end())
        return found->second.get();
    std::unique_ptr<TModelSkeleton> skeleton;
    if (FileExists(key + ".dae"))
    {
        TXmlNode document;
        ReadXmlDocument(key + ".dae", document);
        skeleton = TModelLoader::ReadColladaSkeleton(key, document);
    }
    else
    {
        skeleton = std::make_unique<TModelSkeleton>(key);
        skeleton->ReadBinary(key + ".p3d");
    }
    return m_skeletons.emplace(key, std::move(skeleton)).first->second.get();
}

TModelMeshList* TModelCache::GetMesh(const TSharedString& skeletonName, const TSharedString& meshName)
{
    const TSharedString skeletonKey = NormalizeName(skeletonName), meshKey = NormalizeName(meshName);
    // The same mesh file under two skeletons is loaded twice, as "orc:axe" and "troll:axe", since
    // each list is bound to its own skeleton.
    const TSharedString key = skeletonKey + ":" + meshKey;
    TModelSkeleton* skeleton = GetSkeleton(skeletonKey);
    auto found = m_meshes.find(key);
    if (found != m_meshes.end())
        return found->second.get();
    std::unique_ptr<TModelMeshList> list;
    if (FileExists(meshKey + ".dae"))
    {
        TXmlNode document;
        ReadXmlDocument(meshKey + ".dae", document);
        list = TModelLoader::ReadColladaMeshes(skeleton, meshKey + ".dae", document);
    }
    else
    {
        list = std::make_unique<TModelMeshList>();
        TModelMeshList::ReadBinary(*list, meshKey + ".p3d", skeleton);
    }
    return m_meshes.emplace(key, std::move(list)).first->second.get();
}

TModelAnimation* TModelCache::GetAnimation(const TSharedString& name)
{
    const TSharedString key = NormalizeName(name);
    auto found = m_animations.find(key);
    if (found != m_animations.end())
        return found->second.get();
    std::unique_ptr<TModelAnimation> animation;
    if (FileExists(key + ".dae"))
    {
        TXmlNode document;
        ReadXmlDocument(key + ".dae", document);
        animation = TModelLoader::ReadColladaAnimation(key, document);
    }
    else
    {
        animation = TModelLoader::ReadBinaryAnimation(key + ".p3d");
    }
    // The map key is the requested name; a binary animation's GetName comes from its file and can
    // differ.
    return m_animations.emplace(key, std::move(animation)).first->second.get();
}
