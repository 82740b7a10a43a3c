// The program's version, fixed at build time.
#include "core/base/engineversion.h"

#include "vtversion.h"

namespace TS50
{
const char* GetEngineVersion()
{
    return VT_VERSION_STRING;
}
} // namespace TS50
