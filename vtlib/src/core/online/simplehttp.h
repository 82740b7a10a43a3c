// TSimpleHttp: one HTTP or HTTPS request with URL-encoded parameters, run on a worker thread of its own.
#pragma once

#include "core/base/sharedstring.h"

#include <memory>
#include <string>

namespace TS50
{
struct TSimpleHttpWorker;

// Threads: the owner calls every member on one thread; each started request runs on a detached worker
// that gets its own copies of the request and never touches this object. The two share only the worker
// record's status and detach flag (both atomic; the worker writes the status last). Resetting, restarting
// or destroying the owner detaches the worker, which then stops at its next step and frees itself.
//
// Status: 0 running, 1 done, 2 failed or no worker, 3 output file not opened. The reply's HTTP code is
// logged when it is not a success, never turned into a status.
class TSimpleHttp
{
public:
    // The largest reply taken, in memory or into a file: the biggest the game expects (a full hiscore table,
    // a friend list, a picture) is well under a megabyte. A larger one ends the transfer (status 2), logged.
    static constexpr int kMaxReplyBytes = 8 * 1024 * 1024;

    TSimpleHttp();
    virtual ~TSimpleHttp();
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // Prepares a new request; an empty outputFile keeps the body in memory.
    void Reset(const TSharedString& url, bool post, const TSharedString& outputFile = TSharedString());
    // The name goes as given, the value encoded (EncodeValue). POST parameters form the body; GET ones are
    // appended to the address, after "&" when it already holds a query.
    void AddParameter(const TSharedString& name, const TSharedString& value);
    void AddParameter(const TSharedString& name, int value);
    // Detaches any earlier worker and starts the prepared request. Bit 0 of options (no cache write for a
    // plain GET) has nothing to do here: nothing is cached.
    TSimpleHttpWorker* Start(int options);
    // Reset(url, true), the header text (CR LF between lines) and a copy of the bytes, then Start(1).
    TSimpleHttpWorker* PostData(const char* url, const char* headerText, const void* data, int length);

    int GetStatus() const;
    // The reply body, ended by a 0 byte, when the status is 1 and it went to memory; else null. Valid until
    // the next Reset, Start or PostData, or the destruction.
    const char* GetData() const;

    // Replaces exactly the 24 characters of the encoding table by their %XX forms; with encodeHighBytes
    // (the query of a GET) bytes 0x80 and above are %XX-encoded too, else copied as they are.
    static std::string EncodeValue(const char* text, bool encodeHighBytes);

    // What the next Start would send, for checking the prepared request.
    const TSharedString& GetUrl() const { return m_url; }
    const TSharedString& GetFormBody() const { return m_formBody; }
    // Workers not yet freed, in the whole process.
    static int GetLiveWorkerCount();

private:
    void Detach();

    TSharedString m_url;
    TSharedString m_outputFile;
    TSharedString m_formBody;
    TSharedString m_headerText;
    std::unique_ptr<std::string> m_rawBody;
    bool m_firstParameter = true;
    bool m_post = false;
    TSimpleHttpWorker* m_worker = nullptr; // not owned: the worker frees itself once detached
};
} // namespace TS50
