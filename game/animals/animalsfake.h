// Stand-in (fake) of the animals' windows the shell calls (stable, egg and pet windows, the pet HUD), until the animals land.
#pragma once

#include "core/base/sharedstring.h"
#include "shell/plainwindow.h"

// The stable and egg menus; DynamicCast answers the window as one when its kind test holds, else none.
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
class TEggMenu : public TPlainWindow<TEggMenu>
{
public:
    static constexpr const char* kClassName = "TEggMenu";
    static TEggMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TEggMenu>(window); }
    // Refills the egg slots from the bag; the fake counts.
    void Rebuild() { ++m_rebuilds; }
    int GetRebuildCount() const { return m_rebuilds; }

private:
    int m_rebuilds = 0;
};

DECLARE_PLAIN_WINDOW(TEggSlot);
// The pet HUD and the pet profile: the fakes add up the time they were refreshed with.
class TPetHud : public TPlainWindow<TPetHud>
{
public:
    static constexpr const char* kClassName = "TPetHud";
    void Update(unsigned elapsedMs, bool animate) { m_elapsed += elapsedMs, (void)animate; }
    unsigned GetElapsedTotal() const { return m_elapsed; }

private:
    unsigned m_elapsed = 0;
};
class TPetProfile : public TPlainWindow<TPetProfile>
{
public:
    static constexpr const char* kClassName = "TPetProfile";
    void Refresh(unsigned elapsedMs, bool animate) { m_elapsed += elapsedMs, (void)animate; }
    unsigned GetElapsedTotal() const { return m_elapsed; }

private:
    unsigned m_elapsed = 0;
};
