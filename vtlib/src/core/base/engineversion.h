// The program's version, fixed at build time.
#pragma once

namespace TS50
{
// The program's version in the "%d.%d.%d.%d" form, fixed at build time.
const char* GetEngineVersion();
} // namespace TS50
