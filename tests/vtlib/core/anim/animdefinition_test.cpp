// The XML and ".anm" animation definition readers and the ".anm" writer.
#include "core/anim/animdefinition.h"
#include "vtlib/core/render/rendertestsupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>

using namespace TS50;

namespace
{
// The parse result is not looked at: text that yields no document element is left to the reader,
// which reports a missing sequence node. The fixed path matters because the reader puts it into
// its log messages, which the tests match.
bool ReadXml(const char* text, TAnimDefinition& out, const TAnimReadOptions& options = TAnimReadOptions())
{
    TiXmlDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    return ReadAnimationXml(document, "anims/bird.xml", out, options);
}

bool ReadAnm(const std::string& bytes, TAnimDefinition& out)
{
    // The length goes with the pointer, since the binary form contains zero bytes and cannot be
    // measured as text.
    return ReadAnimationAnm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// The frames build on each other: the first sets a registration point and a transform, the second
// leaves both out and so inherits them, and the third replaces them. The second also has an odd
// height and an empty alpha, and the third has no width or height.
const char* const kBird = R"(<sequence name="bird" source="drawn">
  <img name="bird.png" mask="birdmask.png" regx="3" w="64" h="32"/>
  <framelist>
    <frame x="0" y="0" w="16" h="20" name="up" regx="5" regy="7" alpha="0.5" xform="2 0 0 2">
      <anchor name="beak" x="14" y="4"/><anchor name="tail"/>
    </frame>
    <frame x="16" y="0" w="24" h="12px" alpha=""/>
    <frame x="40" regx="1" xform="1 0 0 1 3 4"/>
  </framelist>
</sequence>)";

// The shared input of the binary tests. The frames differ on purpose: one has a name, an anchor
// and an alpha, the other a transform, so both the present and the absent form of these fields get
// written. The widest frame is the second (11) and the tallest the first (12).
TAnimDefinition TwoFrameDefinition()
{
    TAnimDefinition d;
    d.sequenceName = "flag";
    d.source = "tools";
    d.imageName = "flag.png";
    d.regx = 1;
    d.regy = 2;
    d.w = 30;
    d.h = 40;
    d.frames.resize(2);
    d.frames[0].w = 10;
    d.frames[0].h = 12;
    d.frames[0].regx = 4;
    d.frames[0].alpha = 0.25f;
    d.frames[0].name = "a";
    d.frames[0].anchors.push_back({"pole", 1, 2});
    d.frames[1].x = 10;
    d.frames[1].w = 11;
    d.frames[1].h = 9;
    d.frames[1].transform[0] = 2.0f;
    d.frames[1].transform[3] = 2.0f;
    return d;
}
} // namespace

TEST(AnimDefinitionTest, XmlAttributesDefaultsAndInheritance)
{
    TAnimDefinition d;
    ASSERT_TRUE(ReadXml(kBird, d));
    EXPECT_EQ(d.sequenceName, "bird");
    EXPECT_EQ(d.source, "drawn");
    EXPECT_EQ(d.imageName, "bird.png");
    EXPECT_EQ(d.maskName, "birdmask.png");
    EXPECT_EQ(d.regx, 3);
    EXPECT_EQ(d.regy, 0) << "regy absent beside regx reads 0";
    EXPECT_EQ(d.w, 64);
    ASSERT_EQ(d.frames.size(), 3u);
    const TAnimFrame& a = d.frames[0];
    const TAnimFrame& b = d.frames[1];
    const TAnimFrame& c = d.frames[2];
    EXPECT_EQ(a.name, "up");
    EXPECT_FLOAT_EQ(a.alpha, 0.5f);
    // The attribute gives four numbers, "2 0 0 2"; the last two, the offset, are filled with 0.
    const float scale2[6] = {2, 0, 0, 2, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(a.transform[i], scale2[i]) << i;
    ASSERT_EQ(a.anchors.size(), 2u);
    EXPECT_EQ(a.anchors[0].name, "beak");
    EXPECT_EQ(a.anchors[0].x, 14);
    EXPECT_EQ(a.anchors[1].x, 0);

    EXPECT_EQ(b.h, 12) << "integers stop at the first non-digit";
    EXPECT_FLOAT_EQ(b.alpha, 1.0f) << "an empty alpha is 1";
    EXPECT_EQ(b.regx, 5) << "registration taken over from the previous frame";
    EXPECT_EQ(b.regy, 7);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(b.transform[i], scale2[i]) << "transform taken over: " << i;

    EXPECT_EQ(c.regx, 1);
    EXPECT_EQ(c.regy, 0) << "a new regx without regy";
    EXPECT_FLOAT_EQ(c.transform[4], 3.0f);
    EXPECT_FLOAT_EQ(c.transform[5], 4.0f);
    EXPECT_EQ(c.y, 0);
    // The largest width and height are taken separately: 24 comes from the second frame and 20
    // from the first.
    EXPECT_EQ(d.widestFrame, 24);
    EXPECT_EQ(d.tallestFrame, 20);
    EXPECT_TRUE(d.script.IsEmpty()) << "no script element";

    // The first frame without a transform has none.
    TAnimDefinition plain;
    ASSERT_TRUE(ReadXml(R"(<s><img name="x.png"/><framelist><frame w="2" h="2"/></framelist></s>)", plain));
    EXPECT_FALSE(plain.frames[0].HasTransform());
}

TEST(AnimDefinitionTest, XmlTimelines)
{
    rendertest::TLogCapture log;
    TAnimDefinition d;
    ASSERT_TRUE(ReadXml(R"XML(<sequence><img name="x.png"/>
      <framelist><frame w="1" h="1"/><frame w="1" h="1"/></framelist>
      <timeline name="wave" frametime="80" totaltime="1500">
        <keyframe frame="1" name="start"/>
        <keyframe frame="2" time="pause"/>
        <keyframe frame="1" time="120" name="loop" lua="Flap()"/>
        <keyframe frame="2" jumpto="loop" switchtotimeline="other"/>
        <keyframe jumpto="" switchtotimeline="idle" lua="ignored()"/>
        <keyframe frame="1" jumpto="start"/>
      </timeline>
      <timeline name="idle"><keyframe frame="2" lua="Rest()" time=""/></timeline>
      <timeline frametime="10" totaltime="20"/>
      <timeline name="idle" totaltime="30" frametime="5"/>
    </sequence>)XML",
                        d));
    // Four timeline elements leave three entries, because two of them are called idle.
    ASSERT_EQ(d.timelines.size(), 3u);
    TKeyFramedAnimationPtr wave = d.timelines["wave"];
    ASSERT_TRUE(wave);
    EXPECT_FLOAT_EQ(wave->GetDuration(), 1.5f);
    EXPECT_EQ(wave->GetFrameTime(), 80);
    const std::vector<T2dKeyFrame>& k = wave->GetKeyFrameArray();
    ASSERT_EQ(k.size(), 6u);
    EXPECT_EQ(k[0].frame, 0) << "frames count from 1 in the file";
    EXPECT_EQ(k[0].time, 80) << "no time: the timeline's frametime";
    EXPECT_EQ(k[1].time, T2dKeyFrame::kPause);
    EXPECT_EQ(k[2].time, 120);
    // A key frame keeps one target even if several attributes are given. The cases below show the
    // order: jumpto wins over switchtotimeline, which wins over lua.
    EXPECT_EQ(k[2].targetKind, T2dKeyFrame::kTargetLua);
    EXPECT_EQ(k[2].target, "Flap()");
    EXPECT_EQ(k[3].targetKind, T2dKeyFrame::kTargetJump) << "the first target present counts";
    // Jumps are already resolved when the reader returns: loop is the third key frame, so its
    // index is 2.
    EXPECT_EQ(k[3].target, "2;loop");
    EXPECT_EQ(k[4].frame, -1) << "an absent frame";
    EXPECT_EQ(k[4].targetKind, T2dKeyFrame::kTargetTimeline) << "an empty jumpto does not count";
    EXPECT_EQ(k[4].target, "idle");
    EXPECT_EQ(k[5].target, "0;start");

    // A later timeline of one name replaces the earlier; a missing total time is logged and endless.
    EXPECT_EQ(d.timelines["idle"]->GetFrameTime(), 5);
    EXPECT_TRUE(d.timelines["idle"]->GetKeyFrames().IsEmpty());
    // The message belongs to the first idle. It is logged while that element is read, even though
    // the second idle then takes its place.
    EXPECT_EQ(log.Count("ANIM [anims/bird.xml:idle] missing totaltime field"), 1);
    ASSERT_TRUE(d.timelines["main"]) << "a timeline without a name is main";
    EXPECT_FLOAT_EQ(d.timelines["main"]->GetDuration(), 0.02f);
}

TEST(AnimDefinitionTest, XmlWithoutTimelinesGetsMain)
{
    TAnimDefinition d;
    ASSERT_TRUE(ReadXml(kBird, d));
    ASSERT_EQ(d.timelines.size(), 1u);
    TKeyFramedAnimationPtr main = d.timelines["main"];
    ASSERT_TRUE(main);
    // Three frames of 50 ms make 150 ms, so the total follows the number of frames.
    EXPECT_FLOAT_EQ(main->GetDuration(), 0.15f);
    EXPECT_EQ(main->GetFrameTime(), 50);
    const std::vector<T2dKeyFrame>& k = main->GetKeyFrameArray();
    ASSERT_EQ(k.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(k[size_t(i)].time, 50);
        EXPECT_EQ(k[size_t(i)].frame, i);
        EXPECT_EQ(k[size_t(i)].targetKind, T2dKeyFrame::kTargetNone);
    }
}

TEST(AnimDefinitionTest, XmlFailuresAreLoggedByName)
{
    // Each text gets one step further than the one before it, so it passes the earlier checks and
    // fails on the next: sequence, image, frame list, frames.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Animation anims/bird.xml does not contain a sequence node"},
        {"<sequence/>", "Animation anims/bird.xml does not contain an img node"},
        {R"(<sequence><img name="a.png"/></sequence>)",
         "Animation anims/bird.xml does not contain a framelist node"},
        {R"(<sequence><img name="a.png"/><framelist><other/></framelist></sequence>)",
         "Animation anims/bird.xml does not contain any frames!"},
    };
    for (const auto& c : cases)
    {
        // A new capture per case, so the count of 1 cannot include messages of an earlier case.
        rendertest::TLogCapture log;
        TAnimDefinition d;
        EXPECT_FALSE(ReadXml(c.text, d)) << c.message;
        EXPECT_EQ(log.Count(c.message), 1) << log.Text();
    }

    // The lenient reading logs and goes on.
    rendertest::TLogCapture log;
    TAnimReadOptions lenient;
    lenient.keepGoing = true;
    TAnimDefinition d;
    EXPECT_TRUE(ReadXml(R"(<sequence><framelist><frame w="3"/></framelist></sequence>)", d, lenient));
    // The count matches a part of the message, here without the file name.
    EXPECT_EQ(log.Count("does not contain an img node"), 1);
    EXPECT_EQ(d.frames.size(), 1u);
}

TEST(AnimDefinitionTest, XmlScriptOnlyWhenAsked)
{
    // The script has an empty luascript attribute and some text, so the first read shows that the
    // script is skipped by default and the second that the text stands in for the attribute.
    const char* text = R"XML(<sequence><img name="a.png"/><framelist><frame/></framelist>
        <script luascript="">DoAnim()</script></sequence>)XML";
    TAnimDefinition d;
    ASSERT_TRUE(ReadXml(text, d));
    EXPECT_TRUE(d.script.IsEmpty());
    TAnimReadOptions withScript;
    withScript.readScript = true;
    ASSERT_TRUE(ReadXml(text, d, withScript));
    EXPECT_EQ(d.script, "DoAnim()") << "the element's text when luascript is empty";
    ASSERT_TRUE(ReadXml(R"XML(<sequence><img name="a.png"/><framelist><frame/></framelist>
        <script luascript="Go()">DoAnim()</script></sequence>)XML",
                        d, withScript));
    // A filled attribute wins over the element's text. The same definition is read into again, so
    // this also shows that the old script is replaced.
    EXPECT_EQ(d.script, "Go()");
}

TEST(AnimDefinitionTest, AnmVersionsRoundTrip)
{
    const TAnimDefinition source = TwoFrameDefinition();
    // Both versions are written from the same source, so the one field expected to differ is the
    // alpha, which version 1 does not store and which then reads as 1.
    for (int32_t version : {1, 2})
    {
        const std::string bytes = WriteAnimationAnm(source, version);
        TAnimDefinition d;
        ASSERT_TRUE(ReadAnm(bytes, d)) << version;
        EXPECT_EQ(d.sequenceName, "flag");
        EXPECT_EQ(d.source, "tools");
        EXPECT_EQ(d.imageName, "flag.png");
        EXPECT_TRUE(d.maskName.IsEmpty());
        EXPECT_EQ(d.regy, 2);
        EXPECT_EQ(d.h, 40);
        ASSERT_EQ(d.frames.size(), 2u);
        EXPECT_EQ(d.frames[0].regx, 4);
        EXPECT_EQ(d.frames[0].name, "a");
        ASSERT_EQ(d.frames[0].anchors.size(), 1u);
        EXPECT_EQ(d.frames[0].anchors[0].name, "pole");
        EXPECT_EQ(d.frames[0].anchors[0].y, 2);
        EXPECT_FLOAT_EQ(d.frames[0].alpha, version == 1 ? 1.0f : 0.25f) << "version 1 has no alphas";
        // This frame had no transform set, and it still has none after the trip through the file.
        EXPECT_FALSE(d.frames[0].HasTransform());
        EXPECT_FLOAT_EQ(d.frames[1].transform[3], 2.0f);
        EXPECT_EQ(d.frames[1].x, 10);
        EXPECT_EQ(d.widestFrame, 11);
        EXPECT_EQ(d.tallestFrame, 12);
        ASSERT_EQ(d.timelines.size(), 1u) << "no SCRP chunk: the default timeline";
        EXPECT_EQ(d.timelines["main"]->GetKeyFrames().Size(), 2);
    }
    // Version 1 carries four more reals after the sequence size, and no alphas.
    EXPECT_EQ(WriteAnimationAnm(source, 1).size() + 2 * 4, WriteAnimationAnm(source, 2).size() + 4 * 4);

    TAnimDefinition scripted = source;
    scripted.script = "function DoAnim() end";
    TAnimDefinition d;
    ASSERT_TRUE(ReadAnm(WriteAnimationAnm(scripted, 2), d));
    EXPECT_EQ(d.script, "function DoAnim() end");
    // Contrast with the loop above: without a script the reader adds a default main timeline, with
    // one it leaves the map empty.
    EXPECT_TRUE(d.timelines.empty()) << "a SCRP chunk makes no timeline";
}

TEST(AnimDefinitionTest, DamagedAnmFailsTheRead)
{
    const std::string good = WriteAnimationAnm(TwoFrameDefinition(), 2);
    TAnimDefinition d;
    // Every cut before the end of the frames fails; right after them, the file is whole.
    const size_t framesEnd = good.size();
    for (size_t n = 0; n < framesEnd; ++n)
        EXPECT_FALSE(ReadAnm(good.substr(0, n), d)) << n;

    // Returns a copy of the good file with one 32 bit number replaced, lowest byte first: 3
    // becomes 03 00 00 00. The original stays whole for the next case.
    auto patched = [&](size_t at, int32_t value)
    {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char(uint32_t(value) >> (8 * i) & 0xFF);
        return bytes;
    };
    // The frame count follows directly after the four letters of the tag.
    const size_t countAt = good.find("FRMS") + 4;
    EXPECT_FALSE(ReadAnm(patched(countAt, 0x7FFFFFFF), d)) << "a frame count beyond the file";
    EXPECT_FALSE(ReadAnm(patched(countAt, 3), d)) << "one frame more than the file holds";
    // A string is stored as a 4 byte length and then its text, so the length starts 4 bytes before
    // the name.
    EXPECT_FALSE(ReadAnm(patched(good.find("flag.png") - 4, 1000000), d)) << "a string beyond the file";
    // Counted back from the anchor's name: 4 bytes for its length, 8 for the x and y, and 4 for
    // the number of anchors. A change to the anchor layout has to be followed here.
    EXPECT_FALSE(ReadAnm(patched(good.find("pole") - 4 - 8 - 4, 0x40000000), d)) << "anchors beyond the file";
    // A negative count is taken as zero and is no error. The bytes of the two frames are still in
    // the file and do not make the read fail.
    ASSERT_TRUE(ReadAnm(patched(countAt, -5), d)) << "no frames";
    EXPECT_TRUE(d.frames.empty());

    std::string wrongTag = good;
    // Copies just the four letters, without the closing zero of the literal, so the file keeps its
    // length and a single tag is wrong.
    std::memcpy(&wrongTag[good.find("IMGN")], "IMGX", 4);
    EXPECT_FALSE(ReadAnm(wrongTag, d));
    EXPECT_FALSE(ReadAnm("XNIM" + good.substr(4), d));
    std::string cutScript = WriteAnimationAnm(
        []
        {
            TAnimDefinition s = TwoFrameDefinition();
            s.script = "abc";
            return s;
        }(),
        2);
    // The last byte of the file is the last letter of the script, so the stored length of 3 is one
    // more than what is left.
    EXPECT_FALSE(ReadAnm(cutScript.substr(0, cutScript.size() - 1), d)) << "a script cut short";

    // Text ends at a zero byte inside a string, and reads back the same once written.
    std::string zeroes = WriteAnimationAnm(TwoFrameDefinition(), 2);
    // The length 11 has to be given, since the literal contains zeroes and would otherwise end at
    // the first: 4 for the tag, 4 for the length 3, and 3 for the text a, zero, b.
    zeroes += std::string("SCRP\x03\0\0\0a\0b", 11);
    ASSERT_TRUE(ReadAnm(zeroes, d));
    EXPECT_EQ(d.script, "a");
    TAnimDefinition again;
    // The script was cut to "a" when it was read, so writing it again stores the short text, and a
    // second read gives the same.
    ASSERT_TRUE(ReadAnm(WriteAnimationAnm(d, 2), again));
    EXPECT_EQ(again.script, d.script);
}
