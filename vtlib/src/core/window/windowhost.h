// What the window system asks of the application object.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
class TTaskList;

// What the window system asks of the application object: its per-frame task list, the device state,
// quitting, opening a web address and the display names of keys. The application installs one; without
// it the manager behaves as with no application object (Update answers false, nothing is drawn).
class TWindowHost
{
public:
    virtual ~TWindowHost() = default;

    virtual TTaskList* GetTaskList() = 0;
    virtual bool IsDeviceOk() = 0;
    virtual void Quit(int exitCode) = 0;
    virtual void OpenUrl(const TSharedString& address) = 0;
    virtual TSharedString GetKeyName(int keyCode) = 0;
};

// The installed host or none; not owned.
TWindowHost* GetWindowHost();
void SetWindowHost(TWindowHost* host);
} // namespace TS50
