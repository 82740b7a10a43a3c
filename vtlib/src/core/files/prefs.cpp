// Reader of the preferences file that came before the preferences store.
#include "core/files/prefs.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/file.h"
#include "core/files/prefsdb.h"
#include "core/files/xmlnode.h"

#include <zlib.h>

#include <cstring>

namespace TS50
{
namespace
{
// Decodes the old preferences file into a map of installations, each a row of slots with named
// values, and copies that map into the store. Construction settles the install key and reads the
// file, whose first two bytes choose the XML or the record reader. Both readers fill the same map,
// and the record reader keeps what it had read when it meets damage. CopyToPrefsDB then builds one
// store per installation, changing the shared install key setting while it runs.
const uint32_t kMaxRecord = 4194304;
// The highest slot number taken, so an installation has at most 1025 slots: the globals and users
// 0 to 1023.
const uint32_t kMaxSlot = 1024;

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

uint32_t Le32(const uint8_t* p)
{
    // Joined byte by byte, lowest first, so the pointer needs no alignment: 10 01 00 00 in hex
    // gives 272.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

TSharedString KeyText()
{
    return GetConfig(TSharedString("encryptionkey"), TSharedString());
}
} // namespace

uint32_t OldPrefsCheckWord(const std::string& text)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}

// m_cipher is declared before m_keyText and so is built first; it has to call KeyText itself, not
// use the member.
TPrefs::TPrefs() : m_cipher(KeyText()), m_keyText(KeyText()), m_path("user:prefs.dat")
{
    if (m_keyText.IsEmpty())
        LogMessage(TSharedString("ERROR: No encryption key set before TPrefs construction!"));
    m_installKey = Lower(GetConfig(TSharedString("installkey"), TSharedString()).CStr());
    if (m_installKey.empty())
        m_installKey = "unknown";
    // Comes last because loading may replace the install key set above.
    Load();
}

TPrefs::~TPrefs() = default;

int TPrefs::ApplyInstallText()
{
    std::string text;
    if (!ReadWholeFile(TSharedString("install.txt"), text, 65536))
        return 0;
    // The text ends at its first zero byte, so a file that begins with one counts as empty.
    text = std::string(text.c_str());
    if (text.empty())
        return 2;
    m_installKey = Lower(text);
    return 1;
}

void TPrefs::Load()
{
    // Runs before the old file is read, since an empty install.txt makes the readers take the key
    // from the first installation they find.
    int installText = ApplyInstallText();
    std::string bytes;
    if (!ReadWholeFile(m_path, bytes))
        return;
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '>')
        LoadXml(bytes, installText == 2);
    else
        LoadRecords(bytes, installText == 2);
}

// A record is a type byte, three bytes that are passed over, a four-byte length and the payload.
// "I" opens an installation, "U" chooses a slot in it and "K" stores a value there; any other type
// ends the reading.
void TPrefs::LoadRecords(const std::string& bytes, bool keyFromFile)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t size = bytes.size();
    size_t position = 0;
    TInstallation* installation = nullptr;
    int slot = -1; // values before any "U" record have no slot and are dropped
    bool first = true;
    while (size - position >= 8)
    {
        char type = char(data[position]);
        uint32_t length = Le32(data + position + 4);
        // The loop condition keeps this subtraction from wrapping. In a file of 40 bytes the first
        // payload may have at most 32.
        if (length == 0 || length > kMaxRecord || length > size - position - 8)
            return;
        const uint8_t* payload = data + position + 8;
        position += 8 + length;

        std::string plain;
        if (type == 'I' || type == 'K')
        {
            // The call without a buffer answers the size needed; the second fills the buffer and
            // answers 0, and the text is then cut to its real length.
            int needed = m_cipher.DecryptBuffer(payload, int(length), nullptr, 0, false);
            if (needed <= 0)
                return;
            plain.resize(size_t(needed));
            if (m_cipher.DecryptBuffer(payload, int(length), &plain[0], needed, false) != 0)
                return;
            plain.resize(size_t(m_cipher.GetOutputLength()));
            if (plain.empty())
                return;
        }
        // The file has to begin with an "I" record, which also means installation is never null in
        // the branches below.
        if (first && type != 'I')
            return;
        if (type == 'I')
        {
            std::string key = Lower(std::string(plain.c_str()));
            if (first && keyFromFile)
                m_installKey = key;
            first = false;
            // Map entries stay where they are when others are added, so the pointer holds. A
            // repeated key goes on filling the same installation.
            installation = &m_installations[key];
            slot = -1;
        }
        else if (type == 'U')
        {
            if (length < 2)
                return;
            uint16_t number = Le16(payload);
            if (number > kMaxSlot)
                return;
            slot = number;
            // Slots only grow: number 3, which is user 2, makes four slots, and a lower number
            // later keeps them.
            if (installation->size() <= size_t(slot))
                installation->resize(size_t(slot) + 1);
        }
        else if (type == 'K')
        {
            if (plain.size() < 2)
                return;
            // The plain text is a two-byte name length, the name, then the value. With a length of
            // 5, the name is bytes 2 to 6 and the value starts at byte 7.
            uint16_t nameLength = Le16(reinterpret_cast<const uint8_t*>(plain.data()));
            if (plain.size() < 2u + nameLength)
                return;
            std::string name = plain.substr(2, nameLength);
            if (slot >= 0 && !name.empty())
                (*installation)[size_t(slot)][name] = plain.substr(2u + nameLength);
        }
        else
            return;
    }
}

void TPrefs::LoadXml(const std::string& bytes, bool keyFromFile)
{
    TS34::TXmlNode document;
    // Without a key the bytes are the document itself; with one they are an envelope around the
    // enciphered document and its check word.
    if (m_keyText.IsEmpty())
        TS34::ParseXmlBytes(bytes.data(), bytes.size(), document);
    else
    {
        TS34::TXmlNode envelope;
        TS34::ParseXmlBytes(bytes.data(), bytes.size(), envelope);
        TS34::TXmlNode* data1 = envelope.FindChild(TSharedString("data1"));
        TS34::TXmlNode* data2 = envelope.FindChild(TSharedString("data2"));
        if (data1 && data2)
        {
            std::string text = m_cipher.DecryptString(data1->GetAttribute(TSharedString("data"))).CStr();
            TSharedString check = data2->GetAttribute(TSharedString("data"));
            // On a missing or wrong check word the document stays empty and the loop below adds
            // nothing.
            if (check.NotEmpty() && OldPrefsCheckWord(text) == uint32_t(check.ToULong(0, 10)))
                TS34::ParseXmlBytes(text.data(), text.size(), document);
        }
    }

    bool firstInstall = true;
    for (size_t i = 0; i < document.GetChildCount(); ++i)
    {
        TS34::TXmlNode* install = document.GetChild(i);
        if (strcmp(install->GetName().CStr(), "install") != 0)
            continue;
        std::string key = Lower(install->GetAttribute(TSharedString("vtinstallkey")).CStr());
        if (firstInstall && keyFromFile)
            m_installKey = key;
        firstInstall = false;
        TInstallation& installation = m_installations[key];
        // Children past the slot limit are left out: 2000 children give 1025 slots.
        size_t slots = install->GetChildCount() < kMaxSlot + 1 ? install->GetChildCount() : kMaxSlot + 1;
        if (installation.size() < slots)
            installation.resize(slots);
        for (size_t k = 0; k < slots; ++k)
        {
            TS34::TXmlNode* slotNode = install->GetChild(k);
            TSharedString name, value;
            slotNode->ResetAttributeIterator();
            while (slotNode->GetNextAttribute(name, value))
                installation[k][name.CStr()] = std::string(value.CStr(), size_t(value.ByteLength()) + 1);
        }
    }
}

void TPrefs::CopyToPrefsDB()
{
    TSharedString remembered = GetConfig(TSharedString("installkey"), TSharedString());
    for (const auto& [key, installation] : m_installations)
    {
        // Without an install.txt a store picks its installation from this setting while it is
        // built, so the setting has to come first.
        SetConfig(TSharedString("installkey"), TSharedString(key.c_str()));
        TPrefsDB store(true);
        // Slot 0 becomes user -1, the globals, and slot 3 becomes user 2. No value commits by
        // itself; the call after the loop writes them together.
        for (size_t slot = 0; slot < installation.size(); ++slot)
            for (const auto& [name, value] : installation[slot])
                store.SetBinary(TSharedString(name.c_str()), value.data(), int(value.size()), int(slot) - 1,
                                false);
        store.Commit();
    }
    // Stores built later have to find the configured installation again, not the last one copied.
    SetConfig(TSharedString("installkey"), remembered);
}
} // namespace TS50
