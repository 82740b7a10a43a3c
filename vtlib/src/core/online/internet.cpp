// The installed network transport.
#include "core/online/internet.h"

#include <atomic>

namespace TS50
{
namespace
{
std::atomic<IInternet*> g_internet{nullptr};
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
