// TFBR_FriendList: chosen fields of the player's friends, through one FQL query.
#pragma once

#include "core/online/facebookrequest.h"

#include <map>
#include <set>
#include <vector>

namespace TSFacebook
{
using TFriendRecord = std::map<TSharedString, TSharedString>;

class TFBR_FriendList : public TFacebookRequest
{
public:
    explicit TFBR_FriendList(const std::set<TSharedString>& fields);
    static void ClassId();
    const char* GetClassName() const override { return "TFBR_FriendList"; }
    bool IsKindOf(TClassId id) const override;
    void OnResponse() override;

    // "SELECT " the fields joined with "," " FROM user WHERE uid IN (select uid2 FROM friend WHERE uid1="
    // the user id's digits ")".
    static TSharedString MakeQuery(const std::set<TSharedString>& fields, const TSharedString& userId);

    const std::set<TSharedString>& GetFields() const { return m_fields; }
    const std::vector<TFriendRecord>& GetResults() const { return m_results; }

private:
    std::set<TSharedString> m_fields;
    std::vector<TFriendRecord> m_results;
};
} // namespace TSFacebook
