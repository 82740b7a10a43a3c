// The network seam: one blocking HTTP transfer, which the platform implements and installs at start-up.
#pragma once

#include <cstddef>
#include <string>

namespace TS50
{
// One request as the HTTP client's worker hands it over: its own copies, nothing shared with the owner.
struct TInternetRequest
{
    std::string url;
    bool post = false;
    // Header lines separated by CR LF, sent as given; empty: the form content type. Only for a POST.
    std::string headerText;
    std::string body;
    long connectTimeoutSeconds = 20;
    // A transfer that moves no byte for this long fails.
    long stallTimeoutSeconds = 60;
};

// The time-outs of the settings "httpconnecttimeout" and "httpstalltimeout" (seconds; 20 and 60 when
// absent or not positive) into the request.
void ApplyHttpSettings(TInternetRequest& request);

// Where a transfer delivers its reply. Called on the transfer's thread only.
class IInternetSink
{
public:
    virtual ~IInternetSink() = default;
    // True once the owner let go of the request: the transfer stops at its next step.
    virtual bool IsCancelled() = 0;
    // The reply's headers arrived; false refuses the body and ends the transfer.
    virtual bool BeginBody() = 0;
    // Bytes of the body; false ends the transfer.
    virtual bool Receive(const void* data, size_t size) = 0;
    // A reply began to arrive from this address (the one reached after the redirects so far).
    virtual void OnReplyAddress(const std::string& /*url*/) {}
};

enum class TTransferResult
{
    Done,          // the whole reply arrived
    ConnectFailed, // no reply came (refused, unresolved, timed out, TLS or scheme refused)
    Failed,        // the reply broke off, stalled or was cancelled
    Refused,       // the sink refused the body
};

// The transport. Transfer runs on the calling thread until the request ends; several transfers may run at
// once on different threads. errorCode receives the transport's own error number, httpCode the reply's
// status code (0 without a reply).
class IInternet
{
public:
    virtual ~IInternet() = default;
    virtual TTransferResult Transfer(const TInternetRequest& request, IInternetSink& sink, int* errorCode,
                                     long* httpCode) = 0;
};

// The installed transport, or null when the platform installed none (every request then fails).
IInternet* GetInternet();
// Installs the platform's transport (not owned; it must live to process exit).
void SetInternet(IInternet* internet);
} // namespace TS50
