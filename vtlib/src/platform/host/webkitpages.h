// The web-page layer on the desktop's web engine: a real page in a window of its own over the game's.
#pragma once
// The engine itself lives in the web module (webpagesmodule.h), opened from the program folder when the
// first page opens. A module that cannot be opened refuses the page with the reason (the browser host logs
// it in one line) and the next page tries again.

#include "core/online/webpage.h"

#include <cstdint>

namespace TS50
{
// Pages shown by WebKitGTK. Each page is a borderless window of its own, transient for the game's X11
// window, kept above it and laid over its client area (following it when it moves or changes size), with
// the cancel button as a native button over the page. The engine starts at the first page and lives to
// process exit; its event loop runs from the game's frame loop (see SetFramePump). Without an X11 game
// window or a display the engine can reach, Open answers null with the reason.
class TWebKitPages final : public IWebPageLayer
{
public:
    std::unique_ptr<IWebPage> Open(const TWebPageRequest& request, std::string* error) override;
};

// Installs one process-wide instance as the web-page layer.
void InstallWebKitPages();
// Runs the web engine's pending events, or waits up to that long for them; nothing before the engine has
// started. The frame loop calls it; tests that step the engine themselves may too.
void PumpWebKitPages(uint32_t waitMilliseconds);
// Whether the web module has been opened (it stays open once it has).
bool IsWebModuleLoaded();
} // namespace TS50
