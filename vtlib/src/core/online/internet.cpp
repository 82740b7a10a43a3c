// The installed network transport.
#include "core/online/internet.h"

#include "core/base/config.h"

#include <atomic>

namespace TS50
{
namespace
{
// Holds the one process-wide transport pointer, atomic because transfers may run on several
// threads, and fills a request's time-outs from the settings.
std::atomic<IInternet*> g_internet{nullptr};

long SettingSeconds(const char* key, long fallback)
{
    // Zero also marks an unset key, so a setting of 0 cannot switch a time-out off.
    const int seconds = GetConfig(key, "").ToInt(0);
    return seconds > 0 ? seconds : fallback;
}
} // namespace

void ApplyHttpSettings(TInternetRequest& request)
{
    request.connectTimeoutSeconds = SettingSeconds("httpconnecttimeout", 20);
    request.stallTimeoutSeconds = SettingSeconds("httpstalltimeout", 60);
}

IInternet* GetInternet()
{
    return g_internet.load();
}

void SetInternet(IInternet* internet)
{
    g_internet.store(internet);
}
} // namespace TS50
