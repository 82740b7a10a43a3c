// Stand-in of the stable and the stable pen buildings until the stable lands: plain buildings.
#pragma once

#include "world/building.h"

// The stable ("stable") or its pen ("stable_pen", whose picture's opaque pixels block the tiles).
class TStableBuilding : public TBuilding
{
public:
    TStableBuilding(const TS50::TVec2& position, const TS34::TXmlNode* levelSetup, const TS50::TSharedString& name,
                    bool footprint)
        : TBuilding(position, levelSetup, name, footprint), m_name(name)
    {
    }
    const TS50::TSharedString& GetName() const { return m_name; }

private:
    TS50::TSharedString m_name;
};
