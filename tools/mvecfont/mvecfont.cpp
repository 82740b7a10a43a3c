// mvecfont: converts a TrueType font into the engine's vector font format (".mvec").
//
// Each glyph outline becomes a shape of moves, lines and quadratic curves filled in palette entry 1 (the
// text colour): per contour a move, the fill colour, then its segments; the glyph ends with the end
// command. Coordinates are flipped so that y grows downwards from the baseline. A composite glyph whose
// parts overlap puts its later parts in a second fill layer (command 1), since layers fill even-odd.
//
//   mvecfont --font FILE.ttf --out FILE.mvec [--ranges LIST] [--all-codes] [--em N]
//            [--cpp FILE.cpp]
//
// LIST is a comma-separated list of hexadecimal code points and ranges ("20-7E,A1-FF"), or "builtin" for
// the engine's built-in glyph set, or "latin" for printable ASCII, Latin-1 and common punctuation.
// --all-codes writes a glyph for every code point of the list, an empty one where the font has none.
// --em sets the em size in stored values (1/128 font units; default 2048).
// --cpp also writes the image as the engine's built-in font source.

#include "core/text/shapecommands.h"
#include "core/text/vectorfontimage.h"
#include "core/text/vectorfontwriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace TS50;

namespace
{
struct TPoint
{
    double x = 0;
    double y = 0;
};

struct TSegment
{
    bool curve = false;
    TPoint control;
    TPoint end;
};

struct TContour
{
    TPoint start;
    std::vector<TSegment> segments;
};

struct TRange
{
    std::uint32_t first;
    std::uint32_t last;
};

const char* const kBuiltinRanges = "20-7E,A1-FF,2C6,2DC,200E-2027,202A-206F,20A0-20CF,2100-2183";
const char* const kLatinRanges = "20-7E,A0-FF,2013-2014,2018-201A,201C-201E,2022,2026,20AC,2122";

bool ParseRanges(const std::string& text, std::vector<TRange>& ranges)
{
    std::string list = text;
    if (list == "builtin")
        list = kBuiltinRanges;
    else if (list == "latin")
        list = kLatinRanges;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ','))
    {
        char* rest = nullptr;
        const unsigned long first = std::strtoul(item.c_str(), &rest, 16);
        unsigned long last = first;
        if (rest == item.c_str())
            return false;
        if (*rest == '-')
        {
            const char* lastText = rest + 1;
            last = std::strtoul(lastText, &rest, 16);
            if (rest == lastText)
                return false;
        }
        if (*rest != '\0' || last < first || last > 0x10FFFF)
            return false;
        ranges.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
    }
    return !ranges.empty();
}

// Collects a FreeType outline as contours in font units, y still pointing up.
struct TOutlineSink
{
    std::vector<TContour> contours;
    TPoint current;

    static TPoint ToPoint(const FT_Vector* v)
    {
        return {static_cast<double>(v->x), static_cast<double>(v->y)};
    }

    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* self = static_cast<TOutlineSink*>(user);
        self->contours.push_back({ToPoint(to), {}});
        self->current = ToPoint(to);
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* self = static_cast<TOutlineSink*>(user);
        self->contours.back().segments.push_back({false, {}, ToPoint(to)});
        self->current = ToPoint(to);
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<TOutlineSink*>(user);
        self->contours.back().segments.push_back({true, ToPoint(control), ToPoint(to)});
        self->current = ToPoint(to);
        return 0;
    }
    // TrueType outlines have no cubics; other outlines get each cubic as two quadratics, close enough at
    // text sizes.
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<TOutlineSink*>(user);
        const TPoint p0 = self->current, p1 = ToPoint(c1), p2 = ToPoint(c2), p3 = ToPoint(to);
        auto mid = [](TPoint a, TPoint b) { return TPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
        const TPoint a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
        const TPoint ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
        // Each half's quadratic control point: (3 (c1 + c2) - p0 - p3) / 4 of the half cubic.
        auto quad = [](TPoint q0, TPoint q1, TPoint q2, TPoint q3) {
            return TPoint{(3 * (q1.x + q2.x) - q0.x - q3.x) / 4, (3 * (q1.y + q2.y) - q0.y - q3.y) / 4};
        };
        self->contours.back().segments.push_back({true, quad(p0, a, ab, m), m});
        self->contours.back().segments.push_back({true, quad(m, bc, c, p3), p3});
        self->current = p3;
        return 0;
    }
};

// Fill layers are even-odd, but TrueType outlines fill by non-zero winding, which lets composite glyphs
// overlap their parts (the cedilla of "Ç" crosses the "C"). This measures, along rows spaced by the given
// step, the length where the two rules disagree for contours [first, last).
double WindingMismatch(const std::vector<TContour>& contours, std::size_t first, std::size_t last,
                       double step)
{
    struct TEdge
    {
        TPoint a, b;
    };
    std::vector<TEdge> edges;
    double top = 1e30, bottom = -1e30;
    for (std::size_t i = first; i < last; ++i)
    {
        TPoint from = contours[i].start;
        for (const TSegment& segment : contours[i].segments)
        {
            const int pieces = segment.curve ? 8 : 1;
            TPoint prev = from;
            for (int k = 1; k <= pieces; ++k)
            {
                const double t = static_cast<double>(k) / pieces, u = 1 - t;
                const TPoint p =
                    segment.curve
                        ? TPoint{u * u * from.x + 2 * u * t * segment.control.x + t * t * segment.end.x,
                                 u * u * from.y + 2 * u * t * segment.control.y + t * t * segment.end.y}
                        : segment.end;
                edges.push_back({prev, p});
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
                prev = p;
            }
            from = segment.end;
        }
    }
    double mismatch = 0;
    std::vector<std::pair<double, int>> crossings;
    for (double y = top + step / 2; y < bottom; y += step)
    {
        crossings.clear();
        for (const TEdge& edge : edges)
        {
            if ((edge.a.y <= y) == (edge.b.y <= y))
                continue;
            const double x = edge.a.x + (y - edge.a.y) * (edge.b.x - edge.a.x) / (edge.b.y - edge.a.y);
            crossings.push_back({x, edge.b.y > edge.a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k)
        {
            winding += crossings[k].second;
            if ((winding != 0) != (k % 2 == 0))
                mismatch += crossings[k + 1].first - crossings[k].first;
        }
    }
    return mismatch;
}

// Number of contours of the first part of a composite glyph, or 0 when the glyph is no composite.
std::size_t FirstPartContours(FT_Face face, FT_UInt index)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE || face->glyph->num_subglyphs < 2)
        return 0;
    FT_Int part = 0;
    FT_UInt flags = 0;
    FT_Int arg1 = 0, arg2 = 0;
    FT_Matrix transform;
    if (FT_Get_SubGlyph_Info(face->glyph, 0, &part, &flags, &arg1, &arg2, &transform) != 0 ||
        FT_Load_Glyph(face, static_cast<FT_UInt>(part), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    return static_cast<std::size_t>(face->glyph->outline.n_contours);
}

std::int16_t ToStored(double v)
{
    return static_cast<std::int16_t>(std::max(-32768.0, std::min(32767.0, std::round(v))));
}

// The glyph's shape: per contour a move, the text-colour fill, then its segments in stored units with y
// flipped; segments that quantise to nothing are left out.
std::vector<std::uint8_t> EncodeShape(const std::vector<TContour>& contours, double scale,
                                      std::size_t secondLayer)
{
    std::vector<std::uint8_t> shape;
    for (std::size_t c = 0; c < contours.size(); ++c)
    {
        const TContour& contour = contours[c];
        if (c == secondLayer && c > 0)
            shape.push_back(kShapeNewLayer);
        const std::int16_t sx = ToStored(contour.start.x * scale), sy = ToStored(-contour.start.y * scale);
        TShapeWriter writer;
        writer.Move(sx, sy);
        writer.FillColour(1);
        std::int16_t px = sx, py = sy;
        int drawn = 0;
        for (const TSegment& segment : contour.segments)
        {
            const std::int16_t x = ToStored(segment.end.x * scale), y = ToStored(-segment.end.y * scale);
            if (segment.curve)
            {
                const std::int16_t cx = ToStored(segment.control.x * scale);
                const std::int16_t cy = ToStored(-segment.control.y * scale);
                const bool straight = (cx == px && cy == py) || (cx == x && cy == y);
                if (x == px && y == py && straight)
                    continue;
                if (straight)
                    writer.Line(x, y);
                else
                    writer.Curve(cx, cy, x, y);
            }
            else
            {
                if (x == px && y == py)
                    continue;
                writer.Line(x, y);
            }
            px = x;
            py = y;
            ++drawn;
        }
        // Fewer than two segments enclose nothing.
        if (drawn >= 2)
            shape.insert(shape.end(), writer.GetBytes().begin(), writer.GetBytes().end());
    }
    shape.push_back(kShapeEnd);
    return shape;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MakeBuiltinSource(const std::vector<std::uint8_t>& image, const std::string& origin,
                              const std::string& commandLine)
{
    std::ostringstream out;
    out << "// The engine's built-in vector font, generated by tools/mvecfont from " << origin << ".\n"
        << "// Do not edit; tools/mvecfont/regenerate.sh remakes it with:\n//   " << commandLine << "\n"
        << "// The DejaVu fonts are under the Bitstream Vera licence (DejaVu changes in the public domain); "
           "see\n// assets/fonts/LICENSE-DejaVu.txt.\n\n"
        << "// clang-format off\n"
        << "#include \"core/text/builtinfont.h\"\n\n"
        << "namespace TS50\n{\nnamespace\n{\n"
        << "const std::uint8_t kBuiltinFont[" << image.size() << "] = {\n";
    std::size_t column = 0;
    for (std::size_t i = 0; i < image.size(); ++i)
    {
        const std::string item = std::to_string(image[i]) + ",";
        if (column + item.size() > 108)
        {
            out << "\n";
            column = 0;
        }
        out << item;
        column += item.size();
    }
    out << "\n};\n} // namespace\n\n"
        << "const std::uint8_t* GetBuiltinFontData()\n{\n    return kBuiltinFont;\n}\n\n"
        << "std::size_t GetBuiltinFontSize()\n{\n    return sizeof(kBuiltinFont);\n}\n"
        << "} // namespace TS50\n";
    return out.str();
}

int Usage()
{
    std::fprintf(stderr, "usage: mvecfont --font FILE.ttf --out FILE.mvec [--ranges LIST] [--all-codes] "
                         "[--em N] [--cpp FILE.cpp]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string fontPath, outPath, cppPath, rangeText = "latin";
    bool allCodes = false;
    double em = 2048;
    std::string commandLine = "mvecfont";
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&](std::string& to)
        {
            if (i + 1 >= argc)
                return false;
            to = argv[++i];
            return true;
        };
        std::string number;
        bool ok = true;
        if (arg == "--font")
            ok = value(fontPath);
        else if (arg == "--out")
            ok = value(outPath);
        else if (arg == "--cpp")
            ok = value(cppPath);
        else if (arg == "--ranges")
            ok = value(rangeText);
        else if (arg == "--all-codes")
            allCodes = true;
        else if (arg == "--em" && (ok = value(number)))
            em = std::atof(number.c_str());
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    // The source file names its maker's command line, with paths cut to file names.
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(" ") + (argv[i][0] == '-' ? argv[i] : BaseName(argv[i]));
    std::vector<TRange> ranges;
    if (fontPath.empty() || outPath.empty() || em <= 0 || em > 16384 || !ParseRanges(rangeText, ranges))
        return Usage();

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
    {
        std::fprintf(stderr, "mvecfont: cannot open %s\n", fontPath.c_str());
        return 1;
    }
    if (!FT_IS_SCALABLE(face))
    {
        std::fprintf(stderr, "mvecfont: %s has no outlines\n", fontPath.c_str());
        return 1;
    }
    const double scale = em / face->units_per_EM;

    FT_Outline_Funcs funcs = {};
    funcs.move_to = &TOutlineSink::MoveTo;
    funcs.line_to = &TOutlineSink::LineTo;
    funcs.conic_to = &TOutlineSink::ConicTo;
    funcs.cubic_to = &TOutlineSink::CubicTo;

    TVectorFontWriter writer;
    int missing = 0;
    for (const TRange& range : ranges)
    {
        for (std::uint32_t code = range.first; code <= range.last; ++code)
        {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            TVectorGlyph glyph;
            glyph.code = code;
            if (index == 0)
            {
                ++missing;
                if (allCodes)
                    writer.AddGlyph(std::move(glyph));
                continue;
            }
            if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            {
                std::fprintf(stderr, "mvecfont: glyph U+%04X does not load\n", code);
                return 1;
            }
            TOutlineSink sink;
            if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0)
            {
                std::fprintf(stderr, "mvecfont: glyph U+%04X does not decompose\n", code);
                return 1;
            }
            const std::int16_t advance = ToStored(face->glyph->metrics.horiAdvance * scale);
            // Overlapping parts of a composite go into two fill layers, which draw as their union.
            std::size_t secondLayer = sink.contours.size();
            const double step = face->units_per_EM / 64.0;
            if (WindingMismatch(sink.contours, 0, sink.contours.size(), step) > 0)
            {
                secondLayer = FirstPartContours(face, index);
                if (secondLayer == 0 || secondLayer >= sink.contours.size() ||
                    WindingMismatch(sink.contours, 0, secondLayer, step) > 0 ||
                    WindingMismatch(sink.contours, secondLayer, sink.contours.size(), step) > 0)
                {
                    std::fprintf(stderr, "mvecfont: glyph U+%04X overlaps itself and may show holes\n", code);
                    secondLayer = sink.contours.size();
                }
            }
            glyph.shape = EncodeShape(sink.contours, scale, secondLayer);
            glyph.advance = advance;
            TVectorFontWriter::SetInkFromShape(glyph);
            writer.AddGlyph(std::move(glyph));
        }
    }

    const std::vector<std::uint8_t> image = writer.Write();
    TVectorFontImage check;
    if (image.empty() || !check.Load(image) || check.FindGlyph('W') < 0)
    {
        std::fprintf(stderr, "mvecfont: the font does not make a usable image (it needs a \"W\")\n");
        return 1;
    }
    if (!WriteFile(outPath, std::string(image.begin(), image.end())))
    {
        std::fprintf(stderr, "mvecfont: cannot write %s\n", outPath.c_str());
        return 1;
    }
    const std::string origin = std::string(face->family_name ? face->family_name : "?") + " " +
                               (face->style_name ? face->style_name : "") + " (" + BaseName(fontPath) + ")";
    if (!cppPath.empty() && !WriteFile(cppPath, MakeBuiltinSource(image, origin, commandLine)))
    {
        std::fprintf(stderr, "mvecfont: cannot write %s\n", cppPath.c_str());
        return 1;
    }
    std::printf("%s: %zu glyphs (%d code points not in the font), %zu bytes, ascent %.2f descent %.2f\n",
                outPath.c_str(), writer.GetGlyphCount(), missing, image.size(), check.GetAscent(),
                check.GetDescent());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
