// The internet layer over libcurl: one easy handle per transfer, run on the caller's thread.
#include "platform/inet/curlinternet.h"

#include "core/base/log.h"
#include "core/online/internet.h"
#include "platform/window/posixservices.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

namespace TS50
{
namespace
{
// libcurl and the TLS, name and compression libraries under it are some thirty libraries to map and
// relocate, and a game that talks to no peer never needs them, so the library is opened by its absolute
// path (the build's) at the first transfer. Only these entry points are used.
struct TCurl
{
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// The library's entry points, or null when it cannot be opened (said once in the log).
const TCurl* Curl()
{
    static std::once_flag once;
    static TCurl curl{};
    static bool loaded = false;
    std::call_once(
        once,
        []
        {
            std::string why;
            void* library = OpenModule(VT_CURL_LIBRARY, &why);
            const auto find = [&](auto& entry, const char* name)
            {
                entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
                    FindModuleSymbol(library, name));
                return entry != nullptr;
            };
            loaded = library && find(curl.global_init, "curl_global_init") &&
                     find(curl.easy_init, "curl_easy_init") && find(curl.easy_setopt, "curl_easy_setopt") &&
                     find(curl.easy_perform, "curl_easy_perform") &&
                     find(curl.easy_getinfo, "curl_easy_getinfo") &&
                     find(curl.easy_cleanup, "curl_easy_cleanup") &&
                     find(curl.slist_append, "curl_slist_append") &&
                     find(curl.slist_free_all, "curl_slist_free_all") &&
                     curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
            if (!loaded)
                LogMessage("Internet: libcurl (%s) cannot be used (%s)", VT_CURL_LIBRARY,
                           why.empty() ? "an entry point is missing or it would not start" : why.c_str());
        });
    return loaded ? &curl : nullptr;
}

struct TTransferState
{
    CURL* curl = nullptr;
    IInternetSink* sink = nullptr;
    bool begun = false;
    bool refused = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TTransferState*>(user);
    if (state->sink->IsCancelled())
        return 0;
    // Each reply's status line, the redirects' included, tells where the transfer has got to.
    if (size * count >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
    {
        char* url = nullptr;
        if (Curl()->easy_getinfo(state->curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            state->sink->OnReplyAddress(url);
    }
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TTransferState*>(user);
    if (!state->begun)
    {
        state->begun = true;
        if (!state->sink->BeginBody())
        {
            state->refused = true;
            return 0;
        }
    }
    return state->sink->Receive(data, size * count) ? size * count : 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TTransferState*>(user)->sink->IsCancelled() ? 1 : 0;
}

} // namespace

const char* RedirectProtocols(const std::string& url)
{
    // What went out encrypted is never handed on in the clear, whoever sends the redirect.
    return strncasecmp(url.c_str(), "https:", 6) == 0 ? "https" : "http,https";
}

namespace
{
class TCurlInternet final : public IInternet
{
public:
    TTransferResult Transfer(const TInternetRequest& request, IInternetSink& sink, int* errorCode,
                             long* httpCode) override
    {
        *errorCode = 0;
        *httpCode = 0;
        if (!Curl())
            return TTransferResult::ConnectFailed;
        CURL* curl = Curl()->easy_init();
        if (!curl)
            return TTransferResult::ConnectFailed;
        TTransferState state;
        state.curl = curl;
        state.sink = &sink;
        curl_slist* headers = nullptr;
        if (request.post)
        {
            const std::string& text = request.headerText.empty()
                                          ? std::string("Content-Type: application/x-www-form-urlencoded")
                                          : request.headerText;
            size_t start = 0;
            while (start < text.size())
            {
                size_t end = text.find("\r\n", start);
                if (end == std::string::npos)
                    end = text.size();
                if (end > start)
                    headers = Curl()->slist_append(headers, text.substr(start, end - start).c_str());
                start = end + 2;
            }
            // Only the given lines: curl's own form content type stays out when the caller's text has none.
            if (strcasestr(text.c_str(), "content-type:") == nullptr)
                headers = Curl()->slist_append(headers, "Content-Type:");
            // Sent in one go: no waiting for a server's go-ahead.
            headers = Curl()->slist_append(headers, "Expect:");
        }
        headers = Curl()->slist_append(headers, "Accept:");

        Curl()->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        Curl()->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl()->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(request.url));
        Curl()->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        Curl()->easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        Curl()->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        Curl()->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        Curl()->easy_setopt(curl, CURLOPT_USERAGENT, "vtlib");
        Curl()->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        Curl()->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
        Curl()->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl()->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
        Curl()->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (request.post)
        {
            Curl()->easy_setopt(curl, CURLOPT_POST, 1L);
            Curl()->easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            Curl()->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        }
        Curl()->easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        Curl()->easy_setopt(curl, CURLOPT_HEADERDATA, &state);
        Curl()->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
        Curl()->easy_setopt(curl, CURLOPT_WRITEDATA, &state);
        Curl()->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        Curl()->easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
        Curl()->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

        const CURLcode code = Curl()->easy_perform(curl);
        Curl()->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, httpCode);
        Curl()->easy_cleanup(curl);
        Curl()->slist_free_all(headers);

        *errorCode = int(code);
        if (state.refused)
            return TTransferResult::Refused;
        if (code == CURLE_OK)
        {
            if (!state.begun && !sink.BeginBody())
                return TTransferResult::Refused;
            return TTransferResult::Done;
        }
        // Without a reply line the request never got through; after it, the reply broke off.
        return *httpCode == 0 ? TTransferResult::ConnectFailed : TTransferResult::Failed;
    }
};
} // namespace

void InstallCurlInternet()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       static TCurlInternet internet;
                       SetInternet(&internet);
                   });
}
} // namespace TS50
