// The more-games dialog.
#pragma once

#include "core/window/window.h"

#include <cstdint>

namespace TS50
{
// The more-games dialog: fills its descriptions, link buttons and site link from the cross-sell file
// when its script calls "SetupXSell", and opens a game's or the site's address on "LaunchGameLink".
class TXSellWindow : public TWindow
{
public:
    static constexpr int kGameCount = 7;
    static constexpr const char* kDefaultLinkColour = "003cff";

    TXSellWindow();
    ~TXSellWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    void Init(TWindowStyle& style) override;

    // The factory registered as "XSellWindow".
    static TWindow* Create();
    static TClassId ClassId();

    // The Lua globals bound to this window.
    void SetupXSell();
    void LaunchGameLink(int game);

    // Game links 1 to 7; 0 the site link.
    TSharedString GetLink(int game) const;
    const TSharedString& GetConfigFile() const { return m_configFile; }
    // Six hexadecimal digits, else the default link colour.
    static TSharedString CheckColour(const TSharedString& colour);

private:
    void Hide(const TSharedString& name);
    void Recentre(const TSharedString& name);

    TSharedString m_gameLinks[kGameCount];
    TSharedString m_siteLink;
    TSharedString m_configFile;
    uint8_t m_autoExpand = 0;
};
} // namespace TS50
