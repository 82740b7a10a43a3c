// THTMLHost over the internet layer: the page's navigation, its cancel button and the close listeners.
#include "core/online/htmlhost.h"

#include "core/base/config.h"
#include "core/online/internet.h"
#include "core/online/nativewindows.h"
#include "core/window/windowmanager.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace TS50
{
namespace
{
std::set<ICloseListener*>& Registry()
{
    static std::set<ICloseListener*> listeners;
    return listeners;
}

// One page load on a worker thread of its own. The owner and the worker share only this record; the
// owner drops it on Close and the worker, which holds its own reference, stops at its next step.
struct TNavigation final : public IInternetSink
{
    std::atomic<bool> cancelled{false};
    mutable std::mutex mutex;
    std::string address;

    bool IsCancelled() override { return cancelled.load(); }
    bool BeginBody() override { return !cancelled.load(); }
    // Nothing is drawn, so the page's bytes are not kept.
    bool Receive(const void*, size_t) override { return !cancelled.load(); }
    void OnReplyAddress(const std::string& url) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        address = url;
    }
    std::string GetAddress() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return address;
    }
};

std::shared_ptr<TNavigation> StartNavigation(const TSharedString& url)
{
    IInternet* internet = GetInternet();
    if (!internet)
        return nullptr;
    auto navigation = std::make_shared<TNavigation>();
    TInternetRequest request;
    request.url = url.CStr();
    ApplyHttpSettings(request);
    std::thread(
        [navigation, request, internet]
        {
            int error = 0;
            long code = 0;
            internet->Transfer(request, *navigation, &error, &code);
        })
        .detach();
    return navigation;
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
    for (ICloseListener* listener : listeners)
        if (Registry().count(listener) != 0)
            listener->OnClose();
}

int GetCloseListenerCount()
{
    return int(Registry().size());
}

// The page's state: what the browser window, the blocker and the cancel button amount to here. It closes the
// page when the game's window closes, and takes the mouse buttons while the page covers the window.
struct THTMLHostData final : public ICloseListener, public INativeMouseTarget
{
    explicit THTMLHostData(THTMLHost* host) : owner(host)
    {
        if (IGameWindow* window = GetGameWindow())
            savedCursorShown = window->IsEngineCursorShown();
    }
    ~THTMLHostData() override { RemoveNativeMouseTarget(this); }

    void OnClose() override
    {
        if (owner)
            owner->CloseAndMark();
    }

    bool OnNativeMouse(TNativeMouse button, int x, int y) override
    {
        if (!browserOpen)
            return false;
        if (button == TNativeMouse::LeftDown && hasCancelButton && x >= buttonX && y >= buttonY &&
            x < buttonX + buttonWidth && y < buttonY + buttonHeight && owner)
            owner->MarkClosed();
        // The page covers the whole window: the game sees none of its buttons.
        return true;
    }

    bool browserOpen = false;
    bool blockerOpen = false;
    std::shared_ptr<TNavigation> control;
    bool savedCursorShown = true;
    bool exclusive = false;
    int width = 0, height = 0;
    bool closed = false;
    bool hasCancelButton = false;
    int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;
    THTMLHost* owner = nullptr;
};

THTMLHost::THTMLHost(const TSharedString& url) : m_url(url), m_data(std::make_unique<THTMLHostData>(this)) {}

THTMLHost::~THTMLHost()
{
    Close();
    m_data.reset();
}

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
    if (IsOpen())
        Close();
    THTMLHostData& data = *m_data;
    if (!PrepareNativeOverlay(*window, exclusive, data.savedCursorShown))
        return false;

    window->GetClientSize(&data.width, &data.height);
    if (!exclusive)
        data.blockerOpen = true;
    data.control = StartNavigation(m_url);
    data.browserOpen = data.control != nullptr;
    if (data.browserOpen && cancelButton)
    {
        int averageWidth = 0, lineHeight = 0;
        window->GetDefaultFontMetrics(&averageWidth, &lineHeight);
        data.hasCancelButton = true;
        data.buttonX = buttonX;
        data.buttonY = buttonY;
        MeasureCancelButton(int(caption.Length()), averageWidth, lineHeight, &data.buttonWidth,
                            &data.buttonHeight);
    }
    const bool opened = data.browserOpen;
    if (!opened)
    {
        data.control.reset();
        data.blockerOpen = false;
        data.hasCancelButton = false;
    }

    data.exclusive = false;
    TWindowManager* windows = GetWindowManager();
    if (opened)
    {
        AddNativeMouseTarget(&data);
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

    if (IsDxBroken())
    {
        Close();
        return false;
    }
    return opened;
}

TSharedString THTMLHost::GetCurrentUrl() const
{
    if (!m_data->browserOpen || !m_data->control)
        return TSharedString();
    return TSharedString(m_data->control->GetAddress().c_str());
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
    return m_data->browserOpen;
}

bool THTMLHost::GetCancelButtonRect(int* x, int* y, int* width, int* height) const
{
    if (!m_data->browserOpen || !m_data->hasCancelButton)
        return false;
    *x = m_data->buttonX;
    *y = m_data->buttonY;
    *width = m_data->buttonWidth;
    *height = m_data->buttonHeight;
    return true;
}

void THTMLHost::Close()
{
    THTMLHostData& data = *m_data;
    if (data.control)
    {
        data.control->cancelled.store(true);
        data.control.reset();
    }
    TWindowManager* windows = GetWindowManager();
    if (data.browserOpen)
    {
        data.browserOpen = false;
        data.hasCancelButton = false;
        RemoveNativeMouseTarget(&data);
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
    Close();
    MarkClosed();
}
} // namespace TS50
