// Stand-in of the town, forest and lumps until they land: loading steps of one unit that hold nothing.
#include "world/worldobjectsstandin.h"

#include "core/window/windowmanager.h"
#include "shell/scriptstate.h"

bool TTown::Load(int& units)
{
    units = 1;
    return true;
}

void TTown::Update(unsigned) {}

bool TForest::Load(int& units)
{
    units = 1;
    return true;
}

void TForest::Update(unsigned) {}

bool TLumpManager::Load(int& units)
{
    units = 1;
    return true;
}

void TLumpManager::Update(unsigned) {}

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
