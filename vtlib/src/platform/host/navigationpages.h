// The web-page layer without a screen: a page is a navigation that follows redirects and reports the
// address it reached.
#pragma once

#include "core/online/webpage.h"

namespace TS50
{
// Pages that draw nothing: the page's GET runs over the internet layer on a worker of its own, follows
// redirects (http and https only) and reports the address reached. The cancel button is an invisible
// area of the game window that takes a left press; the page takes every other button of the window.
// The headless form of the layer, which the tests install.
class TNavigationPages final : public IWebPageLayer
{
public:
    std::unique_ptr<IWebPage> Open(const TWebPageRequest& request, std::string* error) override;
};

// Installs one process-wide instance as the web-page layer.
void InstallNavigationPages();
} // namespace TS50
