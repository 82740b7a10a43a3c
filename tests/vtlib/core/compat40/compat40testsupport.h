// Fixture files of engine-4.0 animations: sheets, XML and ".anm" definitions, paletted pictures.
#pragma once

#include "core/anim/animdefinition.h"
#include "core/compat40/animatedtexture40.h"
#include "core/files/fileindex.h"
#include "vtlib/core/image/imagefixtures.h"
#include "vtlib/core/render/texturetestfixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace TS40
{
namespace compat40test
{
// The binary form of a frame set, through the engine's writer; the script only when asked for.
inline std::string EncodeAnm(const TFrameSet40& set, int32_t version, bool withScript)
{
    TS50::TAnimDefinition d;
    d.sequenceName = set.sequenceName;
    d.source = set.sequenceSource;
    d.imageName = set.imageName;
    d.maskName = set.maskName;
    d.regx = set.imageRegistrationX;
    d.regy = set.imageRegistrationY;
    d.w = set.imageWidth;
    d.h = set.imageHeight;
    if (withScript)
        d.script = set.script;
    for (const TFrame40& f : set.frames)
    {
        TS50::TAnimFrame out;
        out.name = f.name;
        out.x = f.x;
        out.y = f.y;
        out.w = f.width;
        out.h = f.height;
        out.regx = f.registrationX;
        out.regy = f.registrationY;
        for (const TFrameAnchor40& a : f.anchors)
            out.anchors.push_back(TS50::TAnimAnchor{a.name, a.x, a.y});
        std::copy(f.transform, f.transform + 6, out.transform);
        out.alpha = f.alpha;
        d.frames.push_back(out);
    }
    return TS50::WriteAnimationAnm(d, version);
}

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class TCompat40Test : public TS50::texturetest::TTextureTest
{
protected:
    // The texture fixture writes pictures below the user folder and moves them into the assets.
    void WritePng(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels)
    {
        for (const char* root : {"user/", "assets/"})
            std::filesystem::create_directories(std::filesystem::path(Path(root + name)).parent_path());
        TTextureTest::WritePng(name, w, h, pixels);
    }
    void WriteAsset(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(Path("assets/" + name)).parent_path());
        std::ofstream(Path("assets/" + name), std::ios::binary) << bytes;
        TS50::BuildFileIndex();
    }

    // A sheet of 8 x 8 frames side by side, each one colour.
    void WriteSheet(const std::string& name, const std::vector<uint32_t>& colours)
    {
        const int w = int(colours.size()) * 8;
        std::vector<uint32_t> pixels(size_t(w) * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = colours[size_t(x / 8)];
        WritePng(name, w, 8, pixels);
    }

    // An XML definition of the sheet's frames at x = 8 i, with extra frame attributes per frame.
    static std::string SheetXml(const std::string& image, const std::vector<std::string>& frameAttributes,
                                const std::string& extra = "")
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<sequence name=\"test\" source=\"unit\">\n"
                          "  <img name=\"" +
                          image + "\" w=\"32\" h=\"8\"/>\n  <framelist>\n";
        for (size_t i = 0; i < frameAttributes.size(); ++i)
            xml += "    <frame x=\"" + std::to_string(8 * i) + "\" y=\"0\" w=\"8\" h=\"8\" " +
                   frameAttributes[i] + "/>\n";
        return xml + "  </framelist>\n" + extra + "</sequence>\n";
    }

    // A 16-colour indexed PNG: colour i is (red 16 i, green 255 - 16 i, blue i); index 0 is transparent.
    static std::string IndexedPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices)
    {
        TS50::TPngFixture f;
        f.width = width;
        f.height = height;
        f.colorType = PNG_COLOR_TYPE_PALETTE;
        f.depth = 8;
        for (int i = 0; i < 16; ++i)
            f.palette.push_back(png_color{uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i)});
        f.trans = {0};
        f.rows = indices;
        return TS50::MakePng(f);
    }
};
} // namespace compat40test
} // namespace TS40
