// The saved hiscore file on arbitrary bytes: as stored, and as a text behind a valid cipher and checksum.
#include "core/base/cipher.h"
#include "core/online/vthiscores.h"

#include <cstdint>
#include <string>

using namespace TS50;

namespace
{
std::string Encipher(TStringCipher& cipher, const std::string& bytes)
{
    const int size = cipher.EncryptBuffer(bytes.data(), int(bytes.size()), nullptr, 0, false);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        cipher.EncryptBuffer(bytes.data(), int(bytes.size()), out.data(), size, false);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TVtHiscores hiscores(false);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
    {
        // The checksum passes, so the XML reading behind it is reached.
        TStringCipher cipher("");
        const std::string e1 = Encipher(cipher, bytes + '\0');
        std::string checksum(4, '\0');
        for (size_t p = 0; p < e1.size(); ++p)
            checksum[p % 4] = char(checksum[p % 4] ^ e1[p]);
        hiscores.LoadFromBytes(e1 + Encipher(cipher, checksum));
    }
    else
        hiscores.LoadFromBytes(bytes);
    hiscores.SetParameter(1, "player");
    hiscores.GetEntryCount();
    hiscores.GetPlayerScore(0, nullptr, nullptr, nullptr);
    hiscores.SaveToBytes();
    return 0;
}
