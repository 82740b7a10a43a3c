// The internet layer over libcurl: one easy handle per transfer, run on the caller's thread.
#include "platform/inet/curlinternet.h"

#include "core/online/internet.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstring>
#include <mutex>

namespace TS50
{
namespace
{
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
        if (curl_easy_getinfo(state->curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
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
        CURL* curl = curl_easy_init();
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
                    headers = curl_slist_append(headers, text.substr(start, end - start).c_str());
                start = end + 2;
            }
            // Only the given lines: curl's own form content type stays out when the caller's text has none.
            if (strcasestr(text.c_str(), "content-type:") == nullptr)
                headers = curl_slist_append(headers, "Content-Type:");
            // Sent in one go: no waiting for a server's go-ahead.
            headers = curl_slist_append(headers, "Expect:");
        }
        headers = curl_slist_append(headers, "Accept:");

        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(request.url));
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "vtlib");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (request.post)
        {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        }
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

        const CURLcode code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, httpCode);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);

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
                       curl_global_init(CURL_GLOBAL_DEFAULT);
                       static TCurlInternet internet;
                       SetInternet(&internet);
                   });
}
} // namespace TS50
