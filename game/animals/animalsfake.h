// Stand-in (fake) of the stable menu the world's drops refresh, until the stable lands.
#pragma once

#include "core/base/sharedstring.h"
#include "shell/plainwindow.h"

// The stable menu; DynamicCast answers the window as one when its kind test holds, else none.
class TStableMenu : public TPlainWindow<TStableMenu>
{
public:
    static constexpr const char* kClassName = "TStableMenu";
    static TStableMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TStableMenu>(window); }
    // Refills the slots from the stable; the fake counts.
    void Refresh() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }

private:
    int m_refreshes = 0;
};
