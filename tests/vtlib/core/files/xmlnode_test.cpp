/*
 * Checks that XML text becomes the expected TXmlNode tree and that a tree written out reads back
 * the same. Most tests parse a literal into an empty root, whose children are the top-level
 * elements, and inspect names, attributes and collapsed text; the writer tests feed ToString
 * output back to the parser. The file tests put plain and ZXML-packed copies on disk, build the
 * file index and then load them by virtual name. The last tests cover TinyXML, where nesting is
 * measured on the raw text and input deeper than 256 levels is refused.
 */
#include "core/files/xmlnode.h"

#include "core/files/tinyxmlfile.h"
#include "core/files/zxml.h"
#include "filetestfolder.h"

#include <tinyxml.h>

namespace TS50
{
namespace
{
using TS34::TXmlNode;

// Returning std::string makes EXPECT_EQ compare characters instead of pointers. A missing
// attribute comes back as "", so this helper cannot tell it from an empty one.
std::string Attr(const TXmlNode& node, const char* name, bool* quoted = nullptr)
{
    return node.GetAttribute(TSharedString(name), quoted).CStr();
}

TEST(XmlNodeTest, AttributesQuotedAndBareAndTextWithSingleSpaces)
{
    TXmlNode root;
    // Runs of whitespace, the newline included, shrink to one space and the ends are trimmed: "
    // grows   in\n the   glen " must read as "grows in the glen". The space inside the quoted
    // "rose bush" does not end that value, while the bare 3 ends at the ">".
    ParseXmlString(TSharedString("<plant kind=\"rose bush\" size=3>  grows   in\n the   glen </plant>"),
                   root);
    ASSERT_EQ(root.GetChildCount(), 1u);
    TXmlNode* plant = root.FindChild(TSharedString("plant"));
    ASSERT_NE(plant, nullptr);
    bool quoted = false;
    EXPECT_EQ(Attr(*plant, "kind", &quoted), "rose bush");
    EXPECT_TRUE(quoted);
    EXPECT_EQ(Attr(*plant, "size", &quoted), "3");
    // The flag is still true from the read of "kind", so this shows that GetAttribute also writes
    // false and does not just leave the flag alone.
    EXPECT_FALSE(quoted);
    EXPECT_EQ(Attr(*plant, "missing"), "");
    EXPECT_STREQ(plant->GetValue().CStr(), "grows in the glen");
    EXPECT_STREQ(root.GetChildValue(TSharedString("plant")).CStr(), "grows in the glen");
    // An absent child gives an empty string here, whereas a caller of FindChild has to check the
    // pointer.
    EXPECT_TRUE(root.GetChildValue(TSharedString("tree")).IsEmpty());
}

TEST(XmlNodeTest, RepeatedNamesShareOneRecordThatChangesAloneWhenWrittenTo)
{
    TXmlNode root;
    ParseXmlString(TSharedString("<row a=\"x\"><cell a=\"x\">1</cell><cell a=\"x\">2</cell></row>"), root);
    TXmlNode* row = root.FindChild(TSharedString("row"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetChildCount(), 2u);
    TXmlNode* first = row->GetChild(0);
    TXmlNode* second = row->GetChild(1);
    // Data() is compared by address, so equal text in two separate buffers would fail here.
    EXPECT_EQ(first->GetName().Data(), second->GetName().Data()) << "one record for both names";
    // Sharing is not tied to one element or one level: the "x" on the row and the "x" on its cell
    // are also one record.
    EXPECT_EQ(first->GetAttribute(TSharedString("a")).Data(), row->GetAttribute(TSharedString("a")).Data());
    // A copy written to makes its own record; the tree keeps its names.
    TSharedString copy = first->GetName();
    copy.Append("s");
    EXPECT_STREQ(copy.CStr(), "cells");
    EXPECT_STREQ(second->GetName().CStr(), "cell");
    // Renaming one node must swap its own record and not write into the shared one, or the second
    // cell would become "head" as well.
    first->SetName(TSharedString("head"));
    EXPECT_STREQ(second->GetName().CStr(), "cell");
    EXPECT_STREQ(first->GetValue().CStr(), "1");
    EXPECT_STREQ(second->GetValue().CStr(), "2");
}

TEST(XmlNodeTest, MoreNamesThanAreSharedStillReadInFull)
{
    std::string text;
    // Each round adds a fresh element name, attribute name and value, e.g. "<n1500
    // k1500=v1500>1500</n1500>", so nothing repeats and the supply of shared records is overrun.
    for (int i = 0; i < 3000; ++i)
        text += "<n" + std::to_string(i) + " k" + std::to_string(i) + "=v" + std::to_string(i) + ">" +
                std::to_string(i) + "</n" + std::to_string(i) + ">";
    TXmlNode root;
    ParseXmlString(TSharedString(text.c_str()), root);
    ASSERT_EQ(root.GetChildCount(), 3000u);
    // The first, a middle and the last element are read, so that names met early and names met
    // late in the input are both covered. The count asserted above keeps index 2999 in range.
    for (size_t i : {size_t(0), size_t(1500), size_t(2999)})
    {
        const TXmlNode* node = root.GetChild(i);
        const std::string n = std::to_string(i);
        EXPECT_EQ(std::string(node->GetName().CStr()), "n" + n);
        EXPECT_EQ(Attr(*node, ("k" + n).c_str()), "v" + n);
        EXPECT_EQ(std::string(node->GetValue().CStr()), n);
    }
}

TEST(XmlNodeTest, EmptyElementsDeclarationsAndComments)
{
    TXmlNode root;
    // Declarations and comments become children named by their tag, with the leading "?" or "!"
    // kept. None of them waits for a closing tag; otherwise the elements after them would end up
    // nested inside.
    ParseXmlString(TSharedString("<?xml version=\"1.0\"?><!-- a > b --><a/><b /><c x=\"1\"/>"
                                 "<!DOCTYPE thing><d>text</d>"),
                   root);
    std::vector<std::string> names;
    TSharedString name;
    TXmlNode* child = nullptr;
    // The position of the walk is kept in the node itself, so it is rewound before the loop;
    // GetNextChild then fills both the name and the child pointer until it answers false.
    root.ResetChildIterator();
    while (root.GetNextChild(name, child))
    {
        names.push_back(name.CStr());
        if (name == "a" || name == "b" || name == "c")
        {
            // Zero children shows that "/>" closed the element, with or without a space before it.
            // If it had stayed open, the next element would have become its child.
            EXPECT_EQ(child->GetChildCount(), 0u) << name.CStr();
        }
    }
    // The comment's tag ends at its first ">", so "b -- >" is text at the top level.
    EXPECT_EQ(names, (std::vector<std::string>{"?xml", "!--", "a", "b", "c", "!DOCTYPE", "d"}));
    EXPECT_STREQ(root.GetValue().CStr(), "b -- >");
    EXPECT_EQ(Attr(*root.FindChild(TSharedString("c")), "x"), "1");
    EXPECT_STREQ(root.GetChildValue(TSharedString("d")).CStr(), "text");
    EXPECT_EQ(Attr(*root.FindChild(TSharedString("?xml")), "version"), "1.0");
}

TEST(XmlNodeTest, ReferencesDecodeAndNeverOpenATag)
{
    struct Case
    {
        const char* xml;
        const char* value;
    };
    // Numeric references turn into UTF-8: 233 is U+00E9, bytes C3 A9, and 8364 is U+20AC, bytes E2
    // 82 AC. A reference without its semicolon, an unknown name and a lone "&" stay as typed. Raw
    // multi-byte text passes through unchanged.
    const Case cases[] = {
        {"<t>&lt;b&gt; &amp; &quot;q&quot; &apos;</t>", "<b> & \"q\" '"},
        {"<t>&#233;t&#233; &#8364;</t>", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"<t>&#12 &unknown; a&b</t>", "&#12 &unknown; a&b"},
        {"<t>caf\xC3\xA9 \xF0\x9F\x8C\xB1</t>", "caf\xC3\xA9 \xF0\x9F\x8C\xB1"},
    };
    for (const Case& c : cases)
    {
        TXmlNode root;
        ParseXmlString(TSharedString(c.xml), root);
        // For the first case this also proves that a decoded "<b>" stays text: the value compared
        // below still contains it.
        ASSERT_EQ(root.GetChildCount(), 1u) << c.xml;
        EXPECT_STREQ(root.GetChild(0)->GetValue().CStr(), c.value) << c.xml;
    }
}

TEST(XmlNodeTest, MalformedInputKeepsWhatWasRead)
{
    TXmlNode root;
    // The tag of "a" has no ">" of its own before "<b". The stray "z" and what follows it add no
    // attribute, so x and y make up the count of 2.
    ParseXmlString(TSharedString("<a x=\"1\" y=2 z <b>inner</b> tail"), root);
    ASSERT_EQ(root.GetChildCount(), 1u);
    TXmlNode* a = root.GetChild(0);
    EXPECT_EQ(a->GetAttributeCount(), 2u);
    EXPECT_EQ(Attr(*a, "y"), "2");
    // The unterminated tag swallows the rest as attribute tokens; nothing crashes.
    TXmlNode other;
    // A closing tag with nothing open ends the reading at the top level, so " after" does not
    // become the root's text.
    ParseXmlString(TSharedString("</x> after"), other);
    EXPECT_EQ(other.GetChildCount(), 0u);
    EXPECT_TRUE(other.GetValue().IsEmpty());
    TXmlNode lone;
    // The three leading bytes are the UTF-8 byte order mark and must not turn into text or hide
    // the tag. The end of input closes "q", and the unmatched quote is dropped from its value.
    ParseXmlString(TSharedString("\xEF\xBB\xBF<q>\"unclosed"), lone);
    EXPECT_STREQ(lone.GetChildValue(TSharedString("q")).CStr(), "unclosed");
    TXmlNode empty;
    ParseXmlString(TSharedString(""), empty);
    EXPECT_EQ(empty.GetChildCount(), 0u);

    std::string deep;
    // Opens 100000 elements and closes none. The check below looks at the outermost level alone,
    // so it does not pin down at which depth the reader stops descending.
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    TXmlNode nested;
    ParseXmlString(TSharedString(deep.c_str()), nested); // bounded depth: no stack exhaustion
    EXPECT_EQ(nested.GetChildCount(), 1u);
}

TEST(XmlNodeTest, WriterIndentsAndReadsBack)
{
    TXmlNode node;
    node.SetName(TSharedString("flower"));
    node.AddAttribute(TSharedString("colour"), TSharedString("red"), true);
    // The writer puts attributes on lines of their own, one step of four spaces deeper than the
    // tag, and uses a full closing tag even for an element without content.
    EXPECT_STREQ(node.ToString().CStr(), "<flower\n    colour=\"red\">\n</flower>\n");

    TXmlNode document; // a nameless container
    TXmlNode* garden = document.AddChild(TSharedString("garden"));
    // The value holds characters that would break the markup, plus a newline. The newline is
    // written as "&#10;", which lets it come back as a newline instead of as layout whitespace.
    garden->AddAttribute(TSharedString("name"), TSharedString("a<b & \"c\"\n"), true);
    // The last argument chooses quoting: false writes rows=4 bare, while true above puts the name
    // in quotes.
    garden->AddAttribute(TSharedString("rows"), TSharedString("4"), false);
    garden->SetValue(TSharedString("five words of text here"));
    garden->AddChild(TSharedString("bed"))->SetValue(TSharedString("x"));
    std::string text = document.ToString().CStr();
    // Children go one step of four spaces deeper and attributes one step deeper than their tag,
    // while a value sits at the indentation of its tag. The container without a name still writes
    // its own pair, "<>" and "</>".
    EXPECT_EQ(text, "<>\n"
                    "    <garden\n"
                    "        name=\"a&lt;b &amp; &quot;c&quot;&#10;\"\n"
                    "        rows=4>\n"
                    "    five words of text here\n"
                    "        <bed>\n"
                    "        x\n"
                    "        </bed>\n"
                    "    </garden>\n"
                    "</>\n");
    TXmlNode back;
    ParseXmlString(TSharedString(text.c_str()), back);
    // The "<>" pair adds no node when read back, so garden is again a direct child of the root and
    // not a grandchild.
    ASSERT_EQ(back.GetChildCount(), 1u);
    TXmlNode* g = back.GetChild(0);
    EXPECT_EQ(Attr(*g, "name"), "a<b & \"c\"\n");
    EXPECT_EQ(Attr(*g, "rows"), "4");
    // The newlines and indentation that the writer put around the text are collapsed and trimmed
    // on reading, which is why the layout does not change the value.
    EXPECT_STREQ(g->GetValue().CStr(), "five words of text here");
    EXPECT_STREQ(g->GetChildValue(TSharedString("bed")).CStr(), "x");

    TSharedString name, value;
    g->ResetAttributeIterator();
    int count = 0;
    while (g->GetNextAttribute(name, value))
        ++count;
    EXPECT_EQ(count, 2);
    // Clear drops the name along with the children, leaving a node like a new one. The name and
    // value strings fetched above are separate objects.
    g->Clear();
    EXPECT_EQ(g->GetChildCount(), 0u);
    EXPECT_TRUE(g->GetName().IsEmpty());
}

TEST(XmlNodeTest, CommentsAndDeclarationsWriteWithoutClosingTags)
{
    // A closing tag written for a comment ended the container early and lost the later children.
    TXmlNode document;
    // The two comments differ by a space. "<!-- first bed -->" is read as a tag named "!--" whose
    // words are not kept, while "<!--note-->" has no space, so the whole "!--note--" is its name.
    ParseXmlString(TSharedString("<?xml version=\"1.0\"?><!DOCTYPE level><level><!-- first bed --><bed/>"
                                 "<!--note--><path>x</path></level><after/>"),
                   document);
    ASSERT_EQ(document.GetChildCount(), 4u);
    const std::string text = document.ToString().CStr();
    // The comment's words are gone by now, so it is written as an empty comment; the one below
    // survives because its text is part of the name.
    EXPECT_NE(text.find("<!-- -->\n"), std::string::npos);
    EXPECT_NE(text.find("<!--note-->\n"), std::string::npos);
    EXPECT_NE(text.find("<?xml\n        version=\"1.0\"?>\n"), std::string::npos);
    EXPECT_EQ(text.find("</!--"), std::string::npos);
    TXmlNode back;
    ParseXmlString(TSharedString(text.c_str()), back);
    ASSERT_EQ(back.GetChildCount(), 4u);
    EXPECT_STREQ(back.GetChild(0)->GetName().CStr(), "?xml");
    EXPECT_EQ(Attr(*back.GetChild(0), "version"), "1.0");
    EXPECT_STREQ(back.GetChild(1)->GetName().CStr(), "!DOCTYPE");
    TXmlNode* level = back.GetChild(2);
    // A count of 4 means that both comments and the elements after them stayed inside level. The
    // path child behind the second comment would be the first to go missing.
    ASSERT_EQ(level->GetChildCount(), 4u);
    EXPECT_STREQ(level->GetChild(0)->GetName().CStr(), "!--");
    EXPECT_STREQ(level->GetChild(1)->GetName().CStr(), "bed");
    EXPECT_STREQ(level->GetChild(2)->GetName().CStr(), "!--note--");
    EXPECT_STREQ(level->GetChildValue(TSharedString("path")).CStr(), "x");
    EXPECT_STREQ(back.GetChild(3)->GetName().CStr(), "after");
    EXPECT_EQ(std::string(back.ToString().CStr()), text); // and the second round is the same
}

TEST(XmlNodeTest, EscapeXml)
{
    // The tab becomes a decimal reference and the five markup characters become named entities.
    // Bytes of a multi-byte character are copied as they are.
    EXPECT_STREQ(TS34::EscapeXml(TSharedString("a\tb<>&\"'\xC3\xA9")).CStr(),
                 "a&#9;b&lt;&gt;&amp;&quot;&apos;\xC3\xA9");
}

// Adds nothing to the folder fixture; it gives these tests a suite name of their own.
class XmlFileTest : public TFileTestFolder
{
};

TEST_F(XmlFileTest, PackedAndPlainFilesGiveTheSameTree)
{
    const std::string xml = "<level name=\"Glen\"><tile x=1 y=2>grass \xC3\xA9</tile><tile x=3/></level>";
    WriteFile("assets/plain.xml", xml);
    WriteFile("assets/packed.xml", PackZxml(xml));
    // Flipping bits in the middle byte changes the packed data while the file keeps its length, so
    // a check of the size alone would not notice.
    std::string damaged = PackZxml(xml);
    damaged[damaged.size() / 2] ^= 0x55;
    WriteFile("assets/damaged.xml", damaged);
    BuildFileIndex();

    TXmlNode plain, packed, fromText, broken, missing;
    EXPECT_TRUE(ParseXmlFile(TSharedString("plain.xml"), plain));
    // The name is found regardless of case, and without the "assets/" part of the disk path.
    EXPECT_TRUE(ParseXmlFile(TSharedString("PACKED.xml"), packed));
    std::string packedBytes = PackZxml(xml);
    // Packed data is recognised from the bytes themselves, with no file or name involved.
    EXPECT_TRUE(TS34::ParseXmlBytes(packedBytes.data(), packedBytes.size(), fromText));
    EXPECT_STREQ(plain.ToString().CStr(), packed.ToString().CStr());
    EXPECT_STREQ(plain.ToString().CStr(), fromText.ToString().CStr());
    // The level has two tiles; the value comes from the first, as the second has no text.
    EXPECT_STREQ(plain.FindChild(TSharedString("level"))->GetChildValue(TSharedString("tile")).CStr(),
                 "grass \xC3\xA9");

    EXPECT_FALSE(ParseXmlFile(TSharedString("damaged.xml"), broken));
    EXPECT_EQ(broken.GetChildCount(), 0u);
    // A missing file counts as success with an empty tree, unlike a damaged one. A caller that
    // needs the file to exist cannot learn that from the return value.
    EXPECT_TRUE(ParseXmlFile(TSharedString("missing.xml"), missing));
    EXPECT_EQ(missing.GetChildCount(), 0u);
}

TEST_F(XmlFileTest, ZxmlHeadIsCheckedAgainstTheBytes)
{
    std::string packed = PackZxml("<a/>");
    std::string text;
    EXPECT_TRUE(UnpackZxml(packed.data(), packed.size(), text));
    EXPECT_EQ(text, "<a/>");
    std::string cut = packed.substr(0, packed.size() - 1); // packed length beyond the bytes
    EXPECT_FALSE(UnpackZxml(cut.data(), cut.size(), text));
    std::string greedy = packed;
    // Bytes 8 to 11 hold the unpacked length, low byte first. For "<a/>" that is 4, and 0x7F in
    // the top byte turns it into 0x7F000004.
    greedy[11] = '\x7F'; // asks for ~2 GB
    EXPECT_FALSE(UnpackZxml(greedy.data(), greedy.size(), text));
    std::string longer = packed;
    longer[8] = char(longer[8] + 1); // one byte more than the stream holds
    EXPECT_FALSE(UnpackZxml(longer.data(), longer.size(), text));
    // Just the four-byte mark, with no room for the lengths that should follow it.
    EXPECT_FALSE(UnpackZxml("ZXML", 4, text));
}

TEST_F(XmlFileTest, TinyXmlDocumentsLoadByVirtualName)
{
    WriteFile("assets/settings/Game.xml", "<settings><a>1</a></settings>");
    WriteFile("assets/settings/packed.xml", PackZxml("<settings><b>2</b></settings>"));
    BuildFileIndex();
    TiXmlDocument document;
    ASSERT_TRUE(LoadTinyXmlFile(TSharedString("settings/game.xml"), document));
    EXPECT_STREQ(document.RootElement()->FirstChildElement("a")->GetText(), "1");
    // The document is reused on purpose: "b" is found under the root, so the second load replaced
    // the first tree instead of adding to it.
    ASSERT_TRUE(LoadTinyXmlFile(TSharedString("settings/packed.xml"), document));
    EXPECT_STREQ(document.RootElement()->FirstChildElement("b")->GetText(), "2");
    // A missing file is a failure here, whereas ParseXmlFile answers true for one.
    EXPECT_FALSE(LoadTinyXmlFile(TSharedString("settings/none.xml"), document));
}

TEST(TinyXmlDepthTest, NestingIsCountedAsTheParserWouldNestIt)
{
    // Writes the openings first and the closings after them, so nest(2, "<a>", "</a>") is
    // "<a><a></a></a>". With an empty close and a self-contained open, the pieces become siblings.
    const auto nest = [](int levels, const std::string& open, const std::string& close)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        for (int i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    struct
    {
        std::string text;
        bool within;
    } cases[] = {
        {nest(256, "<a>", "</a>"), true},
        {nest(257, "<a>", "</a>"), false},
        {nest(257, "<a b='1'>", "</a>"), false},
        {nest(100000, "<a>", ""), false},
        {nest(1000, "<a/>", ""), true},             // empty elements add no depth
        {nest(1000, "<a b=\"/\"  />", ""), true},   // "/" inside a value
        {nest(1000, "<a b=\"x>\"></a>", ""), true}, // ">" inside a value
        {"<r>" + nest(1000, "<!-- <a> -->", "") + "</r>", true},
        {"<r>" + nest(1000, "<![CDATA[<a>]]>", "") + "</r>", true},
        {"<?xml version='1.0'?>" + nest(300, "<a>", ""), false},
        {nest(300, "<_x>", "</_x>"), false},
        {nest(300, "<\xC3\xA9>", "</\xC3\xA9>"), false}, // bytes from 127 up start names
        {nest(1000, "< a>", ""), true},                  // not an element to the parser
    };
    // Some texts run to hundreds of thousands of characters, so a failure prints just the first
    // 40.
    for (const auto& c : cases)
        EXPECT_EQ(TinyXmlDepthWithin(c.text.c_str()), c.within) << c.text.substr(0, 40);

    TiXmlDocument document;
    std::string problem;
    // The text is well formed, so depth is the sole reason for refusal, and the message names the
    // limit. The same document must still accept 200 levels afterwards.
    EXPECT_FALSE(ParseTinyXml(nest(100000, "<a>", "</a>"), document, &problem));
    EXPECT_EQ(problem, "elements nested more than 256 deep");
    EXPECT_TRUE(ParseTinyXml(nest(200, "<a>", "</a>"), document, &problem));
}

// A reply the hiscore fuzzer made TinyXML read past the end of (an address-sanitizer build shows it):
// markup whose last byte opens a multi-byte character, which TinyXML steps over whole. Only a sanitizer
// build sees the over-read itself; every build sees both texts answered.
TEST(TinyXmlDepthTest, MarkupEndingInACharacterLeadByteIsReadWithinTheText)
{
    // Byte D4 announces a two-byte character, but it is the last byte of the text.
    const std::string text = std::string(80, '<') + "/><" + std::string(30, 'K') + "-->" +
                             std::string(80, 'K') + "/>" + std::string(1, '\xd4');
    TiXmlDocument document;
    std::string problem;
    ParseTinyXml(text, document, &problem);
    // Cutting three bytes removes "/>" and the D4, so the run of K is now followed directly by E2,
    // which announces a three-byte character. The results are not asserted, as either answer will
    // do.
    ParseTinyXml(text.substr(0, text.size() - 3) + "\xe2", document, &problem);
}
} // namespace
} // namespace TS50
