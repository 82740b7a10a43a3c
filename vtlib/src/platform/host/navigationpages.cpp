// The web-page layer without a screen: navigations over the internet layer.
#include "platform/host/navigationpages.h"

#include "core/online/internet.h"
#include "core/online/nativewindows.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace TS50
{
namespace
{
// One page load on a worker thread of its own. The page and the worker share only this record; the page
// drops it when it goes and the worker, which holds its own reference, stops at its next step.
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

class TNavigationPage final : public IWebPage, public INativeMouseTarget
{
public:
    TNavigationPage(const TWebPageRequest& request, std::shared_ptr<TNavigation> navigation)
        : m_request(request), m_navigation(std::move(navigation))
    {
        AddNativeMouseTarget(this);
    }
    ~TNavigationPage() override
    {
        RemoveNativeMouseTarget(this);
        m_navigation->cancelled.store(true);
    }

    std::string GetCurrentUrl() const override { return m_navigation->GetAddress(); }

    bool OnNativeMouse(TNativeMouse button, int x, int y) override
    {
        const TWebPageRequest& r = m_request;
        if (button == TNativeMouse::LeftDown && r.cancelButton && x >= r.buttonX && y >= r.buttonY &&
            x < r.buttonX + r.buttonWidth && y < r.buttonY + r.buttonHeight && r.onCancel)
            r.onCancel();
        // The page covers the whole window: the game sees none of its buttons.
        return true;
    }

private:
    TWebPageRequest m_request;
    std::shared_ptr<TNavigation> m_navigation;
};
} // namespace

std::unique_ptr<IWebPage> TNavigationPages::Open(const TWebPageRequest& request, std::string* error)
{
    IInternet* internet = GetInternet();
    if (!internet)
    {
        if (error)
            *error = "no internet layer";
        return nullptr;
    }
    auto navigation = std::make_shared<TNavigation>();
    TInternetRequest transfer;
    transfer.url = request.url;
    ApplyHttpSettings(transfer);
    std::thread(
        [navigation, transfer, internet]
        {
            int code = 0;
            long status = 0;
            internet->Transfer(transfer, *navigation, &code, &status);
        })
        .detach();
    return std::make_unique<TNavigationPage>(request, std::move(navigation));
}

void InstallNavigationPages()
{
    static TNavigationPages pages;
    SetWebPageLayer(&pages);
}
} // namespace TS50
