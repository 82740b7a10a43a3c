// The screen: the modal window at the bottom of the stack, the root of everything.
#include "core/window/screen.h"

#include "core/window/windowrenderer.h"

namespace TS50
{
TScreen::TScreen() : m_background(0.0f, 0.0f, 0.0f, 0.0f)
{
    SetFlagsDirect(GetFlags() | kWinOpaque | kWinMarker);
    SetName("_screen_");
}

TClassId TScreen::ClassId()
{
    return MakeClassId(&TScreen::ClassId);
}

const char* TScreen::GetClassName() const
{
    return "TScreen";
}

bool TScreen::IsKindOf(TClassId id) const
{
    return id == ClassId() || TModalWindow::IsKindOf(id);
}

void TScreen::Draw()
{
    TWindowRenderer* renderer = GetWindowRenderer();
    renderer->FillRect(renderer->GetViewport(), m_background);
}
} // namespace TS50
