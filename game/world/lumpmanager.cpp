// The lump manager: lumps.xml, the places of the layout, first visit, refills, time away and digs.
#include "world/lumpmanager.h"

#include "common/gameutils.h"
#include "common/levellink.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/xmlnode.h"
#include "core/render/texture.h"
#include "world/lumplink.h"
#include "world/worldkeys.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// The key is formatted with the current level, so each level has its own first visit, while the
// enabled flag is one preference shared by them.
TSharedString InitializedKey()
{
    return FormatString(worldkeys::kLumpsInitialized, GetCurLevel());
}

// The lowest pixel row with an opaque pixel; 0 when none or when the picture cannot be locked.
int FindFootRow(const TTexturePtr& picture)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!picture || !picture->Lock(&pixels, &pitch, 1))
        return 0;
    int foot = 0;
    bool found = false;
    // The search runs upwards from the bottom row and stops at the first pixel whose top byte is
    // not 0, so even a faintly visible pixel counts as the foot.
    for (int32_t y = picture->GetHeight() - 1; y >= 0 && !found; --y)
    {
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (int32_t x = 0; x < picture->GetWidth(); ++x)
            if ((row[x] >> 24) > 0)
            {
                foot = y;
                found = true;
                break;
            }
    }
    picture->Unlock();
    return foot;
}
} // namespace

TLumpManager::TLumpManager()
{
    TUserSettings* settings = TUserSettings::Get();
    // Only a stored 1 enables the lumps; without user settings they stay off until Enable is
    // called.
    m_enabled = settings && settings->GetIntPreference(worldkeys::kLumpsEnabled, 0) == 1;
}

TLumpManager::~TLumpManager() = default;

// Pictures are loaded before any lump is restored or activated, because both steps hand m_pictures
// to the lump. While lumps are disabled every place just stays in the waiting list.
bool TLumpManager::Load(int& units)
{
    units = 1;
    ILumpLink* link = GetLumpLink();
    const TXmlNode* setup = link ? link->GetLevelSetup() : nullptr;
    if (const TXmlNode* lumps = setup ? setup->FindChild("lumps") : nullptr)
    {
        m_maxLumps = lumps->GetChildValue("maxlumps").ToInt();
        m_startOn = lumps->GetChildValue("starton").ToInt();
    }
    LoadLumpPictures(TSharedString("levels/") + GetCurLevel() + "/lumps.xml");
    LoadLumps();
    if (!m_enabled)
        return true;
    TUserSettings* settings = TUserSettings::Get();
    if (!settings || settings->GetIntPreference(InitializedKey(), 0) != 1)
    {
        InitializeLumps();
        return true;
    }
    // Going from the last place to the first lets the erase shift only entries that were already
    // looked at. Restored lumps therefore enter m_active in descending index order.
    for (size_t i = m_waiting.size(); i-- > 0;)
    {
        m_waiting[i]->Load(m_pictures);
        if (!m_waiting[i]->IsInactive())
        {
            m_active.push_back(std::move(m_waiting[i]));
            m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return true;
}

void TLumpManager::LoadLumpPictures(const TSharedString& path)
{
    TXmlSpreadsheet book(path);
    book.SelectSheet(book.GetSheetName(0));
    while (book.NextRow())
    {
        // Column 0 is the designers' label of the row.
        book.SetColumn(1);
        const int level = book.GetCell("").ToInt();
        book.SetColumn(2);
        const TSharedString name = book.GetCell("");
        if (level < 1 || level > kMaxLumpLevel)
        {
            LogMessage("Lump level %d of %s is outside 1 to %d: row skipped.", level, path, kMaxLumpLevel);
            continue;
        }
        // Rows may come in any order: if level 3 comes first, all three lists grow to 3 entries,
        // with null pictures and foot row 0 for levels 1 and 2 until their own rows fill them. A
        // repeated level overwrites the earlier row.
        while (static_cast<int>(m_pictures.lumps.size()) < level)
        {
            m_pictures.lumps.emplace_back();
            m_pictures.shadows.emplace_back();
            m_pictures.footRows.push_back(0);
        }
        const size_t at = static_cast<size_t>(level - 1);
        m_pictures.lumps[at] = GetTexture(TSharedString("terrain/lumps/") + name);
        m_pictures.footRows[at] = FindFootRow(m_pictures.lumps[at]);
        m_pictures.shadows[at] = GetTexture(TSharedString("terrain/lumps/") + name + "_shadow");
    }
}

void TLumpManager::LoadLumps()
{
    ILumpLink* link = GetLumpLink();
    const TXmlNode* section = link ? link->GetLayoutSection("lumps") : nullptr;
    int index = 0;
    for (size_t i = 0; section && i < section->GetChildCount(); ++i)
    {
        const TXmlNode* element = section->GetChild(i);
        if (element->GetName() != "lump")
            continue;
        const TVec2 position(static_cast<float>(element->GetChildValue("x").ToFloat()),
                             static_cast<float>(element->GetChildValue("y").ToFloat()));
        // The index counts only "lump" elements and is part of the lump's saved keys, so
        // reordering the layout would attach saved states to other places. The layout's levels are
        // 1-based and the lump's are 0-based: minlevel 1 becomes 0.
        m_waiting.push_back(std::make_unique<TLump>(index++, position,
                                                    element->GetChildValue("minlevel").ToInt() - 1,
                                                    element->GetChildValue("maxlevel").ToInt() - 1));
    }
}

// Tops the active lumps up to m_startOn with ready ones; with 5 places and a start count of 3, two
// stay waiting. m_maxLumps is not consulted here.
void TLumpManager::InitializeLumps()
{
    while (static_cast<int>(m_active.size()) < m_startOn && !m_waiting.empty())
        ActivateRandomLump(true);
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(InitializedKey(), 1, false);
}

// The waiting list must not be empty, which the callers' loops check first. The lump changes lists
// by moving its owner, so it is in exactly one list afterwards. Activate takes the opposite flag:
// whether to grow first.
void TLumpManager::ActivateRandomLump(bool ready)
{
    const size_t at = RandomBelow(static_cast<uint32_t>(m_waiting.size()));
    std::unique_ptr<TLump> lump = std::move(m_waiting[at]);
    m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(at));
    lump->Activate(!ready, m_pictures);
    m_active.push_back(std::move(lump));
}

void TLumpManager::Enable()
{
    m_enabled = true;
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(worldkeys::kLumpsEnabled, 1, false);
    InitializeLumps();
}

// Walks backwards because an expired lump is erased from the list during the loop.
void TLumpManager::AdvanceActive(unsigned elapsedMs)
{
    for (size_t i = m_active.size(); i-- > 0;)
    {
        if (m_active[i]->Advance(elapsedMs))
            continue;
        m_active[i]->Deactivate();
        m_waiting.push_back(std::move(m_active[i]));
        m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TLumpManager::Update(unsigned elapsedMs)
{
    if (!m_enabled)
        return;
    // Expiry comes before the refill, so a place freed in this tick can be filled in the same
    // tick, possibly by the same lump, which then starts growing again.
    AdvanceActive(elapsedMs);
    if (m_maxLumps > 0)
        while (!m_waiting.empty() && static_cast<int>(m_active.size()) < m_maxLumps)
            ActivateRandomLump(false);
}

// The whole absence is applied as one step, and only lumps lost in it are replaced, each ready or
// growing with equal chance.
void TLumpManager::ApplyOfflineTime(unsigned msAway)
{
    if (!m_enabled)
        return;
    const int before = static_cast<int>(m_active.size());
    AdvanceActive(msAway);
    if (m_maxLumps <= 0)
        return;
    // With 2 active before and a maximum of 4 the target is 2; with 5 before and a maximum of 3 it
    // is 3. Any remaining gap up to the maximum is left to the next Update.
    const int target = m_maxLumps < before ? m_maxLumps : before;
    while (!m_waiting.empty() && static_cast<int>(m_active.size()) < target)
        ActivateRandomLump(RandomBelow(2) == 0);
}

// The lump object survives the change of lists, so the caller's pointer stays valid. A lump that
// is not active is ignored.
void TLumpManager::Deactivate(TLump* lump)
{
    for (size_t i = m_active.size(); i-- > 0;)
        if (m_active[i].get() == lump)
        {
            lump->Deactivate();
            m_waiting.push_back(std::move(m_active[i]));
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void TLumpManager::CollectLumpTargets(std::vector<ITutorialTarget*>& targets) const
{
    ILumpLink* link = GetLumpLink();
    const int skill = link ? link->GetPetDigSkill() : 0;
    // Appends plain pointers that the manager still owns. Lump levels are 0-based, so a skill of 2
    // accepts levels 0, 1 and 2.
    for (const std::unique_ptr<TLump>& lump : m_active)
        if (lump->IsReady() && skill >= lump->GetLevel())
            targets.push_back(lump.get());
}
