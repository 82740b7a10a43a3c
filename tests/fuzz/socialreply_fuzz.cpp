// The social network's replies on arbitrary bytes: the login success address, then the same text as the
// reply to each kind of REST call (friend list, feed, photo and stream posts, a plain call).
#include "core/online/facebookfriendlist.h"
#include "core/online/facebookinterface.h"
#include "core/online/facebookphotopost.h"
#include "core/online/facebooksession.h"

#include <cstdint>
#include <string>

using namespace TSFacebook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TSharedString reply(text.c_str());
    TFacebookSession* session = TFacebookSession::Get();
    TFacebookSession::DecodeLoginUrl(reply);
    session->TakeSessionFromUrl(reply);
    session->GetUserId();

    TFBR_FriendList friends({"uid", "name", "pic_small"});
    friends.TakeReply(text.c_str());
    friends.GetStatus();
    TFBR_FriendFeed feed("12345", 8);
    feed.TakeReply(text.c_str());
    feed.GetStatus();
    TFBR_PhotoPost photo("caption", "fuzz/no such picture.jpg");
    photo.TakeReply(text.c_str());
    TFBR_StreamPost stream("message", {});
    stream.TakeReply(text.c_str());
    TFBR_Logout logout;
    logout.TakeReply(text.c_str());
    logout.GetStatus();
    logout.GetErrorCode();
    TFacebookSession::Destroy();
    return 0;
}
