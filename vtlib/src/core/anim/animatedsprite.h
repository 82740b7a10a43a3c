// Sprites that play the timelines of an animated texture.
#pragma once

#include "core/anim/animatedtexture.h"
#include "core/render/sprite.h"

#include <functional>

namespace TS50
{
// A sprite showing one animated texture and stepping through one of its timelines. Sprites may share a
// texture: each keeps its own frame and writes it into the texture before drawing or measuring.
//
// Playing: a key frame shows its frame (-1 hides the sprite's picture) for its time, then goes on to the
// next key frame, or where its target says: a jump to the key frame of the index before its ";", a switch
// to the start of the named timeline. A Lua key frame hands its statement to the Lua handler when it is
// reached. A key frame of time -1 pauses the timeline there; after the last key frame the timeline starts
// again from its first.
class TAnimatedSprite : public TSprite
{
public:
    using TLuaHandler = std::function<void(const TSharedString& statement)>;

    static void ClassId();
    static std::shared_ptr<TAnimatedSprite> Create(int32_t layer,
                                                   const TAnimatedTexturePtr& texture = nullptr);
    explicit TAnimatedSprite(int32_t layer);

    TSharedString GetClassName() const override { return "TAnimatedSprite"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TAnimatedSprite::ClassId || TSprite::IsKindOf(id);
    }

    // Only animated textures are taken; anything else (none included) leaves the sprite as it was.
    void SetTexture(const TTexturePtr& texture) override;
    // The animation of a definition name (through the asset manager); a name that gives none keeps the
    // old texture and answers false.
    bool SetAnimation(const TSharedString& name);
    TAnimatedTexturePtr GetAnimatedTexture() const { return m_animation; }

    // Starts the timeline at its first key frame; false, and nothing changes, when the texture has none of
    // that name.
    bool Play(const TSharedString& timeline);
    void Stop() { m_playing = false; }
    // False once stopped or paused on a key frame of time -1.
    bool IsPlaying() const { return m_playing; }
    TKeyFramedAnimationPtr GetTimeline() const { return m_timeline; }
    int32_t GetKeyFrame() const { return m_keyFrame; }
    // Moves the timeline on by that many milliseconds.
    void Advance(int32_t ms);

    // The frame this sprite shows: -1 hides; other values outside the texture's frames are ignored.
    void SetFrame(int32_t frame);
    int32_t GetFrame() const { return m_frame; }

    void SetLuaHandler(TLuaHandler handler) { m_luaHandler = std::move(handler); }

    void DrawSelf(const TDrawParams& params) override;
    TRect GetRect(const TDrawParams& parentParams, int32_t depth) override;

private:
    // Shows key frame index of the current timeline and runs its statement.
    void Enter(int32_t index);
    // The key frame that follows the current one, switching timelines when it says so.
    int32_t Next();
    void ApplyFrame() const;

    TAnimatedTexturePtr m_animation;
    TKeyFramedAnimationPtr m_timeline;
    int32_t m_keyFrame = 0;
    int32_t m_elapsed = 0; // milliseconds into the current key frame
    int32_t m_frame = 0;
    bool m_playing = false;
    TLuaHandler m_luaHandler;
};

using TAnimatedSpritePtr = std::shared_ptr<TAnimatedSprite>;
} // namespace TS50
