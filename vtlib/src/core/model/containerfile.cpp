// Container files: base names, item registration, typed and untyped finds, the factory and P3D loading.
#include "core/model/containerfile.h"

#include "core/asset/assetmanager.h"
#include "core/files/file.h"
#include "core/model/collada/daefile.h"
#include "core/model/itemnames.h"
#include "core/model/skeletalanimation.h"
#include "core/p3d/p3dfile.pb.h"
#include "core/p3d/p3dread.h"

#include <vector>

namespace TS50
{
// Opens 3D container files, keeps their cameras, meshes, models and animations, and finds items in
// them by name. OpenContainerFile chooses the class from the file name, caches the container with
// the asset manager and then waits for its load or queues it. A container may thus be handed out
// before its lists are filled, and the list getters make up for this by waiting first.
// TP3dFile::Load fills the lists from a protobuf message and sets the load state last.
// RegisterContainerFactories connects the p3d and dae extensions to the opening and to the item
// lookup.
void TContainerFile::ClassId() {}
void TContainerFileImpl::ClassId() {}
void TP3dFile::ClassId() {}

namespace
{
// Walks the list in order, so the first of several items with the same name is found. Null entries
// are passed over, and no match gives null.
template <typename T>
std::shared_ptr<T> FindNamed(TVtLinkList<std::shared_ptr<T>>& list, const TSharedString& name)
{
    typename TVtLinkList<std::shared_ptr<T>>::Iterator it, end;
    for (list.Begin(it.Out()), list.End(end.Out()); it != end; ++it)
        if (*it && (*it)->GetName() == name)
            return *it;
    return nullptr;
}

template <typename T>
void RegisterList(const TSharedString& base, const TVtLinkList<std::shared_ptr<T>>& list)
{
    typename TVtLinkList<std::shared_ptr<T>>::Iterator it, end;
    for (list.Begin(it.Out()), list.End(end.Out()); it != end; ++it)
        if (*it)
            CacheContainerItem(base, (*it)->GetName(), *it);
}

bool EndsWith(const TSharedString& text, const char* tail)
{
    const TSharedString t(tail);
    // The length test has to come first, or the pointer would start before the text. The
    // comparison is exact, so ".DAE" does not match ".dae".
    return text.ByteLength() >= t.ByteLength() &&
           std::string(text.CStr() + text.ByteLength() - t.ByteLength()) == t.CStr();
}

// The caller must know that text has at least this many bytes, as EndsWith makes sure below.
TSharedString CutTail(const TSharedString& text, int bytes)
{
    return TSharedString(text.CStr(), text.ByteLength() - bytes);
}
} // namespace

// ---- Finds ----------------------------------------------------------------------------------------

std::shared_ptr<TCamera> TContainerFile::FindCamera(const TSharedString& name)
{
    return FindNamed(GetCameras(), name);
}

std::shared_ptr<TMesh> TContainerFile::FindMesh(const TSharedString& name)
{
    return FindNamed(GetMeshes(), name);
}

std::shared_ptr<TModel> TContainerFile::FindModel(const TSharedString& name)
{
    return FindNamed(GetModels(), name);
}

std::shared_ptr<TAnimation> TContainerFile::FindAnimation(const TSharedString& name)
{
    return FindNamed(GetAnimations(), name);
}

// Names can repeat across kinds: a camera hides a mesh, model or animation of the same name, and
// so on down this order.
TAssetPtr TContainerFile::FindItem(const TSharedString& name)
{
    if (TAssetPtr camera = FindCamera(name))
        return camera;
    if (TAssetPtr mesh = FindMesh(name))
        return mesh;
    if (TAssetPtr model = FindModel(name))
        return model;
    return FindAnimation(name);
}

// ---- TContainerFileImpl ---------------------------------------------------------------------------

void TContainerFileImpl::WaitForLoad()
{
    // A failed load is not waited for again; its lists are returned as they are. Code that runs
    // inside Load must use the members and not the getters, because the state is still kNotLoaded
    // there and a getter would wait for the load in progress.
    if (GetLoadState() == kNotLoaded)
        WaitUntilLoaded();
}

TContainerFile::TCameraList& TContainerFileImpl::GetCameras()
{
    WaitForLoad();
    return m_cameras;
}

TContainerFile::TMeshList& TContainerFileImpl::GetMeshes()
{
    WaitForLoad();
    return m_meshes;
}

TContainerFile::TModelList& TContainerFileImpl::GetModels()
{
    WaitForLoad();
    return m_models;
}

TContainerFile::TAnimationList& TContainerFileImpl::GetAnimations()
{
    WaitForLoad();
    return m_animations;
}

TSharedString TContainerFileImpl::GetBaseName() const
{
    TSharedString name = GetFileName();
    // Options and the item part are cut before the extension is tested, since only then does it
    // stand at the end. Both "models/tank.dae?a=1" and "models/tank.dae<Body>" give "models/tank";
    // the folder stays.
    const int question = name.FindChar('?');
    if (question >= 0)
        name = name.Substring(0, question);
    const int angle = name.FindChar('<');
    if (angle >= 0)
        name = name.Substring(0, angle);
    if (EndsWith(name, ".dae"))
        name = CutTail(name, 4);
    // Tests the name as already cut, so "tank.p3d.dae" loses both endings.
    if (EndsWith(name, ".p3d"))
        name = CutTail(name, 4);
    return name;
}

void TContainerFileImpl::RegisterItems()
{
    // The base has no extension, so tank.p3d and tank.dae register their items under the same
    // base. The lists are read without waiting and must be filled before this call.
    const TSharedString base = GetBaseName();
    RegisterList(base, m_cameras);
    RegisterList(base, m_meshes);
    RegisterList(base, m_models);
    RegisterList(base, m_animations);
}

// ---- TP3dFile -------------------------------------------------------------------------------------

bool TP3dFile::Load()
{
    // A second call answers with the first one's result, and a failed file is not tried again.
    if (GetLoadState() != kNotLoaded)
        return GetLoadState() == kLoaded;
    if (m_fileName.IsEmpty())
        return false;
    std::vector<uint8_t> bytes;
    {
        TFile file;
        // The options are the asset manager's; the file is the name without them.
        const int question = m_fileName.FindChar('?');
        const TSharedString path = question < 0 ? m_fileName : m_fileName.Substring(0, question);
        if (!file.Open(path, 0))
        {
            SetLoadState(kFailed);
            return false;
        }
        const long size = file.Size();
        // The spare byte gives the read a real buffer even for an empty file, and a negative size
        // counts as 0 before the conversion to unsigned. A file of 100 bytes gets 101, trimmed to
        // 100 after the read.
        bytes.resize(size_t(size > 0 ? size : 0) + 1);
        if (size < 0 || file.Read(bytes.data(), size) != size)
        {
            SetLoadState(kFailed);
            return false;
        }
        bytes.resize(size_t(size));
        file.Close();
    }
    // The parse runs the protobuf runtime's version check first.
    TsProtoBuf::P3dFile message;
    if (!ParseP3dFile(bytes.data(), bytes.size(), &message, m_fileName))
    {
        SetLoadState(kFailed);
        return false;
    }
    // clear alone would keep the capacity, so the shrink asks for the memory back before the items
    // are built.
    bytes.clear();
    bytes.shrink_to_fit();

    const TSharedString base = GetBaseName();
    // An item that cannot be made is left out, here and in the loops below, and the load still
    // succeeds.
    for (const auto& animation : message.animations())
        if (std::shared_ptr<TAnimation> item = CreateSkeletalAnimationFromMessage(base, animation))
            m_animations.PushBack(item);
    for (const auto& camera : message.cameras())
        if (std::shared_ptr<TCamera> item = CreateCameraFromMessage(base, camera))
            m_cameras.PushBack(item);
    for (const auto& mesh : message.meshes())
        if (std::shared_ptr<TMesh> item = CreateMeshFromMessage(base, mesh))
            m_meshes.PushBack(item);
    // Skin meshes join the plain ones in one list but behind them, so a plain mesh is found first
    // when names are equal.
    for (const auto& skin : message.skins())
        if (std::shared_ptr<TMesh> item = CreateSkinMeshFromMessage(base, skin))
            m_meshes.PushBack(item);
    for (const auto& model : message.models())
        if (model.has_skeleton())
            if (std::shared_ptr<TModel> item = CreateModelFromMessage(base, model))
                m_models.PushBack(item);
    // Set only after all lists are filled, because the getters stop waiting once the state
    // changes.
    SetLoadState(kLoaded);
    return true;
}

// ---- The factory ----------------------------------------------------------------------------------

std::shared_ptr<TContainerFile> OpenContainerFile(const TSharedString& name, bool loadNow)
{
    TAssetManager* manager = GetAssetManager();
    if (!manager)
        return nullptr;
    if (TAssetPtr cached = manager->FindAsset(name))
    {
        // The cached container may have been queued by an earlier call and not be loaded yet.
        if (loadNow && cached->GetLoadState() == TAsset::kNotLoaded)
            cached->WaitUntilLoaded();
        return AssetCast<TContainerFile>(cached);
    }
    std::shared_ptr<TContainerFile> container;
    // Looks for the extension anywhere in the name, as options may follow it.
    if (name.Find(".p3d", TFindFlags(kFindBackwards)) >= 0)
        container = std::make_shared<TP3dFile>(name);
    else if (name.Find(".dae", TFindFlags(kFindBackwards)) >= 0)
        container = std::make_shared<TDaeFile>(name);
    else
    {
        // Other 3D formats come through their own factory.
        container = AssetCast<TContainerFile>(manager->LoadAsset(name, loadNow));
        if (container)
        {
            manager->CacheAsset(name, container);
            if (loadNow && container->GetLoadState() == TAsset::kNotLoaded)
                container->WaitUntilLoaded();
        }
        return container;
    }
    // Cached before loading starts, so that a request for the same name in the meantime finds this
    // container and does not make a second one.
    manager->CacheAsset(name, container);
    if (loadNow)
        container->WaitUntilLoaded();
    else
        container->QueueLoad(false);
    return container;
}

void RegisterContainerFactories()
{
    const TAssetItemLookup lookup = [](const TAssetPtr& asset, const TSharedString& item) -> TAssetPtr
    {
        std::shared_ptr<TContainerFile> container = AssetCast<TContainerFile>(asset);
        if (!container)
            return nullptr;
        // The lookup gets the item part with its brackets.
        TSharedString name = item;
        // "<Body>" becomes "Body"; a name without brackets is used as it is, and whatever follows
        // the closing bracket is dropped.
        if (name.FindChar('<') == 0)
            name = name.Substring(1);
        const int close = name.FindChar('>');
        if (close >= 0)
            name = name.Substring(0, close);
        // Goes through the list getters, so a container that is only queued is waited for here.
        return container->FindItem(name);
    };
    for (const char* extension : {"p3d", "dae"})
        TAssetManager::RegisterFactory(
            extension,
            [](const TSharedString& name, bool loadNow) -> TAssetPtr
            { return OpenContainerFile(name, loadNow); },
            lookup);
}
} // namespace TS50
