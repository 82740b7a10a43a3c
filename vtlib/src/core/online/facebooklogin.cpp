// Stand-in for the login through the embedded browser until the browser host lands: no page ever opens.
#include "core/online/facebooksession.h"

namespace TS50
{
class THTMLHost
{
};
} // namespace TS50

namespace TSFacebook
{
void TLoginBrowserDeleter::operator()(TS50::THTMLHost* host) const
{
    delete host;
}

void TFacebookSession::StartLogin(int, int) {}

int TFacebookSession::UpdateLogin()
{
    return 2;
}

void TFacebookSession::StopLogin()
{
    m_loginBrowser.reset();
}
} // namespace TSFacebook
