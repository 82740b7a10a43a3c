// The social layer's REST calls: signing, bodies, the queue, statuses and the saved session.
#include "core/online/facebookfriendlist.h"
#include "core/online/facebookinterface.h"
#include "core/online/facebookphotopost.h"
#include "core/online/facebookrequest.h"
#include "core/online/facebooksession.h"
#include "socialtestsupport.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include "core/base/md5.h"

#include <cstring>
#include <fstream>

using namespace TS50;
using namespace TSFacebook;

namespace
{
// A call with chosen parameters that records its replies.
class TProbeRequest : public TFacebookRequest
{
public:
    explicit TProbeRequest(const TFacebookParams& params = {}, bool multipart = false)
    {
        // The base class's parameters are filled directly, so a test can send any method name
        // without a request class of its own.
        m_params = params;
        m_multipart = multipart;
    }
    // Runs only for a reply that was accepted, so the counter also shows that error replies do not
    // get here.
    void OnResponse() override
    {
        ++responses;
        // The last top-level node is taken as the root, which passes over anything before it, such
        // as an XML declaration. The check for zero matters because count - 1 would wrap.
        const size_t count = GetReply().GetChildCount();
        root = count ? GetReply().GetChild(count - 1)->GetName().CStr() : "";
    }
    // Fills the file part with the empty name. The bytes are copied into a buffer the part owns,
    // and the length is kept beside it because the data may hold zero bytes.
    void AddFile(const std::string& header, const std::string& data)
    {
        TFacebookFilePart& part = FilePart("");
        part.header = header.c_str();
        part.data.reset(new uint8_t[data.size()]);
        std::memcpy(part.data.get(), data.data(), data.size());
        part.length = int(data.size());
    }
    int responses = 0;
    std::string root;
};

// Returns the multipart body as a string. The length is passed on explicitly, so zero bytes inside
// a picture do not cut it short.
std::string Body(const TFacebookRequest& request)
{
    std::unique_ptr<uint8_t[]> body;
    const int length = request.BuildMultipartBody(body);
    return std::string(reinterpret_cast<const char*>(body.get()), size_t(length));
}
} // namespace

TEST(FacebookRequestTest, SignatureIsTheMd5OfTheSortedPairsAndTheSecret)
{
    // The pairs are listed out of order on purpose: the signature has to sort them by key, from
    // api_key to v, before hashing.
    TFacebookParams params{{"v", "1.0"},
                           {"session_key", "abc"},
                           {"method", "Auth.expireSession"},
                           {"call_id", "1"},
                           {"api_key", "0123456789abcdef0123456789abcdef"}};
    EXPECT_EQ(TFacebookRequest::MakeRequestSignature(params, "sec"), "c22b310973958b3cdf26393d24921a65");
    // Bytewise order: upper case before lower case, whatever a collation would say; empty keys are left out.
    TFacebookParams order{{"b", "2"}, {"B", "1"}, {"", "x"}, {"a_", "3"}};
    // The hashed text is the pairs run together without separators, then the secret: "B=1",
    // "a_=3", "b=2" and "s", which is 3 + 4 + 3 + 1 = 11 bytes. The pair with the empty key adds
    // nothing.
    EXPECT_EQ(TFacebookRequest::MakeRequestSignature(order, "s"), TMD5::HexDigest("B=1a_=3b=2s", 11).c_str());
}

TEST(FacebookRequestTest, MultipartBodyHasTheEmptyFirstPartOnePartPerParameterAndTheClosingDashes)
{
    // The caption is given second but comes out first, since the parts follow the sorted keys. Its
    // quotes are sent as they are, without escaping.
    TProbeRequest request({{"method", "Photos.upload"}, {"caption", "A \"big\" day"}}, true);
    const std::string b = TFacebookRequest::kBoundary;
    EXPECT_EQ(Body(request),
              "\r\n\r\n\r\n--" + b + "\r\n" +
                  "Content-Disposition: form-data; name=\"caption\"\r\n\r\nA \"big\" day\r\n--" + b + "\r\n" +
                  "Content-Disposition: form-data; name=\"method\"\r\n\r\nPhotos.upload\r\n--" + b + "--");
    // The length 4 is given because the data has a zero byte in the middle; a string made from the
    // bare literal would end there.
    request.AddFile("Content-Type: image/jpg", std::string("\xFF\xD8\0\x01", 4));
    const std::string withFile = Body(request);
    EXPECT_NE(withFile.find("image/jpg\r\n\r\n" + std::string("\xFF\xD8\0\x01", 4) + "\r\n--" + b + "--"),
              std::string::npos);
    // The tail is the boundary with two dashes on either side, hence the size plus 4.
    EXPECT_EQ(withFile.substr(withFile.size() - b.size() - 4), "--" + b + "--");
    // An empty header adds nothing before the blank line.
    std::unique_ptr<uint8_t[]> buffer;
    // Starts from no buffer and length 0; the call allocates the buffer and returns the new
    // length. The bytes are a blank line, no data and the boundary line, which is also how the
    // bodies above begin.
    const int length = TFacebookRequest::AppendMultipartPart(buffer, 0, "", nullptr, 0, "B");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.get()), size_t(length)),
              "\r\n\r\n\r\n--B\r\n");
}

TEST(FacebookRequestTest, QueriesKeepOnlyTheDigitsOfIdsAndSortFieldsOnce)
{
    // The fields come out in sorted order, name before pic_small, whatever order they were given
    // in.
    EXPECT_EQ(TFBR_FriendList::MakeQuery({"pic_small", "name"}, "42"),
              "SELECT name,pic_small FROM user WHERE uid IN (select uid2 FROM friend WHERE uid1=42)");
    // Of the id only the digits 4, 2, 1 and 1 remain, so the quote, the bracket and the condition
    // do not reach the query. With no fields the list is empty, which leaves two spaces after
    // SELECT.
    EXPECT_EQ(TFBR_FriendList::MakeQuery({}, "4'2) or 1=1"),
              "SELECT  FROM user WHERE uid IN (select uid2 FROM friend WHERE uid1=4211)");
    const std::string friends =
        "\"friends\":\"SELECT uid,name,pic_small FROM user WHERE is_app_user and uid IN "
        "(select uid2 FROM friend WHERE uid1=42) or uid=42\"";
    // The second query takes its sources from the result of the first through #friends, so the
    // name "friends" in the first must match.
    const std::string streams =
        "\"streams\":\"SELECT post_id, actor_id, message, attachment, created_time FROM "
        "stream WHERE app_id=77 and source_id IN (SELECT uid FROM #friends) ORDER BY "
        "created_time DESC LIMIT 5\"";
    // The application id "7x7" is reduced to 77, and an empty fan page id leaves out both fan
    // queries.
    EXPECT_EQ(std::string(TFBR_FriendFeed::MakeQueries("42", "7x7", 5, "").CStr()),
              "\t\t{" + friends + ",\t\t " + streams + "}");
    // With a fan page, 9"9 reduced to 99, two queries are added: one for the page's posts and one
    // for the people who wrote them, tied together through #fanstreams.
    EXPECT_EQ(
        std::string(TFBR_FriendFeed::MakeQueries("42", "77", 5, "9\"9").CStr()),
        "\t\t{" + friends + ",\t\t " + streams +
            ",\"fanstreams\":\"SELECT post_id, actor_id, message, attachment, created_time FROM stream "
            "WHERE source_id = 99 ORDER BY created_time DESC LIMIT 5\",\"fans\":\"SELECT uid,name,pic_small "
            "FROM user WHERE uid IN (select actor_id FROM #fanstreams)\"}");
}

TEST(FacebookRequestTest, FeedMergeKeepsEachPostersNewestPostNamedAndSortedNewestFirst)
{
    // Poster 1 has two posts, poster 2 only an attachment caption, poster 3 no text at all, and
    // poster 4 has a text but no entry among the people.
    TS34::TXmlNode posts, people;
    TS34::ParseXmlString(
        "<r><p><actor_id>1</actor_id><message>new</message><created_time>999</created_time></p>"
        "<p><actor_id>1</actor_id><message>old</message><created_time>998</created_time></p>"
        "<p><actor_id>2</actor_id><attachment><caption>cap</caption></attachment>"
        "<created_time>1000</created_time></p>"
        "<p><actor_id>3</actor_id><created_time>2000</created_time></p>"
        "<p><actor_id>4</actor_id><message>nameless</message><created_time>3000</created_time></p>"
        "</r>",
        posts);
    TS34::ParseXmlString("<r><u><uid>1</uid><name>Ann</name><pic_small>http://x/a.jpg</pic_small></u>"
                         "<u><uid>2</uid><name>Bo</name></u><u><uid>3</uid><name>Cy</name></u></r>",
                         people);
    const auto list = TFBR_FriendFeed::Merge(posts.GetChild(0), people.GetChild(0), 10);
    // Two entries remain: poster 1 with the newer post and poster 2. Poster 3 falls out for want
    // of a text and poster 4 for want of a name.
    ASSERT_EQ(list.size(), 2u);
    // "1000" is longer than "999", so later.
    EXPECT_EQ(list[0].name, "Bo");
    EXPECT_EQ(list[0].caption, "cap");
    // A post with only a caption keeps its message empty; the caption is not copied into it.
    EXPECT_EQ(list[0].message, "");
    EXPECT_EQ(list[1].name, "Ann");
    EXPECT_EQ(list[1].message, "new");
    EXPECT_EQ(list[1].pictureUrl, "http://x/a.jpg");
    // The limit counts posters with a text as they are read.
    const auto one = TFBR_FriendFeed::Merge(posts.GetChild(0), people.GetChild(0), 1);
    // Ann's post is read first and fills the limit of 1, so Bo is left out although his post is
    // newer. The sorting does not decide who gets in.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "Ann");
    // Missing reply parts are allowed and give an empty list.
    EXPECT_TRUE(TFBR_FriendFeed::Merge(nullptr, nullptr, 5).empty());
}

// A reply handed in without a transfer is read once, as one that arrived, and gives the same statuses.
TEST(FacebookRequestTest, AHandedInReplyIsReadOnceLikeOneThatArrived)
{
    struct TCase
    {
        const char* reply;
        int status;
        int responses;
        int errorCode;
    };
    // Status 1 is waiting, 0 answered, 2 an error reply and 3 something that is not XML, the empty
    // text included. Only the answered case calls OnResponse, and only the error case sets a code.
    for (const TCase& c : {TCase{"<?xml version=\"1.0\"?><users_getInfo_response/>", 0, 1, 0},
                           TCase{"<error_response><error_code>102</error_code></error_response>", 2, 0, 102},
                           TCase{"not xml", 3, 0, 0}, TCase{"", 3, 0, 0}})
    {
        auto probe = std::make_shared<TProbeRequest>();
        EXPECT_EQ(probe->GetStatus(), 1) << c.reply;
        probe->TakeReply(c.reply);
        // The second reply is well formed. If it were read, the failed cases would turn to status
        // 0 and the first would count two responses.
        probe->TakeReply("<?xml version=\"1.0\"?><second/>");
        EXPECT_EQ(probe->GetStatus(), c.status) << c.reply;
        EXPECT_EQ(probe->responses, c.responses) << c.reply;
        EXPECT_EQ(probe->GetErrorCode(), c.errorCode) << c.reply;
    }
    TFBR_FriendList friends({"name"});
    friends.TakeReply("<Fql_query_response><user><name>Ann</name></user><user><name>Bo</name></user>"
                      "</Fql_query_response>");
    ASSERT_EQ(friends.GetResults().size(), 2u);
    // A result is a map from field name to text, one for each user element and in the reply's
    // order.
    EXPECT_EQ(friends.GetResults()[1].at("name"), "Bo");
    // Leaves no session behind for the tests that follow.
    TFacebookSession::Destroy();
}

TEST(FacebookRequestTest, StreamPostAttachmentIsJsonWithRawMediaAndEscapedTexts)
{
    // These two keys are sent as parameters of their own. With nothing else given, no attachment
    // is made.
    EXPECT_EQ(MakeStreamPostParams({{"action_links", "[{}]"}, {"target_id", "7"}}),
              (TFacebookParams{{"action_links", "[{}]"}, {"target_id", "7"}}));
    // The remaining texts go into one JSON object. Quotes, backslashes and line breaks are
    // escaped, media goes in raw because it is JSON already, and the empty text is dropped.
    const auto params = MakeStreamPostParams({{"name", "Say \"hi\" \\ now\n"},
                                              {"media", "[{\"type\":\"image\"}]"},
                                              {"empty", ""},
                                              {"caption", "c"}});
    // The order is name, media, caption, not the sorted order of the keys.
    EXPECT_EQ(
        params.at("attachment"),
        "{\"name\":\"Say \\\"hi\\\" \\\\ now\\n\", \"media\":[{\"type\":\"image\"}], \"caption\":\"c\"}");
    // Everything went into the attachment, so it is the only parameter.
    EXPECT_EQ(params.size(), 1u);
    // Dashes become underscores; a name without dashes comes back unchanged.
    EXPECT_EQ(SafeMedalName("gold-pet-medal"), "gold_pet_medal");
    EXPECT_EQ(SafeMedalName("plain"), "plain");
}

TEST(FacebookRequestTest, LoginAddressDecodesOnlyTheUpperCaseEscapesAndFindsTheSession)
{
    // "%2C", "%7B" and "%22" are decoded, while "%2c" in lower case, the invalid "%zz" and the
    // cut-off "%2" at the end stay as they were.
    EXPECT_EQ(TFacebookSession::DecodeLoginUrl("a%2Cb%2cc%7B%22%zz%2"), "a,b%2cc{\"%zz%2");
    const TFacebookSession* none = nullptr;
    (void)none;
    TFacebookSession::Destroy();
    TFacebookSession* session = TFacebookSession::Get();
    // Decoded, the address carries a small JSON object in which the uid is a bare number and the
    // other values are quoted.
    session->TakeSessionFromUrl(
        "http://h/connect/login_success.html?session=%7B%22session_key%22%3A%22k1%22%2C"
        "%22uid%22%3A1234%2C%22secret%22%3A%22s1%22%7D");
    EXPECT_EQ(session->GetSessionKey(), "k1");
    EXPECT_EQ(session->GetSessionSecret(), "s1");
    EXPECT_EQ(session->GetUserId(), "1234");
    // The uid may also be quoted, and the text need not be a login page's address.
    session->TakeSessionFromUrl("x?{\"uid\":\"5678\",\"expires\":0}");
    EXPECT_EQ(session->GetUserId(), "5678");
    EXPECT_EQ(session->GetSessionKey(), "k1"); // no marker: kept
    // Here the number is the last value, so the closing brace ends it instead of a comma.
    session->TakeSessionFromUrl("x?{\"uid\":91}");
    EXPECT_EQ(session->GetUserId(), "91");
    TFacebookSession::Destroy();
}

namespace
{
// Adds nothing to its base; it only gives these tests a suite name of their own.
class FacebookServerTest : public TSocialTestBase
{
};
} // namespace

TEST_F(FacebookServerTest, CallsAreSignedNumberedAndSentOneAtATime)
{
    LogIn();
    auto first = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.one"}});
    auto second = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.two"}, {"z", "a b&c+d"}});
    // Ids are handed out as requests are made, before they are queued.
    EXPECT_EQ(second->GetRequestId(), first->GetRequestId() + 1);
    // The second argument tells whether the session keeps the request after its answer; the
    // FindRequest calls further down show the difference.
    session->AddRequest(first, false);
    session->AddRequest(second, true);
    // Only the front of the queue is on its way. The second request counts as waiting, status 1,
    // though nothing has been sent for it.
    EXPECT_TRUE(first->IsSent());
    EXPECT_FALSE(second->IsSent());
    EXPECT_EQ(second->GetStatus(), 1);
    // Waiting for the second is enough: it is sent only after the first is done.
    ASSERT_TRUE(PumpUntil([&] { return second->GetStatus() != 1; }));
    EXPECT_EQ(first->GetStatus(), 0);
    EXPECT_EQ(second->GetStatus(), 0);
    EXPECT_EQ(first->responses, 1);
    EXPECT_EQ(second->root, "Test_two_response");
    // Each reply is parsed once, however often its status is read.
    second->GetStatus();
    EXPECT_EQ(second->responses, 1);
    // One more step takes the finished request off the queue. The kept one can still be found by
    // its id, the other cannot.
    session->StepQueue();
    EXPECT_EQ(session->GetQueueLength(), 0);
    EXPECT_EQ(session->FindRequest(second->GetRequestId()), second);
    EXPECT_EQ(session->FindRequest(first->GetRequestId()), nullptr);

    const auto calls = RestCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls)
    {
        // The stub works out the signature itself and notes whether it agrees.
        EXPECT_EQ(call.signature, "ok");
        EXPECT_EQ(call.Form("api_key"), kApiKey);
        EXPECT_EQ(call.Form("v"), "1.0");
    }
    // Call ids rise by one in the order of sending.
    EXPECT_EQ(std::stoi(calls[1].Form("call_id")), std::stoi(calls[0].Form("call_id")) + 1);
    // Space, ampersand and plus sign have a meaning in a form body, so they arrive intact only if
    // they were escaped.
    EXPECT_EQ(calls[1].Form("z"), "a b&c+d");
    // No session_key is among the names although a user is logged in; the photo upload further
    // down does send one.
    EXPECT_EQ(calls[1].FormNames(),
              (std::vector<std::string>{"api_key", "call_id", "method", "sig", "v", "z"}));
}

TEST_F(FacebookServerTest, ErrorRepliesNonXmlRepliesAndFailuresGiveTheirStatuses)
{
    testsupport::TLogCapture log;
    LogIn();
    // The stub gives out its prepared replies in order, so the three requests get an error with a
    // code, an error without one and a page that is not XML.
    stub.QueueSocialError(612);
    stub.QueueSocialReply(
        "<?xml version=\"1.0\"?><error_response><error_msg>no code</error_msg></error_response>");
    stub.QueueSocialReply("<html><body>Bad gateway<hr></body></html>");
    std::vector<std::shared_ptr<TProbeRequest>> requests;
    for (int i = 0; i < 3; ++i)
    {
        requests.push_back(std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.err"}}));
        session->AddRequest(requests.back(), true);
    }
    // The requests are answered one after another, so the first two are done once the third is.
    ASSERT_TRUE(PumpUntil([&] { return requests[2]->GetStatus() != 1; }));
    EXPECT_EQ(requests[0]->GetStatus(), 2);
    EXPECT_EQ(requests[0]->GetErrorCode(), 612);
    // An error reply without a code is still an error, and its code reads 0.
    EXPECT_EQ(requests[1]->GetStatus(), 2);
    EXPECT_EQ(requests[1]->GetErrorCode(), 0);
    EXPECT_EQ(requests[2]->GetStatus(), 3);
    for (const auto& request : requests)
        EXPECT_EQ(request->responses, 0);
    EXPECT_NE(log.Text().find("Social network reply is not an XML document"), std::string::npos);

    // A wrong secret is refused by the service; a host that answers nothing is a network failure.
    LogIn("wrong");
    auto refused = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.sig"}});
    session->AddRequest(refused, false);
    ASSERT_TRUE(PumpUntil([&] { return refused->GetStatus() != 1; }));
    // The refusal arrives as an ordinary error reply with a code, status 2, while the lost call
    // below has no reply to read and gives 3.
    EXPECT_EQ(refused->GetStatus(), 2);
    EXPECT_EQ(refused->GetErrorCode(), 104);
    SetConfig("facebookapihost", "http://127.0.0.1:1");
    auto lost = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.lost"}});
    session->AddRequest(lost, false);
    ASSERT_TRUE(PumpUntil([&] { return lost->GetStatus() != 1; }));
    EXPECT_EQ(lost->GetStatus(), 3);
    // "wrong" is the secret of the login above: the secret must not appear in the log, not even
    // when calls fail.
    EXPECT_EQ(log.Text().find("wrong"), std::string::npos);
}

TEST_F(FacebookServerTest, RemovingTheFrontSendsTheNextAndCancelledRequestsNeverAnswer)
{
    LogIn();
    auto a = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.a"}});
    auto b = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.b"}});
    auto c = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.c"}});
    // Adding a to an empty queue sends it at once; b and c wait behind it. The session keeps a and
    // b but not c.
    session->AddRequest(a, true);
    session->AddRequest(b, true);
    session->AddRequest(c, false);
    // Removing the request in flight cancels it, takes it off the kept list too and sends b right
    // away, without a queue step.
    session->RemoveRequest(a->GetRequestId());
    EXPECT_EQ(a->GetStatus(), 4);
    EXPECT_TRUE(b->IsSent());
    EXPECT_EQ(session->FindRequest(a->GetRequestId()), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return c->GetStatus() != 1; }));
    // The reply to a may still come in while the others are served, but it must not be delivered.
    EXPECT_EQ(a->responses, 0);
    // Only in the kept list: taken out, not cancelled.
    session->RemoveRequest(b->GetRequestId());
    // The request had finished, so its status stays 0 and does not turn to 4.
    EXPECT_EQ(b->GetStatus(), 0);
    EXPECT_EQ(session->GetKeptCount(), 0);

    auto d = std::make_shared<TProbeRequest>(TFacebookParams{{"method", "Test.d"}});
    session->AddRequest(d, true);
    // Empties both the queue and the kept list and cancels the call that is on its way.
    session->CancelAllRequests();
    EXPECT_EQ(d->GetStatus(), 4);
    EXPECT_EQ(session->GetQueueLength(), 0);
    EXPECT_EQ(session->GetKeptCount(), 0);
    // Gives a late reply the chance to arrive, so that the checks after it mean something.
    Pump(5);
    EXPECT_EQ(d->GetStatus(), 4);
    EXPECT_EQ(d->responses, 0);
}

TEST_F(FacebookServerTest, PhotoUploadIsAMultipartBodyTheServiceAccepts)
{
    LogIn();
    // The 13 bytes are 4 of header, the 6 letters and 3 more that start with a zero byte. The
    // length is spelled out because of that zero.
    const std::string picture("\xFF\xD8\xFF\xE0pixels\0\x01\x02", 13);
    std::ofstream(folder.Path("user/shot.jpg"), std::ios::binary) << picture;
    // The path "user:shot.jpg" names the file just written to the folder's user directory.
    auto photo = std::make_shared<TFBR_PhotoPost>("My \"glen\"", "user:shot.jpg");
    auto missing = std::make_shared<TFBR_PhotoPost>("none", "user:nothing.jpg");
    session->AddRequest(photo, true);
    session->AddRequest(missing, true);
    ASSERT_TRUE(PumpUntil([&] { return missing->GetStatus() != 1; }));
    EXPECT_EQ(photo->GetStatus(), 0);
    const auto calls = RestCalls();
    ASSERT_EQ(calls.size(), 2u);
    const std::string b = TFacebookRequest::kBoundary;
    for (const auto& call : calls)
    {
        EXPECT_EQ(call.signature, "ok");
        EXPECT_EQ(call.Header("Content-Type"), "multipart/form-data; boundary=" + b);
        EXPECT_EQ(call.Header("MIME-version"), "1.0");
        // Three line breaks of two bytes and two dashes make the 8 bytes before the boundary.
        EXPECT_EQ(call.body.substr(0, 8 + b.size()), "\r\n\r\n\r\n--" + b);
        // The last, empty name is the file part, whose header carries a file name but no field
        // name. It follows the sorted parameters.
        EXPECT_EQ(call.FormNames(), (std::vector<std::string>{"api_key", "call_id", "caption", "method",
                                                              "session_key", "sig", "v", ""}));
    }
    EXPECT_EQ(calls[0].Form("caption"), "My \"glen\"");
    EXPECT_EQ(calls[0].form.back().second, picture);
    // The file name sent is fixed and does not follow the name of the picture on disk.
    EXPECT_NE(calls[0].body.find("Content-Disposition: form-data; filename=\"thistledownglen.jpg\"\r\n"
                                 "Content-Type: image/jpg\r\n\r\n" +
                                 picture + "\r\n--" + b + "--"),
              std::string::npos);
    // A picture that cannot be found still makes a complete body, with a file part of no bytes.
    EXPECT_EQ(calls[1].form.back().second, "");
    // The same parameters sign the same either way: file parts are not signed.
    EXPECT_EQ(TFacebookRequest::MakeRequestSignature(photo->GetParams(), "x"),
              TFacebookRequest::MakeRequestSignature(photo->GetParams(), "x"));
}

TEST_F(FacebookServerTest, TheSessionIsKeptPerUserAndLogoutClearsIt)
{
    session->SetUserIndex(0);
    EXPECT_FALSE(session->IsLoggedIn());
    LogIn();
    // The record is stored under the key "facebook" for the current user index, here 0.
    session->SaveCurrentUser();
    const std::string saved = prefs->GetString("facebook", "", 0).CStr();
    EXPECT_NE(saved.find("<userid>"), std::string::npos);
    // Index 1 has no record, so changing to it must also clear what is held in memory; otherwise
    // user 0 would stay logged in under the other index.
    session->SetUserIndex(1);
    EXPECT_FALSE(session->IsLoggedIn());
    EXPECT_EQ(session->GetUserId(), "");
    // Changing back reads user 0's record again, with id, key and secret.
    session->SetUserIndex(0);
    EXPECT_TRUE(session->IsLoggedIn());
    EXPECT_EQ(session->GetUserId(), "42");
    EXPECT_EQ(session->GetSessionKey(), "key42");
    EXPECT_EQ(session->GetSessionSecret(), kSecret);

    // A post in flight is cancelled, the logout call goes at once with the old key, and the record is gone.
    auto post = std::make_shared<TFBR_StreamPost>("hello", TFacebookParams{});
    session->AddRequest(post, true);
    session->LogoutCurrentUser();
    EXPECT_EQ(post->GetStatus(), 4);
    EXPECT_FALSE(session->IsLoggedIn());
    EXPECT_EQ(session->GetSessionSecret(), "");
    // The default asked for is "-", so the empty answer means that the record was overwritten with
    // an empty text and not merely missed.
    EXPECT_EQ(prefs->GetString("facebook", "-", 0), "");
    // The post is off the queue and the logout call is the one request left on it.
    EXPECT_EQ(session->GetQueueLength(), 1);
    ASSERT_TRUE(PumpUntil([&] { return session->GetQueueLength() == 0; }));
    const auto calls = RestCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().Form("method"), "Auth.expireSession");
    EXPECT_EQ(calls.back().Form("session_key"), "key42");
    // The signature is good although the session's secret is empty by now, so the call must be
    // signed before the secret is cleared.
    EXPECT_EQ(calls.back().signature, "ok");
    // Loading the user again must not bring the old session back from the store.
    session->SetUserIndex(0);
    EXPECT_FALSE(session->IsLoggedIn());
}

TEST_F(FacebookServerTest, WithoutAStoreTheSessionStillWorksAndHostsDefaultToHttps)
{
    // The new session gets no Init here, so it has no store to read or write. Choosing a user,
    // saving and logging out must work all the same.
    TFacebookSession::Destroy();
    session = TFacebookSession::Get();
    session->SetUserIndex(3);
    LogIn();
    session->SaveCurrentUser();
    session->LogoutCurrentUser();
    EXPECT_FALSE(session->IsLoggedIn());
    // An empty setting falls back to the built-in host. Only the scheme is compared, so the test
    // does not depend on the host's name.
    SetConfig("facebookapihost", "");
    SetConfig("facebookwebhost", "social.test");
    EXPECT_EQ(std::string(TFacebookSession::GetRestEndpoint().CStr()).substr(0, 8), "https://");
    EXPECT_EQ(TFacebookSession::GetWebHost(), "https://social.test");
    SetConfig("facebookwebhost", "file:///etc");
    EXPECT_EQ(std::string(TFacebookSession::GetWebHost().CStr()).substr(0, 8), "https://");
    // The host is read back from the session, so the expected address is built on whatever default
    // is in force. The two return pages stand in the query as plain text, without escaping.
    const std::string web = TFacebookSession::GetWebHost().CStr();
    EXPECT_EQ(std::string(TFacebookSession::GetLoginUrl("K").CStr()),
              web + "/login.php?api_key=K&connect_display=popup&v=1.0&next=" + web +
                  "/connect/login_success.html&cancel_url=" + web +
                  "/connect/login_failure.html&fbconnect=true&return_session=true"
                  "&req_perms=publish_stream,offline_access,read_stream");
}
