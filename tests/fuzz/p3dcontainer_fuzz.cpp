// A P3D file of arbitrary bytes loaded as a container, its skins deformed by its models' skeletons and its
// animations sampled: indices and influences from the file must never be read out of bounds.
#include "core/asset/assetmanager.h"
#include "core/files/fileindex.h"
#include "core/model/containerfile.h"
#include "core/model/skeletalanimation.h"

#include <cstdint>
#include <memory>

using namespace TS50;

// Registers the input as a memory file, loads it as a container and, if that succeeds, walks its
// models and then its animations. Skin meshes are deformed where their model has a skeleton, and
// 3D animations are sampled at fixed times. The name is unregistered on both paths, since the
// fuzzer's buffer is valid only during this call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Created at the first input and kept for the later ones.
    static TAssetManager* manager = new TAssetManager;
    (void)manager;
    RegisterMemoryFile("fuzz.p3d", data, uint32_t(size));
    auto file = std::make_shared<TP3dFile>("fuzz.p3d");
    if (file->Load())
    {
        TContainerFile::TModelList& models = file->GetModels();
        TContainerFile::TModelList::Iterator model, modelsEnd;
        for (models.Begin(model.Out()), models.End(modelsEnd.Out()); model != modelsEnd; ++model)
        {
            // Null for a model that is not skinned; its meshes are still walked, but the test
            // below skips them.
            std::shared_ptr<TSkinnedModel> skinned = AssetCast<TSkinnedModel>(*model);
            TModel::TMeshDataList* list = (*model)->GetMeshDataList();
            TModel::TMeshDataList::Iterator entry, entriesEnd;
            for (list->Begin(entry.Out()), list->End(entriesEnd.Out()); entry != entriesEnd; ++entry)
                if (std::shared_ptr<TSkinMesh> skin = AssetCast<TSkinMesh>(entry->mesh))
                    if (skinned && skinned->GetSkeleton())
                        skin->ApplySkeleton(skinned->GetSkeleton());
        }
        TContainerFile::TAnimationList& animations = file->GetAnimations();
        TContainerFile::TAnimationList::Iterator it, end;
        for (animations.Begin(it.Out()), animations.End(end.Out()); it != end; ++it)
            if (std::shared_ptr<T3dAnimation> animation = AsT3dAnimation(*it))
            {
                TVec4 q;
                TVec3 t, s;
                // Negative, zero, fractional and huge times try the sampling at and beyond the
                // ends.
                for (float time : {-1.0f, 0.0f, 0.37f, 1e9f})
                    animation->Sample("n", time, &q, &t, &s);
            }
    }
    RegisterMemoryFile("fuzz.p3d", nullptr, 0);
    return 0;
}
