// The social layer's Lua globals and window types, registered by TFacebookSession::Init.
#pragma once

#include "core/online/facebookrequest.h"

#include <utility>
#include <vector>

namespace TSFacebook
{

// "IsFacebookEnabled" always; with the setting "facebook" on, the rest of the globals and the window types.
void RegisterSocialInterface();

// The news-stream post: its constructor copies the extra parameters, then sets method, session key and
// message over them.
class TFBR_StreamPost : public TFacebookRequest
{
public:
    TFBR_StreamPost(const TSharedString& message, const TFacebookParams& extra);
    static void ClassId();
    const char* GetClassName() const override { return "TFBR_StreamPost"; }
    bool IsKindOf(TClassId id) const override;
    void OnResponse() override {}
};

// The extra parameters of a post from the attachment table's pairs (as texts, in traversal order):
// "action_links" and "target_id" as they are, every other non-empty pair a member of the JSON object
// "attachment" ("media" and "properties" already JSON, the rest JSON strings).
TFacebookParams MakeStreamPostParams(const std::vector<std::pair<TSharedString, TSharedString>>& pairs);
// A JSON string literal of the text, with its quotes.
TSharedString JsonQuote(const TSharedString& text);
// Runs a statement in the window script (the dialog scripts' state); false when it did not run.
bool RunScriptStatement(const TSharedString& statement);
// The medal name with every "-" replaced by "_".
TSharedString SafeMedalName(const TSharedString& name);
} // namespace TSFacebook
