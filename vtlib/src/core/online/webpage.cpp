// The installed web-page layer and the addresses it may show.
#include "core/online/webpage.h"

#include <strings.h>

namespace TS50
{
namespace
{
IWebPageLayer* g_layer = nullptr;
} // namespace

IWebPageLayer* GetWebPageLayer()
{
    return g_layer;
}

void SetWebPageLayer(IWebPageLayer* layer)
{
    g_layer = layer;
}

bool IsWebPageAddress(const std::string& url)
{
    // A scheme followed by at least one more character: "http://" alone names no page.
    return (url.size() > 7 && strncasecmp(url.c_str(), "http://", 7) == 0) ||
           (url.size() > 8 && strncasecmp(url.c_str(), "https://", 8) == 0);
}
} // namespace TS50
