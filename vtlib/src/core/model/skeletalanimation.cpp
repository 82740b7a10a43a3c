// Skeletal animations: reading, writing and sampling key channels.
#include "core/model/skeletalanimation.h"

#include "core/base/quaternion.h"
#include "core/model/itemnames.h"
#include "core/p3d/p3dconvert.h"
#include "core/p3d/skeletalanimation.pb.h"

#include <cmath>

namespace TS50
{
// Stores per-node key channels, samples them at a time and converts them from and to P3D messages.
// Reading pads each channel's translation and scale lists to the number of rotation keys, and
// sampling relies on that by using one index for all three lists. Time becomes a key position
// through a single rate, derived from the key count and the length and shared by all channels. The
// cast at the end is how skeleton posing picks out the animations it can sample.
void T3dAnimation::ClassId() {}
void TSkeletalAnimation::ClassId() {}

// The channels are stored as given, without padding. Sample needs translation and scale lists at
// least as long as the rotation keys, so callers that don't use ReadAnimationChannel must ensure
// it.
TSkeletalAnimation::TSkeletalAnimation(const TSharedString& name,
                                       const std::vector<TAnimationChannel>& channels, float length)
    : T3dAnimation(name), m_channels(channels), m_length(length)
{
    SetLoadState(kLoaded);
}

int TSkeletalAnimation::GetKeyCount() const
{
    // Single-key channels are constant and say nothing about spacing, so they are passed over:
    // channels with 1, 30 and 30 keys give 30.
    for (const TAnimationChannel& channel : m_channels)
        if (channel.rotationKeys.size() >= 2)
            return int(channel.rotationKeys.size());
    return 0;
}

float TSkeletalAnimation::GetKeyRate() const
{
    // 30 keys over 2 seconds give 15 keys per second. With a zero length the result is not finite,
    // which Sample checks for.
    return float(GetKeyCount()) / m_length;
}

bool TSkeletalAnimation::Sample(const TSharedString& node, float time, TVec4* rotation, TVec3* translation,
                                TVec3* scale) const
{
    const float duration = GetDuration();
    float t = time < duration ? time : duration;
    // The negated test also catches NaN, which fails every comparison, as well as negative times
    // and lengths.
    if (!(t > 0.0f))
        t = 0.0f;
    const TAnimationChannel* channel = nullptr;
    // When several channels carry the same node name, the first one is used.
    for (const TAnimationChannel& c : m_channels)
        if (c.nodeName.Compare(node) == 0)
        {
            channel = &c;
            break;
        }
    // A channel without keys has no pose to give.
    if (!channel || channel->rotationKeys.empty())
        return false;
    const int n = int(channel->rotationKeys.size());
    if (n == 1)
    {
        *rotation = channel->rotationKeys[0];
        *translation = channel->translationKeys[0];
        *scale = channel->scaleKeys[0];
        return true;
    }
    // A zero length gives no finite rate: the first key holds.
    const float rate = GetKeyRate();
    // With 5 keys over 2 seconds the rate is 2.5, so time 1.0 gives position 2.5: halfway between
    // keys 2 and 3.
    const double pos = std::isfinite(rate) ? double(t) * double(rate) : 0.0;
    const int k = int(pos);
    // The clamps matter at the end and for channels with fewer keys than the one that set the
    // rate. In the 5-key example, times from 1.6 to 2.0 give positions 4 to 5, so both indices
    // become 4 and the last key holds; it does not blend back to the first.
    const int i0 = std::min(k, n - 1);
    const int i1 = std::min(i0 + 1, n - 1);
    if (i0 == i1)
    {
        *rotation = channel->rotationKeys[size_t(i0)];
        *translation = channel->translationKeys[size_t(i0)];
        *scale = channel->scaleKeys[size_t(i0)];
        return true;
    }
    // A clamped index has already returned above, so i0 equals the whole part of pos and f is the
    // fraction left over.
    const float f = float(pos - i0);
    TQuat q;
    TQuat::Slerp(q, TQuat(channel->rotationKeys[size_t(i0)]), TQuat(channel->rotationKeys[size_t(i1)]), f);
    *rotation = q;
    *translation =
        channel->translationKeys[size_t(i0)] * (1.0f - f) + channel->translationKeys[size_t(i1)] * f;
    *scale = channel->scaleKeys[size_t(i0)] * (1.0f - f) + channel->scaleKeys[size_t(i1)] * f;
    return true;
}

void TSkeletalAnimation::WriteMessage(TsProtoBuf::SkeletalAnimation* message) const
{
    message->set_name(GetName().CStr());
    // The key rate is not written; it follows again from the key count and this length.
    message->set_length(GetDuration());
    for (const TAnimationChannel& channel : m_channels)
        WriteAnimationChannel(channel, message->add_channels());
}

TSkeletalAnimation::TAnimationChannel
ReadAnimationChannel(const TsProtoBuf::SkeletalAnimation_AnimationChannel& message)
{
    TSkeletalAnimation::TAnimationChannel channel;
    channel.nodeName = TSharedString(message.bone_name().data(), int(message.bone_name().size()));
    // The rotation keys set the length of the channel. Translation and scale keys beyond that
    // number are not read.
    const int n = message.rotation_keys_size();
    channel.rotationKeys.resize(size_t(n), TVec4(0, 0, 0, 0));
    channel.translationKeys.resize(size_t(n), TVec3(0, 0, 0));
    channel.scaleKeys.resize(size_t(n), TVec3(1, 1, 1));
    for (int i = 0; i < n; ++i)
    {
        // A key without a value keeps its zero fill but also its place, so later keys don't move
        // in time.
        if (message.rotation_keys(i).has_value())
            FromP3d(message.rotation_keys(i).value(), &channel.rotationKeys[size_t(i)]);
        // Short translation and scale lists hold their last key.
        if (message.translation_keys_size() > 0)
            FromP3d(message.translation_keys(std::min(i, message.translation_keys_size() - 1)),
                    &channel.translationKeys[size_t(i)]);
        if (message.scale_keys_size() > 0)
            FromP3d(message.scale_keys(std::min(i, message.scale_keys_size() - 1)),
                    &channel.scaleKeys[size_t(i)]);
    }
    return channel;
}

void WriteAnimationChannel(const TSkeletalAnimation::TAnimationChannel& channel,
                           TsProtoBuf::SkeletalAnimation_AnimationChannel* message)
{
    message->set_bone_name(channel.nodeName.CStr());
    for (size_t i = 0; i < channel.rotationKeys.size(); ++i)
    {
        // mutable_value marks the value as present, which ReadAnimationChannel tests before it
        // reads the key.
        ToP3d(channel.rotationKeys[i], message->add_rotation_keys()->mutable_value());
        // Short lists are filled with neutral values here, not with their last key as in reading.
        ToP3d(i < channel.translationKeys.size() ? channel.translationKeys[i] : TVec3(0, 0, 0),
              message->add_translation_keys());
        ToP3d(i < channel.scaleKeys.size() ? channel.scaleKeys[i] : TVec3(1, 1, 1),
              message->add_scale_keys());
    }
}

std::shared_ptr<TAnimation> CreateSkeletalAnimationFromMessage(const TSharedString& baseName,
                                                               const TsProtoBuf::SkeletalAnimation& message)
{
    std::vector<TSkeletalAnimation::TAnimationChannel> channels;
    channels.reserve(size_t(message.channels_size()));
    // A message without channels still gives an animation, one whose Sample returns false for
    // every node.
    for (const auto& channel : message.channels())
        channels.push_back(ReadAnimationChannel(channel));
    const TSharedString name(message.name().data(), int(message.name().size()));
    auto animation = std::make_shared<TSkeletalAnimation>(name, channels, message.length());
    // The registered object and the returned one are the same, so a change through one is seen
    // through the other.
    CacheContainerItem(baseName, name, animation);
    return animation;
}

std::shared_ptr<T3dAnimation> AsT3dAnimation(const TAssetPtr& asset)
{
    return AssetCast<T3dAnimation>(asset);
}
} // namespace TS50
