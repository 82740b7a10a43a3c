// Stand-in for the social-network session singleton.
#include "core/online/facebooksession.h"

#include <memory>

namespace TS50
{
namespace
{
std::unique_ptr<TFacebookSession> g_session;
} // namespace

TFacebookSession* TFacebookSession::Get()
{
    if (!g_session)
        g_session.reset(new TFacebookSession());
    return g_session.get();
}

void TFacebookSession::Destroy()
{
    g_session.reset();
}

void TFacebookSession::Init(const TSharedString& applicationId, const TSharedString& apiKey, TPrefsDB* prefs)
{
    m_applicationId = applicationId;
    m_apiKey = apiKey;
    m_prefs = prefs;
    m_initialised = true;
}
} // namespace TS50
