// Engine-4.0 animated textures: a sprite sheet cut into frames by an XML or ".anm" definition.
#pragma once

#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TS40
{
using TS50::TColor;
using TS50::TDrawParams;
using TS50::TPoint;
using TS50::TRect;
using TS50::TSharedString;
using TS50::TTexture;
using TS50::TTexturePtr;
using TS50::TVec2;

struct TFrameAnchor40
{
    TSharedString name;
    int32_t x = 0, y = 0;
};

// No transform is marked by a = kNoTransform.
constexpr float kNoTransform = -10000000.0f;

struct TFrame40
{
    TSharedString name;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t registrationX = 0, registrationY = 0;
    std::vector<TFrameAnchor40> anchors;
    float transform[6] = {kNoTransform, 0, 0, 0, 0, 0};
    float alpha = 1.0f;

    bool HasTransform() const { return transform[0] != kNoTransform; }
};

using TColourTable40 = std::vector<uint32_t>;

// The indices and alphas of a paletted sheet and the colour table that turns them into pixels.
struct TPalettedImage40
{
    int32_t width = 0, height = 0;
    bool alpha = false;
    TSharedString pictureName, paletteName;
    std::vector<uint8_t> indexData, alphaData;
    // The table converted with; also the key of the frame cache, so a new table converts frames again.
    std::shared_ptr<const TColourTable40> currentTable;
    std::shared_ptr<const TColourTable40> table;
};

struct TFrameCacheEntry40
{
    int32_t frameIndex = -1;
    int32_t stamp = 0;
    std::shared_ptr<const TColourTable40> key;
    TTexturePtr texture;
};

struct TFrameSet40
{
    TSharedString sequenceName, sequenceSource;
    TSharedString definitionName;
    TSharedString imageName, maskName;
    TSharedString folder;
    TSharedString script;
    int32_t largestWidth = 0, largestHeight = 0;
    int32_t currentFrame = 0;
    int32_t imageRegistrationX = 0, imageRegistrationY = 0, imageWidth = 0, imageHeight = 0;
    std::vector<TFrame40> frames;
    TTexturePtr unfoldedImage;
    std::unique_ptr<TPalettedImage40> palette;
    int32_t useCounter = 0;
    std::vector<TFrameCacheEntry40> cache;
    int32_t splitColumn = 0;

    int32_t FrameCount() const { return static_cast<int32_t>(frames.size()); }
};

// Frame animations made for version 4.0 of the engine. The engine-4.0 sprite steps the current frame
// through the definition's Lua script; drawing shows that frame's rectangle of the sheet, placed by its
// registration point, faded by its alpha and moved by its transform. Paletted sheets ("?palette=" or
// "?palettized" in the image name) keep indices and convert frames through a colour table into a small
// least-recently-used cache; sheets held in system memory ("slow") are folded into a drawable texture
// half as wide and twice as high. Main thread only.
class TAnimatedTexture40 : public TTexture
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TAnimatedTexture40"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TAnimatedTexture40::ClassId || TTexture::IsKindOf(id);
    }

    TAnimatedTexture40();
    ~TAnimatedTexture40() override;

    // The live texture of the definition (cached under definition, ":", image, ":", mask), else a new one
    // read and prepared now; empty when the definition or its image cannot be read. Non-empty overrides
    // replace the definition's image and mask names.
    static std::shared_ptr<TAnimatedTexture40> Get(const TSharedString& definitionName,
                                                   const TSharedString& imageOverride,
                                                   const TSharedString& maskOverride);
    // Restores every paletted or folded texture after a device reset.
    static void RefreshAll();

    // The texture is made ready by Get, never by the loader.
    void Unload() override {}
    void Reload() override {}
    bool Load() override { return false; }

    using TTexture::Lock;
    void Draw(const TDrawParams& params) override;
    void DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags) override;
    void CopyRect(int32_t x, int32_t y, const TRect* source, const TTexturePtr& destination) override;
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    bool IsLocked() const override { return false; }
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    TSharedString GetFileName() const override;
    bool IsSlow() const override { return m_image && m_image->IsSlow(); }
    bool IsRenderTarget() const override { return m_image && m_image->IsRenderTarget(); }
    bool HasAlpha() const override { return m_image && m_image->HasAlpha(); }
    void Clear() override;
    bool Save(const TSharedString& fileName, float quality) override;
    bool GetUvRect(float*, float*, float*, float*, bool*) const override { return false; }

    // Angle in radians about the position; null pointers leave the registration point, tint and source
    // rectangle out.
    void DrawEx(const TVec2& position, float alpha, float scaleX, float scaleY, float angle,
                const TVec2* registration, const TColor* tint, uint32_t flags, const TRect* source);
    void DrawScaled(const TVec2& position, float alpha, float scale, float angle, const TVec2* registration,
                    uint32_t flags);

    // Stored only for -1 (no frame) and the frames of the table.
    void SetCurrentFrame(int32_t index);
    int32_t GetCurrentFrame() const { return m_frames->currentFrame; }
    int32_t GetFrameCount() const { return m_frames->FrameCount(); }
    // The frame of the index, null outside the table.
    const TFrame40* GetFrame(int32_t index) const;
    TSharedString GetScript() const { return m_frames->script; }
    TSharedString GetFolder() const { return m_frames->folder; }
    TPoint GetRegistrationPoint() const;
    TRect GetFrameBounds(int32_t index) const;
    TRect GetBounds() const;

    const TFrameSet40& GetFrameSet() const { return *m_frames; }
    const TTexturePtr& GetImage() const { return m_image; }

private:
    bool LoadDefinition(const TSharedString& imageOverride, const TSharedString& maskOverride);
    bool Prepare();
    void SetUpPalette();
    void Fold();
    void BuildCache();
    TTexturePtr CachedFrame(int32_t index);
    bool ConvertRect(const TRect& rect, const TTexturePtr& destination);
    void Refresh();
    void JoinRefreshSet();

    TTexturePtr m_image;
    std::unique_ptr<TFrameSet40> m_frames;
};

using TAnimatedTexture40Ptr = std::shared_ptr<TAnimatedTexture40>;

// Reads a definition file into a frame set: the XML form when the name contains ".xml", the binary form
// when it contains ".anm" (either ignoring case), both through the engine's animation readers, leniently:
// only a file without a "sequence" element fails. The script is the definition's own or the default one.
bool ReadAnimationDefinition40(const TSharedString& fileName, TFrameSet40& frames);
} // namespace TS40
