// Reads and writes the hiscore client's saved file and documents with the engine's cipher, for the tests.
#pragma once

#include "core/base/buildsecrets.h"
#include "core/base/cipher.h"

#include <string>

namespace TS50
{
namespace testsupport
{
// The engine's cipher under the game's key, one way or the other, raw or as Base64 text.
inline std::string HiscoreCipher(const std::string& bytes, bool encrypt, bool asText)
{
    TStringCipher cipher(BuildSecrets::kGameEncryptionKey);
    const int size = encrypt ? cipher.EncryptBuffer(bytes.data(), int(bytes.size()), nullptr, 0, asText)
                             : cipher.DecryptBuffer(bytes.data(), int(bytes.size()), nullptr, 0, asText);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size <= 0)
        return out;
    if (encrypt)
        cipher.EncryptBuffer(bytes.data(), int(bytes.size()), out.data(), size, asText);
    else
        cipher.DecryptBuffer(bytes.data(), int(bytes.size()), out.data(), size, asText);
    out.resize(size_t(cipher.GetOutputLength()));
    return out;
}

// "user:hiscore.dat" as its format says: E1 = the text and its 0 byte enciphered, then E2 = the checksum
// of E1 (byte k the exclusive-or of E1's bytes at positions p mod 4 = k) enciphered.
inline std::string MakeHiscoreFile(const std::string& text)
{
    const std::string e1 = HiscoreCipher(text + '\0', true, false);
    std::string checksum(4, '\0');
    for (size_t p = 0; p < e1.size(); ++p)
        checksum[p % 4] = char(checksum[p % 4] ^ e1[p]);
    return e1 + HiscoreCipher(checksum, true, false);
}

// The text of a saved file, up to its 0 byte.
inline std::string ReadHiscoreFile(const std::string& bytes)
{
    if (bytes.size() <= 8)
        return "";
    const std::string plain = HiscoreCipher(bytes.substr(0, bytes.size() - 8), false, false);
    return plain.substr(0, plain.find('\0'));
}
} // namespace testsupport
} // namespace TS50
