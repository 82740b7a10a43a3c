// Opening web addresses in a browser program, with only web addresses passed on.
#include "platform/window/urlopener.h"

#include "platform/window/posixservices.h"

#include <strings.h>

namespace TS50
{
TUrlOpener::TUrlOpener() : spawner_(&TUrlOpener::SpawnDetached) {}

TUrlOpener::TUrlOpener(TSpawner spawner) : spawner_(std::move(spawner)) {}

bool TUrlOpener::IsWebAddress(const std::string& address)
{
    const bool http = address.size() > 7 && strncasecmp(address.c_str(), "http://", 7) == 0;
    const bool https = address.size() > 8 && strncasecmp(address.c_str(), "https://", 8) == 0;
    if (!http && !https)
        return false;
    // Control characters have no place in an address and could confuse the handler's own parsing.
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool TUrlOpener::OpenUrlWith(const std::string& program, const std::string& address)
{
    if (program.empty() || !IsWebAddress(address) || !spawner_)
        return false;
    return spawner_({program, address});
}

bool TUrlOpener::SpawnDetached(const std::vector<std::string>& argv)
{
    return StartDetachedProgram(argv);
}
} // namespace TS50
