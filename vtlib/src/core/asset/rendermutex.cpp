// The renderer's recursive render mutex, shared by asset waits and texture uploads.
#include "core/asset/rendermutex.h"

#include "core/base/config.h"

#include <atomic>

namespace TS50
{
namespace
{
std::atomic<TRendererOptionQuery> g_optionQuery{nullptr};
}

TMutex& GetRenderMutex()
{
    // Never destroyed: threads may still give it up and take it back while the process exits.
    static TMutex* mutex = new TMutex;
    return *mutex;
}

void SetRendererOptionQuery(TRendererOptionQuery query)
{
    g_optionQuery.store(query);
}

TSharedString GetRendererOption(const TSharedString& key)
{
    if (TRendererOptionQuery query = g_optionQuery.load())
        return query(key);
    return GetConfig(key, "");
}
} // namespace TS50
