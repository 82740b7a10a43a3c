// p3dwrite: writes a P3D file from a text description of its messages, for the sample content and test
// fixtures.
//
//   p3dwrite <description.txt> <out.p3d>   (tools/p3dwrite/regenerate.sh rewrites the sample content)
//
// The description names the messages' own fields, nested in braces; "#" starts a comment:
//
//   mesh {
//     name "Quad"  vertex_type 1  primitive 1
//     vertex { position 0 0 0  normal 0 0 1  uv 0 0 }
//     indices 0 1 2
//   }
//   model { name "Thing"  skeleton { name "S" bone { joint_name "J" node_id "N" parent_index -1 } }
//           mesh { mesh_name "Quad"  effect { effect3d { shade_mode 3 }  basic { texture "a.png" } } } }
//
// Vectors are 2, 3 or 4 numbers, a quaternion 4 (x y z w), a matrix 16 (row by row), a colour one word such
// as 0xFF00FF00, enumerations their numbers. Inside any block, raw "20 01" appends those bytes behind the
// message's fields as they are: fixtures for unknown or malformed data. Required fields are not enforced, so
// files that lack them can be written too.
#include "core/p3d/p3dfile.pb.h"
#include "core/p3d/p3dpacked.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace TsProtoBuf;

// Turns a brace-nested text into a tree of protobuf messages and writes out the serialized bytes.
// TReader cuts the text into tokens, and Block drives the parse by looking up each name in a table
// of callbacks that the Read functions supply. A callback consumes its field's values or a whole
// nested block, so the shared reader stands at the next name when it returns. The first error in
// the text ends the process through Fail, and main opens the output only after the whole text has
// been read, so a bad description leaves an existing output file as it was.
class TReader
{
public:
    explicit TReader(std::string text) : m_text(std::move(text)) {}

    // The next token: "{", "}", a word or number, a quoted string (quoted set), or "" at the end.
    std::string Next(bool* quoted = nullptr)
    {
        SkipBlanks();
        if (quoted)
            *quoted = false;
        if (m_at >= m_text.size())
            return "";
        const char c = m_text[m_at];
        // A brace is a token by itself even without blanks around it, so "bone{" reads as "bone"
        // and then "{".
        if (c == '{' || c == '}')
            return std::string(1, m_text[m_at++]);
        if (c == '"')
        {
            std::string out;
            for (++m_at; m_at < m_text.size() && m_text[m_at] != '"'; ++m_at)
            {
                if (m_text[m_at] == '\\' && m_at + 1 < m_text.size())
                    ++m_at;
                out.push_back(m_text[m_at]);
            }
            // The loop stops at the closing quote or at the end of the text; only the quote may be
            // stepped over below.
            if (m_at >= m_text.size())
                Fail("unterminated string");
            ++m_at;
            if (quoted)
                *quoted = true;
            return out;
        }
        const size_t start = m_at;
        // A bare word also ends at a brace, a quote or "#", so name"Quad" splits into a word and a
        // string. The uint8_t cast is needed because isspace is undefined for negative char
        // values, which bytes above 127 can be.
        while (m_at < m_text.size() && !std::isspace(uint8_t(m_text[m_at])) && m_text[m_at] != '{' &&
               m_text[m_at] != '}' && m_text[m_at] != '"' && m_text[m_at] != '#')
            ++m_at;
        return m_text.substr(start, m_at - start);
    }

    // True when the next token is a number.
    bool NextIsNumber()
    {
        // Skipping blanks here changes no later result, since Next would skip them anyway; the
        // token itself stays unread.
        SkipBlanks();
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        // Only the first character is tested, so a field name must not start with a digit, a sign
        // or a dot, or ReadList would take it for a value. A token such as "-x" passes here and
        // then fails in Number.
        return std::isdigit(uint8_t(c)) || c == '-' || c == '+' || c == '.';
    }

    // Reads one token as a number, 0x words through strtoull and the rest through strtod. Both end
    // up in a double, which is exact for integers up to 2^53 and so holds every 32-bit colour or
    // index without loss.
    double Number()
    {
        const std::string token = Next();
        char* end = nullptr;
        const double value = token.compare(0, 2, "0x") == 0 || token.compare(0, 2, "0X") == 0
                                 ? double(std::strtoull(token.c_str(), &end, 16))
                                 : std::strtod(token.c_str(), &end);
        // The end pointer must have reached the terminator, which rejects trailing characters such
        // as "12abc" and words with no number in them. An empty token would pass that test too, so
        // the end of the text is checked separately.
        if (token.empty() || *end)
            Fail("a number expected, found \"" + token + "\"");
        return value;
    }
    float Float() { return float(Number()); }
    int64_t Int() { return int64_t(Number()); }
    // The quoted flag tells an empty string "" apart from the end of the text, as Next returns the
    // same value for both. It also rejects bare words, so a forgotten quote is reported instead of
    // swallowing a field name.
    std::string String()
    {
        bool quoted = false;
        std::string s = Next(&quoted);
        if (!quoted)
            Fail("a quoted string expected, found \"" + s + "\"");
        return s;
    }
    void Open()
    {
        if (Next() != "{")
            Fail("\"{\" expected");
    }

    // Counts the newlines before the read position, which is just behind the offending token, so
    // the line given is the one where that token ends. An unterminated string is therefore
    // reported at the last line of the text.
    [[noreturn]] void Fail(const std::string& why) const
    {
        int line = 1;
        for (size_t i = 0; i < m_at && i < m_text.size(); ++i)
            line += m_text[i] == '\n';
        std::cerr << "p3dwrite: line " << line << ": " << why << "\n";
        std::exit(1);
    }

private:
    void SkipBlanks()
    {
        // Loops because blanks and comments can alternate. A comment stops before its newline,
        // which the next round takes as a blank. A "#" inside a quoted string is kept, since Next
        // reads strings without coming here.
        while (m_at < m_text.size())
        {
            if (std::isspace(uint8_t(m_text[m_at])))
                ++m_at;
            else if (m_text[m_at] == '#')
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
            else
                break;
        }
    }

    std::string m_text;
    size_t m_at = 0;
};

using TFields = std::map<std::string, std::function<void()>>;

// Reads "name value" pairs until the closing brace (or the end, for the file itself).
void Block(TReader& r, std::string* unknown, const TFields& fields, bool top = false)
{
    // The file itself has no surrounding braces, so only nested blocks expect an opening one.
    if (!top)
        r.Open();
    for (;;)
    {
        const std::string name = r.Next();
        if (name.empty())
        {
            if (!top)
                r.Fail("\"}\" missing at the end");
            return;
        }
        // At the top level a "}" falls through to the lookup and fails there as an unknown field,
        // which catches a surplus closing brace.
        if (name == "}" && !top)
            return;
        // Handled ahead of the table so that it works in each block without an entry of its own.
        // The string holds hex bytes parted by blanks: "20 01" appends 0x20 and then 0x01.
        // Vectors, matrices and colours are read without Block and so take no raw bytes.
        if (name == "raw")
        {
            std::istringstream hex(r.String());
            std::string byte;
            while (hex >> byte)
                unknown->push_back(char(std::stoi(byte, nullptr, 16)));
            continue;
        }
        const auto field = fields.find(name);
        // Also catches surplus values: "uv 0 0 5" leaves "5" to be read as a field name, which
        // fails here.
        if (field == fields.end())
            r.Fail("no field \"" + name + "\" here");
        field->second();
    }
}

// Each component is read in a statement of its own, because the order of evaluation of arguments
// within a single call is not fixed. Too few numbers fail in Number, when it meets the next name
// or brace.
void ReadVec2(TReader& r, Vec2* v)
{
    v->set_x(r.Float());
    v->set_y(r.Float());
}
void ReadVec3(TReader& r, Vec3* v)
{
    v->set_x(r.Float());
    v->set_y(r.Float());
    v->set_z(r.Float());
}
void ReadVec4(TReader& r, Vec4* v)
{
    v->set_x(r.Float());
    v->set_y(r.Float());
    v->set_z(r.Float());
    v->set_w(r.Float());
}
// Sixteen numbers, four to a row: the fifth becomes the x of row1.
void ReadMat4(TReader& r, Mat4* m)
{
    ReadVec4(r, m->mutable_row0());
    ReadVec4(r, m->mutable_row1());
    ReadVec4(r, m->mutable_row2());
    ReadVec4(r, m->mutable_row3());
}
// 0xFF00FF00 arrives as 4278190080, which is past the range of int32_t, so it travels as int64_t
// and is narrowed to unsigned only here.
void ReadColor(TReader& r, Color* c)
{
    c->set_argb(uint32_t(r.Int()));
}

// The mutable calls sit inside the callbacks, so a colour becomes present in the message only when
// the text names it. The same holds for the optional parts in the other tables.
void ReadMaterial(TReader& r, Material* m)
{
    Block(r, m->mutable_unknown_fields(),
          {{"ambient", [&] { ReadColor(r, m->mutable_ambient()); }},
           {"emissive", [&] { ReadColor(r, m->mutable_emissive()); }},
           {"diffuse", [&] { ReadColor(r, m->mutable_diffuse()); }},
           {"specular", [&] { ReadColor(r, m->mutable_specular()); }},
           {"power", [&] { m->set_power(r.Float()); }}});
}

// The numbers up to the next field name.
template <typename T> std::vector<T> ReadList(TReader& r)
{
    // May stay empty: "indices }" yields no values and is no error.
    std::vector<T> values;
    while (r.NextIsNumber())
        values.push_back(T(r.Number()));
    return values;
}

// Serves both the effect3d block of an effect and the one nested in inking, so a field added here
// becomes available in both.
void ReadEffect3d(TReader& r, Effect3d* e)
{
    Block(r, e->mutable_unknown_fields(),
          {{"shade_mode", [&] { e->set_shade_mode(ShadeMode(r.Int())); }},
           {"ambient", [&] { ReadColor(r, e->mutable_ambient()); }},
           {"ambient_enabled", [&] { e->set_ambient_enabled(r.Int() != 0); }},
           {"material", [&] { ReadMaterial(r, e->mutable_material()); }}});
}

// Each kind of effect is a separate submessage, so one block may fill several, such as effect3d
// together with basic. The "next" entry calls this function again on a nested effect, which builds
// a chain as deep as the braces go. An effect2d block accepts only raw, but even an empty one
// marks the submessage as present.
void ReadEffect(TReader& r, Effect* e)
{
    Block(r, e->mutable_unknown_fields(),
          {{"abstract",
            [&]
            {
                AbstractEffect* a = e->mutable_abstract();
                Block(r, a->mutable_unknown_fields(),
                      {{"depth_write", [&] { a->set_depth_write(r.Int() != 0); }},
                       {"depth_test", [&] { a->set_depth_test(r.Int() != 0); }},
                       {"color_write", [&] { a->set_color_write(r.Int() != 0); }},
                       {"blend_mode", [&] { a->set_blend_mode(EffectBlendMode(r.Int())); }},
                       {"cull_mode", [&] { a->set_cull_mode(CullMode(r.Int())); }}});
            }},
           {"basic",
            [&]
            {
                // Naming the block twice returns the same submessage, so a second "basic" adds to
                // the first and overwrites the fields it repeats.
                BasicEffect* b = e->mutable_basic();
                Block(r, b->mutable_unknown_fields(),
                      {{"filter", [&] { b->set_filter(TextureFilter(r.Int())); }},
                       {"address_u", [&] { b->set_address_u(TextureAddress(r.Int())); }},
                       {"address_v", [&] { b->set_address_v(TextureAddress(r.Int())); }},
                       {"texture", [&] { b->set_texture(r.String()); }}});
            }},
           {"effect2d", [&] { Block(r, e->mutable_effect2d()->mutable_unknown_fields(), {}); }},
           {"effect3d", [&] { ReadEffect3d(r, e->mutable_effect3d()); }},
           {"toon",
            [&]
            {
                ToonShadingEffect* t = e->mutable_toon();
                Block(r, t->mutable_unknown_fields(),
                      {{"texture", [&] { t->set_texture(r.String()); }},
                       {"texture2", [&] { t->set_texture2(r.String()); }},
                       {"ambient", [&] { ReadColor(r, t->mutable_ambient()); }},
                       {"material", [&] { ReadMaterial(r, t->mutable_material()); }},
                       {"ambient_enabled", [&] { t->set_ambient_enabled(r.Int() != 0); }}});
            }},
           {"inking",
            [&]
            {
                InkingEffect* i = e->mutable_inking();
                Block(r, i->mutable_unknown_fields(),
                      {{"effect3d", [&] { ReadEffect3d(r, i->mutable_effect3d()); }},
                       {"ink_color", [&] { ReadColor(r, i->mutable_ink_color()); }},
                       {"line_width", [&] { i->set_line_width(r.Float()); }}});
            }},
           {"next", [&] { ReadEffect(r, e->mutable_next()); }}});
}

void ReadMesh(TReader& r, Mesh* m)
{
    Block(r, m->mutable_unknown_fields(),
          {{"name", [&] { m->set_name(r.String()); }},
           {"vertex",
            [&]
            {
                // Each vertex block appends one vertex, so the order in the text is the order in
                // the message.
                Vertex* v = m->add_vertices();
                Block(r, v->mutable_unknown_fields(),
                      {{"position", [&] { ReadVec3(r, v->mutable_position()); }},
                       {"normal", [&] { ReadVec3(r, v->mutable_normal()); }},
                       {"uv", [&] { ReadVec2(r, v->mutable_uv()); }},
                       {"color", [&] { ReadColor(r, v->mutable_color()); }}});
            }},
           {"vertex_type", [&] { m->set_vertex_type(VertexFormat(r.Int())); }},
           {"indices", [&] { TS50::PackUInt32s(ReadList<uint32_t>(r), m->mutable_indices()); }},
           {"primitive", [&] { m->set_primitive(PrimitiveType(r.Int())); }}});
}

// Bones are appended in text order. The parent index is kept signed so that -1 survives, and it is
// stored without being compared with the number of bones.
void ReadSkeleton(TReader& r, Skeleton* s)
{
    Block(r, s->mutable_unknown_fields(),
          {{"name", [&] { s->set_name(r.String()); }},
           {"bone", [&]
            {
                Skeleton::Bone* b = s->add_bones();
                Block(r, b->mutable_unknown_fields(),
                      {{"joint_name", [&] { b->set_joint_name(r.String()); }},
                       {"node_id", [&] { b->set_node_id(r.String()); }},
                       {"parent_index", [&] { b->set_parent_index(int32_t(r.Int())); }},
                       {"position", [&] { ReadVec3(r, b->mutable_position()); }},
                       {"rotation", [&] { ReadVec4(r, b->mutable_rotation()->mutable_value()); }}});
            }}});
}

// The top-level table. Its entries may come in any order and repeat, each appending a new message
// to the file; passing true as the last argument lets the end of the text close the block.
void ReadFile(TReader& r, P3dFile* file)
{
    Block(r, file->mutable_unknown_fields(),
          {{"animation",
            [&]
            {
                SkeletalAnimation* a = file->add_animations();
                Block(r, a->mutable_unknown_fields(),
                      {{"name", [&] { a->set_name(r.String()); }},
                       {"length", [&] { a->set_length(r.Float()); }},
                       {"channel", [&]
                        {
                            // Keys are given one per keyword: a channel with three rotation keys
                            // has three "rotation" entries of four numbers each.
                            SkeletalAnimation::AnimationChannel* c = a->add_channels();
                            Block(
                                r, c->mutable_unknown_fields(),
                                {{"bone_name", [&] { c->set_bone_name(r.String()); }},
                                 {"rotation", [&] { ReadVec4(r, c->add_rotation_keys()->mutable_value()); }},
                                 {"translation", [&] { ReadVec3(r, c->add_translation_keys()); }},
                                 {"scale", [&] { ReadVec3(r, c->add_scale_keys()); }}});
                        }}});
            }},
           {"camera",
            [&]
            {
                Camera* c = file->add_cameras();
                Block(r, c->mutable_unknown_fields(),
                      {{"name", [&] { c->set_name(r.String()); }},
                       {"matrix", [&] { ReadMat4(r, c->mutable_matrix()); }}});
            }},
           {"mesh", [&] { ReadMesh(r, file->add_meshes()); }},
           {"skin",
            [&]
            {
                // Influences, bone names and matrices append to lists of their own, whose lengths
                // are not compared. The mesh is a single submessage, so a second mesh block would
                // add its vertices to the first one's.
                Skin* s = file->add_skins();
                Block(r, s->mutable_unknown_fields(),
                      {{"name", [&] { s->set_name(r.String()); }},
                       {"influences",
                        [&]
                        {
                            Skin::VertexSkinData* d = s->add_vertex_skin_data();
                            Block(r, d->mutable_unknown_fields(),
                                  {{"bone_indices", [&]
                                    { TS50::PackUInt32s(ReadList<uint32_t>(r), d->mutable_bone_indices()); }},
                                   {"weights",
                                    [&] { TS50::PackFloats(ReadList<float>(r), d->mutable_weights()); }}});
                        }},
                       {"mesh", [&] { ReadMesh(r, s->mutable_mesh()); }},
                       {"bone_name", [&] { s->add_bone_names(r.String()); }},
                       {"inverse_bind_matrix", [&] { ReadMat4(r, s->add_inverse_bind_matrices()); }}});
            }},
           {"model",
            [&]
            {
                Model* m = file->add_models();
                Block(r, m->mutable_unknown_fields(),
                      {{"name", [&] { m->set_name(r.String()); }},
                       {"mesh",
                        [&]
                        {
                            // The mesh is referred to by name only and is not looked up, so a
                            // model can name a mesh that the file does not hold.
                            Model::MeshData* d = m->add_meshes();
                            Block(r, d->mutable_unknown_fields(),
                                  {{"mesh_name", [&] { d->set_mesh_name(r.String()); }},
                                   {"flag", [&] { d->set_flag(r.Int() != 0); }},
                                   {"effect", [&] { ReadEffect(r, d->mutable_effect()); }},
                                   {"attach_bone", [&] { d->set_attach_bone(r.String()); }}});
                        }},
                       {"skeleton", [&] { ReadSkeleton(r, m->mutable_skeleton()); }},
                       {"transform", [&] { ReadMat4(r, m->mutable_transform()); }}});
            }}},
          true);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: p3dwrite <description.txt> <out.p3d>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "p3dwrite: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    // An empty input leaves the text empty, which reads as a file with no messages and writes zero
    // bytes.
    text << in.rdbuf();
    TReader reader(text.str());
    P3dFile file;
    ReadFile(reader, &file);
    std::string bytes;
    // The plain SerializeToString checks for required fields; the partial form writes whatever was
    // set.
    file.SerializePartialToString(&bytes);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open leaves the stream in an error state in which the write does nothing, so this
    // one test covers both.
    if (!out)
    {
        std::cerr << "p3dwrite: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
