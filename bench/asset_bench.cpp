// 500 small assets queued at once for the loader thread while the main thread keeps drawing frames. Each
// load reads a 4 KB file through the file layer and then copies it under the render mutex, as a texture
// upload does. "total_ms" is the time from the first queue until every asset has loaded; "max_frame_ms" is
// the longest main-thread frame (render mutex held, completed assets released) while they load.

#include "core/asset/asset.h"
#include "core/asset/assetmanager.h"
#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"
#include "core/base/mutex.h"
#include "core/base/thread.h"
#include "core/files/file.h"
#include "core/files/fileindex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace TS50;

namespace
{
constexpr int kAssets = 500;
constexpr int kFileBytes = 4096;

class TSmallFileAsset : public TAsset
{
public:
    explicit TSmallFileAsset(std::string name) : m_name(std::move(name)) {}

    bool Load() override
    {
        TFile file;
        if (!file.Open(m_name.c_str(), 0))
            return false;
        std::vector<char> bytes(static_cast<size_t>(file.Size()));
        if (file.Read(bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()))
            return false;
        TMutexLock upload(GetRenderMutex());
        m_pixels.resize(bytes.size());
        std::memcpy(m_pixels.data(), bytes.data(), bytes.size());
        return true;
    }

private:
    std::string m_name;
    std::vector<char> m_pixels;
};

void BM_Queue500SmallAssets(benchmark::State& state)
{
    RegisterThread();
    std::vector<std::string> names;
    std::string content(kFileBytes, 'x');
    for (int i = 0; i < kAssets; ++i)
    {
        names.push_back("bench/asset" + std::to_string(i) + ".png");
        RegisterMemoryFile(names.back().c_str(), content.data(), static_cast<uint32_t>(content.size()));
    }

    TAssetManager manager;
    manager.Update();
    double totalMs = 0, maxFrameMs = 0;
    int frames = 0;
    for (auto _ : state)
    {
        std::vector<std::shared_ptr<TSmallFileAsset>> assets;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& name : names)
        {
            assets.push_back(std::make_shared<TSmallFileAsset>(name));
            assets.back()->QueueLoad(false);
        }
        for (;;)
        {
            const auto frameStart = std::chrono::steady_clock::now();
            {
                TMutexLock frame(GetRenderMutex());
                manager.Update();
            }
            const auto frameEnd = std::chrono::steady_clock::now();
            maxFrameMs = std::max(maxFrameMs,
                                  std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
            ++frames;
            if (assets.back()->GetLoadState() != TAsset::kNotLoaded &&
                std::all_of(assets.begin(), assets.end(),
                            [](const auto& a) { return a->GetLoadState() != TAsset::kNotLoaded; }))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        assets.clear();
        manager.Update();
    }
    manager.ShutdownLoader();
    for (const std::string& name : names)
        RegisterMemoryFile(name.c_str(), nullptr, 0);

    state.counters["total_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["max_frame_ms"] = maxFrameMs;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Queue500SmallAssets)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
