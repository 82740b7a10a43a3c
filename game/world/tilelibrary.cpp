// The process-wide name of the current tile library: the default tile type of every tile.
#include "world/tilelibrary.h"

#include <memory>

namespace
{
std::unique_ptr<TTileLibrary> g_library;
}

TTileLibrary* TTileLibrary::Get()
{
    if (!g_library)
        g_library = std::make_unique<TTileLibrary>();
    return g_library.get();
}

void TTileLibrary::Destroy()
{
    g_library.reset();
}
