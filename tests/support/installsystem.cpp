// Installs the platform's system services and internet transport for the whole test program, as the platform main does at start.
#include "platform/inet/curlinternet.h"
#include "platform/window/posixservices.h"

namespace
{
const bool g_installed = []
{
    TS50::InstallPosixSystem();
    TS50::InstallCurlInternet();
    return true;
}();
} // namespace
