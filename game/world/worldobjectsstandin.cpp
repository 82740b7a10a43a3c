// Stand-in of the world's zoom window until it lands.
#include "world/worldobjectsstandin.h"

#include "core/window/windowmanager.h"
#include "shell/scriptstate.h"

// Renames the parent dialog, reports the zoom-out to the window script, then detaches the parent
// and hands it to the window manager; without either it does nothing.
void TZoomWindow::ZoomOut()
{
    TS50::TWindow* parent = GetParent();
    TS50::TWindowManager* manager = TS50::GetWindowManager();
    if (!parent || !manager)
        return;
    parent->SetName("_zoomwindowclosing");
    DoWindowScriptString("OnDialogZoom(false);");
    if (TS50::TWindow* holder = parent->GetParent())
        holder->RemoveChild(parent);
    manager->SafeDestroyWindow(parent);
}
