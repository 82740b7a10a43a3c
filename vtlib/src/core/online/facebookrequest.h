// TFacebookRequest: one signed REST call to the social network, its multipart body and its status.
#pragma once

#include "core/base/sharedstring.h"
#include "core/files/xmlnode.h"
#include "core/online/simplehttp.h"
#include "core/window/classid.h"

#include <cstdint>
#include <map>
#include <memory>

namespace TSFacebook
{
using TS50::TClassId;
using TS50::TSharedString;

// One part of a multipart body, sent as it is.
struct TFacebookFilePart
{
    // Header lines separated by CR LF, without the blank line that ends the header; may be empty.
    TSharedString header;
    std::unique_ptr<uint8_t[]> data;
    int length = 0;
};

using TFacebookParams = std::map<TSharedString, TSharedString>;

// A REST call: its parameters (ordered bytewise by key), optional file parts, the transfer and the parsed
// reply. Created on the heap and held by shared pointers; handed to the session's queue, which sends it
// when it reaches the front. Everything runs on the main thread except the transfer's worker.
//
// Status: 0 reply received (handed to OnResponse), 1 pending, 2 error reply (GetErrorCode), 3 network
// failure or a reply that is not XML, 4 cancelled.
class TFacebookRequest : public std::enable_shared_from_this<TFacebookRequest>
{
public:
    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsInstanceOf(TClassId id) const { return IsKindOf(id); }
    virtual ~TFacebookRequest();
    // Called once for a reply that is not an error reply; GetReply holds the parsed document.
    virtual void OnResponse() = 0;

    static void ClassId();

    void Send();
    int GetStatus();
    // A reply that did not come through this request's transfer (a recorded or generated one): read and
    // answered as one that arrived, once; the status then says what it was.
    void TakeReply(const char* text);
    void Cancel();

    int GetRequestId() const { return m_requestId; }
    int GetErrorCode() const { return m_errorCode; }
    bool IsSent() const { return m_sent; }
    const TFacebookParams& GetParams() const { return m_params; }
    const TS50::TSimpleHttp& GetHttp() const { return m_http; }

    // The lower-case hexadecimal MD5 of key=value over the parameters in key order (empty keys left out),
    // followed by the secret.
    static TSharedString MakeRequestSignature(const TFacebookParams& params, const TSharedString& secret);
    // Appends the header, CR LF CR LF, the data, then CR LF "--" boundary CR LF; the buffer is re-made at
    // exactly the new length. Answers the new length.
    static int AppendMultipartPart(std::unique_ptr<uint8_t[]>& buffer, int length,
                                   const TSharedString& header, const uint8_t* data, int dataLength,
                                   const char* boundary);
    // The whole multipart body of the current parameters and file parts.
    int BuildMultipartBody(std::unique_ptr<uint8_t[]>& body) const;

    static constexpr const char* kBoundary = "YhLyKiUfDgMqYbIiAwMeZn";

protected:
    TFacebookRequest();
    // The reply as the engine's XML reader read it; only meaningful inside OnResponse.
    const TS34::TXmlNode& GetReply() const { return m_reply; }
    // A file part, made empty on first use.
    TFacebookFilePart& FilePart(const TSharedString& key) { return m_files[key]; }

    TFacebookParams m_params;
    bool m_multipart = false;

private:
    void ParseReply(const char* data);

    TS50::TSimpleHttp m_http;
    std::map<TSharedString, TFacebookFilePart> m_files;
    TS34::TXmlNode m_reply;
    int m_errorCode = 0;
    bool m_replyParsed = false;
    bool m_protocolError = false;
    bool m_replyInvalid = false;
    bool m_sent = false;
    bool m_cancelled = false;
    int m_requestId;
};

using TFacebookRequestPtr = std::shared_ptr<TFacebookRequest>;

// The down-cast by kind test.
template <class T> std::shared_ptr<T> RequestCast(const TFacebookRequestPtr& request)
{
    return request && request->IsKindOf(&T::ClassId) ? std::static_pointer_cast<T>(request) : nullptr;
}

// Keeps only the decimal digits of a text: ids go into queries this way, so nothing else can reach them.
TSharedString DigitsOnly(const TSharedString& text);
} // namespace TSFacebook
