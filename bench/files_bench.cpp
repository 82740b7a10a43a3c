// The file layer's hot paths: name resolution, opening packed against loose files, and preference commits.
#include "core/base/config.h"
#include "core/files/file.h"
#include "core/files/fileindex.h"
#include "core/files/prefsdb.h"
#include "core/files/stringtable.h"
#include "core/files/vtpwriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace TS50;

// A program folder in /tmp with the assets, user and common folders, made current for the run.
const std::string& Sandbox()
{
    // The lambda runs on the first call and its result is kept, so the benchmarks in this file
    // that call Sandbox share one folder and later calls just return its path.
    static const std::string root = []
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vtfilesbenchXXXXXX";
        std::string made = mkdtemp(pattern);
        for (const char* folder : {"assets", "user", "common", "desktop"})
            std::filesystem::create_directories(made + "/" + folder);
        std::filesystem::current_path(made);
        SetFolderRoots(TSharedString((made + "/user").c_str()), TSharedString((made + "/common").c_str()),
                       TSharedString((made + "/desktop").c_str()));
        return made;
    }();
    return root;
}

void BM_ResolveNamesInA20000FileIndex(benchmark::State& state)
{
    Sandbox();
    // Starts from an empty index, so files indexed by an earlier benchmark do not add to the
    // 20,000 names.
    ClearFileIndex();
    // One byte serves all the entries. Being static, it outlives the index entries that are
    // registered with its address.
    static const char kBlock[] = "x";
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i)
    {
        std::string name = "Textures/Area" + std::to_string(i % 97) + "/Tile_" + std::to_string(i) + ".png";
        RegisterMemoryFile(TSharedString(name.c_str()), kBlock, 1);
        if (i % 2 == 0)
            names.push_back(i % 4 == 0 ? "assets/" + name : name); // every other file, half behind "assets/"
    }
    // The names are turned into shared strings ahead of the loop, so the time covers looking them
    // up and not building them.
    std::vector<TSharedString> queries;
    for (const std::string& name : names)
        queries.emplace_back(name.c_str());
    for (auto _ : state)
        for (const TSharedString& query : queries)
            benchmark::DoNotOptimize(ResolvePath(query, true));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
    // Drops the memory files so that they do not reach the benchmarks that follow.
    ClearFileIndex();
}
BENCHMARK(BM_ResolveNamesInA20000FileIndex)->Unit(benchmark::kMillisecond);

void PrepareOpenFixture()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string& root = Sandbox();
    // As long as the read buffer in OpenAndRead, so a single read can take in a whole file.
    std::string bytes(4096, 'p');
    std::vector<TVtpEntry> entries;
    for (int i = 0; i < 200; ++i)
    {
        // The archive entry and the loose file get the same bytes, so the two benchmarks differ in
        // where the data lies and not in how much there is.
        entries.emplace_back("packed/file" + std::to_string(i) + ".bin", bytes);
        std::ofstream(root + "/assets/loose" + std::to_string(i) + ".bin", std::ios::binary) << bytes;
    }
    std::ofstream(root + "/assets/bench.vtp", std::ios::binary) << BuildVtpArchive(entries);
}

void OpenAndRead(benchmark::State& state, const char* pattern)
{
    PrepareOpenFixture();
    // The index is rebuilt after the fixture has written its files, since the archive and the
    // loose files must be on disk to be found.
    ClearFileIndex();
    BuildFileIndex();
    std::vector<TSharedString> names;
    for (int i = 0; i < 200; ++i)
        names.emplace_back((pattern + std::to_string(i) + ".bin").c_str());
    char buffer[4096];
    size_t next = 0;
    for (auto _ : state)
    {
        // Declared inside the loop, so destroying the file object counts towards each pass.
        TFile file;
        file.Open(names[next], kFileRead);
        benchmark::DoNotOptimize(file.Read(buffer, sizeof buffer));
        // Goes round the 200 names, from 199 back to 0, so consecutive passes open different
        // files.
        next = (next + 1) % names.size();
    }
    ClearFileIndex();
}

void BM_OpenAndReadArchiveEntry(benchmark::State& state)
{
    OpenAndRead(state, "packed/file");
}
BENCHMARK(BM_OpenAndReadArchiveEntry);

void BM_OpenAndReadLooseFile(benchmark::State& state)
{
    OpenAndRead(state, "loose");
}
BENCHMARK(BM_OpenAndReadLooseFile);

void BM_Commit10000ChangedPreferences(benchmark::State& state)
{
    Sandbox();
    // Both settings are in place before the database object is constructed.
    SetConfig(TSharedString("encryptionkey"), TSharedString("benchkey1DEE"));
    SetConfig(TSharedString("installkey"), TSharedString("bench"));
    TPrefsDB db(true);
    std::vector<TSharedString> keys;
    for (int i = 0; i < 10000; ++i)
        keys.emplace_back(("garden_plot_" + std::to_string(i)).c_str());
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        // Adding the round gives each key a new value on every pass: key 5 is set to 6, then 7,
        // then 8. With the same values again there would be no changes for Commit to write.
        for (size_t i = 0; i < keys.size(); ++i)
            db.SetInt(keys[i], round + int(i), int(i % 3), false);
        db.Commit();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_Commit10000ChangedPreferences)->Unit(benchmark::kMillisecond);
} // namespace

// A sheet of 100,000 rows without cells and one real row: the cell search stays within linear time.
static void BM_ParseSheetOfEmptyRows(benchmark::State& state)
{
    std::string text = "<Workbook><Table>";
    for (int i = 0; i < 100000; ++i)
        text += "<Row></Row>";
    text += "<Row><Data>LAST</Data><Data>found</Data></Row></Table></Workbook>";
    for (auto _ : state)
    {
        // A fresh table per pass keeps rows from one parse out of the next.
        TS50::TStringTable table;
        table.ParseRows(text);
        benchmark::DoNotOptimize(table.GetCount());
    }
}
BENCHMARK(BM_ParseSheetOfEmptyRows)->Unit(benchmark::kMillisecond);
