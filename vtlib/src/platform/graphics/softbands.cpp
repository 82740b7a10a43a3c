// Banded rasterisation: the recorded frame, and the worker threads that replay it band by band.

#include "platform/graphics/softbands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <thread>

namespace TS50
{

namespace
{

constexpr int kMaxThreads = 64;
constexpr int kMinBandRows = 8;

// Worker threads shared by every device of the process, grown to the most any flush asked for. One
// job runs at a time; the calling thread takes part in it.
class TBandPool
{
public:
    static TBandPool& Get()
    {
        static TBandPool pool;
        return pool;
    }

    // Runs job(band, slot) for every band in [0, bands) on `threads` threads; slot is the thread's
    // number in [0, threads), 0 for the caller.
    void Run(int bands, int threads, const std::function<void(int, int)>& job)
    {
        std::lock_guard<std::mutex> one(m_runMutex);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (int(m_workers.size()) < threads - 1)
            {
                const int index = int(m_workers.size());
                m_workers.emplace_back([this, index] { WorkerLoop(index); });
            }
            m_job = &job;
            m_bands = bands;
            m_next.store(0);
            m_wanted = threads - 1;
            m_pending = threads - 1;
            ++m_generation;
        }
        m_wake.notify_all();
        Work(0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
        m_job = nullptr;
    }

    ~TBandPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

private:
    void Work(int slot)
    {
        for (int band = m_next.fetch_add(1); band < m_bands; band = m_next.fetch_add(1))
            (*m_job)(band, slot);
    }
    void WorkerLoop(int index)
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            if (index >= m_wanted)
                continue;
            lock.unlock();
            Work(index + 1);
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_one();
        }
    }

    std::mutex m_runMutex;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_workers;
    const std::function<void(int, int)>* m_job = nullptr;
    std::atomic<int> m_next{0};
    int m_bands = 0;
    int m_wanted = 0;
    int m_pending = 0;
    uint64_t m_generation = 0;
    bool m_stop = false;
};

} // namespace

TSoftBands::TSoftBands(int threads) : m_threads(std::min(std::max(threads, 1), kMaxThreads))
{
    for (int i = 0; i < m_threads; ++i)
        m_rasterizers.push_back(std::make_unique<SoftRasterizer>());
}

TSoftBands::~TSoftBands() = default;

int TSoftBands::ProcessorCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return std::min(std::max(int(n), 1), kMaxThreads);
}

void TSoftBands::Note(const SoftImage* image)
{
    if (!image)
        return;
    if (std::find(m_images.begin(), m_images.end(), image) == m_images.end())
        m_images.push_back(image);
    m_rows = std::max(m_rows, int(image->height));
}

void TSoftBands::NoteState(const RasterState& state)
{
    Note(state.colorImage);
    Note(state.depthImage);
    for (const RasterStage& s : state.stages)
        if (s.sampler.texture)
            for (uint32_t l = 0; l < s.sampler.texture->MipCount(); ++l)
                if (std::find(m_images.begin(), m_images.end(), &s.sampler.texture->Level(l)) == m_images.end())
                    m_images.push_back(&s.sampler.texture->Level(l));
}

void TSoftBands::SetState(const RasterState& state, std::vector<std::shared_ptr<const void>> keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_states.push_back({state, std::move(keep)});
    NoteState(state);
}

void TSoftBands::Push(Kind kind, const RasterVertex* const* v, int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_states.empty())
        return;
    Command c;
    c.kind = kind;
    c.state = uint32_t(m_states.size() - 1);
    c.yMin = v[0]->y;
    c.yMax = v[0]->y;
    for (int i = 0; i < n; ++i)
    {
        c.v[i] = *v[i];
        c.yMin = std::min(c.yMin, v[i]->y);
        c.yMax = std::max(c.yMax, v[i]->y);
    }
    m_commands.push_back(c);
}

void TSoftBands::Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const RasterVertex* const v[3] = {&a, &b, &c};
    Push(Kind::Triangle, v, 3);
}

void TSoftBands::Rect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const RasterVertex& d)
{
    const RasterVertex* const v[4] = {&a, &b, &c, &d};
    Push(Kind::Rect, v, 4);
}

void TSoftBands::Line(const RasterVertex& a, const RasterVertex& b)
{
    const RasterVertex* const v[2] = {&a, &b};
    Push(Kind::Line, v, 2);
}

void TSoftBands::Point(const RasterVertex& a)
{
    const RasterVertex* const v[1] = {&a};
    Push(Kind::Point, v, 1);
}

void TSoftBands::Clear(const GfxRect& rect, SoftImage* color, uint32_t value, SoftImage* depth, float z)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Command c{};
    c.kind = Kind::Clear;
    c.state = 0;
    c.rect = rect;
    c.color = color;
    c.depth = depth;
    c.value = value;
    c.z = z;
    c.yMin = float(rect.top);
    c.yMax = float(rect.bottom);
    Note(color);
    Note(depth);
    m_commands.push_back(c);
}

bool TSoftBands::Empty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands.empty();
}

void TSoftBands::FlushIfUses(const SoftImage* image)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_commands.empty() || std::find(m_images.begin(), m_images.end(), image) == m_images.end())
            return;
    }
    Flush();
}

void TSoftBands::Flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_commands.empty() && m_rows > 0)
    {
        m_bandCount = std::max(1, std::min(m_threads, m_rows / kMinBandRows));
        const std::function<void(int, int)> job = [this](int band, int slot) { DrawBand(band, slot); };
        if (m_bandCount == 1)
            job(0, 0);
        else
            TBandPool::Get().Run(m_bandCount, std::min(m_threads, m_bandCount), job);
    }
    m_commands.clear();
    m_images.clear();
    m_rows = 0;
    // The last state stays for the primitives that follow without a change of state. It holds nothing
    // alive: until the state changes, the device itself holds its target and textures.
    if (m_states.size() > 1)
        m_states.erase(m_states.begin(), m_states.end() - 1);
    if (!m_states.empty())
    {
        m_states.back().keep.clear();
        NoteState(m_states.back().state);
    }
}

void TSoftBands::DrawBand(int band, int slot)
{
    const int top = int(int64_t(m_rows) * band / m_bandCount);
    const int bottom = int(int64_t(m_rows) * (band + 1) / m_bandCount);
    SoftRasterizer& r = *m_rasterizers[size_t(slot)];
    // Rows whose centres a primitive can reach: a pixel of margin covers the snapping of vertices.
    const float lo = float(top) - 1.0f, hi = float(bottom) + 1.0f;
    int64_t current = -1;
    bool empty = true;
    for (const Command& c : m_commands)
    {
        if (c.kind == Kind::Clear)
        {
            const int y0 = std::max(c.rect.top, top), y1 = std::min(c.rect.bottom, bottom);
            if (c.color)
            {
                SoftImage& img = *c.color;
                const int32_t right = std::min(c.rect.right, int32_t(img.width));
                for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(img.height)); ++y)
                {
                    uint32_t* row = img.Pixels32() + size_t(y) * (img.pitch / 4);
                    for (int32_t x = std::max(c.rect.left, 0); x < right; ++x)
                        row[x] = c.value;
                }
            }
            if (c.depth)
            {
                SoftImage& img = *c.depth;
                const int32_t right = std::min(c.rect.right, int32_t(img.width));
                for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(img.height)); ++y)
                    for (int32_t x = std::max(c.rect.left, 0); x < right; ++x)
                        img.depth[size_t(y) * img.width + size_t(x)] = c.z;
            }
            continue;
        }
        if (!(c.yMax >= lo && c.yMin <= hi))
            continue;
        if (int64_t(c.state) != current)
        {
            current = c.state;
            RasterState s = m_states[c.state].state;
            s.clip.top = std::max(s.clip.top, int32_t(top));
            s.clip.bottom = std::min(s.clip.bottom, int32_t(bottom));
            empty = s.clip.top >= s.clip.bottom || s.clip.left >= s.clip.right;
            if (!empty)
                r.Setup(s);
        }
        if (empty)
            continue;
        switch (c.kind)
        {
        case Kind::Triangle:
            r.DrawTriangle(c.v[0], c.v[1], c.v[2]);
            break;
        case Kind::Rect:
            r.DrawRect(c.v[0], c.v[1], c.v[2], c.v[3]);
            break;
        case Kind::Line:
            r.DrawLine(c.v[0], c.v[1]);
            break;
        case Kind::Point:
            r.DrawPoint(c.v[0]);
            break;
        case Kind::Clear:
            break;
        }
    }
}

} // namespace TS50
