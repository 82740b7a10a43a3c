// The installed web-page layer and the addresses it may show.
#include "core/online/webpage.h"

#include "core/base/webaddress.h"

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
    return (url.size() > 7 && StartsWithNoCase(url, "http://")) ||
           (url.size() > 8 && StartsWithNoCase(url, "https://"));
}
} // namespace TS50
