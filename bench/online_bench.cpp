// The HTTP client's transfer of a 1 MB reply (into memory, into a file, and a bare curl transfer beside
// them, all from the local test server), and the hiscore client's saved file with 10 tables of 500 rows.
#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/online/simplehttp.h"
#include "core/online/vthiscores.h"
#include "platform/inet/curlinternet.h"
#include "support/hiscorefile.h"
#include "support/httpstub.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

using namespace TS50;
using namespace TS50::testsupport;

namespace
{
// 1 << 20 is 1,048,576 bytes. The same constant sizes the queued reply and the byte count of the
// throughput, so the two must stay tied together.
const size_t kReplySize = 1 << 20;

// One stub server serves the HTTP benchmarks. The first call makes it and later calls return the
// same object, which is not deleted and so stays up until the process ends.
THttpStub& Stub()
{
    static THttpStub* stub = []
    {
        // Runs once, inside the initialiser of the static. Transfer calls Stub() before it makes
        // its TSimpleHttp, so curl is installed by the time the first request starts.
        InstallCurlInternet();
        return new THttpStub();
    }();
    return *stub;
}

// Runs one request per iteration and waits for it to end. The output file name is handed straight
// to Reset; the memory benchmark passes an empty one.
void Transfer(benchmark::State& state, const char* outputFile)
{
    THttpStub& stub = Stub();
    TSimpleHttp http;
    for (auto _ : state)
    {
        // Each iteration queues one reply for its one request. Preparing the megabyte is kept out
        // of the measured time.
        state.PauseTiming();
        stub.QueueLarge(kReplySize);
        state.ResumeTiming();
        http.Reset(stub.Url("/large").c_str(), false, outputFile);
        http.Start(1);
        // Status 0 is taken as still running, 1 as done and anything else as failed. The loop
        // polls and yields, so the wait for the server is part of the result, which is why these
        // benchmarks report real time.
        while (http.GetStatus() == 0)
            std::this_thread::yield();
        if (http.GetStatus() != 1)
            state.SkipWithError("transfer failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kReplySize));
}

void BM_HttpReplyIntoMemory(benchmark::State& state)
{
    Transfer(state, "");
}
BENCHMARK(BM_HttpReplyIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HttpReplyIntoFile(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vt_online_bench";
    std::filesystem::create_directories(folder);
    // The three roots all point at the scratch folder, so the reply lands there whichever of them
    // the user: prefix selects. They have to be set before Transfer opens the file, and are
    // cleared again before the folder is deleted.
    SetFolderRoots(folder.string().c_str(), folder.string().c_str(), folder.string().c_str());
    Transfer(state, "user:reply.bin");
    SetFolderRoots("", "", "");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HttpReplyIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Write callback for curl, called once per received chunk. The data has no terminating zero, so
// the length is passed to append. Returning anything but the full size * count would make curl
// abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_BareCurlTransfer(benchmark::State& state)
{
    THttpStub& stub = Stub();
    const std::string url = stub.Url("/large");
    for (auto _ : state)
    {
        state.PauseTiming();
        stub.QueueLarge(kReplySize);
        state.ResumeTiming();
        // The string and the curl handle are new in each iteration, so the time covers the growth
        // of the string from empty, the handle's setup and cleanup, and a fresh connection, as a
        // new handle has none to reuse.
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kReplySize));
}
BENCHMARK(BM_BareCurlTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10 tables of 500 rows and one player's 100 medals.
std::string LargeSavedFile()
{
    std::string text = "<?xml version=\"1.0\" ?>\n<user player=\"Ann\" name=\"acc\" pass=\"pw\" />\n";
    for (int t = 0; t < 10; ++t)
    {
        text += "<score name=\"mode" + std::to_string(t) + "\">\n";
        // Row r = 3 of table t = 2 gets rank 4, score 99997, guid number 2003, name player3 and
        // level=3. Scores fall as ranks rise, and t * 1000 + r is different for each row of the
        // file because r stays below 1000. Names repeat after 7 rows and levels after 12.
        for (int r = 0; r < 500; ++r)
            text += "    <row rank=\"" + std::to_string(r + 1) + "\" score=\"" + std::to_string(100000 - r) +
                    "\" submit=\"0\" guid=\"{0c1d2e3f-" + std::to_string(t * 1000 + r) + "}\" name=\"player" +
                    std::to_string(r % 7) + "\" gameData=\"level=" + std::to_string(r % 12) +
                    "\" version=\"1.0.0.1\" />\n";
        text += "</score>\n";
    }
    text += "<medals user=\"Ann\">\n";
    for (int m = 0; m < 100; ++m)
        text += "    <medal medalname=\"medal" + std::to_string(m) +
                "\" type=\"game\" mode=\"tessera_gamemode1\" gameData=\"\" submit=\"0\" />\n";
    return text + "</medals>\n";
}

void BM_HiscoreFileLoad(benchmark::State& state)
{
    // Set before the file is made and before the client exists, so that both work under the same
    // setting.
    SetConfig("encryptionkey", BuildSecrets::kGameEncryptionKey);
    const std::string bytes = MakeHiscoreFile(LargeSavedFile());
    TVtHiscores hiscores(false);
    // The same client takes the same bytes again and again, so from the second iteration on a load
    // also has to replace the tables of the one before.
    for (auto _ : state)
        if (!hiscores.LoadFromBytes(bytes))
            state.SkipWithError("file refused");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_HiscoreFileLoad)->Unit(benchmark::kMillisecond);

void BM_HiscoreFileSave(benchmark::State& state)
{
    SetConfig("encryptionkey", BuildSecrets::kGameEncryptionKey);
    TVtHiscores hiscores(false);
    // Filling the client happens once, outside the loop, so the measured part is the saving alone.
    hiscores.LoadFromBytes(MakeHiscoreFile(LargeSavedFile()));
    size_t size = 0;
    for (auto _ : state)
        size = hiscores.SaveToBytes().size();
    // The size comes from the last save and stands for all of them, since nothing changes the
    // client between iterations. It is the length of the written bytes, not of the file that was
    // loaded.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_HiscoreFileSave)->Unit(benchmark::kMillisecond);
} // namespace
