// The engine's XML reader and its tree of nodes.
#pragma once

#include "core/base/sharedstring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TS50
{
class TFile;
}

namespace TS34
{
using TS50::TSharedString;

// A source of characters for the XML reader: UTF-8 decoded leniently, with two characters of push-back.
class TGetChar
{
public:
    virtual ~TGetChar() = default;
    virtual void Rewind() = 0;
    // The next byte (0-255), or -1 at the end.
    virtual int NextByte() = 0;

    // The next character's code point, or -1 at the end.
    int GetChar();
    void PushBack(int c);

private:
    int m_pushed[2] = {-1, -1};
    int m_pushedCount = 0;
    bool m_atEnd = false;
};

class TGetCharFile : public TGetChar
{
public:
    explicit TGetCharFile(const TSharedString& name);
    ~TGetCharFile() override;
    void Rewind() override;
    int NextByte() override;
    TS50::TFile* GetFile() const { return m_file; }

private:
    TS50::TFile* m_file = nullptr;
};

class TGetCharString : public TGetChar
{
public:
    TGetCharString(const void* data, size_t size);
    void Rewind() override { m_position = 0; }
    int NextByte() override;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// The engine's lightweight XML tree, read forgivingly and written back indented.
class TXmlNode
{
public:
    struct TAttribute
    {
        TSharedString name;
        TSharedString value;
        bool quoted = false;
    };

    TXmlNode() = default;
    virtual ~TXmlNode();
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    virtual TXmlNode* AddChild(const TSharedString& name);
    virtual void EndTag(const TSharedString& name) {}
    // Appends to the value, one space apart from what is there.
    virtual void AddText(const TSharedString& text);
    virtual void AddAttribute(const TSharedString& name, const TSharedString& value, bool quoted);

    void Clear();
    TXmlNode* FindChild(const TSharedString& name) const;
    TSharedString GetChildValue(const TSharedString& name) const;
    void ResetChildIterator() { m_childCursor = 0; }
    bool GetNextChild(TSharedString& name, TXmlNode*& child);
    void ResetAttributeIterator() { m_attributeCursor = 0; }
    bool GetNextAttribute(TSharedString& name, TSharedString& value);
    const TSharedString& GetValue() const { return m_value; }
    void SetValue(const TSharedString& value) { m_value = value; }
    const TSharedString& GetName() const { return m_name; }
    void SetName(const TSharedString& name) { m_name = name; }
    // The first attribute of the name (empty when absent); its quoted flag through the optional out byte.
    TSharedString GetAttribute(const TSharedString& name, bool* quoted = nullptr) const;
    size_t GetChildCount() const { return m_children.size(); }
    TXmlNode* GetChild(size_t index) const
    {
        return index < m_children.size() ? m_children[index].get() : nullptr;
    }
    size_t GetAttributeCount() const { return m_attributes.size(); }

    TSharedString ToString() const;
    void Write(std::string& output, int indent) const;

    // Parses the characters of a source into this node's content until the end or a closing tag.
    void ParseContent(TGetChar& source, int depth = 0);

private:
    struct TParseNames;
    void ParseContent(TGetChar& source, int depth, TParseNames& names);
    bool ParseTag(TGetChar& source, TXmlNode*& child, TParseNames& names);

    TSharedString m_value;
    TSharedString m_name;
    std::vector<std::unique_ptr<TXmlNode>> m_children;
    size_t m_childCursor = 0;
    std::vector<TAttribute> m_attributes;
    size_t m_attributeCursor = 0;
};

// Text or bytes, plain or "ZXML"-packed, parsed into the node (its own name stays as it is). Packed bytes
// that do not unpack parse as nothing and answer false.
bool ParseXmlString(const TSharedString& text, TXmlNode& node);
bool ParseXmlBytes(const void* data, size_t size, TXmlNode& node);
// A file by virtual name; a missing file parses as empty input.
bool ParseXmlFile(const TSharedString& name, TXmlNode& node);
TSharedString EscapeXml(const TSharedString& text);
} // namespace TS34
