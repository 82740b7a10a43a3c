// The COLLADA importer on arbitrary text, then skinning every skin mesh it built through its model's
// skeleton.
#include "core/files/tinyxmlfile.h"
#include "core/model/collada/daeimporter.h"
#include "core/model/mesh.h"
#include "core/model/model.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>

// Builds an importer from the parsed document's root and walks the models it made. Those that are
// skinned and have a skeleton get it applied to their skin meshes. No result is compared, so a
// fault shows up only as a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Cuts the text at its first zero byte: "ab", zero, "cd" becomes "ab".
    text.resize(std::char_traits<char>::length(text.c_str()));
    TiXmlDocument document;
    TS50::ParseTinyXml(text, document);
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return 0;
    TS50::TDaeImporter importer("fuzz/doc", root, TS50::TSharedString(), "fuzz.dae");
    for (const auto& model : importer.GetModels())
    {
        auto skinned = std::dynamic_pointer_cast<TS50::TSkinnedModel>(model);
        if (!skinned || !skinned->GetSkeleton())
            continue;
        // Updating a copy leaves the model's own skeleton object in place.
        auto skeleton = std::make_shared<TS50::TSkeleton>(*skinned->GetSkeleton());
        skeleton->UpdateWorldMatrices();
        TS50::TModel::TMeshDataList::Iterator it, end;
        for (model->GetMeshDataList()->Begin(it.Out()), model->GetMeshDataList()->End(end.Out()); it != end;
             ++it)
            if (auto skin = std::dynamic_pointer_cast<TS50::TSkinMesh>(it->mesh))
                skin->ApplySkeleton(skeleton);
    }
    return 0;
}
