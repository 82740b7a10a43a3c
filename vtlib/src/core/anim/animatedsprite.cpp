// Animated sprites: timeline playback and drawing their own frame of a shared animated texture.
#include "core/anim/animatedsprite.h"

#include "core/asset/assetmanager.h"

namespace TS50
{
void TAnimatedSprite::ClassId() {}

TAnimatedSprite::TAnimatedSprite(int32_t layer) : TSprite(layer) {}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int32_t layer, const TAnimatedTexturePtr& texture)
{
    std::shared_ptr<TAnimatedSprite> sprite = std::make_shared<TAnimatedSprite>(layer);
    if (texture)
        sprite->SetTexture(texture);
    return sprite;
}

void TAnimatedSprite::SetTexture(const TTexturePtr& texture)
{
    TAnimatedTexturePtr animation = AsAnimatedTexture(texture);
    if (!animation)
        return;
    TSprite::SetTexture(animation);
    m_animation = animation;
    m_timeline.reset();
    m_playing = false;
    m_frame = 0;
}

bool TAnimatedSprite::SetAnimation(const TSharedString& name)
{
    TAssetManager* manager = GetAssetManager();
    if (!manager || name.IsEmpty())
        return false;
    TAnimatedTexturePtr animation =
        AsAnimatedTexture(AssetCast<TTexture>(manager->LoadAsset(name, true, true)));
    if (!animation || animation->GetLoadState() != TAsset::kLoaded)
        return false;
    // Frames cut now rather than by the first draw, inside a frame.
    animation->WaitForFrames();
    SetTexture(animation);
    return true;
}

bool TAnimatedSprite::Play(const TSharedString& name)
{
    if (!m_animation)
        return false;
    TKeyFramedAnimationPtr timeline = m_animation->GetTimeline(name);
    if (!timeline || timeline->GetKeyFrames().IsEmpty())
        return false;
    m_timeline = timeline;
    m_playing = true;
    Enter(0);
    return true;
}

void TAnimatedSprite::Enter(int32_t index)
{
    const std::vector<T2dKeyFrame>& keys = m_timeline->GetKeyFrameArray();
    m_keyFrame = index;
    m_elapsed = 0;
    const T2dKeyFrame& key = keys[size_t(index)];
    SetFrame(key.frame);
    if (key.time == T2dKeyFrame::kPause)
        m_playing = false;
    if (key.targetKind == T2dKeyFrame::kTargetLua && m_luaHandler)
    {
        // The handler may play another timeline; keep this one alive until it returns.
        TKeyFramedAnimationPtr keep = m_timeline;
        m_luaHandler(key.target);
    }
}

int32_t TAnimatedSprite::Next()
{
    const std::vector<T2dKeyFrame>& keys = m_timeline->GetKeyFrameArray();
    const T2dKeyFrame& key = keys[size_t(m_keyFrame)];
    const int32_t count = int32_t(keys.size());
    if (key.targetKind == T2dKeyFrame::kTargetJump)
    {
        // "index;name" or a bare index; an index past the list starts it again.
        const int32_t index = key.target.ToInt();
        return index >= 0 && index < count ? index : 0;
    }
    if (key.targetKind == T2dKeyFrame::kTargetTimeline)
        if (TKeyFramedAnimationPtr other = m_animation->GetTimeline(key.target))
            if (!other->GetKeyFrames().IsEmpty())
            {
                m_timeline = other;
                return 0;
            }
    return m_keyFrame + 1 < count ? m_keyFrame + 1 : 0;
}

void TAnimatedSprite::Advance(int32_t ms)
{
    if (!m_playing || !m_timeline || ms <= 0)
        return;
    m_elapsed += ms;
    // Key frames of no time that jump among themselves must not hold the caller up: a bounded number of
    // steps per call, after which the rest of the time is dropped.
    int32_t steps = 4 * m_timeline->GetKeyFrames().Size() + 16;
    while (m_playing && steps-- > 0)
    {
        const T2dKeyFrame& key = m_timeline->GetKeyFrameArray()[size_t(m_keyFrame)];
        if (m_elapsed < key.time)
            return;
        const int32_t rest = m_elapsed - key.time;
        Enter(Next());
        m_elapsed = rest;
    }
    if (m_playing)
        m_elapsed = 0;
}

void TAnimatedSprite::SetFrame(int32_t frame)
{
    if (frame == -1 || (m_animation && frame >= 0 && frame < m_animation->GetFrameCount()))
        m_frame = frame;
}

void TAnimatedSprite::ApplyFrame() const
{
    if (m_animation)
        m_animation->SetFrame(m_frame);
}

void TAnimatedSprite::DrawSelf(const TDrawParams& params)
{
    ApplyFrame();
    TSprite::DrawSelf(params);
}

TRect TAnimatedSprite::GetRect(const TDrawParams& parentParams, int32_t depth)
{
    ApplyFrame();
    return TSprite::GetRect(parentParams, depth);
}
} // namespace TS50
