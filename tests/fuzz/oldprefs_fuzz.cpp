// The old preferences reader on arbitrary bytes, in both forms, with and without a cipher key.
#include "core/base/config.h"
#include "core/files/prefs.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace TS50;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    SetConfig(TSharedString("encryptionkey"), TSharedString(size % 2 ? "abcdefghiDEE" : ""));
    TPrefs prefs; // no "user:prefs.dat" here: the readers get the bytes directly
    prefs.LoadRecords(bytes, true);
    prefs.LoadXml(bytes, true);
    return 0;
}
