// What the engine below the application asks of the application object, once one exists.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
class TStringTable;
class TTask;

// The application object's services that windows, text, game states and the renderer use: the clipboard,
// the cursor, the refresh listeners, the screen mode and the string table. The application
// installs itself while it lives; without it the callers behave as with no application object.
class IApplication
{
public:
    virtual ~IApplication() = default;

    virtual bool StringToClipboard(const TSharedString& text) = 0;
    virtual TSharedString GetClipboardText() = 0;
    virtual void ShowCursor(bool show) = 0;
    // An empty texture name selects the built-in cursor with the hot spot (1, 1).
    virtual void SetCursor(const TSharedString& texture, int hotSpotX, int hotSpotY) = 0;
    virtual void AddRefreshListener(TTask* task) = 0;
    virtual void RemoveRefreshListener(TTask* task) = 0;
    virtual void GetScreenMode(int* width, int* height, bool* fullScreen, bool* keepAspect,
                               int* multisample) const = 0;
    virtual TStringTable* GetStringTable() const = 0;
};

// The living application object, or null.
IApplication* GetApplication();
void SetApplication(IApplication* application);

// Engine milliseconds since the platform object was built, less the time a hosting portal paused the game;
// the monotonic clock while there is no application. Defined by the application.
int GetTimer();
} // namespace TS50
