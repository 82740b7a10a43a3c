// Binds the process's renderer to the platform object and installs it for the windows.
#pragma once

namespace TS50
{
class TPlatformData;
class TRenderer;

// The process's renderer (the front end GetFrontRenderer answers) bound to the platform's framework: its
// back end reaches the framework's current device, the letterbox offset, the client size and the cursor
// through the platform object, and the window system draws through it. Created by the platform main after
// the application object; deleted by the application object's destructor.
TRenderer* CreateRenderer(TPlatformData* platform);
// Takes the windows' drawing seam back and deletes the renderer; nothing when there is none.
void DestroyRenderer();
} // namespace TS50
