// A portal of the town: its zone, saved way, picture and the travel question on arrival.
#include "world/portal.h"

#include "common/levellink.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/render/texture.h"
#include "core/script/luaquote.h"
#include "world/buildinglink.h"
#include "world/hitboxkinds.h"
#include "world/worldkeys.h"

#include <string>

using namespace TS50;

namespace
{
// Makes a building a gate to another zone, whose name is cut out of the portal's type. An open way
// is remembered as a preference under a key made from both zone names: the constructor reads it,
// Enable writes it. When the player arrives at an open portal, a script asks the question and
// changes the level.
TSharedString WayKey(const TSharedString& from, const TSharedString& to)
{
    return FormatString(worldkeys::kWay, from, to);
}
} // namespace

TPortal::TPortal(const TVec2& position, const TS34::TXmlNode* levelSetup, const TSharedString& type)
    : TBuilding(position, levelSetup, type, false), m_zone(ZoneOfType(type)), m_type(type)
{
    TUserSettings* settings = TUserSettings::Get();
    // With no saved value the default 0 leaves the portal closed. A saved 1 goes through Enable,
    // which writes the same values again and changes the picture.
    if (settings && settings->GetIntPreference(WayKey(GetCurLevel(), m_zone), 0) == 1)
        Enable();
    // The building inserted itself under the building hit box, before it was a portal.
    if (IBuildingLink* link = GetBuildingLink())
        link->AddClickable(this, 0);
}

// Keeps the text between the first and second underscore: "portal_tropics_off" becomes
// "tropics_off", then "tropics". A type without an underscore comes back whole, and a zone name
// cannot contain an underscore itself.
TSharedString TPortal::ZoneOfType(const TSharedString& type)
{
    std::string zone = type.CStr();
    std::string::size_type cut = zone.find('_');
    if (cut != std::string::npos)
        zone = zone.substr(cut + 1);
    cut = zone.find('_');
    if (cut != std::string::npos)
        zone = zone.substr(0, cut);
    return TSharedString(zone.c_str());
}

void TPortal::Enable()
{
    const TSharedString level = GetCurLevel();
    if (TUserSettings* settings = TUserSettings::Get())
    {
        settings->SetIntPreference(WayKey(level, m_zone), 1, false);
        settings->SetIntPreference(WayKey(m_zone, level), 1, false);
    }
    // The preferences are written before this, so the way is saved even when there is no sprite to
    // change.
    if (const TSpritePtr sprite = GetSprite())
    {
        std::string picture = m_type.CStr();
        const std::string::size_type off = picture.find("_off");
        if (off != std::string::npos)
        {
            // The type portal_tropics_off gives the picture buildings/portal_tropics_on. Only the
            // local copy changes, so m_type keeps its "_off".
            picture.replace(off, 4, "_on");
            sprite->SetTexture(GetTexture(TSharedString("buildings/") + picture.c_str()));
            // The new picture may be another size.
            if (IBuildingLink* link = GetBuildingLink())
                link->AddClickable(this, 0);
        }
    }
    m_enabled = true;
}

void TPortal::OnClick(const TPoint& point)
{
    if (IBuildingLink* link = GetBuildingLink())
        link->PostTutorialEvent("portalclick");
    TBuilding::OnClick(point);
}

void TPortal::GetScreenRect(TRect& rect)
{
    GetScaledRect(rect, kHitboxPortal);
}

// The chunk is a single line with tabs between its statements, so a Lua line comment added to it
// would swallow the rest. The level being left goes into gLastLevel before SetCurrentLevel names
// the new one.
TSharedString TPortal::MakeTravelChunk(const TSharedString& text, const TSharedString& level,
                                       const TSharedString& zone)
{
    // The texts arrive as quoted literals, so an apostrophe in the question cannot break the chunk.
    return TSharedString(
               "\t\t\t\tresult = DisplayDialog {\t\t\t\t\t'scripts/yesno.lua',\t\t\t\t\tbody ='#'..") +
           LuaQuote(text) +
           ",\t\t\t\t\ttitle = ''\t\t\t\t};\t\t\t\tif (result=='yes') then\t\t\t\t\tgLastLevel = " +
           LuaQuote(level) + ";\t\t\t\t\tSetCurrentLevel(" + LuaQuote(zone) +
           ");\t\t\t\t\tPopModal('thegame');\t\t\t\t\tDoModal('scripts/loading.lua');\t\t\t\tend\t\t\t\t";
}

void TPortal::OnArrive()
{
    TBuilding::OnArrive();
    // A closed portal behaves on arrival like a plain building.
    if (!m_enabled)
        return;
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    // Without a string table the question is empty, but the dialog still opens.
    const TSharedString text =
        strings ? strings->GetString(TSharedString("portal_") + m_zone) : TSharedString();
    TUserSettings* settings = TUserSettings::Get();
    const TSharedString level = settings ? settings->GetCurrentLevel() : GetCurLevel();
    DoWindowScriptString(MakeTravelChunk(text, level, m_zone));
}
