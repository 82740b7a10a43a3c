// The villagers' records and the friendship scale they share, read from config/npcs.xml at start-up.
#pragma once

#include "characters/npcinfo.h"
#include "common/loadingstep.h"

#include "core/base/sharedstring.h"

#include <map>
#include <memory>
#include <vector>

struct lua_State;

// A loading step of the start-up window; read-only afterwards and alive until shutdown, as every level's
// villagers point into its records.
class TNPCLibrary : public ILoadingStep
{
public:
    static TNPCLibrary* GetInstance();
    // The library, or null while none exists.
    static TNPCLibrary* Peek();
    static void Destroy();

    TNPCLibrary() = default;
    ~TNPCLibrary() override;
    TNPCLibrary(const TNPCLibrary&) = delete;
    TNPCLibrary& operator=(const TNPCLibrary&) = delete;

    int GetWeight() override { return 1; }
    // One call: binds the Lua queries and reads the workbook.
    bool Load(int& units) override;
    // The first sheet's villagers and the "levels" sheet's thresholds.
    void Read(const TS50::TSharedString& fileName);

    const TNPCInfo* GetInfo(const TS50::TSharedString& name) const;
    const std::map<TS50::TSharedString, std::unique_ptr<TNPCInfo>>& GetInfos() const { return m_infos; }
    int GetLevelCount() const { return static_cast<int>(m_thresholds.size()); }
    // How many thresholds in a row, from the first, are not above the points.
    int GetLevel(int points) const;
    int GetLevelThreshold(int level) const;
    int GetPointsIntoLevel(int points) const;
    int GetLevelSpan(int level) const;
    // "friendship_done" past the last level's text; empty without texts.
    TS50::TSharedString GetLevelText(int level) const;
    // The points an item given to the villager is worth; reaction gets 1 liked, -1 disliked, 0 neither.
    static int GetFeedPoints(const TNPCInfo& npc, const TS50::TSharedString& item, int* reaction,
                             float factor);

    // Lua: whether some villager has reached level 1, and the share of villagers at the last level.
    int LuaAtLeastOneFriendshipLevelUp(lua_State* L);
    int LuaNPCFriendshipPercent(lua_State* L);

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    // The saved points of each villager for the current user.
    std::vector<int> SavedPoints() const;

    std::map<TS50::TSharedString, std::unique_ptr<TNPCInfo>> m_infos;
    std::vector<int> m_thresholds;
    std::vector<TS50::TSharedString> m_levelTexts;
};
