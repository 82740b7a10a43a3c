#include "core/window/window.h"

#include "core/base/log.h"

#if __has_include("core/window/windowstyle.h")
#include "core/window/windowstyle.h"
#define VT_HAVE_WINDOW_STYLE 1
#endif

namespace TS50
{
// Layout from the style table: the style getters come from the script layer.
// SEAM: until the style class is there, Init and PostChildrenInit run without reading a style.

void TWindow::Init(TWindowStyle& style)
{
    RemoveFlags(kWinInitPending);
#ifdef VT_HAVE_WINDOW_STYLE
    SetName(style.GetString("name", ""));
#endif
    ApplyAlign(style, false);
}

void TWindow::PostChildrenInit(TWindowStyle& style)
{
    if (!(GetFlags() & kWinPostInitPending))
        LogMessage("TWindow[%p:%s:%s]::PostChildrenInit()", this, GetClassName(), GetName());
    RemoveFlags(kWinPostInitPending);
#ifdef VT_HAVE_WINDOW_STYLE
    if (style.GetBool("fit", false))
        FitToChildren();
#endif
    ApplyAlign(style, true);
}

void TWindow::ApplyAlign(TWindowStyle& style, bool secondPass)
{
#ifdef VT_HAVE_WINDOW_STYLE
    const int x = style.GetInt("x", 0);
    const int w = style.GetInt("w", GetWidth());
    const int align = style.GetInt("align", -1);
    const int y = style.GetInt("y", 0);
    const int h = style.GetInt("h", GetHeight());
    ApplyAlignValues(x, y, w, h, align, secondPass);
#else
    (void)style;
    (void)secondPass;
#endif
}
} // namespace TS50
