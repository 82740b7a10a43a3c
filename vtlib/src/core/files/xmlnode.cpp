// The engine's XML reader and its tree of nodes.
#include "core/files/xmlnode.h"

#include "core/files/file.h"
#include "core/files/textconv.h"
#include "core/files/zxml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace TS34
{
namespace
{
// Deeper elements than this are read as content of the last element that may still nest, so that a
// hostile file cannot exhaust the stack of the reader, the writer or the destructor.
const int kMaxDepth = 256;

// One unit of the input: a lone "<", ">" or "=", a quoted text, or a word. The flags remember how
// the text was written, which the text alone no longer shows once quotes are removed and
// references decoded.
struct TXmlToken
{
    std::string text;
    bool quoted = false;
    bool fromReference = false; // began with a character reference, so a "<" in it is text
    bool atEnd = false;

    // Markup counts only when written bare: a quoted "<" or a word "&lt;" has the same
    // one-character text but must not open a tag.
    bool Is(char c) const { return !quoted && !fromReference && text.size() == 1 && text[0] == c; }
};

// The tokenizer looks at every character of a document: one table look-up classes an ASCII one.
constexpr uint8_t kXmlSpace = 1, kXmlWordEnd = 2;
struct TXmlCharClasses
{
    // A slot holds a set of flags. White space carries both, since it ends a word as well; "<",
    // ">" and "=" carry only the word end, so they are not skipped between tokens.
    uint8_t of[128] = {};
    constexpr TXmlCharClasses()
    {
        for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            of[int(c)] = kXmlSpace | kXmlWordEnd;
        for (char c : {'<', '>', '='})
            of[int(c)] = kXmlWordEnd;
    }
};
constexpr TXmlCharClasses kXmlCharClasses;

bool IsXmlSpace(int c)
{
    // 0xFEFF is the byte order mark. Treating it as white space lets one at the start of a file
    // vanish before the first token.
    return c >= 0 && c < 128 ? (kXmlCharClasses.of[c] & kXmlSpace) != 0 : c == 0xFEFF;
}

// White space, or a character that stands as a token of its own.
bool EndsXmlWord(int c)
{
    return c >= 0 && c < 128 ? (kXmlCharClasses.of[c] & kXmlWordEnd) != 0 : c == 0xFEFF;
}

// Decodes the references of a token; answers whether one stood at its start.
bool DecodeReferences(std::string& text)
{
    static const struct
    {
        const char* name;
        char c;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // The result goes to a second string and is not scanned again, so "&amp;lt;" becomes "&lt;"
    // and stays that way.
    std::string out;
    bool atStart = false;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != '&')
        {
            out += text[i++];
            continue;
        }
        size_t start = i;
        bool decoded = false;
        for (const auto& named : kNamed)
        {
            size_t length = strlen(named.name);
            if (text.compare(i, length, named.name) == 0)
            {
                out += named.c;
                i += length;
                decoded = true;
                break;
            }
        }
        if (!decoded && text.compare(i, 2, "&#") == 0)
        {
            size_t semicolon = text.find(';', i + 2);
            if (semicolon != std::string::npos)
            {
                std::string digits = text.substr(i + 2, semicolon - i - 2);
                // Decimal codes: "&#65;" becomes "A". A code of zero or beyond 0x10FFFF adds
                // nothing, yet the whole reference is consumed.
                long code = atol(digits.c_str());
                if (code > 0)
                    TS50::AppendUtf8(out, uint32_t(code > 0x10FFFF ? 0 : code));
                i = semicolon + 1;
                decoded = true;
            }
        }
        if (decoded)
        {
            atStart = atStart || start == 0;
            continue;
        }
        // An "&" that begins no known reference, or a "&#" without a semicolon, is kept as plain
        // text.
        out += text[i++];
    }
    text.swap(out);
    return atStart;
}

TXmlToken NextXmlToken(TGetChar& source)
{
    TXmlToken token;
    int c = source.GetChar();
    while (c >= 0 && IsXmlSpace(c))
        c = source.GetChar();
    if (c < 0)
    {
        token.atEnd = true;
        return token;
    }
    if (c == '<' || c == '>' || c == '=')
    {
        token.text = char(c);
        return token;
    }
    if (c == '"')
    {
        // Quotes matter only at the start of a token; inside a word they are ordinary characters.
        // A missing closing quote makes the rest of the input one token.
        token.quoted = true;
        while ((c = source.GetChar()) >= 0 && c != '"')
            TS50::AppendUtf8(token.text, uint32_t(c));
    }
    else
    {
        while (c >= 0 && !EndsXmlWord(c))
        {
            TS50::AppendUtf8(token.text, uint32_t(c));
            c = source.GetChar();
        }
        // The character that ended the word goes back, because it may be a token of its own.
        if (c >= 0)
            source.PushBack(c);
        // Splits the "/" off a word that touches the ">", so "<br/>" yields "br", "/" and ">". The
        // ">" was pushed back first and the "/" second, so the "/" is read first. The size test
        // leaves a lone "/" whole; without it the same split would repeat for ever.
        if (c == '>' && token.text.size() >= 2 && token.text.back() == '/')
        {
            token.text.pop_back();
            source.PushBack('/');
        }
    }
    if (token.text.find('&') != std::string::npos)
        token.fromReference = DecodeReferences(token.text);
    return token;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// Comments, the XML declaration and the document type: tags that never hold content.
bool IsContentless(const std::string& name)
{
    return name == "?xml" || name == "!DOCTYPE" || StartsWith(name, "!--");
}

// How many different names one parse keeps; past that, names get records of their own as before.
const size_t kMaxKnownNames = 1024;
// Attribute values up to this length are shared too (types, flags, small numbers repeat).
const size_t kMaxSharedValue = 32;

void AppendSpaces(std::string& out, int count)
{
    out.append(size_t(count > 0 ? count : 0), ' ');
}
} // namespace

// ---- character sources ----

int TGetChar::GetChar()
{
    // Pushed-back characters return last in, first out, which NextXmlToken counts on when it
    // returns two of them.
    if (m_pushedCount > 0)
        return m_pushed[--m_pushedCount];
    int lead = NextByte();
    if (lead < 0)
        return -1;
    if (lead < 0xC0)
        return lead & 0x7F;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    int cp = extra == 3 ? (lead & 0x07) : extra == 2 ? (lead & 0x0F) : (lead & 0x1F);
    for (int i = 0; i < extra; ++i)
    {
        int next = NextByte();
        // If the input ends inside a sequence, the missing bytes count as 0x3F; the end itself is
        // reported by the next call.
        cp = (cp << 6) | (next < 0 ? 0x3F : (next & 0x3F));
    }
    return cp;
}

void TGetChar::PushBack(int c)
{
    // Two slots cover the deepest use, the ">" and "/" of a self-closing tag; a third character
    // would be dropped.
    if (m_pushedCount < 2)
        m_pushed[m_pushedCount++] = c;
}

TGetCharFile::TGetCharFile(const TSharedString& name) : m_file(TS50::OpenFile(name, TS50::kFileRead)) {}

TGetCharFile::~TGetCharFile()
{
    TS50::FileClose(m_file);
}

void TGetCharFile::Rewind()
{
    TS50::FileSeek(m_file, 0, TS50::kSeekBegin);
}

int TGetCharFile::NextByte()
{
    // A file that did not open reads as empty input.
    return m_file ? TS50::FileGetChar(m_file) : -1;
}

// The bytes are not copied and must outlive the source. Null data counts as empty whatever size is
// given.
TGetCharString::TGetCharString(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0)
{
}

int TGetCharString::NextByte()
{
    return m_position < m_size ? m_data[m_position++] : -1;
}

// Tag and attribute names repeat all through a document: one parse hands out one shared record per name
// instead of a new one per element, which is most of the allocations a large table would make.
struct TXmlNode::TParseNames
{
    std::unordered_map<std::string, TSharedString> known;

    // Once the table is full, names already in it are still shared; only new ones get separate
    // records.
    TSharedString Get(const std::string& text)
    {
        const auto found = known.find(text);
        if (found != known.end())
            return found->second;
        TSharedString value(text.c_str());
        if (known.size() < kMaxKnownNames)
            known.emplace(text, value);
        return value;
    }
};

// ---- the tree ----

TXmlNode::~TXmlNode()
{
    Clear();
}

void TXmlNode::Clear()
{
    m_children.clear();
    m_attributes.clear();
    // The cursors go back with the lists, so a node filled again is walked from its first child
    // and attribute.
    m_childCursor = m_attributeCursor = 0;
    m_name = TSharedString();
    m_value = TSharedString();
}

// The child is allocated on its own, so the returned pointer survives later additions to the list.
// It stays owned by this node and ends with Clear or the destructor.
TXmlNode* TXmlNode::AddChild(const TSharedString& name)
{
    m_children.emplace_back(new TXmlNode);
    m_children.back()->m_name = name;
    return m_children.back().get();
}

void TXmlNode::AddText(const TSharedString& text)
{
    if (m_value.IsEmpty())
    {
        m_value = text;
        return;
    }
    // Long number lists arrive word by word: growing by doubling keeps them linear.
    const int needed = m_value.ByteLength() + 1 + text.ByteLength() + 1;
    // With 100 bytes stored and a word of 5, 107 are needed but 200 are reserved, so the following
    // words fit without another move. The count includes the joining space and the terminator.
    if (needed > m_value.Data()->capacity)
        m_value.Reserve(std::max(needed, 2 * m_value.ByteLength()));
    m_value.Append(" ", 1);
    m_value.Append(text);
}

void TXmlNode::AddAttribute(const TSharedString& name, const TSharedString& value, bool quoted)
{
    m_attributes.push_back(TAttribute{name, value, quoted});
}

// The comparison is exact, case included, and the first of several children with the same name
// wins.
TXmlNode* TXmlNode::FindChild(const TSharedString& name) const
{
    for (const auto& child : m_children)
        if (strcmp(child->m_name.CStr(), name.CStr()) == 0)
            return child.get();
    return nullptr;
}

TSharedString TXmlNode::GetChildValue(const TSharedString& name) const
{
    TXmlNode* child = FindChild(name);
    // A missing child and one without text give the same empty answer; FindChild tells them apart.
    return child ? child->m_value : TSharedString();
}

// The position lives in the node, so two walks over the same node disturb each other. At the end
// the outputs are left alone and the cursor stays there.
bool TXmlNode::GetNextChild(TSharedString& name, TXmlNode*& child)
{
    if (m_childCursor >= m_children.size())
        return false;
    child = m_children[m_childCursor++].get();
    name = child->m_name;
    return true;
}

bool TXmlNode::GetNextAttribute(TSharedString& name, TSharedString& value)
{
    if (m_attributeCursor >= m_attributes.size())
        return false;
    const TAttribute& attribute = m_attributes[m_attributeCursor++];
    name = attribute.name;
    value = attribute.value;
    return true;
}

// When the attribute is absent, quoted is not written, so the caller must give it a starting
// value.
TSharedString TXmlNode::GetAttribute(const TSharedString& name, bool* quoted) const
{
    for (const TAttribute& attribute : m_attributes)
        if (strcmp(attribute.name.CStr(), name.CStr()) == 0)
        {
            if (quoted)
                *quoted = attribute.quoted;
            return attribute.value;
        }
    return TSharedString();
}

void TXmlNode::Write(std::string& out, int indent) const
{
    AppendSpaces(out, indent);
    out += '<';
    out += m_name.CStr();
    const std::string name = m_name.CStr();
    if (StartsWith(name, "!--"))
    {
        // A comment has no closing tag: one would end the enclosing element when read back.
        out += name.size() > 4 && name.compare(name.size() - 2, 2, "--") == 0 ? ">\n" : " -->\n";
        return;
    }
    for (const TAttribute& attribute : m_attributes)
    {
        out += '\n';
        AppendSpaces(out, indent + 4);
        out += EscapeXml(attribute.name).CStr();
        out += '=';
        if (attribute.quoted)
            out += '"';
        out += EscapeXml(attribute.value).CStr();
        if (attribute.quoted)
            out += '"';
    }
    if (IsContentless(name))
    {
        // Declarations have no content and no closing tag either.
        out += name == "?xml" ? "?>\n" : ">\n";
        return;
    }
    out += ">\n";
    // Text found between children was gathered into one value, so it is written ahead of them all
    // and its original place is not restored.
    if (m_value.NotEmpty())
    {
        AppendSpaces(out, indent);
        out += EscapeXml(m_value).CStr();
        out += '\n';
    }
    for (const auto& child : m_children)
        child->Write(out, indent + 4);
    AppendSpaces(out, indent);
    out += "</";
    out += EscapeXml(m_name).CStr();
    out += ">\n";
}

TSharedString TXmlNode::ToString() const
{
    std::string out;
    Write(out, 0);
    return TSharedString(out.c_str());
}

// ---- the reader ----

void TXmlNode::ParseContent(TGetChar& source, int depth)
{
    // One name table serves the whole parse; the recursion below passes it on by reference.
    TParseNames names;
    ParseContent(source, depth, names);
}

void TXmlNode::ParseContent(TGetChar& source, int depth, TParseNames& names)
{
    for (;;)
    {
        TXmlToken token = NextXmlToken(source);
        if (token.atEnd)
            return;
        // Anything but a bare "<" is text here, a stray ">" or "=" included. AddText joins the
        // words with single spaces, so runs of white space and line breaks collapse.
        if (!token.Is('<'))
        {
            AddText(TSharedString(token.text.c_str()));
            continue;
        }
        TXmlNode* child = nullptr;
        bool closing = ParseTag(source, child, names);
        // A closing tag ends the innermost element being read, whatever name it carries, because
        // the name is not compared here.
        if (closing)
            return;
        // The child is null for a tag without content, so reading goes on in this node. At depth
        // 255 a child is still added, but no further level of recursion starts.
        if (child && depth + 1 < kMaxDepth)
            child->ParseContent(source, depth + 1, names);
    }
}

// Reads one tag after its "<" and answers true only for a closing one. The child is set only when
// content follows: for <a x="1"/> the node and its attribute are stored, but the child stays null.
bool TXmlNode::ParseTag(TGetChar& source, TXmlNode*& child, TParseNames& names)
{
    child = nullptr;
    TXmlToken name = NextXmlToken(source);
    if (name.atEnd)
        return false;
    if (name.Is('>'))
        return false; // "<>": the opening of a nameless container, skipped
    bool closing = !name.quoted && StartsWith(name.text, "/");
    bool contentless = false;
    TXmlNode* created = nullptr;
    if (closing)
        EndTag(names.Get(name.text.substr(1)));
    else
    {
        created = AddChild(names.Get(name.text));
        contentless = IsContentless(name.text);
    }

    // The last word not yet used. It becomes an attribute name if "=" follows, and at the end of
    // the tag it shows whether a "/" or "?" stood before the ">". A word followed by another word
    // is forgotten.
    std::string pending;
    for (;;)
    {
        TXmlToken token = NextXmlToken(source);
        if (token.atEnd)
            return closing; // the input ended inside the tag: keep what was read
        if (token.Is('>'))
            break;
        if (token.Is('='))
        {
            TXmlToken value = NextXmlToken(source);
            // The tag is cut off after "=": the attribute is dropped, but the node created above
            // remains in the tree.
            if (value.atEnd)
                return closing;
            if (value.Is('>'))
                break;
            if (created && !pending.empty())
                created->AddAttribute(names.Get(pending),
                                      value.text.size() <= kMaxSharedValue
                                          ? names.Get(value.text)
                                          : TSharedString(value.text.c_str()),
                                      value.quoted);
            pending.clear();
            continue;
        }
        pending = token.text;
    }
    if (closing)
        return true;
    // The "?" test covers processing instructions of any name, which IsContentless does not know.
    // Without it, what follows one would be read as its children.
    if (!StartsWith(pending, "/") && !StartsWith(pending, "?") && !contentless)
        child = created;
    return false;
}

// Reads into the node as it stands, adding to what it already holds. The only failure is a packed
// text that does not unpack; malformed markup still answers true with whatever could be read.
bool ParseXmlBytes(const void* data, size_t size, TXmlNode& node)
{
    if (TS50::IsZxml(data, size))
    {
        std::string text;
        if (!TS50::UnpackZxml(data, size, text))
            return false;
        TGetCharString source(text.data(), text.size());
        node.ParseContent(source);
        return true;
    }
    TGetCharString source(data, size);
    node.ParseContent(source);
    return true;
}

bool ParseXmlString(const TSharedString& text, TXmlNode& node)
{
    return ParseXmlBytes(text.CStr(), size_t(text.ByteLength()), node);
}

bool ParseXmlFile(const TSharedString& name, TXmlNode& node)
{
    TGetCharFile source(name);
    TS50::TFile* file = source.GetFile();
    // A file that cannot be opened answers true and leaves the node unchanged, so the result does
    // not tell whether the file exists.
    if (!file)
        return true;
    // One read of the whole file: parsing from memory costs a fraction of a read call per character.
    const long size = file->Size();
    if (size > 0)
    {
        std::string bytes(size_t(size), '\0');
        // A negative result from Read becomes 0 and so counts as a short read, which takes the
        // slower path below.
        bytes.resize(size_t(std::max(0L, file->Read(&bytes[0], size))));
        if (bytes.size() == size_t(size))
            return ParseXmlBytes(bytes.data(), bytes.size(), node);
        // The short read moved the position, so the second attempt must begin again at the first
        // byte.
        file->Seek(0, TS50::kSeekBegin);
    }
    char head[4];
    long got = file->Read(head, 4);
    // Looking at the head consumed up to four bytes; without going back, plain text would lose its
    // beginning.
    file->Seek(0, TS50::kSeekBegin);
    if (got == 4 && memcmp(head, "ZXML", 4) == 0)
    {
        std::string bytes(size_t(file->Size()), '\0');
        if (!bytes.empty())
            bytes.resize(size_t(file->Read(&bytes[0], long(bytes.size()))));
        return ParseXmlBytes(bytes.data(), bytes.size(), node);
    }
    node.ParseContent(source);
    return true;
}

TSharedString EscapeXml(const TSharedString& text)
{
    std::string out;
    for (const char* p = text.CStr(); *p; ++p)
    {
        // Unsigned, so the bytes of UTF-8 sequences do not turn negative and pass for control
        // characters below.
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // A tab becomes "&#9;", which DecodeReferences turns back into a tab. Written raw, it
            // would be white space to the tokenizer and split the text into two words.
            if (c < 32)
                out += "&#" + std::to_string(int(c)) + ";";
            else
                out += char(c);
        }
    }
    return TSharedString(out.c_str());
}
} // namespace TS34
