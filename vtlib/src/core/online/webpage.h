// The web-page layer the browser host opens its pages through, and the installed one.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace TS50
{
// What a page is opened with. Positions and sizes are in the game window's client coordinates.
struct TWebPageRequest
{
    std::string url;
    // The system's window object of the game (an SDL window), which the page covers; may be null.
    void* gameWindow = nullptr;
    int clientWidth = 0, clientHeight = 0;
    bool cancelButton = false;
    int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;
    std::string caption;
    // Where the page's engine keeps its cookies and cache; empty: it keeps none on disk.
    std::string dataFolder;
    // Called on the main thread when the cancel button is pressed.
    std::function<void()> onCancel;
};

// One page shown over the game window; deleting it removes the page and its button.
class IWebPage
{
public:
    virtual ~IWebPage() = default;
    // The address the page shows now (after redirects and form posts); empty when none is known yet.
    virtual std::string GetCurrentUrl() const = 0;
};

// The platform's way of showing web pages. Main thread only.
class IWebPageLayer
{
public:
    virtual ~IWebPageLayer() = default;
    // The page, or null with the reason in *error when it cannot be shown.
    virtual std::unique_ptr<IWebPage> Open(const TWebPageRequest& request, std::string* error) = 0;
};

// The installed layer (not owned; it lives to process exit), or null: no page can be shown.
IWebPageLayer* GetWebPageLayer();
void SetWebPageLayer(IWebPageLayer* layer);

// Only http and https pages are shown.
bool IsWebPageAddress(const std::string& url);
} // namespace TS50
