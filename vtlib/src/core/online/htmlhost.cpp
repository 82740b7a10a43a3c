// THTMLHost over the web-page layer: the page, its cancel button and the close listeners.
#include "core/online/htmlhost.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/online/nativewindows.h"
#include "core/online/webpage.h"
#include "core/window/windowmanager.h"

#include <set>
#include <string>
#include <vector>

namespace TS50
{
namespace
{
// Shows a web page over the game through the web-page layer and keeps the registry of listeners to
// be told to close. Each host's data is itself such a listener, so CloseAllListeners also closes
// open pages. Open fills in a request, hands it to the layer and changes the window's modes only
// if a page comes back; Close undoes them. Being closed is a flag apart from having a page: the
// cancel button only sets the flag, and the page stays until Close.
std::set<ICloseListener*>& Registry()
{
    // Built at the latest by the first listener's constructor, so it is there for static listeners
    // and is destroyed after them.
    static std::set<ICloseListener*> listeners;
    return listeners;
}

// The web engine's cookies and cache stay with the game's own files.
std::string WebDataFolder()
{
    std::string folder = GetFolderRoot(0).CStr();
    // An empty root is returned as it is: back() needs at least one character, and "webpages"
    // alone would be a relative path. "/game" and "/game/" both give "/game/webpages".
    if (folder.empty())
        return folder;
    if (folder.back() != '/')
        folder += '/';
    return folder + "webpages";
}
} // namespace

ICloseListener::ICloseListener()
{
    Registry().insert(this);
}

ICloseListener::~ICloseListener()
{
    Registry().erase(this);
}

void CloseAllListeners()
{
    // A copy: a listener may leave the registry, or take another with it, while it closes.
    const std::vector<ICloseListener*> listeners(Registry().begin(), Registry().end());
    // The copy may hold pointers to listeners destroyed during this loop, so each is looked up by
    // address before it is called. One that registers meanwhile is not in the copy.
    for (ICloseListener* listener : listeners)
        if (Registry().count(listener) != 0)
            listener->OnClose();
}

int GetCloseListenerCount()
{
    return int(Registry().size());
}

// The page's state: what the browser window, the blocker and the cancel button amount to here. It closes the
// page when the game's window closes.
struct THTMLHostData final : public ICloseListener
{
    // The host owns this object, so the bare owner pointer stays valid as long as the data exists.
    explicit THTMLHostData(THTMLHost* host) : owner(host)
    {
        if (IGameWindow* window = GetGameWindow())
            savedCursorShown = window->IsEngineCursorShown();
    }

    void OnClose() override
    {
        if (owner)
            owner->CloseAndMark();
    }

    bool blockerOpen = false;
    std::unique_ptr<IWebPage> page;
    bool savedCursorShown = true;
    // Set only once Open has blocked the game's mouse; Close lifts the block only then.
    bool exclusive = false;
    int width = 0, height = 0;
    // Set by the cancel button and by CloseAndMark; a plain Close leaves it alone.
    bool closed = false;
    bool hasCancelButton = false;
    // Meaningful only while hasCancelButton is true.
    int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;
    THTMLHost* owner = nullptr;
};

THTMLHost::THTMLHost(const TSharedString& url) : m_url(url), m_data(std::make_unique<THTMLHostData>(this)) {}

THTMLHost::~THTMLHost()
{
    // Close works on m_data, so it runs before the reset.
    Close();
    m_data.reset();
}

// Leaves room for four more characters than the caption and makes the button 1.75 lines high. Six
// characters of width 8 and a line height of 16 give 80 by 28; multiplying before dividing keeps
// the integer result from being cut too early.
void THTMLHost::MeasureCancelButton(int captionLength, int averageWidth, int lineHeight, int* width,
                                    int* height)
{
    *width = (captionLength + 4) * averageWidth;
    *height = lineHeight * 7 / 4;
}

bool THTMLHost::Open(bool exclusive, bool cancelButton, int buttonX, int buttonY,
                     const TSharedString& caption)
{
    IGameWindow* window = GetGameWindow();
    if (!window)
        return false;
    // Besides restoring the window, this leaves data.page null, which the failing branches below
    // rely on.
    if (IsOpen())
        Close();
    THTMLHostData& data = *m_data;
    if (!PrepareNativeOverlay(*window, exclusive, data.savedCursorShown))
        return false;

    window->GetClientSize(&data.width, &data.height);
    if (!exclusive)
        data.blockerOpen = true;

    TWebPageRequest request;
    request.url = m_url.CStr();
    request.gameWindow = window->GetNativeWindow();
    request.clientWidth = data.width;
    request.clientHeight = data.height;
    request.cancelButton = cancelButton;
    if (cancelButton)
    {
        int averageWidth = 0, lineHeight = 0;
        window->GetDefaultFontMetrics(&averageWidth, &lineHeight);
        request.buttonX = buttonX;
        request.buttonY = buttonY;
        MeasureCancelButton(int(caption.Length()), averageWidth, lineHeight, &request.buttonWidth,
                            &request.buttonHeight);
        request.caption = caption.CStr();
    }
    request.dataFolder = WebDataFolder();
    // Cancelling only marks the host closed, so the page is not destroyed inside its own callback;
    // the owner sees IsClosed and calls Close. The callback holds this host's address, so the page
    // must go before the host does.
    request.onCancel = [this] { MarkClosed(); };

    std::string error;
    IWebPageLayer* layer = GetWebPageLayer();
    // An address that is not http or https never reaches the layer, whether or not there is one.
    if (!IsWebPageAddress(request.url))
        error = "not an http or https address";
    else if (!layer)
        error = "no web-page layer";
    else
        data.page = layer->Open(request, &error);
    // The address is not logged: the login's carries the application's key.
    if (!data.page)
        LogMessage("THTMLHost::Open: the page cannot be shown (%s)", error.c_str());

    const bool opened = data.page != nullptr;
    // The button is remembered only together with a page, since GetCancelButtonRect needs both.
    if (opened && cancelButton)
    {
        data.hasCancelButton = true;
        data.buttonX = request.buttonX;
        data.buttonY = request.buttonY;
        data.buttonWidth = request.buttonWidth;
        data.buttonHeight = request.buttonHeight;
    }
    if (!opened)
        data.blockerOpen = false;

    data.exclusive = false;
    TWindowManager* windows = GetWindowManager();
    if (opened)
    {
        if (windows)
            windows->SetNativeWindowShown(true);
        if (exclusive)
        {
            data.exclusive = true;
            if (windows)
                windows->SetMouseBlocked(true);
        }
        window->SetFrameworkDialogFlag(true);
    }
    else
        window->ShowEngineCursor(data.savedCursorShown);

    // Comes after the modes are recorded, so that Close can undo a page that did open.
    if (IsDxBroken())
    {
        Close();
        return false;
    }
    return opened;
}

TSharedString THTMLHost::GetCurrentUrl() const
{
    if (!m_data->page)
        return TSharedString();
    return TSharedString(m_data->page->GetCurrentUrl().c_str());
}

bool THTMLHost::IsClosed() const
{
    return m_data->closed;
}

void THTMLHost::MarkClosed()
{
    m_data->closed = true;
}

bool THTMLHost::IsOpen() const
{
    return m_data->page != nullptr;
}

bool THTMLHost::GetCancelButtonRect(int* x, int* y, int* width, int* height) const
{
    // On false the four outputs are left untouched.
    if (!m_data->page || !m_data->hasCancelButton)
        return false;
    *x = m_data->buttonX;
    *y = m_data->buttonY;
    *width = m_data->buttonWidth;
    *height = m_data->buttonHeight;
    return true;
}

// The page and the mouse block are undone only if they are there, but focus, dialog flag and
// cursor are restored on every call, even when no page was open.
void THTMLHost::Close()
{
    THTMLHostData& data = *m_data;
    TWindowManager* windows = GetWindowManager();
    if (data.page)
    {
        // The page goes first, so that it no longer covers the game when the window takes the
        // focus back.
        data.page.reset();
        data.hasCancelButton = false;
        if (windows)
            windows->SetNativeWindowShown(false);
    }
    data.blockerOpen = false;
    IGameWindow* window = GetGameWindow();
    if (window)
    {
        window->FocusGameWindow();
        window->SetFrameworkDialogFlag(false);
    }
    if (data.exclusive)
    {
        data.exclusive = false;
        if (windows)
            windows->SetMouseBlocked(false);
    }
    if (window)
        window->ShowEngineCursor(data.savedCursorShown);
}

void THTMLHost::CloseAndMark()
{
    // Closed before marked, so when this returns the page is gone and IsClosed is true.
    Close();
    MarkClosed();
}
} // namespace TS50
