// The login through the social network's own page in the embedded browser, watched by its address.
#include "core/online/facebooksession.h"

#include "core/base/application.h"
#include "core/files/stringtable.h"
#include "core/online/htmlhost.h"

#include <cstring>

namespace TSFacebook
{
using namespace TS50;

namespace
{
bool StartsWith(const TSharedString& text, const TSharedString& prefix)
{
    return std::strncmp(text.CStr(), prefix.CStr(), size_t(prefix.ByteLength())) == 0;
}
} // namespace

void TLoginBrowserDeleter::operator()(THTMLHost* host) const
{
    // The host's destructor closes its page.
    delete host;
}

void TFacebookSession::StartLogin(int x, int y)
{
    m_loginBrowser.reset(new THTMLHost(GetLoginUrl(m_apiKey)));
    TSharedString caption;
    if (IApplication* app = GetApplication())
        if (TStringTable* strings = app->GetStringTable())
            caption = strings->GetString("facebook_logincancel");
    // A page that cannot open leaves the login waiting until the script gives up.
    m_loginBrowser->Open(true, true, x, y, caption);
}

int TFacebookSession::UpdateLogin()
{
    if (!m_loginBrowser || m_loginBrowser->IsClosed())
        return 2;
    const TSharedString address = m_loginBrowser->GetCurrentUrl();
    const TSharedString web = GetWebHost();
    // Only the very start of the address counts: a page may name these addresses further in.
    if (StartsWith(address, web + "/connect/login_failure.html"))
        return 2;
    if (!StartsWith(address, web + "/connect/login_success.html"))
        return 0;
    TakeSessionFromUrl(address);
    return 1;
}

void TFacebookSession::StopLogin()
{
    m_loginBrowser.reset();
}
} // namespace TSFacebook
