// Opening web addresses in a browser program, with only web addresses passed on.
#include "platform/window/urlopener.h"

#include "core/base/webaddress.h"
#include "platform/window/posixservices.h"

namespace TS50
{
TUrlOpener::TUrlOpener() : m_spawner(&TUrlOpener::SpawnDetached) {}

TUrlOpener::TUrlOpener(TSpawner spawner) : m_spawner(std::move(spawner)) {}

bool TUrlOpener::IsWebAddress(const std::string& address)
{
    return TS50::IsWebAddress(address);
}

bool TUrlOpener::OpenUrlWith(const std::string& program, const std::string& address)
{
    if (program.empty() || !IsWebAddress(address) || !m_spawner)
        return false;
    return m_spawner({program, address});
}

bool TUrlOpener::SpawnDetached(const std::vector<std::string>& argv)
{
    return StartDetachedProgram(argv);
}
} // namespace TS50
