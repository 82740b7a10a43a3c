// Benchmarks of the social layer: the MD5 of a megabyte, the multipart body of a 2 MB photo and the merge of
// a friend feed of 1,000 posts and 500 people.
#include "core/base/md5.h"
#include "core/files/xmlnode.h"
#include "core/online/facebookphotopost.h"
#include "core/online/facebookrequest.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace TS50;
using namespace TSFacebook;

namespace
{
// A photo upload's parameters and one file part of the given size.
class TBenchUpload : public TFacebookRequest
{
public:
    explicit TBenchUpload(int size)
    {
        m_multipart = true;
        // The parameters, signature included, are fixed text, so the body has the same fields on
        // every run.
        m_params = {{"method", "Photos.upload"},
                    {"session_key", "key"},
                    {"caption", "A day in the glen"},
                    {"api_key", "0123456789abcdef0123456789abcdef"},
                    {"v", "1.0"},
                    {"call_id", "1"},
                    {"sig", "c22b310973958b3cdf26393d24921a65"}};
        TFacebookFilePart& part = FilePart("");
        part.header =
            "Content-Disposition: form-data; filename=\"thistledownglen.jpg\"\r\nContent-Type: image/jpg";
        // new[] leaves the bytes unset, so they are filled at once with one fixed value. The part
        // owns the buffer, and length has to carry its size because the pointer does not know it.
        part.data.reset(new uint8_t[size_t(size)]);
        std::memset(part.data.get(), 0x5A, size_t(size));
        part.length = size;
    }
    // The benchmark builds the body without sending it, so there is no response to handle.
    void OnResponse() override {}
};
} // namespace

static void BM_Md5OfOneMegabyte(benchmark::State& state)
{
    const std::string data(1 << 20, 'g');
    for (auto _ : state)
        benchmark::DoNotOptimize(TMD5::HexDigest(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Md5OfOneMegabyte);

static void BM_MultipartBodyOfATwoMegabytePhoto(benchmark::State& state)
{
    // 2 << 20 is 2,097,152 bytes. The upload is made once and its photo buffer is not part of the
    // time.
    TBenchUpload upload(2 << 20);
    for (auto _ : state)
    {
        // A new pointer per pass, so the body is freed when the pass ends and that cost is
        // included.
        std::unique_ptr<uint8_t[]> body;
        benchmark::DoNotOptimize(upload.BuildMultipartBody(body));
    }
}
BENCHMARK(BM_MultipartBodyOfATwoMegabytePhoto);

static void BM_FeedMergeOfAThousandPostsAndFiveHundredPeople(benchmark::State& state)
{
    std::string posts = "<r>", people = "<r>";
    // Actor ids repeat after 500 posts: posts 0 and 500 both belong to 1000, so each of the 500
    // people below has two posts. Times fall by one second per post, which puts the newest first.
    for (int i = 0; i < 1000; ++i)
        posts += "<p><actor_id>" + std::to_string(1000 + i % 500) + "</actor_id><message>Post number " +
                 std::to_string(i) + "</message><created_time>" + std::to_string(1300000000 - i) +
                 "</created_time></p>";
    for (int i = 0; i < 500; ++i)
        people += "<u><uid>" + std::to_string(1000 + i) + "</uid><name>Friend " + std::to_string(i) +
                  "</name><pic_small>https://pictures.example/" + std::to_string(i) + ".jpg</pic_small></u>";
    TS34::TXmlNode postTree, peopleTree;
    // Both trees are parsed before the loop, which leaves the merge alone to be timed. The joined
    // string lives until the end of the statement, long enough for the parser to read it.
    TS34::ParseXmlString((posts + "</r>").c_str(), postTree);
    TS34::ParseXmlString((people + "</r>").c_str(), peopleTree);
    for (auto _ : state)
        benchmark::DoNotOptimize(TFBR_FriendFeed::Merge(postTree.GetChild(0), peopleTree.GetChild(0), 1000));
}
BENCHMARK(BM_FeedMergeOfAThousandPostsAndFiveHundredPeople);
