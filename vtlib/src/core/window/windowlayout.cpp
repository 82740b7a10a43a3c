/*
 * Applies a window's name and placement from its style table in two passes: Init first, then
 * PostChildrenInit, where "fit" may resize the window before it is aligned again. Each pass clears
 * its own pending flag.
 */
#include "core/window/window.h"

#include "core/base/log.h"
#include "core/window/windowstyle.h"

namespace TS50
{
void TWindow::Init(TWindowStyle& style)
{
    RemoveFlags(kWinInitPending);
    SetName(style.GetString("name", ""));
    ApplyAlign(style, false);
}

void TWindow::PostChildrenInit(TWindowStyle& style)
{
    if (!(GetFlags() & kWinPostInitPending))
        LogMessage("TWindow[%p:%s:%s]::PostChildrenInit()", this, GetClassName(), GetName());
    RemoveFlags(kWinPostInitPending);
    if (style.GetBool("fit", false))
        FitToChildren();
    ApplyAlign(style, true);
}

void TWindow::ApplyAlign(TWindowStyle& style, bool secondPass)
{
    const int x = style.GetInt("x", 0);
    // Missing w and h fall back to the current size, so the second pass keeps a fitted size.
    const int w = style.GetInt("w", GetWidth());
    const int align = style.GetInt("align", -1);
    const int y = style.GetInt("y", 0);
    const int h = style.GetInt("h", GetHeight());
    ApplyAlignValues(x, y, w, h, align, secondPass);
}
} // namespace TS50
