// Animated textures: the frames of one sheet image, drawn one at a time, with the definition's timelines.
#pragma once

#include "core/anim/animdefinition.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/render/texture.h"

#include <memory>
#include <vector>

namespace TS50
{
class TTextureAtlas;

// The state of one animated texture: its definition and what loading made of it.
struct TAnimSequence : TAnimDefinition
{
    TSharedString fileName;   // the asset name with its options; frame proxies are named after it
    TSharedString folder;     // the file name up to its last "/" or "\"
    int32_t currentFrame = 0; // -1 draws nothing
    std::vector<TTexturePtr> frameTextures; // one per frame, from the atlas
    bool sheetAlpha = false;                // the sheet's alpha, remembered for when the sheet has gone
    bool keepSheet = false; // "keepsurface": the sheet stays after the atlas has copied the frames
    std::shared_ptr<TTextureAtlas> atlas; // the private atlas; none with "proxyload"
    TTexturePtr sheet;
};

// The texture behind every animation definition (".xml", ".anm"). Unless loaded with "proxyload", it owns
// an atlas that cuts its frames out of the sheet into proxies "<file name>[<index>]", and it draws through
// them. Name options: "keepsurface", "proxyload", "image=<sheet>" and the sheet's own image options.
// Every query that needs the frames waits for the load first.
class TAnimatedTexture : public TTexture
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TAnimatedTexture::ClassId || TTexture::IsKindOf(id);
    }
    ~TAnimatedTexture() override;

    // A new texture cached under the name, with its atlas started (loaded now when asked).
    static std::shared_ptr<TAnimatedTexture> Create(const TSharedString& name, bool loadNow);

    // The definition, then the sheet image.
    bool Load() override;
    bool LoadDefinition(const TSharedString& imageOverride, const TSharedString& maskOverride);
    bool LoadImage();

    // The current frame under params: its registration point unless params bring one, its transform
    // first, its alpha times the draw's.
    void Draw(const TDrawParams& params) override;
    // Draws inside or outside a 2D block alike.
    void DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags) override;
    void CopyRect(int32_t x, int32_t y, const TRect* source, const TTexturePtr& destination) override;
    using TTexture::Lock;
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    // The current frame's size; 0 without one.
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    TSharedString GetFileName() const override { return m_sequence->fileName; }
    bool IsSlow() const override;
    bool IsRenderTarget() const override;
    bool HasAlpha() const override;
    void Clear() override;
    bool Save(const TSharedString& fileName, float quality) override;
    bool GetUvRect(float* umin, float* vmin, float* du, float* dv, bool* rotated) const override;

    int32_t GetFrameCount() const;
    // -1 hides the texture; an index below -1 or not below the frame count is ignored.
    void SetFrame(int32_t index);
    int32_t GetFrame() const { return m_sequence->currentFrame; }
    // (0, 0) outside [0, frame count).
    TPoint GetRegistrationPoint(int32_t index) const;
    // (x, y, x + w, y + h) of the frame in the sheet; empty outside [0, frame count).
    TRect GetFrameRect(int32_t index) const;
    // The current frame's texture (an atlas entry), or none.
    TTexturePtr GetCurrentFrameTexture() const;
    // Waits for the load, then for the atlas.
    void WaitForFrames() const;
    // Takes the frame textures "<prefix>[<i>]" from the asset cache (the file name when prefix is empty).
    void CollectFrameTextures(const TSharedString& prefix = TSharedString());

    // The timeline of that name, or none.
    TKeyFramedAnimationPtr GetTimeline(const TSharedString& name) const;
    const TTimelineMap& GetTimelines() const { return m_sequence->timelines; }
    const TAnimSequence& GetSequence() const { return *m_sequence; }

    // For the atlas that copies the frames: the sheet, and letting it go unless "keepsurface" was asked.
    TTexturePtr GetSheet() const { return m_sequence->sheet; }
    void ReleaseSheet();

protected:
    // Textures are made by Create; derived ones (test doubles) fill the sequence themselves.
    explicit TAnimatedTexture(const TSharedString& name);
    TAnimSequence& GetMutableSequence() { return *m_sequence; }

private:
    bool HasFrame(int32_t index) const { return index >= 0 && index < int32_t(m_sequence->frames.size()); }
    // The sheet when there is one, else the current frame's texture.
    TTexturePtr PixelSource() const;

    std::unique_ptr<TAnimSequence> m_sequence;
};

using TAnimatedTexturePtr = std::shared_ptr<TAnimatedTexture>;

std::shared_ptr<TAnimatedTexture> AsAnimatedTexture(const TTexturePtr& texture);

// The asset manager's loader for ".xml" and ".anm" names (also used by atlases for the animations their
// lists name): the cached texture of the name, else a new one; none when a "mask=" option names no image.
std::shared_ptr<TAnimatedTexture> LoadAnimatedTexture(const TSharedString& name, bool loadNow);

// Registers LoadAnimatedTexture with the asset manager for "xml" and "anm".
void RegisterAnimationFactories();
} // namespace TS50
