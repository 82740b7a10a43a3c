// Shared fixture of the quest tests: an engine with the window script, quest files and recording neighbours.
#pragma once

#include "../shell/shelltestsupport.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/files/fileindex.h"
#include "quests/questmanager.h"
#include "quests/questneighbours.h"
#include "quests/questscript.h"
#include "quests/rewardscene.h"
#include "support/workbook.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace questtest
{
// A level with NPCs molly and silas, a bag of items by name, and a log of what the quests asked for.
class TRecordingNeighbours : public TQuestNeighbours
{
public:
    // HasNPC is the one method that reads this set; AddFriendship and the marker calls accept
    // names outside it too.
    std::set<TS50::TSharedString> npcs = {"molly", "silas"};
    // Counts by item name. RemoveItem subtracts without a lower bound, so an entry can stay at
    // zero or go negative.
    std::map<TS50::TSharedString, int> bag;
    std::map<TS50::TSharedString, int> friendship;
    // Keyed by item, not by NPC: GetGiftFriendship ignores the NPC it is asked about.
    std::map<TS50::TSharedString, int> giftFriendship;
    std::map<TS50::TSharedString, int> prices;
    // Names that count as clothing. How many pieces there are is kept in the bag, under the same
    // name.
    std::set<TS50::TSharedString> clothing;
    // Read by CheckItemList alone; what AddItem accepts is limited by room instead, so a test can
    // make the two disagree.
    int capacity = 100;
    int money = 0;
    // One entry per recorded call, in call order, as "what argument", for example "marker+ molly".
    std::vector<std::string> calls;
    TS50::TVec2 view = TS50::TVec2(400.0f, 300.0f);
    std::set<int> animationsPlaying;
    // Id of the next spawned animal. It just counts up, so an id is not handed out again after
    // RemoveAnimal.
    int nextAnimal = 1;
    std::set<int> animals;
    // Not owned. TQuestTest::Start points it at the fixture's reward scene; it is null before
    // that.
    TRewardScene* scene = nullptr;
    bool suppressed = false;
    // The quest behind the latest ShowQuestSpeech, not owned. Nothing here resets it, so it keeps
    // its value until the next speech.
    TQuestScript* speaking = nullptr;
    TS50::TSharedString speechText;
    // Recipe name to its type; learned ones, and the finished tutorials.
    std::map<TS50::TSharedString, int> recipes;
    // Shared by recipes and patterns: after LearnPattern, HasRecipe answers true for that name as
    // well.
    std::set<TS50::TSharedString> learned;
    std::set<TS50::TSharedString> tutorialsDone;
    std::set<TS50::TSharedString> seeds;

    bool HasNPC(const TS50::TSharedString& npc) override { return npcs.count(npc) != 0; }
    void AddQuestMarker(const TS50::TSharedString& npc, TQuestScript*) override { Call("marker+", npc); }
    void RemoveQuestMarker(const TS50::TSharedString& npc, TQuestScript*) override { Call("marker-", npc); }
    int GetGiftFriendship(const TS50::TSharedString&, const TS50::TSharedString& item) override
    {
        // Asking count first keeps a mere query from inserting an empty entry, which operator[]
        // would do. The other lookups follow the same scheme.
        return giftFriendship.count(item) ? giftFriendship[item] : 0;
    }
    bool AddFriendship(const TS50::TSharedString& npc, int points) override
    {
        friendship[npc] += points;
        return true;
    }
    int SpawnAnimal(const TS50::TSharedString& species, const TS50::TVec2&) override
    {
        Call("spawn", species);
        animals.insert(nextAnimal);
        // The id returned is the one just inserted: the first spawn returns 1 and leaves 2 for the
        // next.
        return nextAnimal++;
    }
    void RemoveAnimal(int id) override
    {
        animals.erase(id);
        Call("remove animal", std::to_string(id).c_str());
    }
    bool HasAnimal(int id) override { return animals.count(id) != 0; }
    int GetItemCount(const TS50::TSharedString& item) override { return bag.count(item) ? bag[item] : 0; }
    int CountClothing(const TS50::TSharedString& item) override
    {
        return clothing.count(item) ? GetItemCount(item) : 0;
    }
    bool CheckItemList(const TItemList& take, const TItemList& give) override
    {
        // Counts single pieces, not slots or stacks. With 98 pieces in the bag, taking 3 and
        // giving 5 makes 100, which still fits a capacity of 100; giving 6 makes 101 and is
        // refused. Whether the bag really holds what is to be taken is not checked.
        int used = 0;
        for (const auto& [name, count] : bag)
            used += count;
        for (const auto& entry : take)
            used -= entry.second;
        for (const auto& entry : give)
            used += entry.second;
        return used <= capacity;
    }
    void RemoveItem(const TS50::TSharedString& item, int count) override { bag[item] -= count; }
    // Room for this many more items in the bag; -1 takes everything.
    int room = -1;
    int AddItem(const TS50::TSharedString& item, int count) override
    {
        // With room 5, adding 3 puts 3 and leaves room 2; adding 3 more puts 2 and leaves 0, after
        // which every add returns 0. A room of 0 is therefore a full bag, while a negative one is
        // never counted down.
        const int put = room < 0 ? count : std::min(count, room);
        if (room >= 0)
            room -= put;
        bag[item] += put;
        return put;
    }
    void AddMoney(int amount) override { money += amount; }
    bool IsClothing(const TS50::TSharedString& item) override { return clothing.count(item) != 0; }
    bool TakeClothing(const TS50::TSharedString& item, int* tints) override
    {
        if (GetItemCount(item) <= 0)
            return false;
        bag[item] -= 1;
        // Fills in 1, 2, 3, 4, so a test can recognise the tints if they come back. The caller's
        // array needs space for four values, and it stays untouched when the item is missing.
        for (int i = 0; i < 4; ++i)
            tints[i] = i + 1;
        return true;
    }
    bool AddClothing(const TS50::TSharedString& item, const int*) override
    {
        // Only names in the clothing set are accepted; for others the bag stays as it is.
        if (!clothing.count(item))
            return false;
        bag[item] += 1;
        return true;
    }
    int GetSellPrice(const TS50::TSharedString& item, int count) override
    {
        // An item without a price is worth 0. With a price of 5, three pieces give 15.
        return (prices.count(item) ? prices[item] : 0) * count;
    }
    int FindRecipeType(const TS50::TSharedString& name) override
    {
        // -1 stands for an unknown recipe, so 0 remains usable as a type.
        return recipes.count(name) ? recipes[name] : -1;
    }
    bool HasRecipe(const TS50::TSharedString& name) override { return learned.count(name) != 0; }
    bool HasPattern(const TS50::TSharedString& name) override { return learned.count(name) != 0; }
    void LearnRecipe(const TS50::TSharedString& name) override
    {
        learned.insert(name);
        Call("recipe", name);
    }
    void LearnPattern(const TS50::TSharedString& name) override
    {
        learned.insert(name);
        Call("pattern", name);
    }
    bool IsTutorialDone(const TS50::TSharedString& name) override { return tutorialsDone.count(name) != 0; }
    bool IsFlowerSeed(const TS50::TSharedString& item) override { return seeds.count(item) != 0; }
    int GetDigHappinessCost(int level) override { return 10 * level; }
    void SetSuppressSounds(bool suppress) override { suppressed = suppress; }
    bool IsAnimationPlaying(int id) override { return animationsPlaying.count(id) != 0; }
    void Enable(const TS50::TSharedString& name) override { Call("enable", name); }
    TS50::TVec2 GetViewCenter() override { return view; }
    bool CenterViewOn(const TS50::TVec2& centre) override
    {
        // The new centre takes effect at once, and the answer is false whatever the centre was.
        view = centre;
        return false;
    }
    void ShowQuestSpeech(const TS50::TSharedString& npc, const TS50::TSharedString&,
                         const TS50::TSharedString& text, TQuestScript* quest) override
    {
        Call("speech", npc);
        speaking = quest;
        speechText = text;
    }
    TRewardScene* GetRewardScene() override { return scene; }
    bool AddToTicker(TQuestScript* quest, bool) override
    {
        Call("ticker", quest->GetName());
        return true;
    }

    void Call(const std::string& what, const TS50::TSharedString& arg)
    {
        calls.push_back(what + " " + arg.CStr());
    }
    bool Called(const std::string& what) const
    {
        // Compares whole entries, argument included: "speech molly" is found where "speech" alone
        // is not.
        for (const std::string& call : calls)
            if (call == what)
                return true;
        return false;
    }
};

class TQuestTest : public shelltest::TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        // Assigned after the base has set itself up and before a test calls Start. A test that
        // assigns the list again drops this entry.
        m_lateSettings = {{"cheatmode", "0"}};
    }
    void TearDown() override
    {
        // The manager goes first because it can reach the scene through the neighbours' plain
        // pointer. Both go before the base tears down the engine they ran in.
        m_manager.reset();
        m_scene.reset();
        TShellTest::TearDown();
    }
    // The quest list: rows of name, medal and prerequisites.
    void WriteQuestList(const std::vector<std::vector<std::string>>& rows)
    {
        TS50::testsupport::TSheetRows sheet = {{"note", "name", "medal"}};
        for (const auto& row : rows)
        {
            // The empty cell fills the "note" column, so a row {"q_a", "gold"} becomes "", "q_a",
            // "gold". Further cells of the row, the prerequisites, lie to the right of the headed
            // columns.
            std::vector<std::string> cells = {""};
            cells.insert(cells.end(), row.begin(), row.end());
            sheet.push_back(cells);
        }
        WriteAsset("quests/quests.xml", TS50::testsupport::WorkbookXml({{"quests", sheet}}));
    }
    void WriteQuest(const std::string& name, const std::string& body)
    {
        // The body becomes the inside of a function that the file returns, so running the file
        // alone does not run the quest.
        WriteAsset("quests/" + name + ".lua", "return function()\n" + body + "\nend");
    }
    // Starts the engine, then the reward scene and the manager over the recording neighbours, and loads.
    void Start(bool load = true)
    {
        // Tests write the quest list and quest files before calling this, as both the file index
        // and LoadQuests work from them. With load false the manager exists but LoadQuests is left
        // to the test.
        StartGame();
        TS50::BuildFileIndex();
        m_neighbours = std::make_shared<TRecordingNeighbours>();
        m_scene = std::make_unique<TRewardScene>(m_neighbours);
        // Neighbours and scene need each other: the scene is built over the neighbours, which then
        // get its address. This is done before the manager exists, so GetRewardScene answers from
        // the manager's first call on.
        m_neighbours->scene = m_scene.get();
        m_manager = std::make_unique<TQuestManager>(m_neighbours);
        if (load)
            m_manager->LoadQuests();
    }
    TQuestScript* Quest(const char* name) const { return m_manager->FindActiveQuest(name); }
    TUserSettings* Prefs() const { return TUserSettings::Get(); }
    int Pref(const std::string& key) const
    {
        // The default of -7 tells a preference that was never set from one stored as 0 or -1.
        return TUserSettings::Get()->GetIntPreference(TS50::TSharedString(key.c_str()), -7);
    }
    std::string LuaGlobal(const char* name)
    {
        // The name is pasted into tostring(), so an expression such as "a.b" works as well as a
        // plain global, and a missing value reads as the text "nil".
        DoWindowScriptString(TS50::TSharedString((std::string("gProbe = tostring(") + name + ")").c_str()));
        lua_State* L = GetWindowScriptState();
        lua_getglobal(L, "gProbe");
        const char* text = lua_tostring(L, -1);
        // Copied before the pop, because the characters belong to Lua and need not outlive the
        // stack entry.
        std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    }

    std::shared_ptr<TRecordingNeighbours> m_neighbours;
    std::unique_ptr<TRewardScene> m_scene;
    // Declared after the scene and the neighbours, so that destruction of the members follows the
    // same order as TearDown.
    std::unique_ptr<TQuestManager> m_manager;
};
} // namespace questtest
