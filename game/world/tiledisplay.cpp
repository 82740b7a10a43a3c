// The ground display: tile images trimmed and packed into atlas pages, drawn in batches of quads.
#include "world/tiledisplay.h"

#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Trims each tile image to its opaque pixels, packs the results into atlas pages and draws the
// entries added for them as batches of textured quads. Images must be requested through GetImage
// before BuildAtlas, which gives them a page and texture coordinates; only then does AddEntry
// accept them. Draw walks the lists in index order and fills one shared vertex buffer, which Flush
// sends when the page changes, when the buffer is full and at the end. CopyImages fills the pages,
// both at the end of BuildAtlas and when the refresh listener runs.
TTexturePtr GetSlowTexture(const std::string& name)
{
    return GetTexture(TSharedString((name + "?slow").c_str()));
}
} // namespace

bool TTileDisplayRefreshListener::Run()
{
    m_display->CopyImages();
    return true;
}

TTileDisplay::TTileDisplay() : m_indices(size_t(kBatchQuads) * 6), m_vertices(size_t(kBatchQuads) * 4)
{
    for (int32_t k = 0; k < kBatchQuads; ++k)
    {
        const uint16_t base = uint16_t(4 * k);
        // The corners run clockwise from the top left, in the order Draw writes them, and the two
        // triangles share the diagonal from corner 1 to corner 3. For k = 1 the base is 4 and the
        // indices are 4, 5, 7, 5, 6, 7.
        const uint16_t quad[6] = {base,
                                  uint16_t(base + 1),
                                  uint16_t(base + 3),
                                  uint16_t(base + 1),
                                  uint16_t(base + 2),
                                  uint16_t(base + 3)};
        std::copy(quad, quad + 6, m_indices.begin() + 6 * k);
    }
    // Draw rewrites just x, y, u and v, so the depth of 0.1 and the white colour set here stay for
    // the life of the display.
    for (TColoredVertex& vertex : m_vertices)
        vertex = TColoredVertex{0, 0, 0.1f, 0xFFFFFFFFu, 0, 0};
    m_listener.Add(new TTileDisplayRefreshListener(this));
}

TTileDisplay::~TTileDisplay() = default;

// The map owns the image, so the returned pointer stays valid as long as the display. A name
// without a texture is not remembered, so the next request tries to load it again.
TTileImage* TTileDisplay::GetImage(const TSharedString& name)
{
    const std::string key = name.CStr();
    auto found = m_images.find(key);
    if (found != m_images.end())
        return found->second.get();
    TTexturePtr texture = GetSlowTexture(key);
    if (!texture)
        return nullptr;
    auto image = std::make_unique<TTileImage>();
    const int32_t w = texture->GetWidth(), h = texture->GetHeight();
    image->opaque = TRect(0, 0, w, h);
    // Taken from the full picture before trimming, because the engine uses it to decide how far
    // above the view a tile can still reach into it.
    m_tallest = std::max(m_tallest, h);
    // Without an opaque pixel the image is empty: it takes no place in a page and draws nothing.
    FindOpaqueBounds(*texture, &image->opaque);
    image->width = float(image->opaque.Width());
    image->height = float(image->opaque.Height());
    // The offset makes up for the trimmed margin: with an opaque part starting at (10, 40), Draw
    // moves the quad by that much and the picture appears where the untrimmed one would.
    image->offsetX = float(image->opaque.left);
    image->offsetY = float(image->opaque.top);
    TTileImage* result = image.get();
    m_images[key] = std::move(image);
    m_sources.push_back(texture);
    return result;
}

void TTileDisplay::AddEntry(TTileImage* image, const TVec2& position, int32_t list)
{
    // An image gets its page in BuildAtlas, so entries added before that are dropped.
    if (!image || !image->page || list < 0 || list >= kMaxLists)
        return;
    if (size_t(list) >= m_drawLists.size())
        m_drawLists.resize(size_t(list) + 1);
    m_drawLists[size_t(list)].push_back(TEntry{position, image, list});
}

void TTileDisplay::ClearEntries()
{
    for (auto& list : m_drawLists)
        list.clear();
}

void TTileDisplay::BuildAtlas()
{
    std::vector<TTileImage*> order;
    for (auto& [name, image] : m_images)
        order.push_back(image.get());
    // Images of similar height end up in the same row, which wastes little space beneath them.
    // Equal heights keep the name order of the map.
    std::stable_sort(order.begin(), order.end(),
                     [](const TTileImage* a, const TTileImage* b) { return a->height < b->height; });
    for (TTileImage* image : order)
    {
        const int32_t width = int32_t(image->width), height = int32_t(image->height);
        if (width <= 0 || height <= 0)
            continue;
        bool newPage = !m_currentPage;
        if (!newPage && m_cursorX + width > kPageSize)
        {
            // The row is full, so packing goes on at the left edge below it. With the cursor at
            // 1000, a width of 64 would end at 1064, past 1024; a new page is opened only if the
            // next row is also too low.
            m_cursorX = 0;
            m_cursorY = m_nextRowY;
            newPage = m_cursorY + height > kPageSize;
        }
        if (newPage)
        {
            m_currentPage = CreateTexture(kPageSize, kPageSize, true, 0);
            if (!m_currentPage)
                return;
            m_currentPage->Clear();
            m_pages.push_back(m_currentPage);
            m_cursorX = m_cursorY = m_nextRowY = 0;
        }
        const TPoint size = GetTextureSize(m_currentPage);
        const float pageW = float(size.x > 0 ? size.x : kPageSize),
                    pageH = float(size.y > 0 ? size.y : kPageSize);
        image->page = m_currentPage;
        image->texLeft = float(m_cursorX) / pageW;
        image->texTop = float(m_cursorY) / pageH;
        image->texRight = (image->width + float(m_cursorX)) / pageW;
        image->texBottom = (image->height + float(m_cursorY)) / pageH;
        image->atlasX = m_cursorX;
        image->atlasY = m_cursorY;
        // The gap of 2 pixels leaves one for this image's border and one for its neighbour's. An
        // image 30 wide at x = 0 puts the next at 32, with the borders in columns 30 and 31.
        m_cursorX += width + 2;
        m_nextRowY = std::max(m_nextRowY, m_cursorY + height + 2);
    }
    CopyImages();
    m_sources.clear();
}

void TTileDisplay::CopyImages()
{
    for (auto& [name, image] : m_images)
    {
        if (!image->page || image->opaque.Width() <= 0 || image->opaque.Height() <= 0)
            continue;
        TTexturePtr source = GetSlowTexture(name);
        if (!source)
            continue;
        const TRect& rect = image->opaque;
        const int32_t x = image->atlasX, y = image->atlasY;
        // Four shifted copies under the real one give the image a border of its own edge colours, so that
        // filtering at its edges never reaches a neighbour.
        if (x > 0)
            source->CopyRect(x - 1, y, &rect, image->page);
        if (x < kPageSize - rect.Width())
            source->CopyRect(x + 1, y, &rect, image->page);
        if (y > 0)
            source->CopyRect(x, y - 1, &rect, image->page);
        if (y < kPageSize - rect.Height())
            source->CopyRect(x, y + 1, &rect, image->page);
        // This copy must come last: it overwrites what the shifted copies left inside the image's
        // own area, so that only their outer edge remains.
        source->CopyRect(x, y, &rect, image->page);
    }
}

void TTileDisplay::Flush(int32_t quads)
{
    if (quads <= 0)
        return;
    GetFrontRenderer()->DrawIndexedVertices(kPrimTriangleList, TVertexSet(m_vertices.data(), 4 * quads),
                                            m_indices.data(), 6 * quads);
    ++m_drawCalls;
}

void TTileDisplay::Draw(const TDrawParams& view)
{
    if (!m_enabled)
        return;
    m_quadsDrawn = 0;
    m_drawCalls = 0;
    const TVec2 t(view.transform[2].x, view.transform[2].y);
    TTexture* batchPage = nullptr;
    int32_t batch = 0;
    for (const auto& list : m_drawLists)
        for (const TEntry& entry : list)
        {
            const TTileImage& image = *entry.image;
            // The first entry always gets here, since its page is never null while batchPage still
            // is. Flush then has 0 quads and does nothing, and the page's texture is set before
            // any quad is sent.
            if (batch == kBatchQuads || image.page.get() != batchPage)
            {
                Flush(batch);
                batchPage = image.page.get();
                SetDefaultEffectTexture(image.page);
                batch = 0;
            }
            const float x = t.x + entry.position.x + image.offsetX;
            const float y = t.y + entry.position.y + image.offsetY;
            TColoredVertex* v = &m_vertices[size_t(batch) * 4];
            v[0].x = x, v[0].y = y, v[0].u = image.texLeft, v[0].v = image.texTop;
            v[1].x = x + image.width, v[1].y = y, v[1].u = image.texRight, v[1].v = image.texTop;
            v[2].x = x + image.width, v[2].y = y + image.height, v[2].u = image.texRight,
            v[2].v = image.texBottom;
            v[3].x = x, v[3].y = y + image.height, v[3].u = image.texLeft, v[3].v = image.texBottom;
            ++batch;
            ++m_quadsDrawn;
        }
    // Sends the last, partly filled batch, which no later entry would push out.
    Flush(batch);
}
