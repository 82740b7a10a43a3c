// Installs the platform's system services and internet transport for the whole test program, as the
// platform main does at start, and the web-page layer's headless form.
#include "platform/host/navigationpages.h"
#include "platform/inet/curlinternet.h"
#include "platform/window/posixservices.h"

namespace
{
const bool g_installed = []
{
    TS50::InstallPosixSystem();
    TS50::InstallCurlInternet();
    TS50::InstallNavigationPages();
    return true;
}();
} // namespace
