// Installs the platform's system services for the whole test program, as the platform main does at start.
#include "platform/window/posixservices.h"

namespace
{
const bool g_installed = []
{
    TS50::InstallPosixSystem();
    return true;
}();
} // namespace
