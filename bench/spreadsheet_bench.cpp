// The game-table reader on a 5,000-row by 20-column workbook, plain and ZXML: read time and peak heap; and
// the start-up's item step over 500 pictures, its longest slice against the 50 ms budget.
#include "common/loadingstep.h"
#include "common/spreadsheet.h"
#include "core/compat40/assetmap40.h"
#include "core/files/fileindex.h"
#include "core/files/zxml.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

namespace
{
// Heap in use and its peak, counted by this program's allocation functions.
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};
} // namespace

// The block's size sits in front of it; the pairing of malloc and free is ours, not the compiler's to check.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    void* block = std::malloc(size + 16);
    if (!block)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    const long long now = g_inUse += static_cast<long long>(size);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now))
    {
    }
    return static_cast<char*>(block) + 16;
}
void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - 16;
    g_inUse -= static_cast<long long>(*static_cast<size_t*>(block));
    std::free(block);
}
void operator delete(void* pointer, size_t) noexcept
{
    operator delete(pointer);
}

namespace
{
// A program folder in /tmp with the workbooks, made once.
struct TBenchFolder
{
    TBenchFolder()
    {
        root = std::filesystem::temp_directory_path() / ("vt_sheetbench_" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "assets" / "items");
        std::string book =
            "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
            "\n <Worksheet ss:Name=\"items\">\n  <Table>\n";
        for (int r = 0; r < 5000; ++r)
        {
            book += "   <Row>";
            for (int c = 0; c < 20; ++c)
                book += "<Cell><Data ss:Type=\"String\">r" + std::to_string(r) + "c" + std::to_string(c) +
                        "</Data></Cell>";
            book += "</Row>\n";
        }
        book += "  </Table>\n </Worksheet>\n</Workbook>\n";
        plainBytes = book.size();
        std::ofstream(root / "assets" / "plain.xml", std::ios::binary) << book;
        const std::string packed = TS50::PackZxml(book);
        packedBytes = packed.size();
        std::ofstream(root / "assets" / "packed.xml", std::ios::binary) << packed;
        // 500 pictures in 10 subfolders (tiny PNG bytes are enough: the step only queues them).
        for (int i = 0; i < 500; ++i)
        {
            const auto folder = root / "assets" / "items" / ("set" + std::to_string(i % 10));
            std::filesystem::create_directories(folder);
            std::ofstream(folder / ("item" + std::to_string(i) + ".png"), std::ios::binary) << "\x89PNG";
        }
        std::filesystem::current_path(root);
        TS50::ClearFileIndex();
        TS50::BuildFileIndex();
    }
    ~TBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    size_t plainBytes = 0;
    size_t packedBytes = 0;
};

TBenchFolder& Folder()
{
    static TBenchFolder folder;
    return folder;
}

void ReadWorkbook(benchmark::State& state, const char* name)
{
    Folder();
    long long peak = 0;
    for (auto _ : state)
    {
        const long long base = g_inUse.load();
        g_peak = base;
        TXmlSpreadsheet book(name);
        book.SetPosition(4999, 19);
        benchmark::DoNotOptimize(book.GetCell(""));
        peak = std::max(peak, g_peak.load() - base);
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["file_KB"] =
        static_cast<double>(std::string(name) == "plain.xml" ? Folder().plainBytes : Folder().packedBytes) /
        1024.0;
}

void BM_ReadWorkbookPlain(benchmark::State& state)
{
    ReadWorkbook(state, "plain.xml");
}
BENCHMARK(BM_ReadWorkbookPlain)->Unit(benchmark::kMillisecond);

void BM_ReadWorkbookZxml(benchmark::State& state)
{
    ReadWorkbook(state, "packed.xml");
}
BENCHMARK(BM_ReadWorkbookZxml)->Unit(benchmark::kMillisecond);

// The item step's slices over 500 pictures, as the start-up window runs them: the longest is what a frame
// waits for, against the 50 ms budget (a slice may pass it by at most one Load).
void BM_StartupItemSlices(benchmark::State& state)
{
    Folder();
    double longest = 0.0;
    int slices = 0;
    for (auto _ : state)
    {
        TS40::TAssetMap40 assets;
        TLoadingSteps steps;
        steps.Add(std::make_unique<TItemLoader>(&assets));
        steps.ComputeWeights();
        while (!steps.IsFinished())
        {
            const auto start = std::chrono::steady_clock::now();
            steps.RunSlice();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
            ++slices;
        }
        benchmark::DoNotOptimize(assets.GetEntryCount());
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["slices"] = static_cast<double>(slices) / static_cast<double>(state.iterations());
    state.counters["budget_ms"] = 50.0;
}
BENCHMARK(BM_StartupItemSlices)->Unit(benchmark::kMillisecond);
} // namespace
