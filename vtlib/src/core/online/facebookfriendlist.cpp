// TFBR_FriendList: the query text and the reading of its "user" rows.
#include "core/online/facebookfriendlist.h"

#include "core/online/facebooksession.h"

namespace TSFacebook
{
using namespace TS50;

// Asks the social network for chosen profile fields of the player's friends and keeps one map per
// friend. The constructor takes the session key and user id from the session as they are at that
// moment. The base class later signs and sends the call, and runs OnResponse when a reply has
// parsed without an error. The same field set builds the query and picks the values back out of
// the rows.
TFBR_FriendList::TFBR_FriendList(const std::set<TSharedString>& fields) : m_fields(fields)
{
    m_params["method"] = "Fql.query";
    m_params["session_key"] = TFacebookSession::Get()->GetSessionKey();
    m_params["query"] = MakeQuery(m_fields, TFacebookSession::Get()->GetUserId());
}

void TFBR_FriendList::ClassId() {}

bool TFBR_FriendList::IsKindOf(TClassId id) const
{
    return id == &TFBR_FriendList::ClassId || TFacebookRequest::IsKindOf(id);
}

TSharedString TFBR_FriendList::MakeQuery(const std::set<TSharedString>& fields, const TSharedString& userId)
{
    TSharedString query = "SELECT ";
    bool first = true;
    // A set is visited in sorted order, so uid and name give "SELECT name,uid FROM user".
    for (const TSharedString& field : fields)
    {
        if (!first)
            query.Append(",");
        query.Append(field);
        first = false;
    }
    query.Append(" FROM user WHERE uid IN (select uid2 FROM friend WHERE uid1=");
    // With only digits spliced in, an id cannot close the parenthesis or add a condition.
    query.Append(DigitsOnly(userId));
    query.Append(")");
    return query;
}

void TFBR_FriendList::OnResponse()
{
    const TS34::TXmlNode* response = GetReply().FindChild("Fql_query_response");
    if (!response)
        return;
    for (size_t i = 0; i < response->GetChildCount(); ++i)
    {
        const TS34::TXmlNode* user = response->GetChild(i);
        if (!(user->GetName() == "user"))
            continue;
        TFriendRecord record;
        for (const TSharedString& field : m_fields)
            record[field] = user->GetChildValue(field);
        m_results.push_back(std::move(record));
    }
}
} // namespace TSFacebook
