// What the engine below the application asks of the application object, once one exists.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>

namespace TS50
{
class TStringTable;
class TTask;
class TTaskList;

// The application object's services that windows, text, game states and the renderer use: the clipboard,
// the cursor, the refresh listeners, the screen mode, the string table, the task list and random numbers.
// The application installs itself while it lives; without it the callers behave as with no application
// object.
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
    // The per-frame task list, which owns what is added to it, and the application's random generator.
    virtual TTaskList* GetTaskList() const = 0;
    virtual void AddTask(TTask* task) = 0;
    virtual void RemoveTask(TTask* task) = 0;
    virtual uint32_t Random() = 0;
};

// The living application object, or null.
IApplication* GetApplication();
void SetApplication(IApplication* application);

// Engine milliseconds since the platform object was built, less the time a hosting portal paused the game;
// the monotonic clock while there is no application. Defined by the application.
int GetTimer();
} // namespace TS50
