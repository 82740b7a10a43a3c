// TSimpleHttp and its worker: parameter encoding, the worker thread and its hand-over.
#include "core/online/simplehttp.h"

#include "core/base/log.h"
#include "core/base/webaddress.h"
#include "core/files/file.h"
#include "core/online/internet.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace TS50
{
namespace
{
// Runs each HTTP request on a detached thread of its own and lets the owner poll for the result.
// The owner prepares with Reset and AddParameter, and Start copies everything into a worker
// record, so the owner's strings can change while the transfer runs. The worker passes itself to
// the transfer as the sink for the body, then publishes its status last. It then stays alive
// holding the reply until the owner detaches, and only then frees itself. This counter follows
// those records across the process.
std::atomic<int> g_liveWorkers{0};
} // namespace

// The worker's record: its own copies of the request and the reply. Only status and detached are touched
// by both threads.
struct TSimpleHttpWorker final : public IInternetSink
{
    TInternetRequest request;
    std::string outputFile;
    int options = 0;
    std::string buffer; // the reply when it goes to memory; c_str() keeps it 0-terminated
    TFile* file = nullptr;
    size_t received = 0;
    std::atomic<bool> detached{false};
    std::atomic<int> status{0};

    // This is how a detach reaches a running transfer: the owner sets the flag and the transfer
    // asks here.
    bool IsCancelled() override { return detached.load(); }

    bool BeginBody() override
    {
        // A reply kept in memory needs no file, and a file already open is kept, so a second call
        // neither reopens it nor leaks the first handle.
        if (outputFile.empty() || file)
            return true;
        file = OpenFile(outputFile.c_str(), kFileWrite);
        return file != nullptr;
    }

    bool Receive(const void* data, size_t size) override
    {
        // Returning false ends the transfer, so a reply nobody waits for is not collected further.
        if (detached.load())
            return false;
        // Nothing the game asks for comes near the bound, so a reply past it is a fault or an attack: it is
        // neither held nor written whole.
        received += size;
        // The total is counted before anything is stored: a reply of exactly 8388608 bytes passes,
        // and the piece that brings byte 8388609 is dropped whole.
        if (received > size_t(TSimpleHttp::kMaxReplyBytes))
        {
            // The address without its query, which may carry the player's keys.
            const std::string address = request.url.substr(0, request.url.find('?'));
            LogMessage("HTTP reply from %s is larger than %d bytes; the transfer is ended", address.c_str(),
                       TSimpleHttp::kMaxReplyBytes);
            return false;
        }
        // A short write counts as a failure and stops the transfer.
        if (file)
            return FileWrite(file, data, long(size)) == long(size);
        buffer.append(static_cast<const char*>(data), size);
        return true;
    }

    void Run();
};

void TSimpleHttpWorker::Run()
{
    const bool secure = StartsWithNoCase(request.url, "https:");
    const char* label = secure ? "HTTPS" : request.post ? "POST" : "InternetOpenUrl";
    // Failure is the starting value, so a missing internet layer and every transfer result not
    // named below end as 2.
    int result = 2;
    if (IInternet* internet = GetInternet())
    {
        int errorCode = 0;
        long httpCode = 0;
        const TTransferResult transfer = internet->Transfer(request, *this, &errorCode, &httpCode);
        if (httpCode != 0 && (httpCode < 200 || httpCode >= 300))
            LogMessage("HTTP reply code %d", int(httpCode));
        if (transfer == TTransferResult::Done)
            result = 1;
        else if (transfer == TTransferResult::Refused)
            result = 3;
        else if (transfer == TTransferResult::ConnectFailed && !detached.load())
            LogMessage("Error creating connection (%s) %d", label, errorCode);
    }
    // The file is closed before the status is stored, so an owner who sees 1 finds the output
    // complete.
    if (file)
        FileClose(file);
    file = nullptr;
    status.store(result); // last: the owner may read the buffer from here on

    // The buffer must outlive the transfer because GetData hands out a pointer into it. The wait
    // polls, so a detached worker may linger about 100 ms.
    while (!detached.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After the delete only the global counter may be touched. Counting down last means that a
    // count of 0 proves the records are gone.
    delete this;
    --g_liveWorkers;
}

TSimpleHttp::TSimpleHttp() = default;

TSimpleHttp::~TSimpleHttp()
{
    Detach();
}

void TSimpleHttp::Detach()
{
    if (!m_worker)
        return;
    m_worker->detached.store(true); // from here the worker owns itself
    m_worker = nullptr;
}

void TSimpleHttp::Reset(const TSharedString& url, bool post, const TSharedString& outputFile)
{
    m_rawBody.reset();
    m_url = url;
    m_outputFile = outputFile;
    m_post = post;
    m_formBody = TSharedString();
    m_headerText = TSharedString();
    m_firstParameter = true;
    Detach();
}

// A replaced byte becomes "%" and its two hex digits, high half first: "a b&c" gives "a%20b%26c",
// as a space is 0x20 and "&" is 0x26. Null is read as empty text.
std::string TSimpleHttp::EncodeValue(const char* text, bool encodeHighBytes)
{
    static const char kReplaced[] = " \"#$%&=?+,/:;<>|@[\\]^`{}";
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* at = text ? text : ""; *at; ++at)
    {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (std::strchr(kReplaced, c) || (encodeHighBytes && c >= 0x80))
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += char(c);
    }
    return out;
}

void TSimpleHttp::AddParameter(const TSharedString& name, const TSharedString& value)
{
    std::string text;
    if (m_post)
    {
        // The first form parameter gets no separator: a=1 and then b=2 give "a=1&b=2". For a GET
        // the first one gets "?" unless the address already has a query.
        if (!m_firstParameter)
            text += '&';
    }
    else if (!m_firstParameter || std::strchr(m_url.CStr(), '?'))
        text += '&';
    else
        text += '?';
    text += name.CStr();
    text += '=';
    text += EncodeValue(value.CStr(), !m_post);
    if (m_post)
        m_formBody.Append(TSharedString(text.c_str()));
    else
        m_url.Append(TSharedString(text.c_str()));
    m_firstParameter = false;
}

void TSimpleHttp::AddParameter(const TSharedString& name, int value)
{
    AddParameter(name, FormatString("%d", value));
}

TSimpleHttpWorker* TSimpleHttp::Start(int options)
{
    Detach();
    auto* worker = new TSimpleHttpWorker;
    worker->request.url = m_url.CStr();
    worker->request.post = m_post;
    worker->request.headerText = m_headerText.CStr();
    // A raw body from PostData takes precedence over form parameters. It is copied, not moved, so
    // the prepared request can be started again.
    if (m_rawBody)
        worker->request.body = *m_rawBody;
    else
        worker->request.body.assign(m_formBody.CStr(), size_t(m_formBody.ByteLength()));
    ApplyHttpSettings(worker->request);
    worker->outputFile = m_outputFile.CStr();
    worker->options = options;
    // Counted before the thread exists, so the worker's own decrement cannot come first.
    ++g_liveWorkers;
    try
    {
        std::thread([worker] { worker->Run(); }).detach();
    }
    catch (...)
    {
        // No thread: the request fails at once and the record goes with the next detach.
        worker->status.store(2);
        delete worker;
        --g_liveWorkers;
        return nullptr;
    }
    m_worker = worker;
    return worker;
}

TSimpleHttpWorker* TSimpleHttp::PostData(const char* url, const char* headerText, const void* data,
                                         int length)
{
    // Reset clears the header text and the raw body, so both must be set after it.
    Reset(TSharedString(url ? url : ""), true, TSharedString());
    m_headerText = TSharedString(headerText ? headerText : "");
    if (data && length > 0)
        m_rawBody = std::make_unique<std::string>(static_cast<const char*>(data), size_t(length));
    return Start(1);
}

int TSimpleHttp::GetStatus() const
{
    return m_worker ? m_worker->status.load() : 2;
}

const char* TSimpleHttp::GetData() const
{
    // A reply written to a file has no buffer to show, so it gives null even when the status is 1.
    if (!m_worker || m_worker->status.load() != 1 || !m_worker->outputFile.empty())
        return nullptr;
    return m_worker->buffer.c_str();
}

int TSimpleHttp::GetLiveWorkerCount()
{
    return g_liveWorkers.load();
}
} // namespace TS50
