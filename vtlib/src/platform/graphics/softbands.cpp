// Banded rasterisation: the recorded frame, and the worker threads that replay it band by band.

#include "platform/graphics/softbands.h"

#include "core/base/log.h"
#include "platform/processors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace TS50
{

namespace
{

constexpr int kMaxThreads = 64;
constexpr int kMinBandRows = 8;
constexpr int kBandsPerThread = 2;
constexpr int kMaxBands = kMaxThreads * kBandsPerThread;
// Pixels a thread should have to draw before waking it pays: a wake-up costs about as much as a few
// tens of thousands of pixels.
constexpr double kPixelsPerThread = 120000.0;
// A primitive's set-up and edge walk cost about as much as drawing this many pixels: a mesh of small
// triangles is work for several threads though it covers few pixels.
constexpr double kPixelsPerPrimitive = 4.0;
constexpr uint32_t kChunkCommands = 512;
// Commands whose rows are summed up together, so a band passes over runs of others' commands at once.
constexpr uint32_t kGroupCommands = 32;
static_assert(kChunkCommands % kGroupCommands == 0, "groups do not straddle chunks");
constexpr uint32_t kPrefetchAhead = 8;
// The recorder hands over commands when this many are waiting, or this many pixels of work.
constexpr uint64_t kPublishEvery = 16;
constexpr double kPublishPixels = 16384.0;
// Work handed over since sleeping workers were last woken before they are woken again: about two
// threads' shares, as every wake-up is a trip through the scheduler for the recorder and the woken.
constexpr double kWakePixels = 262144.0;
// Commands a band should have waiting before a worker takes it while recording goes on.
constexpr uint64_t kBatch = 8;
// Rounds the flush spins on a band another thread holds, once it has drawn every band left free, before
// it sleeps until the last is let go: a band's tail is usually a few microseconds, and the holder may
// have lost its processor, which spinning on would keep from it. Sleeping rather than yielding: a
// thread that yields stays behind the others on its processor for a whole scheduler tick, while one
// woken comes back at once.
constexpr int kFlushSpinRounds = 200;
// The scheduler slice the raster threads ask for, the workers and the thread that hands them frames:
// their bursts are a fraction of a frame.
constexpr uint64_t kWorkerSlice = 200000;
// A band word no thread can take: between frames, and for bands the running frame does not use.
constexpr uint64_t kBlocked = ~uint64_t(0);

enum Kind : uint8_t
{
    kTriangle,
    kRect,
    kLine,
    kPoint,
    kSpan,
    kClear
};

struct ClearOp
{
    GfxRect rect;
    SoftImage* color = nullptr;
    SoftImage* depth = nullptr;
    uint32_t value = 0;
    float z = 0;
};

// Rows a command can touch: other bands skip it on these alone.
struct Reach
{
    float yMin, yMax;
};

// A level span: its row, its pixels and its colour.
struct SpanOp
{
    int32_t y, from, to;
    uint32_t colour;
};

struct Body
{
    uint8_t kind;
    const RasterState* state;
    union
    {
        const ClearOp* clear;
        SpanOp span;
    };
    RasterVertex v[3]; // a rectangle keeps its first, second and fourth corners
};

inline void Pause()
{
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// A word threads sleep on until it changes, with no lock: a thread that holds a lock and loses its
// processor on a busy machine would keep every other from waking or being woken for a scheduler tick
// or more. Sleeping: read the word, check what is awaited, then Wait with what was read (it returns at
// once when the word has changed since). Waking: change what is awaited, then Wake, which moves the
// word on before it wakes the sleepers.
class TWakeWord
{
public:
    uint32_t Read() const { return m_word.load(std::memory_order_seq_cst); }
    void Wait(uint32_t seen)
    {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr,
                0);
#else
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_word.load() != seen; });
#endif
    }
    void Wake()
    {
        m_word.fetch_add(1, std::memory_order_seq_cst);
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
                nullptr, 0);
#else
        {
            std::lock_guard<std::mutex> lock(m_mutex);
        }
        m_cv.notify_all();
#endif
    }

private:
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the kernel waits on the word itself");
    std::atomic<uint32_t> m_word{0};
#if !defined(__linux__)
    std::mutex m_mutex;
    std::condition_variable m_cv;
#endif
};

// Records the rows of the command at `index` of its chunk in its group's rows as well. A command with
// no number for a row never draws, so it widens nothing.
inline void NoteReach(Reach* group, uint32_t index, const Reach& reach)
{
    Reach& g = group[index / kGroupCommands];
    if (index % kGroupCommands == 0)
        g = {HUGE_VALF, -HUGE_VALF};
    if (reach.yMin < g.yMin)
        g.yMin = reach.yMin;
    if (reach.yMax > g.yMax)
        g.yMax = reach.yMax;
}

// Asks for a cache line to be written soon (a read prefetch where the processor has no such hint).
inline void PrefetchForWriting(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// Each frame drawn gets a number of its own, so a thread's rasteriser knows when the state it was last
// given for a band still holds.
std::atomic<uint64_t> g_frames{0};

} // namespace

// Commands in fixed blocks reused from frame to frame: recording allocates nothing once they have grown
// to the frame's size, and readers follow the chain while the recorder appends.
struct TCommandChunk
{
    Reach group[kChunkCommands / kGroupCommands]; // the rows of each group's commands together
    Reach reach[kChunkCommands];
    Body body[kChunkCommands];
    std::unique_ptr<TCommandChunk> next;
};

struct alignas(64) TBand
{
    // The frame number shifted left by one, plus one while a thread draws the band; kBlocked otherwise.
    std::atomic<uint64_t> owner{kBlocked};
    std::atomic<uint64_t> done{0}; // commands drawn
    // Where drawing resumes; the owner's alone.
    TCommandChunk* chunk = nullptr;
    uint32_t index = 0;
    int top = 0, bottom = 0;
};

struct TBandFrame
{
    TCommandChunk first;
    // The recorder's, on lines of their own: the workers keep reading the shared words below.
    alignas(64) TCommandChunk* tail = &first;
    uint32_t tailIndex = 0;
    uint64_t count = 0;
    std::deque<ClearOp> clears;

    // Shared with the workers.
    alignas(64) std::atomic<uint64_t> published{0};
    std::atomic<bool> closed{false};
    std::atomic<uint64_t> frame{0}; // of the running stream, 0 when none
    // Of the running stream; a worker late for the last one may still read them.
    std::atomic<int> bandCount{0};
    std::atomic<int> workers{0}; // that can join it, for spreading their first bands
    TBand bands[kMaxBands];
    alignas(64) TWakeWord sleep;
    std::atomic<int> sleepers{0};
    // The flush sleeps here on bands others hold; they wake it when they let one go.
    alignas(64) TWakeWord done;
    std::atomic<bool> flushWaiting{false};

    void Help(uint64_t frameNumber, int worker);
    // Every band of the frame drawn up to `end` and let go.
    bool AllLetGo(uint64_t frameNumber, uint64_t end) const
    {
        const int count = bandCount.load(std::memory_order_relaxed);
        for (int i = 0; i < count; ++i)
            if (bands[i].done.load(std::memory_order_relaxed) < end ||
                bands[i].owner.load(std::memory_order_acquire) != (frameNumber << 1))
                return false;
        return true;
    }
    // Takes a band free for the frame with work left before `end`, draws it up to there and lets it go.
    bool TryBand(TBand& b, uint64_t frameNumber, uint64_t end);
    // After a store the sleepers wait on (published, closed, frame): the fence orders it before the
    // count of sleepers is read, as a sleeper counts itself before it reads them, so one of the two
    // sees the other.
    void WakeSleepers()
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleepers.load() > 0)
            sleep.Wake();
    }
};

namespace
{

// A thread's rasteriser, and what it was last set up for.
struct TRasterSlot
{
    SoftRasterizer raster;
    const TBand* band = nullptr;
    uint64_t frame = 0;
    const RasterState* state = nullptr;
    bool empty = true;
};

TRasterSlot& Slot()
{
    static thread_local TRasterSlot slot;
    return slot;
}

void ClearRows(const ClearOp& c, int top, int bottom)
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
        const int32_t left = std::max(c.rect.left, 0);
        for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(img.height)); ++y)
            if (left < right)
                GfxFillDepths(img.depth.data() + size_t(y) * img.width + size_t(left), size_t(right - left),
                              c.z);
    }
}

// Draws the band's commands from where it stopped up to `end`, on the calling thread.
void DrawBand(TBand& b, uint64_t frameNumber, uint64_t end)
{
    TRasterSlot& slot = Slot();
    if (slot.band != &b || slot.frame != frameNumber)
    {
        slot.band = &b;
        slot.frame = frameNumber;
        slot.state = nullptr;
    }
    SoftRasterizer& r = slot.raster;
    // Rows whose centres a primitive can reach: a pixel of margin covers the snapping of vertices.
    const float lo = float(b.top) - 1.0f, hi = float(b.bottom) + 1.0f;
    TCommandChunk* chunk = b.chunk;
    uint32_t k = b.index;
    for (uint64_t i = b.done.load(std::memory_order_relaxed); i < end; ++i, ++k)
    {
        if (k == kChunkCommands)
        {
            chunk = chunk->next.get();
            k = 0;
        }
        // A whole group handed over whose rows miss the band is passed over at once.
        if (k % kGroupCommands == 0 && i + kGroupCommands <= end)
        {
            const Reach& group = chunk->group[k / kGroupCommands];
            if (!(group.yMax >= lo && group.yMin <= hi))
            {
                i += kGroupCommands - 1;
                k += kGroupCommands - 1;
                continue;
            }
        }
        const Reach& reach = chunk->reach[k];
        if (!(reach.yMax >= lo && reach.yMin <= hi))
            continue;
        const Body& c = chunk->body[k];
        // The commands were written on another core: ask for the ones a few further on now.
        if (k + kPrefetchAhead < kChunkCommands)
        {
            const char* ahead = reinterpret_cast<const char*>(&chunk->body[k + kPrefetchAhead]);
            for (size_t off = 0; off < sizeof(Body); off += 64)
                __builtin_prefetch(ahead + off);
            __builtin_prefetch(ahead + sizeof(Body) - 1);
        }
        if (c.kind == kClear)
        {
            ClearRows(*c.clear, b.top, b.bottom);
            continue;
        }
        if (c.state != slot.state)
        {
            slot.state = c.state;
            RasterState s = *c.state;
            s.clip.top = std::max(s.clip.top, int32_t(b.top));
            s.clip.bottom = std::min(s.clip.bottom, int32_t(b.bottom));
            slot.empty = s.clip.top >= s.clip.bottom || s.clip.left >= s.clip.right;
            if (!slot.empty)
                r.Setup(s);
        }
        if (slot.empty)
            continue;
        switch (c.kind)
        {
        case kTriangle:
            r.DrawTriangle(c.v[0], c.v[1], c.v[2]);
            break;
        case kRect:
            r.DrawAffineRect(c.v[0], c.v[1], c.v[2]);
            break;
        case kLine:
            r.DrawLine(c.v[0], c.v[1]);
            break;
        case kPoint:
            r.DrawPoint(c.v[0]);
            break;
        case kSpan:
            r.FillLevelSpan(c.span.y, c.span.from, c.span.to, c.span.colour);
            break;
        default:
            break;
        }
    }
    b.chunk = chunk;
    b.index = k;
    b.done.store(end, std::memory_order_relaxed);
}

// Worker threads shared by every device of the process, grown to the most any frame asked for. One
// frame has them at a time; the others draw on their own thread.
class TBandPool
{
public:
    static TBandPool& Get()
    {
        static TBandPool pool;
        return pool;
    }

    bool Acquire()
    {
        bool expected = false;
        return m_busy.compare_exchange_strong(expected, true);
    }
    void Release() { m_busy.store(false); }

    // Worker number `worker` (from 1) helps with the frame until it is drawn. False when its thread
    // cannot be started (the system has no room for another): the frame is then drawn by the threads
    // there are, and no later frame asks for more.
    bool Wake(int worker, const std::shared_ptr<TBandFrame>& frame, uint64_t frameNumber)
    {
        if (worker > m_usable)
            return false;
        try
        {
            if (m_limit >= 0 && worker > m_limit)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            while (int(m_workers.size()) < worker)
            {
                auto w = std::make_unique<TWorker>();
                TWorker* raw = w.get();
                const int number = int(m_workers.size()) + 1;
                // Listed first, so a thread that starts is always one the pool joins.
                m_workers.push_back(std::move(w));
                try
                {
                    // Not the processor of the thread handing out frames while others are left: it records
                    // there while the first workers draw.
                    const int processor =
                        HelperProcessor(AffinityProcessorList(), CurrentProcessor(), number);
                    raw->thread =
                        std::thread([raw, number, processor] { WorkerLoop(*raw, number, processor); });
                }
                catch (...)
                {
                    m_workers.pop_back();
                    throw;
                }
            }
        }
        catch (const std::system_error& e)
        {
            m_usable = std::min(int(m_workers.size()), m_limit >= 0 ? m_limit : kMaxThreads);
            LogMessage("Software device: raster thread %d could not be started (%s); drawing on %d threads",
                       m_usable + 1, e.what(), m_usable + 1);
            return false;
        }
        TWorker& w = *m_workers[size_t(worker - 1)];
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            w.job = frame;
            w.frame = frameNumber;
        }
        w.wake.Wake();
        return true;
    }

    void LimitThreads(int workers)
    {
        m_limit = workers;
        m_usable = kMaxThreads;
    }

    ~TBandPool()
    {
        for (auto& w : m_workers)
        {
            {
                std::lock_guard<std::mutex> lock(w->mutex);
                w->stop = true;
            }
            w->wake.Wake();
            w->thread.join();
        }
    }

private:
    struct TWorker
    {
        std::thread thread;
        // Held only to hand over a job or take it: never while a thread sleeps.
        std::mutex mutex;
        TWakeWord wake;
        std::shared_ptr<TBandFrame> job;
        uint64_t frame = 0;
        bool stop = false;
    };

    static void WorkerLoop(TWorker& w, int number, int processor)
    {
        // Each worker sleeps kept to a processor of its own, so that waking it puts it there: on a busy
        // machine the scheduler puts a woken thread where its waker runs when no processor is idle, and
        // the workers of a frame would then take turns on one processor instead of drawing side by
        // side. While it draws it may run on any of its processors, so that one left idle can take it
        // over when another program takes its own.
        const std::vector<int> all = AffinityProcessorList();
        const bool keep = processor >= 0 && KeepToProcessor(processor);
        RequestShortSlice(kWorkerSlice);
        for (;;)
        {
            const uint32_t seen = w.wake.Read();
            std::shared_ptr<TBandFrame> job;
            uint64_t frame = 0;
            {
                std::lock_guard<std::mutex> lock(w.mutex);
                if (w.stop)
                    return;
                job = std::move(w.job);
                frame = w.frame;
            }
            if (!job)
            {
                w.wake.Wait(seen);
                continue;
            }
            if (keep)
                KeepToProcessors(all);
            job->Help(frame, number);
            job.reset();
            if (keep)
                KeepToProcessor(processor);
        }
    }

    std::atomic<bool> m_busy{false};
    std::vector<std::unique_ptr<TWorker>> m_workers; // the owning frame's thread alone grows it
    int m_usable = kMaxThreads; // workers frames may have: fewer once a thread could not be started
    int m_limit = -1;           // workers past which starting one is taken to fail; -1 none
};

} // namespace

bool TBandFrame::TryBand(TBand& b, uint64_t frameNumber, uint64_t end)
{
    if (b.done.load(std::memory_order_relaxed) >= end)
        return false;
    uint64_t expected = frameNumber << 1;
    if (!b.owner.compare_exchange_strong(expected, expected | 1, std::memory_order_acquire))
        return false;
    // Keep up with the recorder while it goes on.
    for (uint64_t upTo = end; b.done.load(std::memory_order_relaxed) < upTo;
         upTo = published.load(std::memory_order_acquire))
        DrawBand(b, frameNumber, upTo);
    // Only the holder changes a held word, so this cannot undo the block that ends a frame.
    b.owner.store(frameNumber << 1, std::memory_order_release);
    // Letting go comes before looking for a sleeping flush, as the flush says it sleeps before it looks
    // at the bands a last time: one of the two sees the other. It is woken by the last band only (of
    // two let go at once, one sees the other's), so that it does not take its processor back from a
    // worker at every band.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (flushWaiting.load(std::memory_order_relaxed) &&
        AllLetGo(frameNumber, published.load(std::memory_order_acquire)))
        done.Wake();
    return true;
}

void TBandFrame::Help(uint64_t frameNumber, int worker)
{
    // Each worker starts its rounds at bands of its own, so it tends to keep drawing the same rows, and
    // goes round all of them so none waits for the flush.
    const int bands = bandCount.load(std::memory_order_relaxed);
    const int first =
        bands * (worker - 1) / std::max(1, workers.load(std::memory_order_relaxed)) % std::max(1, bands);
    for (;;)
    {
        if (frame.load(std::memory_order_acquire) != frameNumber)
            return;
        // Closed first: then the count read after it is the final one.
        const bool last = closed.load(std::memory_order_acquire);
        const uint64_t end = published.load(std::memory_order_acquire);
        // While recording goes on, a band is worth taking once a few commands wait for it.
        const uint64_t batch = last ? 0 : kBatch;
        bool drew = false;
        for (int n = 0; n < bands; ++n)
        {
            TBand& b = this->bands[(first + n) % bands];
            if (b.done.load(std::memory_order_relaxed) + batch < end && TryBand(b, frameNumber, end))
                drew = true;
        }
        if (drew)
            continue;
        if (last)
            return; // what is left is being drawn by others
        // Nothing to take: sleep until the recorder hands over more, closes the frame or ends it. No
        // timeout: every one of those wakes the sleepers (WakeSleepers), and a worker that spun or woke
        // to look would take processor time from the recorder and from other programs.
        sleepers.fetch_add(1);
        for (;;)
        {
            const uint32_t seen = sleep.Read();
            if (published.load() > end + kBatch || closed.load() || frame.load() != frameNumber)
                break;
            sleep.Wait(seen);
        }
        sleepers.fetch_sub(1);
    }
}

TSoftBands::TSoftBands(int threads)
    : m_threads(std::min(std::max(threads, 1), kMaxThreads)), m_frame(std::make_shared<TBandFrame>())
{
}

TSoftBands::~TSoftBands()
{
    Flush();
}

int TSoftBands::ProcessorCount()
{
    return std::min(UsableProcessors(), kMaxThreads);
}

void TSoftBands::LimitThreads(int workers)
{
    TBandPool::Get().LimitThreads(workers);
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
                if (std::find(m_images.begin(), m_images.end(), &s.sampler.texture->Level(l)) ==
                    m_images.end())
                    m_images.push_back(&s.sampler.texture->Level(l));
}

void TSoftBands::MakeRoom(const SoftImage* a, const SoftImage* b)
{
    if (m_streaming && ((a && int(a->height) > m_rows) || (b && int(b->height) > m_rows)))
        Flush();
}

uint64_t TSoftBands::SetState(const RasterState& state, std::vector<std::shared_ptr<const void>> keep)
{
    MakeRoom(state.colorImage, state.depthImage);
    m_states.push_back({state, std::move(keep)});
    m_current = &m_states.back().state;
    NoteState(state);
    return m_flushes;
}

template <int kCorners>
bool TSoftBands::Push(uint64_t stamp, int kind, const RasterVertex* const* v, float xMin, float xMax)
{
    if (stamp != m_flushes || !m_current)
        return false;
    TBandFrame& f = *m_frame;
    if (f.tailIndex == kChunkCommands)
    {
        if (!f.tail->next)
            f.tail->next = std::make_unique<TCommandChunk>();
        f.tail = f.tail->next.get();
        f.tailIndex = 0;
    }
    // The slots a few commands on were last read by other threads: ask for them now, so writing them
    // then does not wait.
    if (f.tailIndex + kPrefetchAhead < kChunkCommands)
    {
        const char* ahead = reinterpret_cast<const char*>(&f.tail->body[f.tailIndex + kPrefetchAhead]);
        for (size_t off = 0; off < sizeof(Body); off += 64)
            PrefetchForWriting(ahead + off);
        PrefetchForWriting(&f.tail->reach[f.tailIndex + kPrefetchAhead]);
    }
    Reach& reach = f.tail->reach[f.tailIndex];
    Body& body = f.tail->body[f.tailIndex];
    body.kind = uint8_t(kind);
    const RasterState& state = *m_current;
    body.state = &state;
    float yMin = v[0]->y, yMax = v[0]->y;
    for (int i = 0; i < kCorners; ++i)
    {
        body.v[i] = *v[i];
        yMin = std::min(yMin, v[i]->y);
        yMax = std::max(yMax, v[i]->y);
    }
    reach = {yMin, yMax};
    NoteReach(f.tail->group, f.tailIndex, reach);
    // The work it brings: its bounding box on the clip rectangle (half of it for a triangle).
    const GfxRect& clip = state.clip;
    const double w = std::min(double(xMax), double(clip.right)) - std::max(double(xMin), double(clip.left));
    const double h = std::min(double(yMax), double(clip.bottom)) - std::max(double(yMin), double(clip.top));
    if (w > 0 && h > 0)
        m_work += kind == kTriangle ? w * h * 0.5 : w * h;
    m_work += kPixelsPerPrimitive;
    Published();
    return true;
}

inline void TSoftBands::Published()
{
    TBandFrame& f = *m_frame;
    ++f.tailIndex;
    ++f.count;
    if (m_streaming)
    {
        // Handed over a few at a time: every store to the count takes its cache line from the readers.
        if (f.count - m_publishedCount < kPublishEvery && m_work - m_publishedWork < kPublishPixels)
            return;
        m_publishedCount = f.count;
        m_publishedWork = m_work;
        f.published.store(f.count, std::memory_order_release);
        // One more worker for every share of work a thread pays for.
        if (m_woken < m_threads - 1 && m_work >= double(m_woken + 1) * kPixelsPerThread)
            WakeWorkers(std::min(m_threads - 1, int(m_work / kPixelsPerThread)));
        else if (m_work - m_wokenWork >= kWakePixels)
        {
            // Sleepers are woken once there is a share worth their wake-up, not at every hand-over:
            // on a busy machine each wake-up costs a trip through the scheduler.
            m_wokenWork = m_work;
            f.WakeSleepers();
        }
    }
    else if (!m_streamRefused && m_threads > 1 && m_work >= 2 * kPixelsPerThread)
        StartStream(std::min(m_threads - 1, int(m_work / kPixelsPerThread)));
}

bool TSoftBands::Triangle(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const RasterVertex* const v[3] = {&a, &b, &c};
    return Push<3>(stamp, kTriangle, v, std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}));
}

bool TSoftBands::Rect(uint64_t stamp, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const RasterVertex& d)
{
    // The third corner follows from the others (the quad is affine), and drawing does not read it.
    const RasterVertex* const v[3] = {&a, &b, &d};
    return Push<3>(stamp, kRect, v, std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}));
}

bool TSoftBands::Line(uint64_t stamp, const RasterVertex& a, const RasterVertex& b)
{
    const RasterVertex* const v[2] = {&a, &b};
    return Push<2>(stamp, kLine, v, std::min(a.x, b.x), std::max(a.x, b.x));
}

bool TSoftBands::Point(uint64_t stamp, const RasterVertex& a)
{
    const RasterVertex* const v[1] = {&a};
    return Push<1>(stamp, kPoint, v, a.x, a.x);
}

bool TSoftBands::Span(uint64_t stamp, int y, int from, int to, uint32_t colour)
{
    if (stamp != m_flushes || !m_current)
        return false;
    TBandFrame& f = *m_frame;
    if (f.tailIndex == kChunkCommands)
    {
        if (!f.tail->next)
            f.tail->next = std::make_unique<TCommandChunk>();
        f.tail = f.tail->next.get();
        f.tailIndex = 0;
    }
    Body& body = f.tail->body[f.tailIndex];
    body.kind = kSpan;
    body.state = m_current;
    body.span = {y, from, to, colour};
    Reach& reach = f.tail->reach[f.tailIndex];
    reach = {float(y), float(y)};
    NoteReach(f.tail->group, f.tailIndex, reach);
    m_work += double(std::max(0, to - from)) + kPixelsPerPrimitive;
    Published();
    return true;
}

void TSoftBands::Clear(const GfxRect& rect, SoftImage* color, uint32_t value, SoftImage* depth, float z)
{
    MakeRoom(color, depth);
    TBandFrame& f = *m_frame;
    if (f.tailIndex == kChunkCommands)
    {
        if (!f.tail->next)
            f.tail->next = std::make_unique<TCommandChunk>();
        f.tail = f.tail->next.get();
        f.tailIndex = 0;
    }
    f.clears.push_back({rect, color, depth, value, z});
    Body& body = f.tail->body[f.tailIndex];
    body.kind = kClear;
    body.state = nullptr;
    body.clear = &f.clears.back();
    f.tail->reach[f.tailIndex] = {float(rect.top), float(rect.bottom)};
    NoteReach(f.tail->group, f.tailIndex, f.tail->reach[f.tailIndex]);
    Note(color);
    Note(depth);
    m_work += 0.25 * std::max(0, rect.right - rect.left) * std::max(0, rect.bottom - rect.top);
    Published();
}

bool TSoftBands::Empty() const
{
    return m_frame->count == 0;
}

void TSoftBands::FlushIfUses(const SoftImage* image)
{
    if (m_frame->count == 0 || std::find(m_images.begin(), m_images.end(), image) == m_images.end())
        return;
    Flush();
}

bool TSoftBands::StartStream(int workers)
{
    if (m_rows <= 0)
        return false;
    const int bands = std::max(1, std::min(m_threads * kBandsPerThread, m_rows / kMinBandRows));
    if (bands == 1 || !TBandPool::Get().Acquire())
    {
        m_streamRefused = true;
        return false;
    }
    // The thread handing out frames asks for short slices too: woken from its wait on the workers it
    // then gets its processor back at once, and the workers it wakes do not take it from it.
    static thread_local const bool shortSlice = RequestShortSlice(kWorkerSlice);
    (void)shortSlice;
    TBandFrame& f = *m_frame;
    const uint64_t number = ++g_frames;
    f.bandCount.store(bands, std::memory_order_relaxed);
    f.workers.store(m_threads, std::memory_order_relaxed);
    for (int i = 0; i < bands; ++i)
    {
        TBand& b = f.bands[i];
        b.top = int(int64_t(m_rows) * i / bands);
        b.bottom = int(int64_t(m_rows) * (i + 1) / bands);
        b.chunk = &f.first;
        b.index = 0;
        b.done.store(0, std::memory_order_relaxed);
        b.owner.store(number << 1, std::memory_order_relaxed);
    }
    f.closed.store(false, std::memory_order_relaxed);
    f.published.store(f.count, std::memory_order_relaxed);
    m_publishedCount = f.count;
    m_publishedWork = m_work;
    m_wokenWork = m_work;
    f.frame.store(number, std::memory_order_release);
    m_streaming = true;
    m_woken = 0;
    WakeWorkers(workers);
    return true;
}

void TSoftBands::WakeWorkers(int workers)
{
    const uint64_t number = m_frame->frame.load(std::memory_order_relaxed);
    for (; m_woken < workers; ++m_woken)
        if (!TBandPool::Get().Wake(m_woken + 1, m_frame, number))
            return;
}

void TSoftBands::Flush()
{
    TBandFrame& f = *m_frame;
    if (f.count > 0 && m_rows > 0)
    {
        // As many threads as the work pays for, this one among them, and twice as many bands, so that
        // a thread late or slow to start leaves its share to the others. Every frame asks for them all,
        // even after one that waited on a worker which lost its processor: each keeps to a processor of
        // its own, and fewer would only leave more to this thread.
        const int threads = int(std::min(double(m_threads), 1.0 + m_work / kPixelsPerThread));
        if (!m_streaming && threads > 1 && !m_streamRefused)
            StartStream(threads - 1);
        else if (m_streaming)
            WakeWorkers(threads - 1);
        if (m_streaming)
        {
            const uint64_t number = f.frame.load(std::memory_order_relaxed);
            const int bands = f.bandCount.load(std::memory_order_relaxed);
            const uint64_t end = f.count;
            f.published.store(end);
            f.closed.store(true);
            f.WakeSleepers();
            // This thread draws every band no other thread holds, alongside the workers, then waits
            // for those still held: the frame is done no later than on this thread alone, whichever
            // workers the scheduler has left without a processor.
            int spins = 0;
            auto letGo = [&](const TBand& b)
            {
                return b.done.load(std::memory_order_relaxed) >= end &&
                       b.owner.load(std::memory_order_acquire) == (number << 1);
            };
            for (;;)
            {
                bool finished = true, drew = false;
                for (int i = 0; i < bands; ++i)
                {
                    TBand& b = f.bands[i];
                    if (f.TryBand(b, number, end))
                        drew = true;
                    else if (!letGo(b))
                        finished = false;
                }
                if (finished && !drew)
                    break;
                if (drew)
                {
                    spins = 0;
                    continue;
                }
                if (++spins < kFlushSpinRounds)
                {
                    Pause();
                    continue;
                }
                spins = 0;
                // The last holder to let go wakes this thread (TryBand); no timeout is needed, as
                // flushWaiting is set before the bands are looked at a last time.
                f.flushWaiting.store(true, std::memory_order_relaxed);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                for (;;)
                {
                    const uint32_t seen = f.done.Read();
                    if (std::all_of(f.bands, f.bands + bands, letGo))
                        break;
                    f.done.Wait(seen);
                }
                f.flushWaiting.store(false, std::memory_order_relaxed);
            }
            // Block every band once it is let go: a worker late for this frame can take none of them,
            // now or in a later frame.
            for (int i = 0; i < bands; ++i)
                for (uint64_t free = number << 1;
                     !f.bands[i].owner.compare_exchange_weak(free, kBlocked, std::memory_order_acq_rel);
                     free = number << 1)
                    Pause();
            f.frame.store(0);
            f.WakeSleepers();
            TBandPool::Get().Release();
            m_streaming = false;
        }
        else
        {
            // One band of every row, on this thread.
            TBand& whole = f.bands[0];
            whole.top = 0;
            whole.bottom = m_rows;
            whole.chunk = &f.first;
            whole.index = 0;
            whole.done.store(0, std::memory_order_relaxed);
            DrawBand(whole, ++g_frames, f.count);
        }
    }
    f.tail = &f.first;
    f.tailIndex = 0;
    f.count = 0;
    f.published.store(0, std::memory_order_relaxed);
    f.clears.clear();
    m_states.clear();
    m_current = nullptr;
    m_images.clear();
    m_rows = 0;
    m_work = 0;
    m_streamRefused = false;
    ++m_flushes;
}

} // namespace TS50
