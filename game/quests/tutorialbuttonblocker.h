// The tutorial's invisible full-screen button that lets clicks through only where a tutorial step wants them.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/window/button.h"

#include <vector>

// Eats every press and move except over the windows it lets through (found by name from the root, a hidden
// one included). A non-strict blocker hands presses and moves on open ground, where only the game window
// lies under the mouse, to the world so the player can still walk.
class TTutorialButtonBlocker : public TS50::TButton
{
public:
    static constexpr const char* kName = "tutorialbuttonblocker";

    // Lets through the named window (unless the name is empty) and the pause, skip, reward and share
    // windows.
    TTutorialButtonBlocker(const TS50::TSharedString& name, bool strict);

    // A duplicate stays in the list.
    void AddAllowedWindow(const TS50::TSharedString& name) { m_allowed.push_back(name); }
    const std::vector<TS50::TSharedString>& GetAllowedWindows() const { return m_allowed; }
    bool IsStrict() const { return m_strict; }

    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;

    bool HitsAllowedWindow(const TS50::TPoint& point) const;
    bool IsGameWindowUnder(const TS50::TPoint& point);

private:
    // Whether the event was handled; open ground goes to the world through the handler.
    template <typename THandOn> bool Filter(const TS50::TPoint& point, THandOn handOn);

    std::vector<TS50::TSharedString> m_allowed;
    bool m_strict;
};

// Ends the hover looks and rollovers of every window of a subtree.
class TBlockerEnableSpider : public TS50::TWindowSpider
{
public:
    bool Visit(TS50::TWindow* window) override;
};
