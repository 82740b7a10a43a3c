// The ground display: tile images trimmed and packed into atlas pages, drawn in batches of quads.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/base/task.h"
#include "core/base/vector.h"
#include "core/render/rendertypes.h"
#include "core/render/texture.h"
#include "world/refreshregistration.h"
#include "world/tileimage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TTileDisplay;

// Copies every image into its page again after a device reset emptied the pages.
class TTileDisplayRefreshListener : public TS50::TTask
{
public:
    explicit TTileDisplayRefreshListener(TTileDisplay* display) : m_display(display) {}
    bool Run() override;

private:
    TTileDisplay* m_display;
};

// Draws the ground without sprites: the images named by the level are trimmed to their opaque pixels,
// packed into 1024 x 1024 pages, and the entries of the draw lists are drawn list by list as textured quads,
// at most 100 to a draw call and one page per call.
class TTileDisplay
{
public:
    static constexpr int32_t kPageSize = 1024;
    static constexpr int32_t kBatchQuads = 100;
    // Display layers come from the level's layer text; a number beyond any real level is refused rather than
    // growing the lists without bound.
    static constexpr int32_t kMaxLists = 1024;

    // One image drawn at a world position (where the image's full top-left lies).
    struct TEntry
    {
        TS50::TVec2 position;
        TTileImage* image = nullptr;
        int32_t list = 0;
    };

    TTileDisplay();
    ~TTileDisplay();
    TTileDisplay(const TTileDisplay&) = delete;
    TTileDisplay& operator=(const TTileDisplay&) = delete;

    // The image of the name (without load options), made and trimmed on first request; null without a
    // texture.
    TTileImage* GetImage(const TS50::TSharedString& name);
    // Appends to the list of that index; nothing for an image without a page or an index out of range.
    void AddEntry(TTileImage* image, const TS50::TVec2& position, int32_t list);
    void ClearEntries();
    // Packs every image into pages, lowest first, then copies them in.
    void BuildAtlas();
    // Copies every image's opaque pixels into its page, with a one-pixel border of its own edges.
    void CopyImages();
    // Draws every entry under the view's translation (its scale is not applied).
    void Draw(const TS50::TDrawParams& view);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    int32_t GetTallestImageHeight() const { return m_tallest; }
    int32_t GetQuadsDrawn() const { return m_quadsDrawn; }
    int32_t GetDrawCalls() const { return m_drawCalls; }
    const std::vector<TS50::TTexturePtr>& GetPages() const { return m_pages; }
    const std::vector<std::vector<TEntry>>& GetDrawLists() const { return m_drawLists; }

private:
    void Flush(int32_t quads);

    int32_t m_quadsDrawn = 0;
    int32_t m_drawCalls = 0;
    std::vector<std::vector<TEntry>> m_drawLists;
    std::map<std::string, std::unique_ptr<TTileImage>> m_images;
    bool m_enabled = true;
    std::vector<TS50::TTexturePtr> m_pages;
    TS50::TTexturePtr m_currentPage;
    int32_t m_cursorX = 0, m_cursorY = 0, m_nextRowY = 0;
    std::vector<uint16_t> m_indices;
    std::vector<TS50::TColoredVertex> m_vertices;
    TRefreshRegistration m_listener;
    int32_t m_tallest = 0;
    // The measured pictures, kept loaded until the atlas has copied them.
    std::vector<TS50::TTexturePtr> m_sources;
};
