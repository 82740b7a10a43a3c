// Container files: the asset of one whole 3D file, owning its cameras, meshes, models and animations.
#pragma once

#include "core/anim/animation.h"
#include "core/asset/asset.h"
#include "core/base/vtlist.h"
#include "core/model/camera.h"
#include "core/model/mesh.h"
#include "core/model/model.h"

#include <memory>

namespace TS50
{
class TContainerFile : public TAsset
{
public:
    using TCameraList = TVtLinkList<std::shared_ptr<TCamera>>;
    using TMeshList = TVtLinkList<std::shared_ptr<TMesh>>;
    using TModelList = TVtLinkList<std::shared_ptr<TModel>>;
    using TAnimationList = TVtLinkList<std::shared_ptr<TAnimation>>;

    static void ClassId();

    TSharedString GetClassName() const override { return "TContainerFile"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TContainerFile::ClassId || TAsset::IsKindOf(id);
    }

    virtual TSharedString GetFileName() const = 0;
    // The lists wait for the load to end; they are empty after a failed load.
    virtual TCameraList& GetCameras() = 0;
    virtual TMeshList& GetMeshes() = 0;
    virtual TModelList& GetModels() = 0;
    virtual TAnimationList& GetAnimations() = 0;

    // The first item of the list with exactly the name, or null.
    virtual std::shared_ptr<TCamera> FindCamera(const TSharedString& name);
    virtual std::shared_ptr<TMesh> FindMesh(const TSharedString& name);
    virtual std::shared_ptr<TModel> FindModel(const TSharedString& name);
    virtual std::shared_ptr<TAnimation> FindAnimation(const TSharedString& name);
    // A camera, else a mesh, else a model, else an animation of the name.
    virtual TAssetPtr FindItem(const TSharedString& name);
};

class TContainerFileImpl : public TContainerFile
{
public:
    static void ClassId();

    TSharedString GetClassName() const override { return "TContainerFileImpl"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TContainerFileImpl::ClassId || TContainerFile::IsKindOf(id);
    }
    // Containers keep their items: they are never unloaded nor rebuilt.
    void Unload() override {}
    void Reload() override {}

    TCameraList& GetCameras() override;
    TMeshList& GetMeshes() override;
    TModelList& GetModels() override;
    TAnimationList& GetAnimations() override;

    // The file name without options ("?..."), item part ("<...>") and a final ".dae" or ".p3d": the prefix
    // of the items' names and the context of everything built from the file.
    TSharedString GetBaseName() const;
    // Caches every item as base<name>: cameras, meshes, models, then animations.
    void RegisterItems();

protected:
    void WaitForLoad();

    TCameraList m_cameras;
    TMeshList m_meshes;
    TModelList m_models;
    TAnimationList m_animations;
};

// The engine's own 3D files: one serialized P3dFile message.
class TP3dFile : public TContainerFileImpl
{
public:
    static void ClassId();
    explicit TP3dFile(const TSharedString& fileName) : m_fileName(fileName) {}

    TSharedString GetClassName() const override { return "TP3dFile"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TP3dFile::ClassId || TContainerFileImpl::IsKindOf(id);
    }
    // Reads the file and builds animations, cameras, meshes, skins, then models (so that models find their
    // meshes); state 2 with empty lists when the file cannot be read or parsed.
    bool Load() override;
    TSharedString GetFileName() const override { return m_fileName; }

private:
    const TSharedString m_fileName;
};

// The container of the name: the cached one, or a new one for ".p3d" and ".dae" names (others through the
// asset manager, answered only when they make a container). Loaded at once with loadNow, else queued.
std::shared_ptr<TContainerFile> OpenContainerFile(const TSharedString& name, bool loadNow);
// The asset manager's factories and item lookup for ".p3d" and ".dae" names.
void RegisterContainerFactories();
} // namespace TS50
