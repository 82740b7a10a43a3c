// TFBR_PhotoPost and TFBR_FriendFeed: the picture upload and the multi-query of friends' posts.
#pragma once

#include "core/online/facebookrequest.h"

#include <vector>

namespace TSFacebook
{
// Uploads a picture file with a caption as a multipart body; a file that cannot be read sends an empty part.
class TFBR_PhotoPost : public TFacebookRequest
{
public:
    TFBR_PhotoPost(const TSharedString& caption, const TSharedString& file);
    static void ClassId();
    const char* GetClassName() const override { return "TFBR_PhotoPost"; }
    bool IsKindOf(TClassId id) const override;
    void OnResponse() override {}
};

// One post of the friend feed.
struct TFeedRecord
{
    TSharedString actorId;
    TSharedString name;
    TSharedString pictureUrl;
    TSharedString createdTime;
    TSharedString caption;
    TSharedString message;
};

// The newest posts of the game by the player and the friends who play it, then those of a fan page.
class TFBR_FriendFeed : public TFacebookRequest
{
public:
    TFBR_FriendFeed(const TSharedString& fanPageId, int limit);
    static void ClassId();
    const char* GetClassName() const override { return "TFBR_FriendFeed"; }
    bool IsKindOf(TClassId id) const override;
    void OnResponse() override;

    static TSharedString MakeQueries(const TSharedString& userId, const TSharedString& appId, int limit,
                                     const TSharedString& fanPageId);
    // The newest post with a text of each poster (at most limit posters), named from the people rows,
    // newest first.
    static std::vector<TFeedRecord> Merge(const TS34::TXmlNode* posts, const TS34::TXmlNode* people,
                                          int limit);

    const std::vector<TFeedRecord>& GetResults() const { return m_results; }
    int GetLimit() const { return m_limit; }

private:
    std::vector<TFeedRecord> m_results;
    TSharedString m_fanPageId;
    int m_limit;
};
} // namespace TSFacebook
