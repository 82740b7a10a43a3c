// COLLADA documents as 3D containers.
#pragma once

#include "core/model/containerfile.h"

namespace TS50
{
class TDaeFile : public TContainerFileImpl
{
public:
    static void ClassId();
    explicit TDaeFile(const TSharedString& fileName) : m_fileName(fileName) {}

    TSharedString GetClassName() const override { return "TDaeFile"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TDaeFile::ClassId || TContainerFileImpl::IsKindOf(id);
    }
    // Imports the document: state 1 when every step succeeded, 2 when one failed (what could be made stays
    // registered), false without items for a file that does not open or is no COLLADA document.
    bool Load() override;
    TSharedString GetFileName() const override { return m_fileName; }

private:
    const TSharedString m_fileName;
};
} // namespace TS50
