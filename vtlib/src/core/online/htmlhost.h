// THTMLHost: one web page over the game's window, shown by the installed web-page layer, and the registry
// of what must close before the game's window does.
#pragma once

#include "core/base/sharedstring.h"

#include <memory>

namespace TS50
{
// Something that must close when the game's window is asked to close. A listener is in the process-wide
// registry from its construction to its destruction.
class ICloseListener
{
public:
    ICloseListener();
    virtual ~ICloseListener();
    ICloseListener(const ICloseListener&) = delete;
    ICloseListener& operator=(const ICloseListener&) = delete;

    virtual void OnClose() {}
};

// Runs OnClose of every registered listener (in the registry's order, by address); a listener may leave
// the registry, or delete another, during its call. The window procedure calls it on a close request,
// before the game hears of it.
void CloseAllListeners();
int GetCloseListenerCount();

struct THTMLHostData;

// One web page shown over the whole game window by the web-page layer (only http and https addresses).
// While a page is open the game renders no frames, its engine cursor is hidden and, when exclusive, the
// game's mouse is blocked; an optional cancel button only marks the host closed. Main thread only.
class THTMLHost
{
public:
    explicit THTMLHost(const TSharedString& url);
    ~THTMLHost();
    THTMLHost(const THTMLHost&) = delete;
    THTMLHost& operator=(const THTMLHost&) = delete;

    // Opens the page over the game window; the cancel button (when asked) sits at (buttonX, buttonY) of
    // the window with the caption as its text. False under "dxbroken", without a game window, and (with
    // one log line) when the layer cannot show the page.
    bool Open(bool exclusive, bool cancelButton, int buttonX, int buttonY, const TSharedString& caption);
    // The address the page has reached so far: empty before its first answer, when not open and after
    // Close.
    TSharedString GetCurrentUrl() const;
    // Set by the cancel button and when the game's window closes the page; never cleared.
    bool IsClosed() const;
    void MarkClosed();
    // Removes the page and gives the game back its frames, focus, mouse and cursor; harmless when nothing
    // is open.
    void Close();
    void CloseAndMark();

    bool IsOpen() const;
    const TSharedString& GetUrl() const { return m_url; }
    // The cancel button in the game window's client coordinates; false when the page has none.
    bool GetCancelButtonRect(int* x, int* y, int* width, int* height) const;

    // The cancel button's size for a caption of that many characters in a font of that average character
    // width and line height.
    static void MeasureCancelButton(int captionLength, int averageWidth, int lineHeight, int* width,
                                    int* height);

private:
    TSharedString m_url;
    std::unique_ptr<THTMLHostData> m_data;
};
} // namespace TS50
