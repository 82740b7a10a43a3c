// The colour swatch: its creator, kind test and fill.
#include "economy/colorwindow.h"

#include "common/gameutils.h"

using namespace TS50;

// Draws a plain colour swatch over the window's whole size and identifies its type by the address
// of Create, which IsKindOf compares before asking the base class.
TWindow* TColorWindow::Create()
{
    return new TColorWindow();
}

TClassId TColorWindow::ClassId()
{
    return MakeClassId(&TColorWindow::Create);
}

bool TColorWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TColorWindow::Draw()
{
    DrawColorQuad(TVec2(0.0f, 0.0f), static_cast<float>(GetWidth()), static_cast<float>(GetHeight()),
                  m_color);
}
