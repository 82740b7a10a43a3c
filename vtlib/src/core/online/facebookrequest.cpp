// TFacebookRequest: completing, signing and posting a REST call, and reading its reply once.
#include "core/online/facebookrequest.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/base/md5.h"
#include "core/files/tinyxmlfile.h"
#include "core/online/facebooksession.h"

#include <tinyxml.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace TSFacebook
{
using namespace TS50;

namespace
{
// Carries one REST call from its parameters to a parsed reply. Send completes and signs the
// parameters, then posts them as a form or, with m_multipart set, as a multipart body. Nothing is
// parsed until GetStatus is called and finds the transfer finished, so OnResponse runs inside that
// call. TakeReply passes a text to the same parser without waiting for a transfer. Either way a
// reply is parsed once, and cancelling overrides every other state.
int g_requestCounter = 0;
// Raised before use, so the first call_id is 1, while request ids start at 0.
int g_callCounter = 0;

// A strict reading: a proxy's or a server's error page must not count as a reply.
bool IsXmlDocument(const char* text)
{
    TiXmlDocument document;
    return text && *text && ParseTinyXml(text, document) && document.RootElement();
}
} // namespace

// A text such as a1-2 gives 12, and one without digits gives an empty text.
TSharedString DigitsOnly(const TSharedString& text)
{
    std::string digits;
    for (const char* at = text.CStr(); *at; ++at)
        if (*at >= '0' && *at <= '9')
            digits += *at;
    return TSharedString(digits.c_str());
}

TFacebookRequest::TFacebookRequest() : m_requestId(g_requestCounter++) {}

TFacebookRequest::~TFacebookRequest() = default;

void TFacebookRequest::ClassId() {}

const char* TFacebookRequest::GetClassName() const
{
    return "TFacebookRequest";
}

bool TFacebookRequest::IsKindOf(TClassId id) const
{
    return id == &TFacebookRequest::ClassId;
}

// The signature is the MD5 hex digest of the key=value pairs, joined without separators in the
// map's order and followed by the secret. The pairs a=1 and b=2 with the secret s are hashed as
// a=1b=2s.
TSharedString TFacebookRequest::MakeRequestSignature(const TFacebookParams& params,
                                                     const TSharedString& secret)
{
    std::string text;
    for (const auto& [key, value] : params)
    {
        if (key.IsEmpty())
            continue;
        text.append(key.CStr(), size_t(key.ByteLength()));
        text += '=';
        text.append(value.CStr(), size_t(value.ByteLength()));
    }
    text.append(secret.CStr(), size_t(secret.ByteLength()));
    return TSharedString(TMD5::HexDigest(text.data(), text.size()).c_str());
}

// Writes header, blank line, data and then the boundary that closes the part, so the next part can
// follow directly. The buffer must hold length bytes; it is replaced by a larger copy, and the new
// length is returned.
int TFacebookRequest::AppendMultipartPart(std::unique_ptr<uint8_t[]>& buffer, int length,
                                          const TSharedString& header, const uint8_t* data, int dataLength,
                                          const char* boundary)
{
    if (!data || dataLength < 0)
        dataLength = 0;
    const int headerLength = header.ByteLength();
    const int boundaryLength = int(std::strlen(boundary));
    // The fours are the blank line after the header and the line break with two dashes before the
    // boundary; the two is the final line break. A header of 10, data of 5 and a boundary of 8
    // added to an empty buffer give 33 bytes.
    const int total = length + headerLength + 4 + dataLength + 4 + boundaryLength + 2;
    std::unique_ptr<uint8_t[]> grown(new uint8_t[size_t(total)]);
    if (length > 0)
        std::memcpy(grown.get(), buffer.get(), size_t(length));
    uint8_t* at = grown.get() + length;
    std::memcpy(at, header.CStr(), size_t(headerLength));
    at += headerLength;
    std::memcpy(at, "\r\n\r\n", 4);
    at += 4;
    if (dataLength > 0)
        std::memcpy(at, data, size_t(dataLength));
    at += dataLength;
    std::memcpy(at, "\r\n--", 4);
    at += 4;
    std::memcpy(at, boundary, size_t(boundaryLength));
    at += boundaryLength;
    std::memcpy(at, "\r\n", 2);
    buffer = std::move(grown);
    return total;
}

int TFacebookRequest::BuildMultipartBody(std::unique_ptr<uint8_t[]>& body) const
{
    body.reset();
    // Each part ends with a boundary but does not begin with one, so an empty part goes first to
    // supply the opening boundary.
    int length = AppendMultipartPart(body, 0, TSharedString(), nullptr, 0, kBoundary);
    for (const auto& [key, value] : m_params)
    {
        const TSharedString header = TSharedString("Content-Disposition: form-data; name=\"") + key + "\"";
        length = AppendMultipartPart(body, length, header, reinterpret_cast<const uint8_t*>(value.CStr()),
                                     value.ByteLength(), kBoundary);
    }
    for (const auto& [key, part] : m_files)
        length = AppendMultipartPart(body, length, part.header, part.data.get(), part.length, kBoundary);
    if (length >= 2)
    {
        // The last two bytes are the line break after the final boundary. Overwriting them with
        // two dashes turns it into the closing boundary that ends a multipart body, without
        // changing the length.
        body[size_t(length - 2)] = '-';
        body[size_t(length - 1)] = '-';
    }
    return length;
}

void TFacebookRequest::Send()
{
    TFacebookSession* session = TFacebookSession::Get();
    m_params["api_key"] = session->GetApiKey();
    m_params["v"] = "1.0";
    m_params["call_id"] = FormatString("%d", ++g_callCounter);
    // The signature covers the other parameters, so it is made after they are all in place; a
    // parameter changed later would no longer match it.
    m_params["sig"] = MakeRequestSignature(m_params, session->GetSessionSecret());
    const TSharedString endpoint = TFacebookSession::GetRestEndpoint();
    if (!m_multipart)
    {
        m_http.Reset(endpoint, true, TSharedString());
        for (const auto& [key, value] : m_params)
            m_http.AddParameter(key, value);
        m_http.Start(1);
    }
    else
    {
        const TSharedString header = TSharedString("Content-Type: multipart/form-data; boundary=") +
                                     kBoundary + "\r\nMIME-version: 1.0";
        std::unique_ptr<uint8_t[]> body;
        const int length = BuildMultipartBody(body);
        m_http.PostData(endpoint.CStr(), header.CStr(), body.get(), length);
    }
    m_sent = true;
}

void TFacebookRequest::ParseReply(const char* data)
{
    // Set before the checks, so that a reply that turns out to be unreadable is not parsed again
    // on the next status call.
    m_replyParsed = true;
    if (!IsXmlDocument(data))
    {
        // Logged without the body: a reply may echo what was sent.
        LogMessage("Social network reply is not an XML document (%s)", GetClassName());
        m_replyInvalid = true;
        return;
    }
    TS34::ParseXmlString(TSharedString(data), m_reply);
    if (const TS34::TXmlNode* error = m_reply.FindChild("error_response"))
    {
        m_errorCode = std::atoi(error->GetChildValue("error_code").CStr());
        // An error reply ends here without OnResponse, so a derived request's results stay as they
        // were.
        m_protocolError = true;
        return;
    }
    OnResponse();
}

// Returns 4 when cancelled, 1 while unsent or still in transfer, 3 when the transfer failed or the
// reply is not XML, 2 for an error reply and 0 for success.
int TFacebookRequest::GetStatus()
{
    if (m_cancelled)
        return 4;
    if (!m_sent)
        return 1;
    if (!m_replyParsed)
    {
        const int transport = m_http.GetStatus();
        if (transport == 0)
            return 1;
        if (transport == 2)
            return 3;
        // Parsing sets the flags tested below, so the call that sees the transfer finish already
        // returns the final status.
        ParseReply(m_http.GetData());
    }
    if (m_replyInvalid)
        return 3;
    return m_protocolError ? 2 : 0;
}

void TFacebookRequest::TakeReply(const char* text)
{
    // The first reply wins; a later text, or one that arrives after cancelling, is ignored.
    if (m_replyParsed || m_cancelled)
        return;
    // Marks the request as sent even if Send never ran, since GetStatus would otherwise keep
    // reporting 1.
    m_sent = true;
    ParseReply(text);
}

void TFacebookRequest::Cancel()
{
    // GetStatus tests this flag first, so even a request whose reply was already parsed reports 4
    // from now on.
    m_cancelled = true;
    m_http.Reset(TSharedString(), false, TSharedString());
}
} // namespace TSFacebook
