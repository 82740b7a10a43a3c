// What the window system asks of the application object.
#include "core/window/windowhost.h"

namespace TS50
{
namespace
{
TWindowHost* g_host = nullptr;
}

TWindowHost* GetWindowHost()
{
    return g_host;
}

void SetWindowHost(TWindowHost* host)
{
    g_host = host;
}
} // namespace TS50
