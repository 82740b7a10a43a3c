// Loading a COLLADA document: the root checks, then the importer's items into the container.
#include "core/model/collada/daefile.h"

#include "core/base/log.h"
#include "core/files/file.h"
#include "core/files/tinyxmlfile.h"
#include "core/model/collada/daeimporter.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace TS50
{
// Empty on purpose: IsKindOf compares its address.
void TDaeFile::ClassId() {}

namespace
{
template <typename T, typename TList> void Append(TList& to, std::vector<std::shared_ptr<T>>& from)
{
    for (const std::shared_ptr<T>& item : from)
        to.PushBack(item);
}
} // namespace

bool TDaeFile::Load()
{
    // A finished load, good or failed, is not repeated. The early returns below leave the state
    // untouched, so a file that could not be read is tried again on the next call.
    if (GetLoadState() != kNotLoaded)
        return GetLoadState() == kLoaded;
    // Whatever follows a question mark is not part of the path on disk: "a.dae?x" reads "a.dae",
    // while the log lines keep the full name.
    const int question = m_fileName.FindChar('?');
    const TSharedString path = question < 0 ? m_fileName : m_fileName.Substring(0, question);
    std::string text;
    if (path.IsEmpty() || !ReadWholeFile(path, text))
        return false;
    // TinyXML reads up to the first zero byte.
    text.resize(std::strlen(text.c_str()));

    TiXmlDocument document;
    std::string problem;
    const bool wellFormed = ParseTinyXml(text, document, &problem);
    text.clear();
    // Logged without returning, because the elements parsed before the fault may still hold a
    // usable root.
    if (!wellFormed)
        LogMessage("ERROR: Collada File %s is not well-formed XML: %s.", m_fileName,
                   TSharedString(problem.c_str()));
    const TiXmlElement* root = document.RootElement();
    if (!root)
    {
        LogMessage("ERROR: Collada File %s has no root element.", m_fileName);
        return false;
    }
    if (std::strcmp(root->Value(), "COLLADA") != 0)
    {
        LogMessage("ERROR: Collada File %s missing 'COLLADA' element.", m_fileName);
        return false;
    }

    bool success;
    {
        // The empty textures folder lets the importer choose "textures" beside the document. The
        // inner block ends the importer, with its lookup tables, before the items are registered.
        TDaeImporter importer(GetBaseName(), root, TSharedString(), m_fileName);
        Append<TCamera>(m_cameras, importer.GetCameras());
        Append<TModel>(m_models, importer.GetModels());
        Append<TMesh>(m_meshes, importer.GetMeshes());
        Append<TAnimation>(m_animations, importer.GetAnimations());
        // What TinyXML built before a fault is imported, but the document counts as damaged.
        success = importer.Succeeded() && wellFormed;
    }
    // Runs for a failed import too, so that whatever was made can be found.
    RegisterItems();
    SetLoadState(success ? kLoaded : kFailed);
    return success;
}
} // namespace TS50
