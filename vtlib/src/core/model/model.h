// Models: named lists of meshes with their effects, skinned models posed by a skeleton of their own.
#pragma once

#include "core/asset/asset.h"
#include "core/base/matrix.h"
#include "core/base/vtlist.h"
#include "core/model/skeleton.h"

#include <memory>

namespace TsProtoBuf
{
class Model;
}

namespace TS50
{
class TMesh;
class TEffect;

class TModel : public TAsset
{
public:
    // One mesh of the list: drawn with its effect chain, optionally following one bone rigidly.
    struct TModelMeshData
    {
        std::shared_ptr<TMesh> mesh;
        TSharedString attachNode;
        std::shared_ptr<TEffect> effect;
        bool flag = true;
    };
    using TMeshDataList = TVtLinkList<TModelMeshData>;

    static void ClassId();
    explicit TModel(const TSharedString& name) : m_name(name) {}

    TSharedString GetClassName() const override { return "TModel"; }
    bool IsKindOf(TClassId id) const override { return id == &TModel::ClassId || TAsset::IsKindOf(id); }
    virtual bool IsBaseKindOf(TClassId id) const { return TModel::IsKindOf(id); }

    virtual TMat4* GetTransform() = 0;
    // world is in the renderer's (row-vector) convention; the renderer's world transform is restored after.
    virtual void Draw(const TMeshDataList& meshes, const TAnimationTrackList& tracks, const TMat4& world) = 0;
    virtual TMat4 GetNodeMatrix(const TSharedString&, int) { return TMat4(); }
    virtual TMeshDataList* GetMeshDataList() = 0;
    virtual TModelMeshData* FindMeshData(const TSharedString& meshName) = 0;
    virtual void WriteMessage(TsProtoBuf::Model* message) = 0;

    const TSharedString& GetName() const { return m_name; }

private:
    const TSharedString m_name;
};

class TModelImpl : public TModel
{
public:
    static void ClassId();
    TModelImpl(const TSharedString& name, const TMeshDataList& meshes, const TMat4& transform);

    TSharedString GetClassName() const override { return "TModelImpl"; }
    bool IsKindOf(TClassId id) const override { return id == &TModelImpl::ClassId || TModel::IsKindOf(id); }
    bool IsBaseKindOf(TClassId id) const override { return IsKindOf(id); }
    bool Load() override { return GetLoadState() == kLoaded; }

    // The transform as read; drawing does not apply it.
    TMat4* GetTransform() override;
    void Draw(const TMeshDataList& meshes, const TAnimationTrackList& tracks, const TMat4& world) override;
    TMeshDataList* GetMeshDataList() override;
    // The first entry whose mesh has the name (case-sensitive), or null.
    TModelMeshData* FindMeshData(const TSharedString& meshName) override;
    void WriteMessage(TsProtoBuf::Model* message) override;

protected:
    void WaitForLoad();

    TMeshDataList m_meshes;
    TMat4 m_transform;
};

class TSkinnedModel : public TModelImpl
{
public:
    static void ClassId();
    // Takes a private copy of the skeleton, so posing one model never moves another.
    TSkinnedModel(const TSharedString& name, const std::shared_ptr<TSkeleton>& skeleton,
                  const TMeshDataList& meshes, const TMat4& transform);

    TSharedString GetClassName() const override { return "TSkinnedModel"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TSkinnedModel::ClassId || TModelImpl::IsKindOf(id);
    }
    bool IsBaseKindOf(TClassId id) const override { return IsKindOf(id); }
    // Poses the skeleton from the tracks once, then draws every entry through it.
    void Draw(const TMeshDataList& meshes, const TAnimationTrackList& tracks, const TMat4& world) override;
    TMat4 GetNodeMatrix(const TSharedString&, int) override
    {
        WaitForLoad();
        return TMat4();
    }
    void WriteMessage(TsProtoBuf::Model* message) override;

    const std::shared_ptr<TSkeleton>& GetSkeleton() const { return m_skeleton; }

private:
    std::shared_ptr<TSkeleton> m_skeleton;
};

// Null for a model without a skeleton. Registers the model as base<name> ("base<>" when unnamed).
std::shared_ptr<TModel> CreateModelFromMessage(const TSharedString& baseName,
                                               const TsProtoBuf::Model& message);
// The entries whose meshes are registered under the base name; the others are left out.
TModel::TMeshDataList CreateMeshDataList(const TSharedString& baseName, const TsProtoBuf::Model& message);
std::shared_ptr<TMesh> FindContainerMesh(const TSharedString& baseName, const TSharedString& meshName);
} // namespace TS50
