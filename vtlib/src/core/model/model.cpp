// Models and skinned models: building from P3D messages, drawing through the renderer, writing back.
#include "core/model/model.h"

#include "core/model/itemnames.h"
#include "core/model/mesh.h"
#include "core/p3d/model.pb.h"
#include "core/p3d/p3dconvert.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"

namespace TS50
{
// Turns P3D model messages into skinned models, draws mesh lists through the front renderer and
// writes models back into messages. Reading looks each mesh up by name among the items registered
// under the base name, so meshes have to be registered before the model that uses them. Drawing
// takes its meshes from the list passed in, not from the model's own, and puts the renderer's
// world transform back at the end. The skinned variant first poses its private skeleton, then lets
// that skeleton place and draw each mesh.
void TModel::ClassId() {}
// IsKindOf compares the address of this function, so the function serves as a class identity and
// its body has nothing to do.
void TModelImpl::ClassId() {}
void TSkinnedModel::ClassId() {}

namespace
{
TSharedString FromProto(const std::string& text)
{
    return TSharedString(text.data(), int(text.size()));
}

template <typename TFn> void ForEachEntry(const TModel::TMeshDataList& list, TFn fn)
{
    TModel::TMeshDataList::Iterator it, end;
    for (list.Begin(it.Out()), list.End(end.Out()); it != end; ++it)
        fn(*it);
}
} // namespace

// The entries hold shared pointers, so meshes and effects remain shared with the source list. The
// load state is not touched here; TSkinnedModel sets it.
TModelImpl::TModelImpl(const TSharedString& name, const TMeshDataList& meshes, const TMat4& transform)
    : TModel(name), m_transform(transform)
{
    m_meshes.Append(meshes);
}

void TModelImpl::WaitForLoad()
{
    // Blocks only in the kNotLoaded state; in any other state the caller goes straight on.
    if (GetLoadState() == kNotLoaded)
        WaitUntilLoaded();
}

TMat4* TModelImpl::GetTransform()
{
    WaitForLoad();
    return &m_transform;
}

TModel::TMeshDataList* TModelImpl::GetMeshDataList()
{
    WaitForLoad();
    return &m_meshes;
}

TModel::TModelMeshData* TModelImpl::FindMeshData(const TSharedString& meshName)
{
    WaitForLoad();
    TMeshDataList::Iterator it, end;
    for (m_meshes.Begin(it.Out()), m_meshes.End(end.Out()); it != end; ++it)
        if (it->mesh && it->mesh->GetName() == meshName)
            return &*it;
    // A match above points into the model's own list: edits through it change the model, and it is
    // valid only while that entry stays in the list.
    return nullptr;
}

void TModelImpl::Draw(const TMeshDataList& meshes, const TAnimationTrackList&, const TMat4& world)
{
    WaitForLoad();
    TRenderer* renderer = GetFrontRenderer();
    // The given world replaces the current transform instead of being multiplied onto it, so the
    // old one must be kept for the end.
    const TMat4 saved = renderer->GetWorldTransform();
    renderer->SetWorldTransform(world);
    ForEachEntry(meshes,
                 [renderer](const TModelMeshData& entry)
                 {
                     // Called for entries without an effect too. Unlike the world transform, the
                     // effect is not put back after the loop.
                     renderer->SetEffect(entry.effect);
                     if (entry.mesh)
                         entry.mesh->Draw();
                 });
    renderer->SetWorldTransform(saved);
}

void TModelImpl::WriteMessage(TsProtoBuf::Model* message)
{
    message->set_name(GetName().CStr());
    // GetTransform waits for the load, so it has to come before m_meshes is read directly below.
    ToP3d(*GetTransform(), message->mutable_transform());
    ForEachEntry(m_meshes,
                 [message](const TModelMeshData& entry)
                 {
                     TsProtoBuf::Model_MeshData* data = message->add_meshes();
                     data->set_mesh_name(entry.mesh ? entry.mesh->GetName().CStr() : "");
                     data->set_flag(entry.flag);
                     data->set_attach_bone(entry.attachNode.CStr());
                     // mutable_effect creates the submessage merely by being called, so it is
                     // reached only with an effect; otherwise has_effect would be true on reading.
                     if (entry.effect)
                         entry.effect->Save(data->mutable_effect());
                 });
}

TSkinnedModel::TSkinnedModel(const TSharedString& name, const std::shared_ptr<TSkeleton>& skeleton,
                             const TMeshDataList& meshes, const TMat4& transform)
    : TModelImpl(name, meshes, transform),
      m_skeleton(skeleton ? std::make_shared<TSkeleton>(*skeleton) : nullptr)
{
    // The constructor received all its data, and WaitForLoad returns at once in this state.
    SetLoadState(kLoaded);
}

void TSkinnedModel::Draw(const TMeshDataList& meshes, const TAnimationTrackList& tracks, const TMat4& world)
{
    WaitForLoad();
    if (!m_skeleton)
    {
        TModelImpl::Draw(meshes, tracks, world);
        return;
    }
    // ApplyTracks only stores local poses; UpdateWorldMatrices chains them into the matrices
    // DrawMesh reads. Swapping the two would draw the previous pose.
    m_skeleton->ApplyTracks(tracks);
    m_skeleton->UpdateWorldMatrices();
    TRenderer* renderer = GetFrontRenderer();
    const TMat4 saved = renderer->GetWorldTransform();
    renderer->SetWorldTransform(world);
    ForEachEntry(meshes,
                 [this, renderer](const TModelMeshData& entry)
                 {
                     renderer->SetEffect(entry.effect);
                     // DrawMesh ignores a null mesh itself and builds attached placements on the
                     // world transform set above.
                     m_skeleton->DrawMesh(entry.mesh, entry.attachNode);
                 });
    renderer->SetWorldTransform(saved);
}

void TSkinnedModel::WriteMessage(TsProtoBuf::Model* message)
{
    // Without a skeleton the field stays unset, and CreateModelFromMessage answers null for such a
    // message.
    if (m_skeleton)
        m_skeleton->WriteMessage(message->mutable_skeleton());
    TModelImpl::WriteMessage(message);
}

std::shared_ptr<TMesh> FindContainerMesh(const TSharedString& baseName, const TSharedString& meshName)
{
    return AssetCast<TMesh>(FindContainerItem(baseName, meshName));
}

TModel::TMeshDataList CreateMeshDataList(const TSharedString& baseName, const TsProtoBuf::Model& message)
{
    TModel::TMeshDataList list;
    for (const TsProtoBuf::Model_MeshData& data : message.meshes())
    {
        TModel::TModelMeshData entry;
        entry.mesh = FindContainerMesh(baseName, FromProto(data.mesh_name()));
        // Skipping shifts positions: if the message lists A, B, C and B is not registered, the
        // list is A, C. Match entries by mesh name, not by message index.
        if (!entry.mesh)
            continue;
        if (data.has_effect())
            entry.effect = TEffect::CreateFromMessage(baseName, data.effect());
        entry.flag = data.flag();
        list.PushBack(entry);
    }
    return list;
}

std::shared_ptr<TModel> CreateModelFromMessage(const TSharedString& baseName,
                                               const TsProtoBuf::Model& message)
{
    // Leaves before anything is built or registered.
    if (!message.has_skeleton())
        return nullptr;
    const std::shared_ptr<TSkeleton> skeleton = CreateSkeletonFromMessage(message.skeleton());
    const TModel::TMeshDataList list = CreateMeshDataList(baseName, message);
    TMat4 transform;
    FromP3d(message.transform(), &transform);
    const TSharedString name = FromProto(message.name());
    // The model copies the skeleton, so the local one is dropped on return.
    auto model = std::make_shared<TSkinnedModel>(name, skeleton, list, transform);
    CacheContainerItem(baseName, name, model);
    return model;
}
} // namespace TS50
