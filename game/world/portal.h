// A portal of the town: a building that leads to another zone once its way is open.
#pragma once

#include "world/building.h"

// Switched off (its "_off" picture) until the way is open; then a walk to it asks whether to travel and, on
// yes, loads the zone. Opening the way opens the way back as well.
class TPortal : public TBuilding
{
public:
    TPortal(const TS50::TVec2& position, const TS34::TXmlNode* levelSetup, const TS50::TSharedString& type);

    // Writes "portal_<here>_<zone>" and "portal_<zone>_<here>" and shows the "_on" picture.
    void Enable();
    bool IsEnabled() const { return m_enabled; }
    const TS50::TSharedString& GetZone() const { return m_zone; }
    const TS50::TSharedString& GetType() const { return m_type; }

    // The zone of a portal type: portal_tropics_off leads to tropics.
    static TS50::TSharedString ZoneOfType(const TS50::TSharedString& type);
    // The chunk the arrival runs for that text, the player's level and the zone.
    static TS50::TSharedString MakeTravelChunk(const TS50::TSharedString& text,
                                               const TS50::TSharedString& level,
                                               const TS50::TSharedString& zone);

    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    void OnArrive() override;

private:
    bool m_enabled = false;
    TS50::TSharedString m_zone;
    TS50::TSharedString m_type;
};
