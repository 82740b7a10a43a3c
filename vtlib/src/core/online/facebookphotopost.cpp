// TFBR_PhotoPost's file part, and TFBR_FriendFeed's multi-query text and merge of its results.
#include "core/online/facebookphotopost.h"

#include "core/base/formatstring.h"
#include "core/files/file.h"
#include "core/online/facebooksession.h"

#include <algorithm>
#include <map>

namespace TSFacebook
{
using namespace TS50;

// Builds two kinds of request, a picture upload and a feed of posts. The upload's constructor
// reads the whole file into memory as a file part, which the base class later writes into the
// multipart body. The feed sends several linked queries in one call; OnResponse picks the result
// sets out by name and lets Merge join posts with people. Friends' posts come first, and the fan
// page's posts fill what the limit leaves.
TFBR_PhotoPost::TFBR_PhotoPost(const TSharedString& caption, const TSharedString& file)
{
    m_multipart = true;
    TFacebookFilePart& part = FilePart("");
    part.header =
        "Content-Disposition: form-data; filename=\"thistledownglen.jpg\"\r\nContent-Type: image/jpg";
    m_params["method"] = "Photos.upload";
    m_params["session_key"] = TFacebookSession::Get()->GetSessionKey();
    m_params["caption"] = caption;
    if (TFile* in = OpenFile(file, kFileRead))
    {
        // The position at the end of the file is its size; the seek back is needed so that the
        // read starts at the first byte.
        FileSeek(in, 0, kSeekEnd);
        const long size = FileTell(in);
        FileSeek(in, 0, kSeekBegin);
        if (size > 0)
        {
            part.data.reset(new uint8_t[size_t(size)]);
            // The length comes from the read rather than from the measured size, so a short read
            // does not send the unfilled rest of the buffer.
            part.length = int(FileRead(in, part.data.get(), size));
        }
        FileClose(in);
    }
}

void TFBR_PhotoPost::ClassId() {}

bool TFBR_PhotoPost::IsKindOf(TClassId id) const
{
    return id == &TFBR_PhotoPost::ClassId || TFacebookRequest::IsKindOf(id);
}

TFBR_FriendFeed::TFBR_FriendFeed(const TSharedString& fanPageId, int limit)
    : m_fanPageId(fanPageId), m_limit(limit)
{
    TFacebookSession* session = TFacebookSession::Get();
    m_params["method"] = "Fql.multiquery";
    m_params["session_key"] = session->GetSessionKey();
    m_params["queries"] = MakeQueries(session->GetUserId(), session->GetAppId(), limit, fanPageId);
}

void TFBR_FriendFeed::ClassId() {}

bool TFBR_FriendFeed::IsKindOf(TClassId id) const
{
    return id == &TFBR_FriendFeed::ClassId || TFacebookRequest::IsKindOf(id);
}

// The result is one JSON object that maps query names to statements. A later query refers to an
// earlier one with a leading #, so the names must agree inside the text and with those that
// OnResponse looks for.
TSharedString TFBR_FriendFeed::MakeQueries(const TSharedString& userId, const TSharedString& appId, int limit,
                                           const TSharedString& fanPageId)
{
    // Reducing the ids to digits keeps quotes and brackets out of both the statements and the JSON
    // around them.
    const TSharedString u = DigitsOnly(userId), a = DigitsOnly(appId), f = DigitsOnly(fanPageId);
    const TSharedString l = FormatString("%d", limit);
    TSharedString text =
        "\t\t{\"friends\":\"SELECT uid,name,pic_small FROM user WHERE is_app_user and uid IN "
        "(select uid2 FROM friend WHERE uid1=";
    text.Append(u + ") or uid=" + u + "\",\t\t ");
    text.Append("\"streams\":\"SELECT post_id, actor_id, message, attachment, created_time FROM stream WHERE "
                "app_id=" +
                a + " and source_id IN (SELECT uid FROM #friends) ORDER BY created_time DESC LIMIT " + l +
                "\"");
    // The fan page's members only with a fan page id, as the service was asked.
    if (fanPageId.NotEmpty())
    {
        text.Append(
            ",\"fanstreams\":\"SELECT post_id, actor_id, message, attachment, created_time FROM stream "
            "WHERE source_id = " +
            f + " ORDER BY created_time DESC LIMIT " + l + "\"");
        text.Append(",\"fans\":\"SELECT uid,name,pic_small FROM user WHERE uid IN (select actor_id FROM "
                    "#fanstreams)\"");
    }
    text.Append("}");
    return text;
}

// Relies on the posts arriving newest first, as the queries order them, because the first usable
// row of each poster is the one that is kept.
std::vector<TFeedRecord> TFBR_FriendFeed::Merge(const TS34::TXmlNode* posts, const TS34::TXmlNode* people,
                                                int limit)
{
    std::map<TSharedString, TFeedRecord> byPoster;
    for (size_t i = 0; posts && i < posts->GetChildCount(); ++i)
    {
        const TS34::TXmlNode* row = posts->GetChild(i);
        const TSharedString actor = row->GetChildValue("actor_id");
        if (byPoster.count(actor))
            continue;
        TFeedRecord record;
        record.actorId = actor;
        record.message = row->GetChildValue("message");
        if (const TS34::TXmlNode* attachment = row->FindChild("attachment"))
            record.caption = attachment->GetChildValue("caption");
        record.createdTime = row->GetChildValue("created_time");
        // A post with neither message nor caption is not stored, so an older post by the same
        // person can still take the place. With limit 2, the rows A (empty), A "hi", B "yo" keep
        // "hi" and "yo".
        if (record.message.NotEmpty() || record.caption.NotEmpty())
            byPoster[actor] = record;
        // The limit counts distinct posters, not rows read.
        if (int(byPoster.size()) >= limit)
            break;
    }
    for (size_t i = 0; people && i < people->GetChildCount(); ++i)
    {
        const TS34::TXmlNode* row = people->GetChild(i);
        auto found = byPoster.find(row->GetChildValue("uid"));
        // People who have no stored post are ignored; the rows only add names and pictures to
        // records that exist.
        if (found == byPoster.end())
            continue;
        found->second.name = row->GetChildValue("name");
        found->second.pictureUrl = row->GetChildValue("pic_small");
    }
    std::vector<TFeedRecord> list;
    // A poster without a matching people row has no name and is left out, so the list can be
    // shorter than the limit. The map runs in order of poster id, hence the sort that follows.
    for (auto& [id, record] : byPoster)
        if (record.name.NotEmpty())
            list.push_back(record);
    // Times are decimal seconds as sent: a longer text is a later time.
    std::sort(list.begin(), list.end(),
              [](const TFeedRecord& a, const TFeedRecord& b)
              {
                  // Comparing lengths first puts 1000000000 ahead of 999999999, which a plain text
                  // comparison would reverse.
                  const int la = a.createdTime.ByteLength(), lb = b.createdTime.ByteLength();
                  if (la != lb)
                      return la > lb;
                  return a.createdTime.Compare(b.createdTime) > 0;
              });
    return list;
}

void TFBR_FriendFeed::OnResponse()
{
    const TS34::TXmlNode* response = GetReply().FindChild("Fql_multiquery_response");
    if (!response)
        return;
    const TS34::TXmlNode *friends = nullptr, *streams = nullptr, *fans = nullptr, *fanStreams = nullptr;
    // Results are matched by name, so their order in the reply does not matter.
    for (size_t i = 0; i < response->GetChildCount(); ++i)
    {
        const TS34::TXmlNode* result = response->GetChild(i);
        const TSharedString name = result->GetChildValue("name");
        const TS34::TXmlNode* rows = result->FindChild("fql_result_set");
        if (name == "friends")
            friends = rows;
        else if (name == "streams")
            streams = rows;
        else if (name == "fans")
            fans = rows;
        else if (name == "fanstreams")
            fanStreams = rows;
    }
    // Posts are of no use without the people who name them, so both sets must be present.
    if (streams && friends)
        m_results = Merge(streams, friends, m_limit);
    if (fanStreams && fans)
        for (const TFeedRecord& record : Merge(fanStreams, fans, m_limit))
        {
            // With limit 5 and three friends' posts, at most two fan page posts are added. They
            // stay behind the friends' posts even when they are newer.
            if (int(m_results.size()) >= m_limit)
                break;
            m_results.push_back(record);
        }
}
} // namespace TSFacebook
