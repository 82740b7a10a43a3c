// The web-page layer on WebKitGTK, through the web module opened when the first page opens.
#include "platform/host/webkitpages.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "platform/host/webpagesmodule.h"
#include "platform/window/framework.h"
#include "platform/window/posixservices.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <functional>
#include <string>
#include <vector>

namespace TS50
{
namespace
{
// The module once opened; it stays to process exit, as the web engine in it must.
const TVtWebPagesModule* g_module = nullptr;

void HostLog(const char* line)
{
    LogMessage("%s", line);
}

int HostIsWebPageAddress(const char* url)
{
    return url && IsWebPageAddress(url) ? 1 : 0;
}

const TVtWebPagesModule* LoadModule(std::string* error)
{
    if (g_module)
        return g_module;
    // From the program folder only, by its absolute path.
    std::string folder = GetConfig("programdir", "").CStr();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = folder + kVtWebPagesFile;
    std::string why;
    void* module = OpenModule(path, &why);
    TVtWebPagesEntry entry =
        module ? reinterpret_cast<TVtWebPagesEntry>(FindModuleSymbol(module, kVtWebPagesEntry)) : nullptr;
    if (module && !entry)
        why = std::string("it has no ") + kVtWebPagesEntry;
    static const TVtWebPagesHost host = {&HostLog, &HostIsWebPageAddress};
    const TVtWebPagesModule* table = entry ? entry(&host) : nullptr;
    if (entry && (!table || table->version != kVtWebPagesVersion))
        why = "it is of another version";
    if (!table || table->version != kVtWebPagesVersion)
    {
        // Not kept open: the next page tries again. The browser host logs the reason with the page it
        // refuses, in one line.
        if (module)
            CloseModule(module);
        *error = "the web module " + path + " cannot be loaded: " + why;
        return nullptr;
    }
    g_module = table;
    LogMessage("Web pages: the web module %s is loaded.", path.c_str());
    return g_module;
}

void OnCancel(void* context)
{
    const auto* onCancel = static_cast<const std::function<void()>*>(context);
    if (*onCancel)
        (*onCancel)();
}

class TModulePage final : public IWebPage
{
public:
    TModulePage(void* page, std::unique_ptr<std::function<void()>> onCancel)
        : m_page(page), m_onCancel(std::move(onCancel))
    {
    }
    ~TModulePage() override { g_module->close(m_page); }
    std::string GetCurrentUrl() const override
    {
        std::vector<char> buffer(512);
        const size_t length = g_module->currentUrl(m_page, buffer.data(), buffer.size());
        if (length >= buffer.size())
        {
            buffer.resize(length + 1);
            g_module->currentUrl(m_page, buffer.data(), buffer.size());
        }
        return std::string(buffer.data());
    }

private:
    void* m_page;
    // Where the module's cancel calls land; the page holds it as long as the module may call.
    std::unique_ptr<std::function<void()>> m_onCancel;
};

bool WebPageGameWindowOnX11(void* gameWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return gameWindow && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(gameWindow), &info) &&
           info.subsystem == SDL_SYSWM_X11;
}
} // namespace

std::unique_ptr<IWebPage> TWebKitPages::Open(const TWebPageRequest& request, std::string* error)
{
    std::string why;
    // What the page cannot do without is known before the module is opened.
    if (!request.gameWindow)
        why = "no game window";
    else if (!WebPageGameWindowOnX11(request.gameWindow))
        why = "the game window is not on an X11 display";
    else if (const TVtWebPagesModule* module = LoadModule(&why))
    {
        auto onCancel = std::make_unique<std::function<void()>>(request.onCancel);
        TVtWebPageRequest c{};
        c.url = request.url.c_str();
        c.gameWindow = request.gameWindow;
        c.clientWidth = request.clientWidth;
        c.clientHeight = request.clientHeight;
        c.cancelButton = request.cancelButton ? 1 : 0;
        c.buttonX = request.buttonX;
        c.buttonY = request.buttonY;
        c.buttonWidth = request.buttonWidth;
        c.buttonHeight = request.buttonHeight;
        c.caption = request.caption.c_str();
        c.dataFolder = request.dataFolder.c_str();
        c.onCancel = &OnCancel;
        c.cancelContext = onCancel.get();
        char reason[256] = "";
        if (void* page = module->open(&c, reason, sizeof reason))
        {
            // The engine's events run from the frame loop from now on.
            SetFramePump(&PumpWebKitPages);
            return std::make_unique<TModulePage>(page, std::move(onCancel));
        }
        why = reason;
    }
    if (error)
        *error = why;
    return nullptr;
}

void InstallWebKitPages()
{
    static TWebKitPages pages;
    SetWebPageLayer(&pages);
}

void PumpWebKitPages(uint32_t waitMilliseconds)
{
    if (g_module)
        g_module->pump(waitMilliseconds);
}

bool IsWebModuleLoaded()
{
    return g_module != nullptr;
}
} // namespace TS50
