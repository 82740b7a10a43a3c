// The process-wide name of the current tile library: the default tile type of every tile.
#pragma once

#include "core/base/sharedstring.h"

// Kept across levels until a later tiles file names another.
class TTileLibrary
{
public:
    static TTileLibrary* Get();
    static void Destroy();

    TS50::TSharedString GetName() const { return m_name; }
    void SetName(const TS50::TSharedString& name) { m_name = name; }

private:
    TS50::TSharedString m_name;
};
