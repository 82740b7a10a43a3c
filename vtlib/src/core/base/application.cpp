// The application seam: the one living application object.
#include "core/base/application.h"

#include <atomic>

namespace TS50
{
namespace
{
std::atomic<IApplication*> g_application{nullptr};
} // namespace

IApplication* GetApplication()
{
    return g_application.load(std::memory_order_acquire);
}

void SetApplication(IApplication* application)
{
    g_application.store(application, std::memory_order_release);
}
} // namespace TS50
