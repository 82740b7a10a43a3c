// Reader of the preferences file that came before the preferences store.
#pragma once

#include "core/base/cipher.h"
#include "core/base/sharedstring.h"

#include <map>
#include <string>
#include <vector>

namespace TS50
{
// Reader of the preferences file that came before the store, "user:prefs.dat", in its record form or its
// XML form; it only ever reads, and copies what it read into the store once.
class TPrefs
{
public:
    // slot 0: the installation's globals; slot n: the values of user n - 1.
    using TSlot = std::map<std::string, std::string>;
    using TInstallation = std::vector<TSlot>;
    using TInstallations = std::map<std::string, TInstallation>;

    TPrefs();
    ~TPrefs();
    TPrefs(const TPrefs&) = delete;
    TPrefs& operator=(const TPrefs&) = delete;

    void CopyToPrefsDB();

    const TInstallations& GetInstallations() const { return m_installations; }
    const std::string& GetInstallKey() const { return m_installKey; }

    // The reading steps, on bytes (the fuzz target and the tests use them directly).
    void LoadRecords(const std::string& bytes, bool keyFromFile);
    void LoadXml(const std::string& bytes, bool keyFromFile);

private:
    void Load();
    // 0: "install.txt" is missing; 1: it held the key; 2: it is empty (the key comes from the old file).
    int ApplyInstallText();

    TStringCipher m_cipher;
    TInstallations m_installations;
    TSharedString m_keyText;
    TSharedString m_path;
    std::string m_installKey;
};

// The check word of the XML form's enciphered document: CRC-32 of the deciphered text's bytes.
uint32_t OldPrefsCheckWord(const std::string& text);
} // namespace TS50
