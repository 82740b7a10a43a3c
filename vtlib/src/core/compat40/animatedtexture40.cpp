// Engine-4.0 animated textures: look-up, preparation (paletted and folded sheets), drawing and reset.
#include "core/compat40/animatedtexture40.h"

#include "core/asset/assetmanager.h"
#include "core/base/application.h"
#include "core/base/log.h"
#include "core/base/task.h"
#include "core/files/fileindex.h"
#include "core/image/palettepng.h"
#include "core/image/pngcodec.h"
#include "core/render/enginefunctions.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

namespace TS40
{
using TS50::LogMessage;

namespace
{
// Guards the set of textures below, which holds plain pointers. A texture takes itself out in its
// destructor.
std::mutex g_refreshMutex;
std::set<TAnimatedTexture40*> g_refreshSet;

// Restores the paletted and folded textures after a device reset; lives as long as the application's
// refresh list keeps it.
class TAT_TextureListener;
TAT_TextureListener* g_listener = nullptr;

class TAT_TextureListener : public TS50::TTask
{
public:
    ~TAT_TextureListener() override
    {
        // Once the listener is gone, the next JoinRefreshSet can make another.
        if (g_listener == this)
            g_listener = nullptr;
    }
    bool Run() override
    {
        TAnimatedTexture40::RefreshAll();
        // True keeps the listener in the list for the next reset.
        return true;
    }
};

bool UsableImage(const TTexturePtr& texture)
{
    return TS50::EnsureAssetLoaded(texture) && texture->IsLoaded();
}

// The left part of every row stays, the rest goes below, starting at row height.
std::vector<uint8_t> FoldPlane(const std::vector<uint8_t>& plane, int32_t width, int32_t height,
                               int32_t split, int32_t newWidth, uint8_t fill)
{
    // The result has twice the rows, and fill stays where no source value lands. With height 4,
    // split 6 and newWidth 6, the value at (7, 1) moves to (1, 5).
    std::vector<uint8_t> out(size_t(newWidth) * size_t(height) * 2, fill);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t value = plane[size_t(y) * width + x];
            if (x < split)
                out[size_t(y) * newWidth + x] = value;
            else if (x - split < newWidth)
                out[size_t(y + height) * newWidth + (x - split)] = value;
        }
    return out;
}
} // namespace

// Its address serves as the class's identity.
void TAnimatedTexture40::ClassId() {}

TAnimatedTexture40::TAnimatedTexture40() : m_frames(new TFrameSet40) {}

TAnimatedTexture40::~TAnimatedTexture40()
{
    // Erasing does nothing for a texture that never joined the set.
    std::lock_guard<std::mutex> lock(g_refreshMutex);
    g_refreshSet.erase(this);
}

TAnimatedTexture40Ptr TAnimatedTexture40::Get(const TSharedString& definitionName,
                                              const TSharedString& imageOverride,
                                              const TSharedString& maskOverride)
{
    // The overrides are part of the key, so one definition with two different images gives two
    // textures. "anim/hero" without overrides becomes "anim/hero::". Callers with the same key
    // share one object, current frame included.
    const TSharedString key = definitionName + ":" + imageOverride + ":" + maskOverride;
    TS50::TAssetManager* manager = TS50::GetAssetManager();
    if (manager)
        if (TAnimatedTexture40Ptr found = TS50::AssetCast<TAnimatedTexture40>(manager->FindAsset(key)))
            return found;

    TAnimatedTexture40Ptr texture = std::make_shared<TAnimatedTexture40>();
    texture->m_frames->definitionName = definitionName;
    // A failed texture dies here, and its cache entry with it.
    if (manager)
        manager->CacheAsset(key, texture);
    // LoadDefinition must come first: Prepare uses the image names, folder and frames it fills in.
    if (!texture->LoadDefinition(imageOverride, maskOverride) || !texture->Prepare())
        return nullptr;
    return texture;
}

bool TAnimatedTexture40::LoadDefinition(const TSharedString& imageOverride, const TSharedString& maskOverride)
{
    const TSharedString& name = m_frames->definitionName;
    // Tries the name as given, then with ".xml", then with ".anm"; the first file that exists is
    // read.
    TSharedString file = name;
    if (!TS50::FileExists(file))
        file = name + ".xml";
    if (!TS50::FileExists(file))
        file = name + ".anm";
    if (!TS50::FileExists(file))
        return false;
    if (!ReadAnimationDefinition40(file, *m_frames))
        return false;

    // The folder comes from the name as asked for and keeps its slash: "anim/hero" gives "anim/",
    // and a name without a slash gives an empty folder.
    const std::string text = name.CStr();
    const size_t slash = text.find_last_of("/\\");
    m_frames->folder =
        slash == std::string::npos ? TSharedString() : TSharedString(text.substr(0, slash + 1).c_str());
    // Applied after the definition is read, so that an override replaces the name found there.
    if (imageOverride.NotEmpty())
        m_frames->imageName = imageOverride;
    if (maskOverride.NotEmpty())
        m_frames->maskName = maskOverride;
    return true;
}

// The steps build on each other: the image is found, its palette data is read, wide sheets are
// folded, and the frame cache is made from the result. Folding has to follow the palette step
// because it rearranges the palette's planes too.
bool TAnimatedTexture40::Prepare()
{
    TFrameSet40& set = *m_frames;
    TTexturePtr image;
    if (set.maskName.NotEmpty())
    {
        // The definition's folder is tried first, then the name by itself.
        image = TS50::GetMaskedTexture(set.folder + set.imageName, set.folder + set.maskName);
        if (!UsableImage(image))
            image = TS50::GetMaskedTexture(set.imageName, set.maskName);
    }
    else
    {
        image = TS50::GetTexture(set.folder + set.imageName);
        if (!UsableImage(image))
            image = TS50::GetTexture(set.imageName);
    }
    if (!UsableImage(image))
        return false;
    m_image = image;

    // Neither option text contains the other, so both are looked for. Only "?palette" can bring
    // the name of a palette file.
    if (set.imageName.Find("?palettized") >= 0 || set.imageName.Find("?palette") >= 0)
    {
        JoinRefreshSet();
        SetUpPalette();
    }
    // Has to come before BuildCache: folding changes the frame positions that cached frames are
    // converted from.
    if (m_image->IsSlow())
    {
        JoinRefreshSet();
        Fold();
    }
    if (set.palette)
    {
        BuildCache();
        // Paletted frames are drawn from the cache, so the full image is let go. From here on
        // CopyRect, Lock, Clear and Save have no image to work on.
        m_image.reset();
        set.unfoldedImage.reset();
    }
    SetLoadState(kLoaded);
    return true;
}

// Combines two sources: colour indices and table come from the PNG file, alpha from the loaded
// image, which already has a mask applied if one was named.
void TAnimatedTexture40::SetUpPalette()
{
    TFrameSet40& set = *m_frames;
    std::unique_ptr<TPalettedImage40> palette(new TPalettedImage40);

    const int32_t imageWidth = m_image->GetWidth(), imageHeight = m_image->GetHeight();
    // Opaque is the starting value, so an image that cannot be locked counts as fully opaque.
    std::vector<uint8_t> alphas(size_t(std::max(imageWidth, 0)) * size_t(std::max(imageHeight, 0)), 255);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (m_image->Lock(&pixels, &pitch, 1))
    {
        // pitch counts pixels, not bytes, and the alpha is the top byte of a pixel.
        for (int32_t y = 0; y < imageHeight; ++y)
            for (int32_t x = 0; x < imageWidth; ++x)
                alphas[size_t(y) * imageWidth + x] = uint8_t(pixels[size_t(y) * pitch + x] >> 24);
        m_image->Unlock();
    }
    palette->alpha = m_image->HasAlpha();

    const std::string image = set.imageName.CStr();
    // Options after the "?" are not part of the file name. With folder "anim/",
    // "hero?palette=red.png" gives the picture "anim/hero.png".
    std::string picture = std::string(set.folder.CStr()) + image.substr(0, image.find('?'));
    if (picture.size() < 4 || picture.compare(picture.size() - 4, 4, ".png") != 0)
        picture += ".png";
    std::string paletteName;
    const size_t option = image.find("?palette");
    // The offset 9 skips the 8 characters of "?palette" and one separator. In
    // "hero?palette=red.png" the option is at 4, so the name starts at 13 and is "red.png".
    // Without the size check, "hero?palette" would make substr start past the end and throw.
    if (option != std::string::npos && option + 9 <= image.size())
    {
        const size_t start = option + 9;
        paletteName = image.substr(start, image.find('?', start) - start);
    }
    // A palette file named beside the definition, as its picture is.
    std::string paletteFile = paletteName;
    if (!paletteName.empty() && !TS50::FileExists(paletteName.c_str()) &&
        TS50::FileExists((std::string(set.folder.CStr()) + paletteName).c_str()))
        paletteFile = std::string(set.folder.CStr()) + paletteName;
    palette->pictureName = picture.c_str();
    palette->paletteName = paletteName.c_str();

    uint8_t* indices = nullptr;
    uint8_t* table = nullptr;
    uint32_t width = 0, height = 0;
    bool hasAlpha = false;
    if (!TS50::ReadPng(picture.c_str(), paletteFile.c_str(), true, indices, width, height, &hasAlpha, &table))
    {
        LogMessage("TAnimatedTexture40::[%s] was asked to be paletted but couldn't be.",
                   set.folder + set.imageName);
        // set.palette is still empty here, so the texture goes on as an ordinary full-colour one.
        return;
    }
    palette->width = int32_t(width);
    palette->height = int32_t(height);
    const size_t count = size_t(width) * size_t(height);
    if (table)
    {
        palette->indexData.assign(indices, indices + count);
        // Bytes are packed lowest first: 0x10, 0x20, 0x30, 0xFF become 0xFF302010.
        auto colours = std::make_shared<TColourTable40>(256);
        for (size_t i = 0; i < 256; ++i)
            (*colours)[i] = uint32_t(table[i * 4]) | uint32_t(table[i * 4 + 1]) << 8 |
                            uint32_t(table[i * 4 + 2]) << 16 | uint32_t(table[i * 4 + 3]) << 24;
        // Both pointers share one table. currentTable is the one ConvertRect reads and CachedFrame
        // uses as its key.
        palette->table = palette->currentTable = colours;
    }
    else
    {
        LogMessage("PICTURE [%s][%s] wasn't paletted!", palette->pictureName, palette->paletteName);
        // Without a table the indices are placeholders, and ConvertRect refuses to work while
        // currentTable is null.
        palette->indexData.assign(count, 0);
    }
    TS50::ReleasePngPixels(indices);
    TS50::ReleasePngPixels(table);

    // The image and the PNG may differ in size, so only their overlap is copied. With an image 100
    // wide and a picture 128 wide, columns 100 to 127 stay opaque.
    palette->alphaData.assign(count, 255);
    for (int32_t y = 0; y < std::min(imageHeight, palette->height); ++y)
        for (int32_t x = 0; x < std::min(imageWidth, palette->width); ++x)
            palette->alphaData[size_t(y) * palette->width + x] = alphas[size_t(y) * imageWidth + x];
    set.palette = std::move(palette);
}

// Turns a wide sheet into a narrower one of double height by moving the part right of a split
// column underneath the left part, and shifts the frames to match.
void TAnimatedTexture40::Fold()
{
    TFrameSet40& set = *m_frames;
    const int32_t width = m_image->GetWidth(), height = m_image->GetHeight();
    // Starts at the middle and moves to the right edge of a frame lying across it. For a width of
    // 1000, a frame at 480 that is 60 wide moves the split from 500 to 540, and the new width is
    // 540.
    int32_t split = width / 2;
    for (const TFrame40& frame : set.frames)
        if (frame.x < split && split < frame.x + frame.width)
            split = frame.x + frame.width;
    const int32_t newWidth = std::max(split, width - split), newHeight = 2 * height;
    // Kept for Refresh, which has to cut the original at the same column.
    set.splitColumn = split;
    for (TFrame40& frame : set.frames)
        if (frame.x >= split)
        {
            // With the split at 540 and a height of 300, a frame at (600, 20) goes to (60, 320).
            frame.x -= split;
            frame.y += height;
        }

    if (TPalettedImage40* palette = set.palette.get())
    {
        // Uses the palette's own width, which can differ from the image's. No folded texture is
        // needed here, because cached frames are converted from these planes.
        const int32_t foldedWidth = std::max(std::min(split, palette->width), palette->width - split);
        palette->indexData =
            FoldPlane(palette->indexData, palette->width, palette->height, split, foldedWidth, 0);
        palette->alphaData =
            FoldPlane(palette->alphaData, palette->width, palette->height, split, foldedWidth, 0);
        // The size changes after both planes are folded, since FoldPlane needs the old width and
        // height.
        palette->width = foldedWidth;
        palette->height *= 2;
        return;
    }
    TTexturePtr folded = TS50::CreateTexture(newWidth, newHeight, m_image->HasAlpha(), 0);
    if (!folded)
        return;
    const TRect left(0, 0, split, height), right(split, 0, width, height);
    m_image->CopyRect(0, 0, &left, folded);
    m_image->CopyRect(0, height, &right, folded);
    // The original stays alive so that Refresh can copy its two parts again.
    set.unfoldedImage = m_image;
    m_image = folded;
}

void TAnimatedTexture40::BuildCache()
{
    TFrameSet40& set = *m_frames;
    // Holds a quarter of the frames, or all of them when there are fewer than four: 10 frames give
    // 2 entries, 3 frames give 3, and none gives an empty cache.
    int32_t size = set.FrameCount() / 4;
    if (size == 0)
        size = set.FrameCount();
    set.cache.resize(size_t(size));
    for (TFrameCacheEntry40& entry : set.cache)
    {
        // No valid frame has index -1, so a new entry cannot be taken for a hit.
        entry.frameIndex = -1;
        entry.stamp = set.useCounter;
        entry.key.reset();
        // Made in the largest frame size, so that an entry can be reused for frames of different
        // sizes.
        entry.texture = TS50::CreateTexture(set.largestWidth, set.largestHeight, true, 0);
    }
}

// Needs a palette, a cache that is not empty and an index inside the table; Draw checks these
// before calling. A miss overwrites the entry that has gone unused longest.
TTexturePtr TAnimatedTexture40::CachedFrame(int32_t index)
{
    TFrameSet40& set = *m_frames;
    // Tables are compared by address. An entry holds on to its table, so a new table cannot turn
    // up at the same address and pass for the old one.
    const std::shared_ptr<const TColourTable40> key = set.palette->currentTable;
    for (TFrameCacheEntry40& entry : set.cache)
        if (entry.frameIndex == index && entry.key == key)
        {
            entry.stamp = set.useCounter++;
            return entry.texture;
        }
    TFrameCacheEntry40* oldest = &set.cache[0];
    // Age is the distance from the counter: at 9, stamps 4 and 7 give ages 5 and 2, and the first
    // entry is replaced.
    for (TFrameCacheEntry40& entry : set.cache)
        if (set.useCounter - entry.stamp > set.useCounter - oldest->stamp)
            oldest = &entry;
    const TFrame40& frame = set.frames[size_t(index)];
    ConvertRect(TRect(frame.x, frame.y, frame.x + frame.width, frame.y + frame.height), oldest->texture);
    oldest->frameIndex = index;
    oldest->key = key;
    oldest->stamp = set.useCounter++;
    return oldest->texture;
}

// Writes the rectangle's colours to the top left corner of destination. Pixels of a larger
// destination outside that area are left as they were.
bool TAnimatedTexture40::ConvertRect(const TRect& rect, const TTexturePtr& destination)
{
    const TPalettedImage40& palette = *m_frames->palette;
    if (!palette.currentTable || palette.currentTable->empty())
    {
        LogMessage("Tried to use a Paletted Texture with NULL PALETTE");
        return false;
    }
    if (!destination || destination->GetWidth() < rect.Width() || destination->GetHeight() < rect.Height())
        return false;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!destination->Lock(&pixels, &pitch, 2))
        return false;
    const TColourTable40& table = *palette.currentTable;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        uint32_t* row = pixels + size_t(y - rect.top) * pitch;
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            uint32_t colour = 0;
            // Positions outside the planes become 0, fully transparent, instead of being read out
            // of bounds.
            if (x >= 0 && y >= 0 && x < palette.width && y < palette.height)
            {
                const size_t at = size_t(y) * palette.width + x;
                const uint8_t index = palette.indexData[at];
                colour = index < table.size() ? table[index] : 0;
                // The table's own alpha is dropped for the one in the plane: 0xFF302010 with alpha
                // 0x80 becomes 0x80302010.
                colour = (colour & 0x00FFFFFFu) | uint32_t(palette.alphaData[at]) << 24;
            }
            row[x - rect.left] = colour;
        }
    }
    destination->Unlock();
    return true;
}

void TAnimatedTexture40::Draw(const TDrawParams& params)
{
    const TFrameSet40& set = *m_frames;
    const int32_t current = set.currentFrame;
    // Frame -1 means that nothing is shown.
    if (current < 0 || current >= set.FrameCount())
        return;
    const TFrame40& frame = set.frames[size_t(current)];
    // Adjustments go into a copy; the caller's parameters stay unchanged, and the tests below read
    // the flags as they were passed in.
    TDrawParams local = params;
    if (!(params.flags & TS50::kDrawRegistration))
    {
        local.flags |= TS50::kDrawRegistration;
        local.registration = TVec2(float(frame.registrationX), float(frame.registrationY));
        // Mirrored within the frame, not the sheet. A registration the caller gave is used as it
        // is.
        if (params.flags & TS50::kDrawFlipX)
            local.registration.x = float(frame.width) - local.registration.x;
        if (params.flags & TS50::kDrawFlipY)
            local.registration.y = float(frame.height) - local.registration.y;
    }
    if (frame.HasTransform())
    {
        const float* t = frame.transform;
        // The third row holds the offsets t[4] and t[5], the same place where DrawEx writes the
        // position.
        const TS50::TMat3 own(t[0], t[1], 0.0f, t[2], t[3], 0.0f, t[4], t[5], 1.0f);
        TS50::TMat3::Multiply(local.transform, own, local.transform);
    }
    if (frame.width == 0)
        return;
    const TRect frameRect(frame.x, frame.y, frame.x + frame.width, frame.y + frame.height);
    if (params.flags & TS50::kDrawSourceRect)
    {
        // The caller's rectangle is relative to the frame. For a frame at (64, 32) of size 20 by
        // 20, (10, 10, 30, 30) moves to (74, 42, 94, 62) and is cut to (74, 42, 84, 52), so
        // neighbouring frames on the sheet do not show.
        TRect source = params.sourceRect;
        source.Offset(frame.x, frame.y);
        local.sourceRect.Intersect(source, frameRect);
    }
    else
    {
        local.sourceRect = frameRect;
        local.flags |= TS50::kDrawSourceRect;
    }
    local.alpha *= frame.alpha;

    if (!set.cache.empty())
    {
        const TTexturePtr cached = CachedFrame(current);
        if (!cached)
            return;
        // A cached texture has its frame at the top left corner, so the sheet position is taken
        // off again: (74, 42) goes back to (10, 10) for a frame at (64, 32).
        local.sourceRect.Offset(-frame.x, -frame.y);
        cached->Draw(local);
    }
    else if (m_image)
    {
        m_image->Draw(local);
    }
}

void TAnimatedTexture40::DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags)
{
    TDrawParams params(TVec2(x, y), alpha, scale, flags);
    params.transform.Rotate(angle);
    Draw(params);
}

void TAnimatedTexture40::DrawEx(const TVec2& position, float alpha, float scaleX, float scaleY, float angle,
                                const TVec2* registration, const TColor* tint, uint32_t flags,
                                const TRect* source)
{
    TDrawParams params(position, alpha, 1.0f, flags);
    params.transform.Scale(scaleX, scaleY);
    // Written again after scaling, so that the position does not depend on what Scale did to the
    // third row.
    params.transform[2] = TS50::TVec3(position.x, position.y, 1.0f);
    params.transform.Rotate(angle);
    if (tint)
        params.tint = *tint;
    if (source)
    {
        params.sourceRect = *source;
        params.flags |= TS50::kDrawSourceRect;
    }
    // With null and no such flag passed in, Draw falls back to the frame's registration point. A
    // missing source likewise means the whole frame.
    if (registration)
    {
        params.registration = *registration;
        params.flags |= TS50::kDrawRegistration;
    }
    Draw(params);
}

void TAnimatedTexture40::DrawScaled(const TVec2& position, float alpha, float scale, float angle,
                                    const TVec2* registration, uint32_t flags)
{
    TDrawParams params(position, alpha, scale, flags);
    params.transform.Rotate(angle);
    if (registration)
    {
        params.registration = *registration;
        params.flags |= TS50::kDrawRegistration;
    }
    Draw(params);
}

void TAnimatedTexture40::CopyRect(int32_t x, int32_t y, const TRect* source, const TTexturePtr& destination)
{
    // Coordinates are those of the prepared sheet, not of the current frame. On a folded sheet the
    // right part lies below the left one.
    if (m_image)
        m_image->CopyRect(x, y, source, destination);
}

bool TAnimatedTexture40::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    if (m_image)
        return m_image->Lock(pixels, pitch, mode);
    *pixels = nullptr;
    *pitch = 0;
    return false;
}

void TAnimatedTexture40::Unlock()
{
    if (m_image)
        m_image->Unlock();
}

int32_t TAnimatedTexture40::GetWidth() const
{
    // The size is that of the current frame, so it can change with SetCurrentFrame. It is 0 while
    // no frame is shown.
    const TFrame40* frame = GetFrame(m_frames->currentFrame);
    return frame ? frame->width : 0;
}

int32_t TAnimatedTexture40::GetHeight() const
{
    const TFrame40* frame = GetFrame(m_frames->currentFrame);
    return frame ? frame->height : 0;
}

TSharedString TAnimatedTexture40::GetFileName() const
{
    // A paletted texture also answers "BLANK", as Prepare has released its image.
    return m_image ? m_image->GetFileName() : TSharedString("BLANK");
}

void TAnimatedTexture40::Clear()
{
    if (m_image)
        m_image->Clear();
}

bool TAnimatedTexture40::Save(const TSharedString& fileName, float quality)
{
    return m_image && m_image->Save(fileName, quality);
}

void TAnimatedTexture40::SetCurrentFrame(int32_t index)
{
    // An index outside the range is ignored and the previous frame stays.
    if (index >= -1 && index < m_frames->FrameCount())
        m_frames->currentFrame = index;
}

const TFrame40* TAnimatedTexture40::GetFrame(int32_t index) const
{
    if (index < 0 || index >= m_frames->FrameCount())
        return nullptr;
    return &m_frames->frames[size_t(index)];
}

TPoint TAnimatedTexture40::GetRegistrationPoint() const
{
    return TPoint(m_frames->imageRegistrationX, m_frames->imageRegistrationY);
}

TRect TAnimatedTexture40::GetFrameBounds(int32_t index) const
{
    const TFrame40* frame = GetFrame(index);
    if (!frame)
        return TRect(0, 0, 0, 0);
    // Relative to the registration point: a frame of 40 by 30 registered at (10, 5) gives (-10,
    // -5, 30, 25).
    TRect bounds(0, 0, frame->width, frame->height);
    bounds.Offset(-frame->registrationX, -frame->registrationY);
    return bounds;
}

TRect TAnimatedTexture40::GetBounds() const
{
    // Starts from frame 0 and not from an empty rectangle at the origin. A texture without frames
    // gives (0, 0, 0, 0).
    TRect bounds = GetFrameBounds(0);
    for (int32_t i = 1; i < m_frames->FrameCount(); ++i)
        bounds.Union(bounds, GetFrameBounds(i));
    return bounds;
}

void TAnimatedTexture40::JoinRefreshSet()
{
    {
        std::lock_guard<std::mutex> lock(g_refreshMutex);
        // Prepare may call this twice for one texture; the set keeps a single entry.
        g_refreshSet.insert(this);
    }
    TS50::IApplication* app = TS50::GetApplication();
    // Without an application no listener is made yet. The texture is in the set all the same, so a
    // listener made by a later call serves it too.
    if (!g_listener && app)
    {
        g_listener = new TAT_TextureListener;
        app->AddRefreshListener(g_listener);
    }
}

void TAnimatedTexture40::RefreshAll()
{
    std::vector<TAnimatedTexture40*> textures;
    {
        // The lock covers just the copying. JoinRefreshSet and the destructor take the same mutex,
        // which is not recursive, so calling out to Refresh while holding it could deadlock.
        std::lock_guard<std::mutex> lock(g_refreshMutex);
        textures.assign(g_refreshSet.begin(), g_refreshSet.end());
    }
    for (TAnimatedTexture40* texture : textures)
        texture->Refresh();
}

void TAnimatedTexture40::Refresh()
{
    TFrameSet40& set = *m_frames;
    if (set.palette && !set.cache.empty())
    {
        // An entry without a key no longer matches the current table, so its frame is converted
        // again the next time it is drawn.
        for (TFrameCacheEntry40& entry : set.cache)
            entry.key.reset();
    }
    else if (set.palette)
    {
        const TPalettedImage40& palette = *set.palette;
        if (m_image && m_image->GetWidth() == palette.width && m_image->GetHeight() == palette.height &&
            m_image->HasAlpha() == palette.alpha)
            ConvertRect(TRect(0, 0, palette.width, palette.height), m_image);
    }
    else if (set.unfoldedImage && m_image)
    {
        const int32_t width = set.unfoldedImage->GetWidth(), height = set.unfoldedImage->GetHeight();
        // Repeats the two copies made in Fold with the stored column. The frames were moved at
        // that time and must not be moved again.
        const TRect left(0, 0, set.splitColumn, height), right(set.splitColumn, 0, width, height);
        set.unfoldedImage->CopyRect(0, 0, &left, m_image);
        set.unfoldedImage->CopyRect(0, height, &right, m_image);
    }
}
} // namespace TS40
