// Banded rasterisation: the recorded frame, and the worker threads that replay it band by band.

#include "platform/graphics/softbands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <thread>

namespace TS50
{

namespace
{

constexpr int kMaxThreads = 64;
constexpr int kMinBandRows = 8;
constexpr int kBandsPerThread = 2;
// Pixels a thread should have to draw before waking it pays: a wake-up costs about as much as a few
// tens of thousands of pixels.
constexpr double kPixelsPerThread = 120000.0;

// Worker threads shared by every device of the process, grown to the most any flush asked for. One
// job runs at a time; the calling thread takes part in it and, should workers be slow to wake (a busy
// machine), draws the bands nobody has taken itself.
class TBandPool
{
public:
    static TBandPool& Get()
    {
        static TBandPool pool;
        return pool;
    }

    // Runs job(band, slot) for every band in [0, bands) on up to `threads` threads; slot is the
    // thread's number in [0, threads), 0 for the caller. Returns when every band is drawn.
    void Run(int bands, int threads, const std::function<void(int, int)>& job)
    {
        std::lock_guard<std::mutex> one(m_runMutex);
        while (int(m_workers.size()) < threads - 1)
        {
            auto w = std::make_unique<TWorker>();
            TWorker* raw = w.get();
            const int slot = int(m_workers.size()) + 1;
            m_workers.push_back(std::move(w));
            raw->thread = std::thread([this, raw, slot] { WorkerLoop(*raw, slot); });
        }
        const uint64_t generation = ++m_generation;
        m_done.store(0);
        m_ticket.store(generation << 32);
        // Each worker has its own wake-up, so they start side by side rather than one after another.
        for (int i = 0; i < threads - 1; ++i)
        {
            TWorker& w = *m_workers[size_t(i)];
            {
                std::lock_guard<std::mutex> lock(w.mutex);
                w.job = &job;
                w.bands = bands;
                w.generation = generation;
            }
            w.wake.notify_one();
        }
        Work(generation, &job, bands, 0);
        std::unique_lock<std::mutex> lock(m_doneMutex);
        m_finished.wait(lock, [&] { return m_done.load() >= bands; });
    }

    ~TBandPool()
    {
        for (auto& w : m_workers)
        {
            {
                std::lock_guard<std::mutex> lock(w->mutex);
                w->stop = true;
            }
            w->wake.notify_one();
            w->thread.join();
        }
    }

private:
    struct TWorker
    {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        const std::function<void(int, int)>* job = nullptr;
        int bands = 0;
        uint64_t generation = 0;
        bool stop = false;
    };

    // Takes bands of this job until none is left. The ticket holds the job's generation beside the
    // next band, so a thread late for one job never takes a band of the next.
    void Work(uint64_t generation, const std::function<void(int, int)>* job, int bands, int slot)
    {
        for (;;)
        {
            uint64_t t = m_ticket.load();
            if ((t >> 32) != generation || int(t & 0xFFFFFFFFu) >= bands)
                return;
            if (!m_ticket.compare_exchange_weak(t, t + 1))
                continue;
            (*job)(int(t & 0xFFFFFFFFu), slot);
            if (m_done.fetch_add(1) + 1 == bands)
            {
                std::lock_guard<std::mutex> lock(m_doneMutex);
                m_finished.notify_all();
            }
        }
    }
    void WorkerLoop(TWorker& w, int slot)
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(w.mutex);
        for (;;)
        {
            w.wake.wait(lock, [&] { return w.stop || w.generation != seen; });
            if (w.stop)
                return;
            seen = w.generation;
            const std::function<void(int, int)>* job = w.job;
            const int bands = w.bands;
            lock.unlock();
            Work(seen, job, bands, slot);
            lock.lock();
        }
    }

    std::mutex m_runMutex;
    std::vector<std::unique_ptr<TWorker>> m_workers;
    std::mutex m_doneMutex;
    std::condition_variable m_finished;
    std::atomic<uint64_t> m_ticket{0};
    std::atomic<int> m_done{0};
    uint64_t m_generation = 0;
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

uint64_t TSoftBands::SetState(const RasterState& state, std::vector<std::shared_ptr<const void>> keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_states.push_back({state, std::move(keep)});
    NoteState(state);
    return m_flushes;
}

bool TSoftBands::Push(uint64_t stamp, Kind kind, const RasterVertex* const* v, int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (stamp != m_flushes || m_states.empty())
        return false;
    Command c;
    c.kind = kind;
    c.state = uint32_t(m_states.size() - 1);
    c.yMin = v[0]->y;
    c.yMax = v[0]->y;
    float xMin = v[0]->x, xMax = v[0]->x;
    for (int i = 0; i < n; ++i)
    {
        c.v[i] = *v[i];
        c.yMin = std::min(c.yMin, v[i]->y);
        c.yMax = std::max(c.yMax, v[i]->y);
        xMin = std::min(xMin, v[i]->x);
        xMax = std::max(xMax, v[i]->x);
    }
    // The work it brings: its bounding box on the clip rectangle (half of it for a triangle).
    const GfxRect& clip = m_states.back().state.clip;
    const double w = std::min(double(xMax), double(clip.right)) - std::max(double(xMin), double(clip.left));
    const double h = std::min(double(c.yMax), double(clip.bottom)) - std::max(double(c.yMin), double(clip.top));
    if (w > 0 && h > 0)
        m_work += kind == Kind::Triangle ? w * h * 0.5 : w * h;
    m_commands.push_back(c);
    return true;
}

bool TSoftBands::Triangle(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const RasterVertex* const v[3] = {&a, &b, &c};
    return Push(stamp, Kind::Triangle, v, 3);
}

bool TSoftBands::Rect(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const RasterVertex& d)
{
    const RasterVertex* const v[4] = {&a, &b, &c, &d};
    return Push(stamp, Kind::Rect, v, 4);
}

bool TSoftBands::Line(uint64_t stamp, const RasterVertex& a, const RasterVertex& b)
{
    const RasterVertex* const v[2] = {&a, &b};
    return Push(stamp, Kind::Line, v, 2);
}

bool TSoftBands::Point(uint64_t stamp, const RasterVertex& a)
{
    const RasterVertex* const v[1] = {&a};
    return Push(stamp, Kind::Point, v, 1);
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
    m_work += 0.25 * std::max(0, rect.right - rect.left) * std::max(0, rect.bottom - rect.top);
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
        // As many threads as the work pays for, and twice as many bands, so that a thread late or slow
        // to start leaves its share to the others.
        const int threads = int(std::min(double(m_threads), 1.0 + m_work / kPixelsPerThread));
        m_bandCount = std::max(1, std::min(threads * kBandsPerThread, m_rows / kMinBandRows));
        const std::function<void(int, int)> job = [this](int band, int slot) { DrawBand(band, slot); };
        if (threads == 1 || m_bandCount == 1)
        {
            m_bandCount = 1;
            job(0, 0);
        }
        else
            TBandPool::Get().Run(m_bandCount, std::min(threads, m_bandCount), job);
    }
    m_commands.clear();
    m_states.clear();
    m_images.clear();
    m_rows = 0;
    m_work = 0;
    ++m_flushes;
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
                const int32_t left = std::max(c.rect.left, 0);
                for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(img.height)); ++y)
                    if (left < right)
                        GfxFillPixels(img.Pixels32() + size_t(y) * (img.pitch / 4) + left, size_t(right - left),
                                      c.value);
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
