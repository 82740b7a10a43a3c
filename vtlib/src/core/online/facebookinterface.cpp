// The social layer's news-stream post, its JSON attachment and medal names, and running a statement in the
// window script.
#include "core/online/facebookinterface.h"

#include "core/online/facebooksession.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"

#include <string>

namespace TSFacebook
{
using namespace TS50;

// Prepares what the social layer hands to the network and to the dialog scripts.
// MakeStreamPostParams folds a table's pairs into request parameters, using JsonQuote for names
// and plain values, and TFBR_StreamPost takes the result as its extra parameters.
// RunScriptStatement needs both a window manager and its script link, and reports false without
// them.
bool RunScriptStatement(const TSharedString& statement)
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr;
    return script && script->DoLuaString(statement);
}

TSharedString SafeMedalName(const TSharedString& name)
{
    std::string text = name.CStr();
    for (char& c : text)
        if (c == '-')
            c = '_';
    return TSharedString(text.c_str());
}

TSharedString JsonQuote(const TSharedString& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char* at = text.CStr(); *at; ++at)
    {
        // Where char is signed, bytes from 0x80 up would be negative and pass the control
        // character test below; the cast lets UTF-8 bytes through unchanged.
        const unsigned char c = static_cast<unsigned char>(*at);
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20)
            {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
            else
                out += char(c);
        }
    }
    out += '"';
    return TSharedString(out.c_str());
}

TFacebookParams MakeStreamPostParams(const std::vector<std::pair<TSharedString, TSharedString>>& pairs)
{
    TFacebookParams params;
    std::string members;
    for (const auto& [key, value] : pairs)
    {
        // This test comes before the special keys, so an empty action_links or target_id is
        // dropped too.
        if (value.IsEmpty())
            continue;
        if (key == "action_links" || key == "target_id")
        {
            params[key] = value;
            continue;
        }
        // The separator depends on what has been written, not on the position in the list, so
        // skipped pairs leave no stray comma.
        if (!members.empty())
            members += ", ";
        members += JsonQuote(key).CStr();
        members += ':';
        if (key == "media" || key == "properties")
            members += value.CStr();
        else
            members += JsonQuote(value).CStr();
    }
    // The pairs name = Hi and media = [1] end up as {"name":"Hi", "media":[1]}. Without members
    // the attachment parameter is not set at all.
    if (!members.empty())
        params["attachment"] = TSharedString(("{" + members + "}").c_str());
    return params;
}

TFBR_StreamPost::TFBR_StreamPost(const TSharedString& message, const TFacebookParams& extra)
{
    m_params = extra;
    m_params["method"] = "stream.publish";
    m_params["session_key"] = TFacebookSession::Get()->GetSessionKey();
    m_params["message"] = message;
}

void TFBR_StreamPost::ClassId() {}

bool TFBR_StreamPost::IsKindOf(TClassId id) const
{
    return id == &TFBR_StreamPost::ClassId || TFacebookRequest::IsKindOf(id);
}
} // namespace TSFacebook
