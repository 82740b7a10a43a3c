// vt3dtool: writes the game's binary model files from text descriptions and dumps them back to text.
//
//   vt3dtool <description.txt> <out.p3d>     write
//   vt3dtool --dump <file.p3d>               print a description that writes the same bytes
//
// A description is read line by line; "#" starts a comment.
//   header <magic> <major> <minor>   the twelve-byte header (written as "vt3d" 0 0 when the line is absent)
//   header none                      no header at all
//   chunk <tag> [<length>]           opens a chunk; its payload length is counted unless given
//   end                              closes it
//   str <text>                       an int32 length and the bytes; str "" is the empty string
//   i32 <n>...   i16 <n>...   f32 <x>...   little-endian values
//   bytes <hex>...                   raw bytes, two hex digits each
//   cut <n>                          the file keeps only its first n bytes
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Emits the low bytes of value, least significant first, whatever the host's byte order: 258 in
// two bytes becomes 02 01. Signed callers cast to uint32_t first, so -1 in two bytes comes out as
// FF FF.
void Put(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Copies the float's bit pattern into an integer with memcpy, which avoids breaking the aliasing
// rules, and then shares the byte order of Put.
void PutFloat(std::string& out, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Put(out, word, 4);
}

// The constant false lets a caller report the problem and leave in one return statement.
bool Fail(int line, const std::string& what)
{
    std::cerr << "vt3dtool: line " << line << ": " << what << "\n";
    return false;
}

// Builds the file in three strings: header, finished body, and the payload of the open chunk. They
// are joined only after the last line, so a failed description leaves the caller's file string
// untouched, and a header line may stand anywhere, the last one winning.
bool Write(std::istream& in, std::string& file)
{
    std::string header = "vt3d";
    Put(header, 0, 4);
    Put(header, 0, 4);
    std::string body, payload, tag;
    long explicitLength = 0;
    bool lengthGiven = false;
    bool inChunk = false;
    long cut = -1;
    std::string line;
    // Counting happens in the loop header so that blank and comment lines, which leave through
    // continue, still advance the number shown in errors.
    for (int number = 1; std::getline(in, line); ++number)
    {
        // A comment starts at a "#" that opens the line or follows a blank.
        std::string trimmed = line;
        // A "#" inside a word is kept: "str a#1 # name" is cut back to "str a#1 ". The trailing
        // notes that DumpPayload prints are dropped here when its text is read back.
        for (size_t at = 0; (at = trimmed.find('#', at)) != std::string::npos; ++at)
            if (at == 0 || trimmed[at - 1] == ' ' || trimmed[at - 1] == '\t')
            {
                trimmed.resize(at);
                break;
            }
        std::istringstream words(trimmed);
        std::string word;
        if (!(words >> word))
            continue;
        // Chosen afresh for each line: values inside a chunk collect in payload, so their size is
        // known before the length is written, while values outside go straight into the body.
        std::string& out = inChunk ? payload : body;
        if (word == "header")
        {
            std::string magic;
            words >> magic;
            header.clear();
            if (magic != "none")
            {
                long major = 0, minor = 0;
                words >> major >> minor;
                // The magic takes exactly four bytes, cut or padded with blanks ("ab" becomes "ab"
                // and two blanks), which keeps the header at twelve bytes.
                header = magic.substr(0, 4);
                header.resize(4, ' ');
                Put(header, uint32_t(major), 4);
                Put(header, uint32_t(minor), 4);
            }
        }
        else if (word == "chunk")
        {
            if (inChunk)
                return Fail(number, "chunk inside a chunk");
            words >> tag;
            tag.resize(4, ' ');
            // A given length is stored as it stands and is not compared with the payload, so a
            // description can reproduce a chunk whose declared length differs from the bytes that
            // follow.
            lengthGiven = bool(words >> explicitLength);
            inChunk = true;
            payload.clear();
        }
        else if (word == "end")
        {
            if (!inChunk)
                return Fail(number, "end outside a chunk");
            // The chunk reaches the body only now, as tag, length and payload, because the length
            // precedes bytes that had to be counted first.
            body += tag.substr(0, 4);
            Put(body, uint32_t(lengthGiven ? explicitLength : long(payload.size())), 4);
            body += payload;
            inChunk = false;
        }
        else if (word == "str")
        {
            // Taken from the line rather than from the word stream, so blanks inside the text
            // survive. The first "str" found is the directive itself, since it is the first word
            // on the line.
            const size_t at = trimmed.find_first_not_of(" \t", trimmed.find("str") + 3);
            std::string text = at == std::string::npos ? "" : trimmed.substr(at);
            // Blanks before a removed comment and the carriage return of a CR LF file are not part
            // of the text.
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
                text.pop_back();
            if (text == "\"\"")
                text.clear();
            Put(out, uint32_t(text.size()), 4);
            out += text;
        }
        else if (word == "i32" || word == "i16")
        {
            long value;
            // Both widths parse as long and are narrowed by Put, which keeps the low four or two
            // bytes.
            while (words >> value)
                Put(out, uint32_t(value), word == "i32" ? 4 : 2);
        }
        else if (word == "f32")
        {
            float value;
            while (words >> value)
                PutFloat(out, value);
        }
        else if (word == "bytes")
        {
            std::string hex;
            while (words >> hex)
                out.push_back(char(std::strtoul(hex.c_str(), nullptr, 16)));
        }
        else if (word == "cut")
        {
            words >> cut;
        }
        else
        {
            return Fail(number, "unknown directive " + word);
        }
    }
    if (inChunk)
        return Fail(0, "the last chunk has no end");
    file = header + body;
    // Applied to the joined file, so the count includes the header: cut 10 leaves ten of its
    // twelve bytes. A cut at or beyond the end changes nothing, and -1 means none was asked for.
    if (cut >= 0 && size_t(cut) < file.size())
        file.resize(size_t(cut));
    return true;
}

// Reads values from the bytes; every read past the end marks the reader short.
struct TBytes
{
    // Held by reference, so the string must outlive the reader. Copying a reader copies only its
    // position and flag, not the bytes.
    const std::string& data;
    size_t at;
    size_t end;
    bool shortRead = false;

    // Assembles a little-endian value from the highest byte down: 01 02 00 00 gives 0x0201, or
    // 513. A read that does not fit returns 0 and moves to the end, so later calls fail too;
    // callers may therefore read on and test shortRead once.
    uint32_t Get(int bytes)
    {
        if (at + size_t(bytes) > end)
        {
            shortRead = true;
            at = end;
            return 0;
        }
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | uint8_t(data[at + size_t(i)]);
        at += size_t(bytes);
        return value;
    }
    int32_t I32() { return int32_t(Get(4)); }
    int16_t I16() { return int16_t(Get(2)); }
    float F32()
    {
        const uint32_t word = Get(4);
        float value;
        std::memcpy(&value, &word, 4);
        return value;
    }
    std::string Str()
    {
        const int32_t n = I32();
        // The sign is tested first because a negative length cast to size_t would become a huge
        // number.
        if (n < 0 || at + size_t(n) > end)
        {
            shortRead = true;
            return "";
        }
        std::string text = data.substr(at, size_t(n));
        at += size_t(n);
        return text;
    }
};

// Consumes count floats from the caller's reader, passed by reference so that consecutive calls
// continue where the last one stopped, and returns them as one f32 line.
std::string Floats(TBytes& in, int count)
{
    std::ostringstream out;
    // Nine significant digits bring every float back unchanged.
    out.precision(9);
    out << "f32";
    for (int i = 0; i < count; ++i)
        out << " " << in.F32();
    return out.str();
}

// Gives an empty string a visible form, which the str directive in Write turns back into a zero
// length.
std::string Quoted(const std::string& text)
{
    return text.empty() ? "\"\"" : text;
}

// A description of a known chunk's payload, or false when it does not decode whole.
bool DumpPayload(const std::string& tag, TBytes in, std::ostream& out)
{
    // Text gathers here and reaches out only on success, so after a false return Dump can print
    // the same payload raw without half a decoding before it.
    std::ostringstream text;
    // Bounds the loops below when a count is garbage; a count above 16777216 rejects the payload
    // and sends it to the raw form.
    constexpr int32_t kLimit = 1 << 24;
    if (tag == "mesh")
    {
        text << "  str " << Quoted(in.Str()) << "   # name\n";
        text << "  str " << Quoted(in.Str()) << "   # texture\n";
        text << "  " << Floats(in, 6) << "   # bounds\n";
        const int32_t indices = in.I32();
        if (indices < 0 || indices > kLimit)
            return false;
        text << "  i32 " << indices << "   # indices\n  i16";
        // With no indices the line is a bare "i16", which Write accepts and turns into no bytes.
        for (int32_t i = 0; i < indices; ++i)
            text << " " << in.I16();
        const int32_t vertices = in.I32();
        if (vertices < 0 || vertices > kLimit)
            return false;
        text << "\n  i32 " << vertices << "   # vertices: x y z u v\n";
        for (int32_t i = 0; i < vertices; ++i)
            text << "  " << Floats(in, 5) << "\n";
        const int32_t records = in.I32();
        if (records < 0 || records > kLimit)
            return false;
        text << "  i32 " << records << "   # influence records: n, then bone weight pairs\n";
        // After a short read each further count would come back as 0, so the loop stops instead of
        // printing empty records up to the stated count.
        for (int32_t i = 0; i < records && !in.shortRead; ++i)
        {
            const int32_t n = in.I32();
            if (n < 0 || n > kLimit)
                return false;
            text << "  i32 " << n;
            for (int32_t k = 0; k < n; ++k)
            {
                const int32_t bone = in.I32();
                text << "\n  i32 " << bone << "\n  f32 " << in.F32();
            }
            text << "\n";
        }
        const int32_t bones = in.I32();
        if (bones < 0 || bones > kLimit)
            return false;
        text << "  i32 " << bones << "   # bones: names, then inverse bind matrices\n";
        // Two loops because the payload holds all names first and all matrices after them; merging
        // them would read the fields in the wrong order.
        for (int32_t i = 0; i < bones; ++i)
            text << "  str " << Quoted(in.Str()) << "\n";
        for (int32_t i = 0; i < bones; ++i)
            text << "  " << Floats(in, 16) << "\n";
    }
    else if (tag == "skel")
    {
        const int32_t bones = in.I32();
        if (bones < 0 || bones > kLimit)
            return false;
        text << "  i32 " << bones << "   # bones: name, parent, world matrix, translation, rotation\n";
        for (int32_t i = 0; i < bones && !in.shortRead; ++i)
        {
            text << "  str " << Quoted(in.Str()) << "\n";
            text << "  str " << Quoted(in.Str()) << "\n";
            // The three calls advance one shared reader, so they must run left to right, which
            // C++17 guarantees for a chain of <<.
            text << "  " << Floats(in, 16) << "\n  " << Floats(in, 3) << "\n  " << Floats(in, 4) << "\n";
        }
    }
    else if (tag == "anim")
    {
        text << "  str " << Quoted(in.Str()) << "   # name\n";
        const int32_t tracks = in.I32();
        if (tracks < 0 || tracks > kLimit)
            return false;
        text << "  i32 " << tracks << "   # tracks: bone, keys, rotations, translations\n";
        for (int32_t i = 0; i < tracks && !in.shortRead; ++i)
        {
            text << "  str " << Quoted(in.Str()) << "\n";
            const int32_t keys = in.I32();
            if (keys < 0 || keys > kLimit)
                return false;
            text << "  i32 " << keys << "\n";
            // Rotations for all keys come before the translations: two keys mean eight floats and
            // then six.
            for (int32_t k = 0; k < keys; ++k)
                text << "  " << Floats(in, 4) << "\n";
            for (int32_t k = 0; k < keys; ++k)
                text << "  " << Floats(in, 3) << "\n";
        }
    }
    else
    {
        return false;
    }
    // Bytes the decoding left over are kept raw, so the description still writes the same file.
    if (in.shortRead)
        return false;
    if (in.at < in.end)
    {
        text << "  bytes";
        for (size_t i = in.at; i < in.end; ++i)
        {
            // Room for a blank, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", unsigned(uint8_t(in.data[i])));
            text << hex;
        }
        text << "\n";
    }
    out << text.str();
    return true;
}

// Covers the half-open range from..to, sixteen bytes a line: twenty bytes give lines of sixteen
// and four, and an empty range prints nothing.
void DumpRaw(const std::string& data, size_t from, size_t to, std::ostream& out, const char* indent)
{
    for (size_t i = from; i < to; i += 16)
    {
        out << indent << "bytes";
        for (size_t k = i; k < to && k < i + 16; ++k)
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", unsigned(uint8_t(data[k])));
            out << hex;
        }
        out << "\n";
    }
}

// Walks the file chunk by chunk and prints directives for Write, falling back to raw bytes
// wherever a payload does not decode.
int Dump(const std::string& data, std::ostream& out)
{
    // Too short for a header. "header none" is needed because Write would otherwise put its
    // default twelve bytes in front.
    if (data.size() < 12)
    {
        out << "header none\n";
        DumpRaw(data, 0, data.size(), out, "");
        return 0;
    }
    TBytes header{data, 4, 12};
    const int32_t major = header.I32(), minor = header.I32();
    out << "header " << data.substr(0, 4) << " " << major << " " << minor << "\n";
    size_t at = 12;
    // Eight bytes are the tag and the length. Each round moves at least that far, so a zero-length
    // chunk cannot stall the loop.
    while (at + 8 <= data.size())
    {
        const std::string tag = data.substr(at, 4);
        TBytes lengthField{data, at + 4, at + 8};
        const int32_t length = lengthField.I32();
        const size_t start = at + 8;
        // A chunk is whole when its declared length fits. In a 30-byte file, a chunk at 12
        // declaring 100 starts its payload at 20 and would end at 120, so the ten bytes present
        // are dumped raw and the 100 is printed beside the tag.
        const bool whole = length >= 0 && start + size_t(length) <= data.size();
        const size_t end = whole ? start + size_t(length) : data.size();
        out << "chunk " << tag;
        if (!whole)
            out << " " << length;
        out << "\n";
        if (!whole || !DumpPayload(tag, TBytes{data, start, end}, out))
            DumpRaw(data, start, end, out, "  ");
        out << "end\n";
        if (!whole)
        {
            out << "cut " << data.size() << "\n";
            return 0;
        }
        at = end;
    }
    if (at < data.size())
    {
        // A tail shorter than a chunk header stays raw.
        DumpRaw(data, at, data.size(), out, "");
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Tested before the writing form, which has the same argument count.
    if (argc == 3 && std::string(argv[1]) == "--dump")
    {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in)
        {
            std::cerr << "vt3dtool: cannot read " << argv[2] << "\n";
            return 1;
        }
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The temporary string lives until Dump returns, which covers the readers that refer to
        // it.
        return Dump(bytes.str(), std::cout);
    }
    if (argc != 3)
    {
        std::cerr << "usage: vt3dtool <description.txt> <out.p3d> | vt3dtool --dump <file.p3d>\n";
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
    {
        std::cerr << "vt3dtool: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string file;
    // The output is opened only after this succeeds, so a bad description does not truncate an
    // existing file.
    if (!Write(description, file))
        return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    return out ? 0 : 1;
}
