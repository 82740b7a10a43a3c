// Engine-4.0 animated textures: definitions, drawing, paletted frames, folded sheets and bounds.
#include "compat40testsupport.h"
#include "core/compat40/animatedtexture40.h"
#include "core/render/enginefunctions.h"

using namespace TS50;
using namespace TS40;
using namespace TS40::compat40test;

namespace
{
// Adds one drawing helper to the compat fixture. Each test writes its own sheet and definition
// before it asks for a texture.
class AnimatedTexture40Test : public TCompat40Test
{
protected:
    // Selects the frame and draws it inside a complete BeginDraw/Begin2d pair, so the target can
    // be read with Pixel as soon as it returns. The ASSERT lines leave only this helper: after a
    // failed begin, the calling test still runs on to its pixel checks.
    void DrawFrame(const TAnimatedTexture40Ptr& texture, int frame, float x, float y, uint32_t flags = 0)
    {
        texture->SetCurrentFrame(frame);
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        texture->DrawAt(x, y, 1.0f, 1.0f, 0.0f, flags);
        renderer->End2d();
        renderer->EndDraw();
    }
};

// Registration and transform carry forward from frame to frame until another value is given, while
// alpha does not. Frame 1 sets all three; frame 2 has no attributes and keeps 3, 4 and the shift
// by 10, 20, but is back at alpha 1.
TEST_F(AnimatedTexture40Test, XmlFramesInheritRegistrationAndTransformAndGetTheDefaultScript)
{
    WriteSheet("anims/walk.png", {kRed, kGreen, kBlue, kWhite});
    WriteAsset(
        "anims/walk.xml",
        SheetXml("walk.png", {"name=\"first\"", "regx=\"3\" regy=\"4\" xform=\"1 0 0 1 10 20\" alpha=\"0.5\"",
                              "", "regx=\"1\" regy=\"2\""}));
    // The name has no extension; the ".xml" definition written above is found for it.
    TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get("anims/walk", "", "");
    ASSERT_NE(nullptr, texture);
    // A second request returns the same object while the first pointer is held, and the free
    // function reaches that same object too.
    EXPECT_EQ(texture, TAnimatedTexture40::Get("anims/walk", "", ""));
    EXPECT_EQ(texture, GetAnimatedTexture40("anims/walk", "", ""));
    EXPECT_TRUE(texture->IsKindOf(&TTexture::ClassId));
    EXPECT_EQ(TAsset::kLoaded, texture->GetLoadState());

    const TFrameSet40& set = texture->GetFrameSet();
    EXPECT_EQ("test", std::string(set.sequenceName.CStr()));
    EXPECT_EQ("anims/", std::string(texture->GetFolder().CStr()));
    ASSERT_EQ(4, set.FrameCount());
    EXPECT_EQ("first", std::string(set.frames[0].name.CStr()));
    // Inheritance only runs forward: the transform given by frame 1 does not reach frame 0.
    EXPECT_FALSE(set.frames[0].HasTransform());
    EXPECT_EQ(0, set.frames[0].registrationX);
    EXPECT_FLOAT_EQ(0.5f, set.frames[1].alpha);
    EXPECT_EQ(3, set.frames[2].registrationX); // inherited
    EXPECT_EQ(4, set.frames[2].registrationY);
    EXPECT_FLOAT_EQ(10.0f, set.frames[2].transform[4]);
    EXPECT_FLOAT_EQ(1.0f, set.frames[2].alpha);
    EXPECT_EQ(1, set.frames[3].registrationX);
    // A definition without a script gets a generated one. Its frame numbers start at 1, so table
    // entries 0 to 3 become 1,2,3,4.
    EXPECT_EQ("function DoAnim() delay(60);     frames{1,2,3,4};\nend\n",
              std::string(texture->GetScript().CStr()));
    EXPECT_EQ(8, texture->GetWidth());
    EXPECT_EQ(8, set.largestWidth);
}

// The same frame set goes through both binary versions. Registration and anchors survive in each,
// but frames of version 1 come back with alpha 1 although 0.25 went in.
TEST_F(AnimatedTexture40Test, BinaryDefinitionsOfBothVersions)
{
    WriteSheet("anims/walk.png", {kRed, kGreen, kBlue});
    TFrameSet40 source;
    source.sequenceName = "binary";
    source.imageName = "walk.png";
    // The registration of the whole image is separate from that of the frames: 7 comes back from
    // GetRegistrationPoint, while frame i keeps its own x of i.
    source.imageRegistrationX = 7;
    for (int i = 0; i < 3; ++i)
    {
        TFrame40 frame;
        frame.x = 8 * i;
        frame.width = frame.height = 8;
        frame.registrationX = i;
        frame.alpha = 0.25f;
        frame.anchors.push_back(TFrameAnchor40{"hand", 2, 3});
        source.frames.push_back(frame);
    }
    // Runs the frames backwards so that it can't be mistaken for the generated script, which lists
    // them upwards. EncodeAnm leaves it out for the version 1 case, and the default takes its
    // place.
    source.script = "function DoAnim() frames{3,2,1}; end";
    struct TCase
    {
        int version;
        bool script;
        float alpha;
    };
    for (const TCase& c : {TCase{1, false, 1.0f}, TCase{2, true, 0.25f}})
    {
        const std::string name = "anims/v" + std::to_string(c.version);
        WriteAsset(name + ".anm", EncodeAnm(source, c.version, c.script));
        TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get(name.c_str(), "", "");
        ASSERT_NE(nullptr, texture) << c.version;
        const TFrameSet40& set = texture->GetFrameSet();
        ASSERT_EQ(3, set.FrameCount());
        EXPECT_EQ(7, texture->GetRegistrationPoint().x);
        EXPECT_EQ(2, set.frames[2].registrationX);
        EXPECT_FLOAT_EQ(c.alpha, set.frames[1].alpha) << c.version;
        ASSERT_EQ(1u, set.frames[1].anchors.size());
        EXPECT_EQ("hand", std::string(set.frames[1].anchors[0].name.CStr()));
        EXPECT_EQ(c.script ? "function DoAnim() frames{3,2,1}; end"
                           : "function DoAnim() delay(60);     frames{1,2,3};\nend\n",
                  std::string(texture->GetScript().CStr()));
    }
}

// Every case starts from a valid encoding with one thing spoiled, or is too short to be a
// definition. Each must give a null texture rather than a partly filled one.
TEST_F(AnimatedTexture40Test, DamagedBinaryDefinitionsFailWithoutATexture)
{
    WriteSheet("anims/walk.png", {kRed});
    TFrameSet40 source;
    source.imageName = "walk.png";
    source.frames.resize(2);
    const std::string good = EncodeAnm(source, 2, false);
    std::string hugeCount = good;
    // The four bytes after the frame tag become 0x7FFFFFFF in little-endian order, a count of
    // 2147483647 where the data holds two frames.
    hugeCount.replace(good.find("FRMS") + 4, 4, std::string("\xff\xff\xff\x7f", 4));
    std::string hugeString = good;
    // Bytes 12 to 15 become 0x40000000, far more than the data holds. The explicit length 4 is
    // needed because the literal begins with a zero byte and would otherwise make an empty string.
    hugeString.replace(12, 4, std::string("\x00\x00\x00\x40", 4));
    std::string noImage = good;
    // The replacement tag has the same length, so everything behind it stays in place and only the
    // image entry can no longer be found.
    noImage.replace(good.find("IMGN"), 4, "XXXX");
    const std::string cases[] = {good.substr(0, good.size() - 3), hugeCount, hugeString, noImage, "ANI", ""};
    int n = 0;
    for (const std::string& bytes : cases)
    {
        // Each case gets its own number and keeps its extension, so no look-up can be answered by
        // an earlier case.
        const std::string name = "anims/bad" + std::to_string(n++) + ".anm";
        WriteAsset(name, bytes);
        EXPECT_EQ(nullptr, TAnimatedTexture40::Get(name.c_str(), "", "")) << name;
    }
    EXPECT_EQ(nullptr, TAnimatedTexture40::Get("anims/missing", "", ""));
}

// Only the missing sequence node prevents a texture. A missing or empty frame list still gives
// one, and a missing image is made up for by the override; all four are logged.
TEST_F(AnimatedTexture40Test, XmlDefinitionsWithMissingPartsAreReported)
{
    WriteSheet("anims/walk.png", {kRed});
    WriteAsset("anims/nosequence.xml", "<animation/>");
    WriteAsset("anims/noframes.xml", "<sequence name=\"s\"><img name=\"walk.png\"/><framelist/></sequence>");
    WriteAsset("anims/nolist.xml", "<sequence name=\"s\"><img name=\"walk.png\"/></sequence>");
    WriteAsset("anims/noimage.xml",
               "<sequence name=\"s\"><framelist><frame w=\"8\" h=\"8\"/></framelist></sequence>");
    EXPECT_EQ(nullptr, TAnimatedTexture40::Get("anims/nosequence.xml", "", ""));
    TAnimatedTexture40Ptr empty = TAnimatedTexture40::Get("anims/noframes.xml", "", "");
    ASSERT_NE(nullptr, empty);
    // Without frames there is no current frame to measure, so the width is 0, and the generated
    // script keeps its delay but has no frames statement.
    EXPECT_EQ(0, empty->GetWidth());
    EXPECT_EQ("function DoAnim() delay(60); end\n", std::string(empty->GetScript().CStr()));
    EXPECT_NE(nullptr, TAnimatedTexture40::Get("anims/nolist.xml", "", ""));
    // The image override stands in for the missing image entry.
    EXPECT_NE(nullptr, TAnimatedTexture40::Get("anims/noimage.xml", "walk.png", ""));
    const std::string log = Log();
    for (const char* line : {"Animation anims/nosequence.xml does not contain a sequence node",
                             "Animation anims/noframes.xml does not contain any frames!",
                             "Animation anims/nolist.xml does not contain a framelist node",
                             "Animation anims/noimage.xml does not contain an img node"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
}

// The ".lua" ending is cut from both module names in the script, not just from the first one, and
// the rest of the text stays as it was.
TEST_F(AnimatedTexture40Test, RequiredModulesLoseTheirExtension)
{
    WriteSheet("anims/walk.png", {kRed});
    WriteAsset(
        "anims/req.xml",
        SheetXml("walk.png", {""},
                 "<script luascript=\"require('steps.lua'); require('more.lua') function DoAnim() end\"/>"));
    TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get("anims/req.xml", "", "");
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ("require('steps'); require('more') function DoAnim() end",
              std::string(texture->GetScript().CStr()));
    // The message quotes the script as it was before the cut, with the extension still in it.
    EXPECT_NE(std::string::npos, Log().find("FOUND .lua in test script string [require('steps.lua');"));
}

TEST_F(AnimatedTexture40Test, DrawsTheCurrentFrameByItsRegistrationTransformAndFlip)
{
    WriteSheet("anims/walk.png", {kRed, kGreen, kBlue, kWhite});
    // Registration and transform are inherited, so the later frames state their values in full:
    // frame 2 puts the registration back to 0, 0 and frame 3 replaces the shift of frame 2 with an
    // identity transform.
    WriteAsset("anims/walk.xml", SheetXml("walk.png", {"", "regx=\"2\" regy=\"2\"",
                                                       "regx=\"0\" regy=\"0\" xform=\"1 0 0 1 10 20\"",
                                                       "regx=\"2\" regy=\"0\" xform=\"1 0 0 1 0 0\""}));
    TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get("anims/walk.xml", "", "");
    ASSERT_NE(nullptr, texture);

    ClearTarget(0xFF000000);
    // The registration point lands on the given position: 10 - 2 = 8, so the 8 x 8 frame covers
    // pixels 8 to 15 and 16 is background again.
    DrawFrame(texture, 1, 10, 10);
    EXPECT_EQ(kGreen, Pixel(8, 8));
    EXPECT_EQ(kGreen, Pixel(15, 15));
    EXPECT_EQ(0xFF000000u, Pixel(16, 16));

    ClearTarget(0xFF000000);
    // With registration 0 and position 0 only the transform's shift is left, which puts the frame
    // at columns 10 to 17 and rows 20 to 27.
    DrawFrame(texture, 2, 0, 0);
    EXPECT_EQ(kBlue, Pixel(10, 20));
    EXPECT_EQ(kBlue, Pixel(17, 27));
    EXPECT_EQ(0xFF000000u, Pixel(9, 20));

    // Flipped in place, the registration point is mirrored inside the frame: x 2 becomes 6.
    TTexture::SetNoFlipCenter(true);
    ClearTarget(0xFF000000);
    // The left edge is 30 - 6 = 24, so columns 24 to 31 are white. With the point still at 2 the
    // frame would start at 28.
    DrawFrame(texture, 3, 30, 10, kDrawFlipX);
    // The setting is static and shared by all textures, so it is put back before the checks; a
    // failing EXPECT cannot leave it on for later tests.
    TTexture::SetNoFlipCenter(false);
    EXPECT_EQ(kWhite, Pixel(24, 10));
    EXPECT_EQ(kWhite, Pixel(31, 10));
    EXPECT_EQ(0xFF000000u, Pixel(32, 10));
    EXPECT_EQ(0xFF000000u, Pixel(23, 10));

    // No frame: nothing drawn, size 0; a frame outside the table changes nothing.
    ClearTarget(0xFF000000);
    DrawFrame(texture, -1, 10, 10);
    EXPECT_EQ(0xFF000000u, Pixel(10, 10));
    EXPECT_EQ(0, texture->GetWidth());
    texture->SetCurrentFrame(1);
    // The table has entries 0 to 3. Both 4 and -7 are ignored and frame 1 stays current; -1 is the
    // negative value that is accepted, as the draw above shows.
    texture->SetCurrentFrame(4);
    texture->SetCurrentFrame(-7);
    EXPECT_EQ(1, texture->GetCurrentFrame());
}

TEST_F(AnimatedTexture40Test, FrameBoundsAreMovedByTheirRegistration)
{
    WriteSheet("anims/walk.png", {kRed, kGreen});
    WriteAsset("anims/walk.xml", SheetXml("walk.png", {"regx=\"2\" regy=\"3\"", "regx=\"-4\" regy=\"0\""}));
    TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get("anims/walk.xml", "", "");
    ASSERT_NE(nullptr, texture);
    // The bounds are the frame's size moved by the negated registration: left -2, top -3, right 8
    // - 2 = 6, bottom 8 - 3 = 5.
    EXPECT_EQ(TRect(-2, -3, 6, 5), texture->GetFrameBounds(0));
    // A negative registration moves the frame the other way: -4 gives left 4 and right 12.
    EXPECT_EQ(TRect(4, 0, 12, 8), texture->GetFrameBounds(1));
    EXPECT_EQ(TRect(0, 0, 0, 0), texture->GetFrameBounds(2));
    EXPECT_EQ(TRect(0, 0, 0, 0), texture->GetFrameBounds(-1));
    // The union of both frames: the smaller left and top, -2 and -3, come from frame 0, the larger
    // right and bottom, 12 and 8, from frame 1.
    EXPECT_EQ(TRect(-2, -3, 12, 8), texture->GetBounds());
}

TEST_F(AnimatedTexture40Test, PalettedFramesAreConvertedIntoALeastRecentlyUsedCache)
{
    // Ten 4 x 4 frames; frame i is index i + 1, with its top-left pixel transparent (index 0).
    std::vector<uint8_t> indices(40 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 40; ++x)
            indices[size_t(y) * 40 + x] = (x % 4 == 0 && y == 0) ? 0 : uint8_t(x / 4 + 1);
    WriteAsset("anims/pal.png", IndexedPng(40, 4, indices));
    // The palette file turns colour 2 pure red.
    std::string riff = "RIFF" + std::string(4, '\0') + "PAL data" + std::string("\x10\0\0\0", 4) +
                       std::string("\x00\x03\x03\x00", 4) + std::string("\0\0\0\0", 4) +
                       std::string("\0\0\0\0", 4) + std::string("\xff\0\0\0", 4);
    // The pieces of this file hold zero bytes, so they are built with explicit lengths; a plain
    // literal would end at its first zero.
    WriteAsset("anims/swap.pal", riff);
    std::string xml = "<sequence name=\"p\"><img name=\"pal.png?palette=swap.pal\"/><framelist>";
    for (int i = 0; i < 10; ++i)
        xml += "<frame x=\"" + std::to_string(4 * i) + "\" w=\"4\" h=\"4\"/>";
    WriteAsset("anims/pal.xml", xml + "</framelist></sequence>");

    TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get("anims/pal.xml", "", "");
    ASSERT_NE(nullptr, texture);
    const TFrameSet40& set = texture->GetFrameSet();
    ASSERT_NE(nullptr, set.palette);
    // Two entries serve all ten frames, so a third different frame has to push one out.
    ASSERT_EQ(2u, set.cache.size());
    EXPECT_EQ(nullptr, texture->GetImage()); // released once the indices are kept
    EXPECT_EQ("BLANK", std::string(texture->GetFileName().CStr()));

    ClearTarget(0xFF000000);
    // Frame 1 is filled with index 2, the one colour that the palette file changes to red.
    DrawFrame(texture, 1, 10, 10);
    EXPECT_EQ(0xFFFF0000u, Pixel(11, 11)) << "colour 2 from the palette file";
    EXPECT_EQ(0xFF000000u, Pixel(10, 10)) << "the transparent index keeps the background";
    EXPECT_EQ(1, set.cache[0].frameIndex);
    DrawFrame(texture, 2, 10, 10);
    DrawFrame(texture, 3, 10, 10);
    // After frames 1, 2 and 3 have been drawn, frame 1 has been dropped as the one used longest
    // ago.
    EXPECT_EQ(2, set.cache[0].frameIndex);
    EXPECT_EQ(3, set.cache[1].frameIndex);
    // Frame 3 uses index 4: red 16 * 4 = 64, green 255 - 64 = 191, blue 4, which makes 0xFF40BF04.
    EXPECT_EQ(uint32_t(0xFF000000 | (16 * 4) << 16 | (255 - 16 * 4) << 8 | 4), Pixel(11, 11));

    // A cached frame is not converted again; after a reset it is converted again, into the oldest entry.
    DrawFrame(texture, 3, 10, 10);
    // Entry 0 still holds frame 2. Converting frame 3 a second time would have taken this entry,
    // as it does after the reset below.
    EXPECT_EQ(2, set.cache[0].frameIndex);
    TAnimatedTexture40::RefreshAll();
    // RefreshAll drops the keys, so the frame number left in an entry no longer counts as a hit.
    EXPECT_EQ(nullptr, set.cache[1].key);
    DrawFrame(texture, 3, 10, 10);
    EXPECT_EQ(3, set.cache[0].frameIndex);
    EXPECT_EQ(uint32_t(0xFF000000 | (16 * 4) << 16 | (255 - 16 * 4) << 8 | 4), Pixel(11, 11));
}

// An image name can ask for a palette that the picture can't provide. Loading still succeeds in
// both cases here, and the failure is only visible in the log and in the null palette.
TEST_F(AnimatedTexture40Test, PicturesThatCannotBePalettedAreReported)
{
    WriteSheet("anims/rgb.png", {kRed});
    WriteAsset("anims/rgb.xml", SheetXml("rgb.png?palettized", {""}));
    TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get("anims/rgb.xml", "", "");
    ASSERT_NE(nullptr, texture);
    DrawFrame(texture, 0, 10, 10);

    // The picture read for the indices is the image's name with ".png" appended, which a JPEG sheet
    // lacks: the texture goes on without a palette and draws its image.
    std::vector<uint8_t> samples;
    // Three samples for each of the 64 pixels make an 8 x 8 picture of plain green.
    for (int i = 0; i < 64; ++i)
        samples.insert(samples.end(), {0, 255, 0});
    WriteAsset("anims/photo.jpg", MakeJpeg(8, 8, 3, samples));
    WriteAsset("anims/photo.xml", SheetXml("photo.jpg?palettized", {""}));
    TAnimatedTexture40Ptr plain = TAnimatedTexture40::Get("anims/photo.xml", "", "");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nullptr, plain->GetFrameSet().palette);
    ClearTarget(0xFF000000);
    DrawFrame(plain, 0, 10, 10);
    // JPEG is lossy, so the green channel is only required to be above 240 instead of matching
    // exactly.
    EXPECT_GT((Pixel(12, 12) >> 8) & 0xFF, 0xF0u);

    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("PICTURE [anims/rgb.png][] wasn't paletted!")) << log;
    EXPECT_NE(std::string::npos, log.find("Tried to use a Paletted Texture with NULL PALETTE")) << log;
    EXPECT_NE(
        std::string::npos,
        log.find(
            "TAnimatedTexture40::[anims/photo.jpg?palettized] was asked to be paletted but couldn't be."))
        << log;
}

// A sheet asked for with "?slow" is cut at a column between frames and its right part is placed
// below the left one, with the frame table changed to match.
TEST_F(AnimatedTexture40Test, SlowSheetsAreFoldedAndRestoredAfterAReset)
{
    const int w = 3000, h = 4;
    std::vector<uint32_t> pixels(size_t(w) * h);
    // Each pixel stores its own source column, so any pixel of the folded image tells where it
    // came from.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = 0xFF000000u | uint32_t(x);
    WritePng("anims/wide.png", w, h, pixels);
    std::string xml = "<sequence name=\"w\"><img name=\"wide.png?slow\"/><framelist>";
    // Frame 1 ends where frame 2 begins, at 1550. The exact middle, 1500, would cut through frame
    // 1, which covers 1450 to 1549.
    for (int x : {0, 1450, 1550, 2900})
        xml += "<frame x=\"" + std::to_string(x) + "\" w=\"100\" h=\"4\"/>";
    WriteAsset("anims/wide.xml", xml + "</framelist></sequence>");

    TAnimatedTexture40Ptr texture = TAnimatedTexture40::Get("anims/wide.xml", "", "");
    ASSERT_NE(nullptr, texture);
    const TFrameSet40& set = texture->GetFrameSet();
    EXPECT_EQ(1550, set.splitColumn);
    ASSERT_NE(nullptr, texture->GetImage());
    EXPECT_FALSE(texture->IsSlow());
    // The left part is 1550 columns wide and the right one 3000 - 1550 = 1450, so the wider part
    // sets the width; two parts of 4 rows make a height of 8.
    EXPECT_EQ(1550, texture->GetImage()->GetWidth());
    EXPECT_EQ(8, texture->GetImage()->GetHeight());
    EXPECT_EQ(1450, set.frames[1].x);
    EXPECT_EQ(0, set.frames[1].y);
    // Frames from the split column onwards lose 1550 from x and gain 4 in y, so 1550 becomes 0 and
    // 2900 becomes 1350.
    EXPECT_EQ(0, set.frames[2].x);
    EXPECT_EQ(4, set.frames[2].y);
    EXPECT_EQ(1350, set.frames[3].x);

    std::vector<uint32_t> folded = Pixels(texture->GetImage());
    ASSERT_EQ(size_t(1550 * 8), folded.size());
    // Row 5 is the second row of the lower part, and column 1350 there holds source column 1350 +
    // 1550 = 2900.
    EXPECT_EQ(0xFF000000u | 2900u, folded[size_t(5) * 1550 + 1350]);
    EXPECT_EQ(0xFF000000u | 1549u, folded[1549]);

    // Wipes the image to imitate lost contents. RefreshAll must bring back the folded layout, not
    // the original sheet, because the frame table still refers to the folded one.
    texture->GetImage()->Clear();
    TAnimatedTexture40::RefreshAll();
    // The earlier vector is only a copy, so the pixels have to be read again to see the restored
    // image.
    folded = Pixels(texture->GetImage());
    EXPECT_EQ(0xFF000000u | 2900u, folded[size_t(5) * 1550 + 1350]);
}
} // namespace
