// Opening web addresses in a browser program.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace TS50
{
// Opens web addresses in the desktop's browser (xdg-open) or in a given program. Only http:// and https://
// addresses are passed on, and always as one argument of a program started directly, never through a
// shell, so an address can neither run commands nor open local files or other handlers.
class TUrlOpener
{
public:
    // Starts argv[0] with the arguments; answers whether it could be started.
    using TSpawner = std::function<bool(const std::vector<std::string>& argv)>;

    TUrlOpener();
    explicit TUrlOpener(TSpawner spawner);

    static bool IsWebAddress(const std::string& address);

    bool OpenUrl(const std::string& address) { return OpenUrlWith("xdg-open", address); }
    // The address handed to the named program (a path, or a name looked up in PATH).
    bool OpenUrlWith(const std::string& program, const std::string& address);

    // Starts a program detached from this process (it is not left as a zombie), by fork and exec.
    static bool SpawnDetached(const std::vector<std::string>& argv);

private:
    TSpawner m_spawner;
};
} // namespace TS50
