// The HTTP client against the local test server: encoding, methods, headers, statuses, files and hand-over.
#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/online/simplehttp.h"
#include "platform/inet/curlinternet.h"
#include "support/httpstub.h"
#include "support/logcapture.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace TS50;
using namespace TS50::testsupport;

namespace
{
// Polls like a frame loop until the status is no longer 0 (at most a few seconds).
int WaitFor(TSimpleHttp& http, int seconds = 10)
{
    // The steady clock runs on evenly even if the system time is changed, so the limit holds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Status 0 means a transfer is running. If time runs out the result is still 0, so a caller
    // expecting 1, 2 or 3 fails instead of hanging.
    while (http.GetStatus() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return http.GetStatus();
}

// Waits until at most count workers are alive. A worker whose owner has let go ends on its own
// thread a little later, so the number has to be polled.
bool WaitForWorkers(int count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (TSimpleHttp::GetLiveWorkerCount() > count && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TSimpleHttp::GetLiveWorkerCount() <= count;
}

class SimpleHttpTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(m_stub.IsRunning()); }
    THttpStub m_stub;
};
} // namespace

TEST(SimpleHttpEncoding, ReplacesExactlyTheTwentyFourCharacters)
{
    // Each of the 24 becomes a percent sign and two upper-case hex digits, for example a space
    // (0x20) becomes %20.
    EXPECT_EQ(TSimpleHttp::EncodeValue(" \"#$%&=?+,/:;<>|@[\\]^`{}", false),
              "%20%22%23%24%25%26%3D%3F%2B%2C%2F%3A%3B%3C%3E%7C%40%5B%5C%5D%5E%60%7B%7D");
    // Everything else in ASCII passes unchanged, even a control character such as the tab.
    EXPECT_EQ(TSimpleHttp::EncodeValue("az09-._~!*'()\t", false), "az09-._~!*'()\t");
    // The second argument decides about bytes above 0x7F: false leaves them raw, true encodes each
    // byte on its own, so the two-byte é gives two groups.
    EXPECT_EQ(TSimpleHttp::EncodeValue("\xC3\xA9", false), "\xC3\xA9");
    EXPECT_EQ(TSimpleHttp::EncodeValue("\xC3\xA9", true), "%C3%A9");
    EXPECT_EQ(TSimpleHttp::EncodeValue("ab+/=", false), "ab%2B%2F%3D");
}

TEST(SimpleHttpEncoding, GetAppendsQueryAndPostFillsTheBody)
{
    TSimpleHttp http;
    http.Reset("http://h/p", false);
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2");
    // In a GET the first parameter brings the question mark and later ones an ampersand. The
    // ampersand inside 1&2 is encoded, or it would start a new parameter.
    EXPECT_STREQ(http.GetUrl().CStr(), "http://h/p?a=x%20y&b=1%262");

    // The address already has a query here, so even the first parameter is joined with an
    // ampersand. A GET also encodes the bytes above 0x7F.
    http.Reset("http://h/p?k=v", false);
    http.AddParameter("a", "\xC3\xA9");
    http.AddParameter("n", 42);
    EXPECT_STREQ(http.GetUrl().CStr(), "http://h/p?k=v&a=%C3%A9&n=42");

    // A POST leaves the address as it is and collects the same pairs in the form body, without a
    // leading separator.
    http.Reset("http://h/p", true);
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2");
    EXPECT_STREQ(http.GetUrl().CStr(), "http://h/p");
    EXPECT_STREQ(http.GetFormBody().CStr(), "a=x%20y&b=1%262");
}

TEST(SimpleHttpStatus, NoWorkerAnswersTwoAndNoData)
{
    TSimpleHttp http;
    // A client that was never started answers like a failed one; Reset alone starts nothing, so
    // the second check gives 2 as well.
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetData(), nullptr);
    http.Reset("http://127.0.0.1:1/", true);
    EXPECT_EQ(http.GetStatus(), 2);
}

TEST_F(SimpleHttpTest, PostSendsTheFormWithTheDefaultHeaderOnly)
{
    m_stub.QueueReply("<hiscore/>");
    TSimpleHttp http;
    http.Reset(m_stub.Url("/go/hiscore").c_str(), true);
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2\xC3\xA9");
    http.Start(1);
    ASSERT_EQ(WaitFor(http), 1);
    EXPECT_STREQ(http.GetData(), "<hiscore/>");
    const auto requests = m_stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const THttpStubRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/go/hiscore");
    // A form body carries bytes above 0x7F raw, unlike a GET query; only the characters of the
    // fixed set are encoded.
    EXPECT_EQ(request.body, "a=x%20y&b=1%262\xC3\xA9");
    EXPECT_EQ(request.Form("b"), "1&2\xC3\xA9");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.Header("User-Agent"), "vtlib");
    // Starts as true, so the check passes only if Header itself reports the header as absent.
    // libcurl can add an Expect header to a POST on its own.
    bool found = true;
    request.Header("Expect", &found);
    EXPECT_FALSE(found);
}

TEST_F(SimpleHttpTest, GetSendsTheQueryAndEmptyReplyIsDone)
{
    TSimpleHttp http;
    http.Reset(m_stub.Url("/q?k=v").c_str(), false);
    http.AddParameter("a", "x y");
    http.Start(1);
    ASSERT_EQ(WaitFor(http), 1);
    // An empty reply gives an empty string, not null; null is kept for no data at all.
    ASSERT_NE(http.GetData(), nullptr);
    EXPECT_STREQ(http.GetData(), "");
    const auto requests = m_stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/q?k=v&a=x%20y");
}

TEST_F(SimpleHttpTest, PostDataSendsHeaderLinesAndBodyExactly)
{
    // The length is given because the text holds a zero after "raw". The 17 bytes are the 16
    // written ones and the literal's own terminator, so the body also ends in a zero.
    const std::string body("\r\n--B\r\nraw\0bytes", 17);
    TSimpleHttp http;
    // PostData starts the transfer itself, so no Start follows. The header lines are parted by CR
    // LF, with none after the last.
    http.PostData(m_stub.Url("/up").c_str(),
                  "Content-Type: multipart/form-data; boundary=B\r\nMIME-version: 1.0", body.data(),
                  int(body.size()));
    ASSERT_EQ(WaitFor(http), 1);
    const auto requests = m_stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].Header("Content-Type"), "multipart/form-data; boundary=B");
    EXPECT_EQ(requests[0].Header("MIME-version"), "1.0");
}

TEST_F(SimpleHttpTest, ErrorPageIsDoneAndItsCodeLogged)
{
    TLogCapture log;
    m_stub.QueueReply("gone", 500);
    TSimpleHttp http;
    http.Reset(m_stub.Url("/").c_str(), true);
    http.Start(1);
    // Status 1 says only that a reply arrived whole. The HTTP code does not change it, so a caller
    // has to judge the text itself.
    ASSERT_EQ(WaitFor(http), 1);
    EXPECT_STREQ(http.GetData(), "gone");
    EXPECT_TRUE(log.Has("HTTP reply code 500"));
}

TEST_F(SimpleHttpTest, RedirectIsFollowedOverHttpOnly)
{
    m_stub.QueueRedirect(m_stub.Url("/there"));
    m_stub.QueueReply("arrived");
    TSimpleHttp http;
    http.Reset(m_stub.Url("/here").c_str(), false);
    http.Start(1);
    ASSERT_EQ(WaitFor(http), 1);
    EXPECT_STREQ(http.GetData(), "arrived");

    TLogCapture log;
    m_stub.QueueRedirect("file:///etc/passwd");
    http.Reset(m_stub.Url("/here").c_str(), false);
    http.Start(1);
    // The redirect leads out of HTTP, so the transfer fails and the local file is never delivered.
    EXPECT_EQ(WaitFor(http), 2);
}

TEST(CurlRedirects, ATransferStartedOnHttpsIsRedirectedToHttpsOnly)
{
    EXPECT_STREQ(RedirectProtocols("https://example.invalid/go"), "https");
    // The scheme is matched without regard to case; otherwise this address would also be allowed
    // to fall back to plain HTTP.
    EXPECT_STREQ(RedirectProtocols("HTTPS://example.invalid/go"), "https");
    EXPECT_STREQ(RedirectProtocols("http://example.invalid/go"), "http,https");
}

TEST_F(SimpleHttpTest, RefusedConnectionAndOtherSchemesFailWithTheLoggedCode)
{
    TLogCapture log;
    TSimpleHttp http;
    http.Reset("http://127.0.0.1:1/", true);
    http.Start(1);
    EXPECT_EQ(WaitFor(http), 2);
    // The word in brackets tells which way the request went, and the number is libcurl's result: 7
    // for no connection, 1 for an unsupported protocol.
    EXPECT_TRUE(log.Has("Error creating connection (POST) 7")) << log.Text();
    EXPECT_EQ(http.GetData(), nullptr);

    http.Reset("HTTPS://127.0.0.1:1/", false);
    http.Start(1);
    EXPECT_EQ(WaitFor(http), 2);
    EXPECT_TRUE(log.Has("Error creating connection (HTTPS) 7")) << log.Text();

    http.Reset("file:///etc/hostname", false);
    http.Start(1);
    EXPECT_EQ(WaitFor(http), 2);
    EXPECT_TRUE(log.Has("Error creating connection (InternetOpenUrl) 1")) << log.Text();
}

TEST_F(SimpleHttpTest, HttpsToAPlainServerFailsTheHandshake)
{
    TLogCapture log;
    TSimpleHttp http;
    // The test server speaks plain HTTP, so the connection opens but the TLS handshake cannot
    // succeed. The check below leaves the code open.
    const std::string url = "https://127.0.0.1:" + std::to_string(m_stub.Port()) + "/";
    http.Reset(url.c_str(), true);
    http.Start(1);
    EXPECT_EQ(WaitFor(http), 2);
    EXPECT_TRUE(log.Has("Error creating connection (HTTPS)")) << log.Text();
}

TEST_F(SimpleHttpTest, StallAndCutOffFail)
{
    TLogCapture log;
    // The limit of 1 is shorter than the stall of 4, so the transfer gives up with libcurl's
    // timeout code 28 well before WaitFor does.
    SetConfig("httpstalltimeout", "1");
    m_stub.QueueStall(4);
    TSimpleHttp http;
    http.Reset(m_stub.Url("/").c_str(), true);
    http.Start(1);
    EXPECT_EQ(WaitFor(http), 2);
    EXPECT_TRUE(log.Has("Error creating connection (POST) 28")) << log.Text();
    SetConfig("httpstalltimeout", "");

    m_stub.QueueCutOff("partial");
    http.Reset(m_stub.Url("/").c_str(), true);
    http.Start(1);
    EXPECT_EQ(WaitFor(http), 2);
    // The part that did arrive is not handed out, so a caller cannot take a broken reply for a
    // whole one.
    EXPECT_EQ(http.GetData(), nullptr);
}

TEST_F(SimpleHttpTest, LargeBodyArrivesWholeAndZeroTerminated)
{
    m_stub.QueueLarge(300000);
    TSimpleHttp http;
    http.Reset(m_stub.Url("/big").c_str(), false);
    http.Start(1);
    ASSERT_EQ(WaitFor(http), 1);
    const char* data = http.GetData();
    ASSERT_NE(data, nullptr);
    // The positions lie at the start, around the 65536 mark and at the end. The pattern restarts
    // there: index 65535 holds 171 and index 65536 holds 3 again, so a lost or doubled byte shows.
    for (int i : {0, 1, 65535, 65536, 299999})
        EXPECT_EQ(static_cast<unsigned char>(data[i]), (i % 65536 * 7 + 3) % 251) << i;
    EXPECT_EQ(data[300000], '\0');
}

TEST_F(SimpleHttpTest, RepliesPastTheBoundEndTheTransferWithALogLine)
{
    TProgramFolder folder;
    folder.Enter();
    std::filesystem::create_directories(folder.Path("user"));
    SetFolderRoots(folder.Path("user").c_str(), folder.Path("common").c_str(), folder.Path("desk").c_str());
    TLogCapture log;
    TSimpleHttp http;
    // The bound itself still arrives.
    m_stub.QueueLarge(TSimpleHttp::kMaxReplyBytes);
    http.Reset(m_stub.Url("/whole").c_str(), false);
    http.Start(1);
    // Megabytes may take longer than the default wait, hence 30 seconds.
    ASSERT_EQ(WaitFor(http, 30), 1);
    ASSERT_NE(http.GetData(), nullptr);
    EXPECT_EQ(http.GetData()[TSimpleHttp::kMaxReplyBytes], '\0');
    EXPECT_FALSE(log.Has("is larger than"));

    // One byte more than the bound must fail both ways, kept in memory (no file name) and written
    // to a file.
    for (const char* file : {"", "user:big.bin"})
    {
        log.Clear();
        m_stub.QueueLarge(TSimpleHttp::kMaxReplyBytes + 1);
        http.Reset(m_stub.Url("/big?key=secret").c_str(), false, file);
        http.Start(1);
        EXPECT_EQ(WaitFor(http, 30), 2) << file;
        EXPECT_EQ(http.GetData(), nullptr);
        // The address is logged without its query, since a query can carry keys.
        EXPECT_TRUE(log.Has(m_stub.Url("/big") + " is larger than 8388608 bytes; the transfer is ended"))
            << file << log.Text();
        EXPECT_FALSE(log.Has("secret"));
    }
    SetFolderRoots("", "", "");
}

TEST_F(SimpleHttpTest, OutputFileGetsTheBodyThroughTheFileLayer)
{
    TProgramFolder folder;
    folder.Enter();
    std::filesystem::create_directories(folder.Path("user"));
    SetFolderRoots(folder.Path("user").c_str(), folder.Path("common").c_str(), folder.Path("desk").c_str());
    m_stub.QueueLarge(100000);
    TSimpleHttp http;
    // The downloads folder does not exist yet; writing the file has to create it.
    http.Reset(m_stub.Url("/file").c_str(), false, "user:downloads/reply.bin");
    http.Start(1);
    ASSERT_EQ(WaitFor(http), 1);
    // With an output file the body is not kept in memory, so null data goes together with status 1
    // here.
    EXPECT_EQ(http.GetData(), nullptr);
    std::ifstream in(folder.Path("user/downloads/reply.bin"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ASSERT_EQ(bytes.str().size(), 100000u);
    // Index 70000 lies in the second run of the pattern: 70000 % 65536 is 4464, which gives 127.
    EXPECT_EQ(static_cast<unsigned char>(bytes.str()[70000]), (70000 % 65536 * 7 + 3) % 251);

    // A name that cannot be written: status 3.
    http.Reset(m_stub.Url("/file").c_str(), false, "user:../outside.bin");
    http.Start(1);
    EXPECT_EQ(WaitFor(http), 3);
    SetFolderRoots("", "", "");
}

TEST_F(SimpleHttpTest, DetachedWorkersFreeThemselves)
{
    // Detached workers of earlier tests may still be running, and the exact count of 1 below needs
    // a start from zero.
    ASSERT_TRUE(WaitForWorkers(0));
    m_stub.QueueStall(1);
    {
        auto http = std::make_unique<TSimpleHttp>();
        http->Reset(m_stub.Url("/").c_str(), true);
        http->Start(1);
        EXPECT_EQ(http->GetStatus(), 0);
        EXPECT_EQ(TSimpleHttp::GetLiveWorkerCount(), 1);
        // Waits up to two seconds for the request to reach the server, so the client is destroyed
        // during the transfer and not before it.
        for (int i = 0; i < 200 && m_stub.Requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        http.reset(); // destroyed mid-transfer
    }
    // A finished request keeps its worker until the owner lets go.
    TLogCapture log;
    TSimpleHttp http;
    http.Reset(m_stub.Url("/").c_str(), true);
    http.Start(1);
    ASSERT_EQ(WaitFor(http), 1) << log.Text();
    // At least one, not exactly one: the detached worker from the block above may still be sitting
    // out its stall.
    EXPECT_GE(TSimpleHttp::GetLiveWorkerCount(), 1);
    http.Reset(m_stub.Url("/").c_str(), true);
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_TRUE(WaitForWorkers(0));
}
