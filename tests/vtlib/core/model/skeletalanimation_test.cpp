// Skeletal animations: key counts and rates, sampling with clamping and blending, reading and writing.
#include "core/anim/keyframedanimation.h"
#include "core/model/skeletalanimation.h"
#include "core/p3d/skeletalanimation.pb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace TS50;

namespace
{
using TChannel = TSkeletalAnimation::TAnimationChannel;

// A channel whose key i has the translation (i, 0, 0), scale (1, 1, 1) and the identity rotation.
TChannel Ramp(const char* node, int keys)
{
    TChannel c;
    c.nodeName = node;
    for (int i = 0; i < keys; ++i)
    {
        c.rotationKeys.push_back(TVec4(0, 0, 0, 1));
        // x equals the key's index, so a sampled x tells the position among the keys: 1.5 lies
        // halfway between keys 1 and 2.
        c.translationKeys.push_back(TVec3(float(i), 0, 0));
        c.scaleKeys.push_back(TVec3(1, 1, 1));
    }
    return c;
}

// Samples one node and returns the x of its translation. The start value -99 is none that Ramp
// produces, so it stands out if Sample leaves its outputs alone; the expectation is not fatal and
// the function still returns.
float SampleX(const TSkeletalAnimation& a, const char* node, float time)
{
    TVec4 q;
    TVec3 t(-99, -99, -99), s;
    EXPECT_TRUE(a.Sample(node, time, &q, &t, &s)) << node << " at " << time;
    return t.x;
}
} // namespace

TEST(SkeletalAnimationTest, KeysAreSpacedEvenlyOverTheLengthAndClamped)
{
    const TSkeletalAnimation a("walk", {Ramp("Hip", 5)}, 2.0f);
    EXPECT_EQ(5, a.GetKeyCount());
    // The rate is the key count over the length, 5 / 2.0 = 2.5, not the number of gaps over the
    // length.
    EXPECT_FLOAT_EQ(2.5f, a.GetKeyRate());
    struct TCase
    {
        float time, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Time 0.6 falls at 0.6 * 2.5 = 1.5. The last key, 4, is reached at 1.6 and held to the end,
    // so 3.0 gives 4 as well, and negative times give key 0. NaN, which fails every ordered
    // comparison, must end at the last key and not at a wild index.
    for (const TCase& c : {TCase{0.6f, 1.5f}, TCase{1.6f, 4.0f}, TCase{3.0f, 4.0f}, TCase{-1.0f, 0.0f},
                           TCase{0.0f, 0.0f}, TCase{nan, 4.0f}})
        EXPECT_NEAR(c.expected, SampleX(a, "Hip", c.time), 1e-5f) << c.time;
}

TEST(SkeletalAnimationTest, KeyCountComesFromTheFirstChannelWithTwoKeys)
{
    // Channel A sets a rate of 5 keys per unit of time for both channels. B therefore stands at
    // 0.2 * 5 = 1 at time 0.2 and at its last key, 2, from 0.4 on.
    const TSkeletalAnimation shortSecond("a", {Ramp("A", 5), Ramp("B", 3)}, 1.0f);
    EXPECT_EQ(5, shortSecond.GetKeyCount());
    // B reaches its last key at 0.4 of the length and holds it.
    EXPECT_NEAR(2.0f, SampleX(shortSecond, "B", 0.4f), 1e-5f);
    EXPECT_NEAR(2.0f, SampleX(shortSecond, "B", 0.9f), 1e-5f);
    EXPECT_NEAR(1.0f, SampleX(shortSecond, "B", 0.2f), 1e-5f);

    // A has one key and is passed over, so the count of 4 comes from B.
    const TSkeletalAnimation singleFirst("b", {Ramp("A", 1), Ramp("B", 4)}, 1.0f);
    EXPECT_EQ(4, singleFirst.GetKeyCount());
    // A single key answers at every time.
    for (float t : {0.0f, 0.3f, 5.0f})
        EXPECT_EQ(0.0f, SampleX(singleFirst, "A", t));
}

TEST(SkeletalAnimationTest, UnknownNodesEmptyChannelsAndZeroLengthAnswerSafely)
{
    TChannel empty;
    empty.nodeName = "Empty";
    const TSkeletalAnimation a("a", {Ramp("Hip", 3), empty}, 1.0f);
    // The value 7 marks the outputs, so that a failed Sample can be seen to have written nothing.
    TVec4 q(7, 7, 7, 7);
    TVec3 t(7, 7, 7), s(7, 7, 7);
    // Node names are case-sensitive; untouched outputs when nothing answers.
    EXPECT_FALSE(a.Sample("hip", 0.5f, &q, &t, &s));
    EXPECT_FALSE(a.Sample("Empty", 0.5f, &q, &t, &s));
    EXPECT_EQ(7.0f, t.x);

    // A length of zero gives no rate to divide by; the first key, with x = 0, is expected even at
    // time 1.
    const TSkeletalAnimation still("still", {Ramp("Hip", 3)}, 0.0f);
    EXPECT_EQ(0.0f, SampleX(still, "Hip", 1.0f));
}

TEST(SkeletalAnimationTest, RotationsTakeTheShortWay)
{
    TChannel c = Ramp("Hip", 2);
    const float h = std::sqrt(0.5f);
    // The second key is the first one negated. A plain mix would shrink to the zero quaternion
    // halfway between them, so Sample has to flip one sign before blending. With two keys over
    // length 1 the times 0.1, 0.25 and 0.4 lie at 0.2, 0.5 and 0.8 of the way.
    c.rotationKeys = {TVec4(0, 0, h, h), TVec4(0, 0, -h, -h)};
    const TSkeletalAnimation a("a", {c}, 1.0f);
    for (float time : {0.1f, 0.25f, 0.4f})
    {
        TVec4 q;
        TVec3 t, s;
        ASSERT_TRUE(a.Sample("Hip", time, &q, &t, &s));
        // q and -q are one rotation: the blend stays on it.
        EXPECT_NEAR(1.0f, std::fabs(Dot(q, TVec4(0, 0, h, h))), 1e-4f) << time;
    }
}

TEST(SkeletalAnimationTest, MessagesReadPaddedChannelsAndWriteThemBack)
{
    TsProtoBuf::SkeletalAnimation message;
    message.set_name("wave");
    message.set_length(1.5f);
    TsProtoBuf::SkeletalAnimation_AnimationChannel* c = message.add_channels();
    c->set_bone_name("Arm");
    for (int i = 0; i < 3; ++i)
    {
        TsProtoBuf::Vec4* q = c->add_rotation_keys()->mutable_value();
        q->set_x(0), q->set_y(0), q->set_z(0), q->set_w(1);
    }
    // One translation and no scale for three rotation keys: the last given key holds, scales are 1.
    TsProtoBuf::Vec3* t = c->add_translation_keys();
    t->set_x(4), t->set_y(5), t->set_z(6);
    const std::shared_ptr<TAnimation> read = CreateSkeletalAnimationFromMessage("models/x", message);
    const std::shared_ptr<T3dAnimation> a = AsT3dAnimation(read);
    ASSERT_NE(nullptr, a);
    TVec4 q;
    TVec3 tr, s;
    // Three keys over 1.5 make 2 per unit, so 1.2 falls at 2.4 and is clamped to key 2. That key
    // has no translation or scale of its own in the message and answers with the padded ones.
    ASSERT_TRUE(a->Sample("Arm", 1.2f, &q, &tr, &s));
    EXPECT_EQ(4.0f, tr.x);
    EXPECT_EQ(6.0f, tr.z);
    EXPECT_EQ(1.0f, s.y);
    EXPECT_EQ(1.5f, read->GetDuration());
    EXPECT_EQ(TSharedString("TSkeletalAnimation"), read->GetClassName());

    // Writing gives back the padded channel: one translation and no scale went in, three of each
    // come out.
    TsProtoBuf::SkeletalAnimation written;
    read->WriteMessage(&written);
    EXPECT_EQ("wave", written.name());
    EXPECT_EQ(1.5f, written.length());
    ASSERT_EQ(1, written.channels_size());
    EXPECT_EQ("Arm", written.channels(0).bone_name());
    EXPECT_EQ(3, written.channels(0).rotation_keys_size());
    ASSERT_EQ(3, written.channels(0).translation_keys_size());
    EXPECT_EQ(5.0f, written.channels(0).translation_keys(2).y());
    EXPECT_EQ(3, written.channels(0).scale_keys_size());
}

TEST(SkeletalAnimationTest, OnlyThreeDimensionalAnimationsAnswerAsSuch)
{
    // A keyframed animation that is not skeletal and a null pointer both give null, so callers
    // need no check of their own before asking.
    EXPECT_EQ(nullptr, AsT3dAnimation(std::make_shared<TKeyFramedAnimation>("flip", 1000, 100)));
    EXPECT_EQ(nullptr, AsT3dAnimation(nullptr));
    auto skeletal = std::make_shared<TSkeletalAnimation>("a", std::vector<TChannel>{}, 1.0f);
    // The same object comes back, not a copy.
    EXPECT_EQ(skeletal, AsT3dAnimation(skeletal));
    EXPECT_TRUE(skeletal->IsKindOf(&TAnimation::ClassId));
    EXPECT_TRUE(skeletal->IsKindOf(&TAsset::ClassId));
    // An animation built in memory counts as loaded at once, even without channels.
    EXPECT_EQ(TAsset::kLoaded, skeletal->GetLoadState());
}
