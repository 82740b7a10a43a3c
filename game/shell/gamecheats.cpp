// The developer console's command interpreter: one line of words in, the answer text out, in developer mode
// only.
#include "shell/game.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "characters/avatarlibrary.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/fileindex.h"
#include "core/files/stringtable.h"
#include "core/script/luaquote.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/model/modelinstance.h"
#include "world/tileengine.h"
#include "world/town.h"

#include <vector>

using namespace TS50;

namespace
{
using TWords = std::vector<TSharedString>;

// Each single space ends the word before it (which may be empty); the text after the last space is a word
// only when it is not empty.
TWords SplitWords(const TSharedString& line)
{
    // Two spaces in a row produce an empty word, which shifts the words after it and changes the
    // count the commands are matched by: "money  50" gives "money", "" and "50", three words, and
    // is not the two-word "money". A single trailing space is harmless, as "money 50 " still gives
    // two words.
    TWords words;
    TSharedString rest = line;
    for (int at = rest.FindChar(' '); at >= 0; at = rest.FindChar(' '))
    {
        words.push_back(rest.Substring(0, at));
        rest = rest.Substring(at + 1);
    }
    if (rest.NotEmpty())
        words.push_back(rest);
    return words;
}

// Looks the text up in the string table under the key, with up to two values to fill in. Without
// an engine application or a string table the answer is empty, but the command has still done its
// work.
TSharedString Answer(const char* key, const TSharedString& first = TSharedString(),
                     const TSharedString& second = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(key, first, second) : TSharedString("");
}

// Returned both by commands that ran and have nothing to report and by commands whose target does
// not exist, so it marks neither success nor failure.
const TSharedString kNone("");

// The command interpreter of one line, with the world's parts at hand.
class TCheat
{
public:
    // The words are kept by reference and must outlive this object. The world is looked up once
    // and may be null, for instance when no level is loaded, so each command tests it or goes
    // through the accessors below.
    TCheat(TGame* game, const TWords& words)
        : m_game(game), m_words(words), m_count(static_cast<int>(words.size())), m_world(TWorld::Get())
    {
    }

    // The first matching test returns, and the number of words is part of most matches: "inv" with
    // three words adds an item, with two it takes a keyword, and alone it falls through to the
    // invalid answer. There must be at least one word, which DoCheat ensures.
    TSharedString Run()
    {
        const TSharedString& c = m_words[0];
        // Words that were not typed become empty texts, so the commands can use w1 and w2 without
        // checking the count again.
        const TSharedString w1 = m_count > 1 ? m_words[1] : TSharedString();
        const TSharedString w2 = m_count > 2 ? m_words[2] : TSharedString();
        if (Is("inv", 3))
            return AddItem(w1, w2.ToInt());
        if (Is("inv", 2))
            return InventoryKeyword(w1);
        if (Is("friend", 3))
        {
            TNPCManager* npcs = m_world ? m_world->GetNPCManager() : nullptr;
            // Only a refusal by the NPC manager is reported; with no manager the command ends
            // silently.
            return !npcs || npcs->SetFriendshipLevel(w1, w2.ToInt()) ? kNone : Answer("npc_friend_no", w1);
        }
        if (Is("energy", 2))
        {
            // The word is a percentage of the pet's happiness: "energy 50" sets the fraction 0.5.
            // No range is enforced here.
            if (TAnimalStats* pet = Pet())
                pet->SetHappinessFraction(static_cast<float>(w1.ToInt()) / 100.0f);
            return kNone;
        }
        if (Is("money", 2))
        {
            if (TInventory* inventory = Inventory())
                inventory->SetMoney(w1.ToInt());
            return kNone;
        }
        if (Is("enable", 2))
            return !m_world || m_world->Enable(w1) ? kNone : Answer("invalid_cheat");
        if (Is("recipe", 2))
            return Recipe(w1);
        // Compared by name alone, unlike the commands that go through Is(), so extra words after
        // it are ignored. The same holds for "questactive".
        if (c == "profile")
        {
            m_game->ToggleProfile();
            return kNone;
        }
        if (Is("fx", 2))
            return Effects(w1);
        if (Is("path", 2))
            return Path(w1);
        if (Is("unlockall", 2))
            return UnlockAll(w1);
        if (Is("pattern", 2))
            return Pattern(w1);
        // The third word is optional and counts only when it is "all"; any other third word acts
        // as if it had been left out.
        if (c == "goto" && (m_count == 2 || m_count == 3))
            return GotoQuest(w1, m_count == 3 && w2 == "all");
        if (Is("tutorial", 2))
            return Tutorial(w1);
        if (Is("reload", 2))
            return Reload(w1);
        if (Is("level", 3))
            return PetLevel(w1, w2.ToInt());
        if (Is("levelup", 2))
            return PetLevelUp(w1);
        if (c == "questactive")
        {
            if (TQuestManager* quests = Quests())
                quests->ShowActiveQuests();
            return kNone;
        }
        if (Is("questdone", 2))
            return QuestDone(w1);
        if (Is("quest", 2))
            return StartQuest(w1);
        if (Is("deliveries", 2))
            return Deliveries(w1);
        if (Is("time", 2))
        {
            // The factor is taken as typed, fractions included: "time 0.5" stores 0.5 as the
            // game's speed factor.
            m_game->SetSpeedFactor(w1.ToFloat());
            return kNone;
        }
        if (Is("progress", 2))
        {
            if (TQuestManager* quests = Quests())
                quests->AwardProgressMedal(w1.ToInt(), true);
            return kNone;
        }
        if (Is("medal", 2))
        {
            if (TUserSettings* settings = TUserSettings::Get())
                settings->EarnMedal(w1.ToInt());
            // The script is told even when there are no settings to record the medal in. "medal 3"
            // runs "OnMedalEarned(3);".
            DoWindowScriptString(FormatString("OnMedalEarned(%d);", w1.ToInt()));
            return kNone;
        }
        if (Is("icon", 2))
        {
            if (w1 == "pet")
                TPetLibrary::GetInstance()->ExportSpeciesIcons();
            return kNone;
        }
        if (Is("portal", 2))
        {
            if (TTown* town = m_world ? m_world->GetTown() : nullptr)
                town->EnablePortal(w1);
            return kNone;
        }
        if (Is("zone", 2))
            return Zone(w1);
        if (Is("layer", 3))
        {
            // Only "off" hides the layer; any other word shows it, so "layer 2 on" and "layer 2 x"
            // do the same.
            if (TTileEngine* tiles = m_world ? m_world->GetTileEngine() : nullptr)
                tiles->SetLayerVisible(w1.ToInt(), w2 != "off");
            return kNone;
        }
        if (Is("3d", 2))
        {
            // This flag does not belong to the world, so the command also works when there is
            // none. As with "layer", anything but "off" turns drawing on.
            ModelDrawingEnabled = w1 != "off";
            return kNone;
        }
        // Reached by unknown commands and also by known ones typed with the wrong number of words.
        return Answer("invalid_cheat");
    }

private:
    // The count includes the command itself, so a command with one argument is tested with 2.
    bool Is(const char* command, int count) const { return m_count == count && m_words[0] == command; }
    // This accessor and the two after it return null without a world as well as when the world has
    // no such part, so one test in the caller covers both cases.
    TInventory* Inventory() const { return m_world ? m_world->GetInventory() : nullptr; }
    TQuestManager* Quests() const { return m_world ? m_world->GetQuestManager() : nullptr; }
    TTutorialManager* TutorialManager() const { return m_world ? m_world->GetTutorialManager() : nullptr; }
    // The player's pet; the pet commands do nothing without one.
    TAnimalStats* Pet() const
    {
        TPlayer* player = m_world ? m_world->GetPlayer() : nullptr;
        // Null when the world, the player or the pet is missing, so callers need only one check.
        return player && player->GetPet() ? player->GetPet()->GetStats() : nullptr;
    }
    static TSharedString QuestPath(const TSharedString& name)
    {
        return TSharedString("quests/") + name + ".lua";
    }
    void RestartTutorial() const
    {
        if (TTutorialManager* tutorial = TutorialManager())
            tutorial->Restart();
    }

    TSharedString AddItem(const TSharedString& word, int count)
    {
        TEconomy* economy = GetEconomy();
        // The lookups use the word as typed, with any ":variant" still attached; it is split
        // further down. A word that names no item is still accepted when it is a recipe of kind 0
        // or 2, the two kinds Recipe() accepts.
        const TEconomyItem* item = economy->FindItem(word);
        if (!item && !economy->FindRecipe(0, word) && !economy->FindRecipe(2, word))
            return Answer("inventory_cheat_no", word);
        // The variant starts as 0 for items whose source is 6 and as -1 for everything else,
        // including words known only as recipes. A number after a colon replaces it: "hat:2"
        // becomes the name "hat" with variant 2.
        TItemAmount amount(word, item && item->source == 6 ? 0 : -1);
        const int colon = word.FindChar(':');
        if (colon >= 0)
        {
            amount.name = word.Substring(0, colon);
            amount.variant = word.Substring(colon + 1).ToInt();
        }
        TInventory* inventory = Inventory();
        if (!inventory)
            return kNone;
        // The world needs no test here, because Inventory() returns something only when there is a
        // world. Without a player the default position is passed.
        TPlayer* player = m_world->GetPlayer();
        const int added = inventory->AddItem(amount, count, player ? player->GetPosition() : TVec2());
        // The answer gives the count the inventory returned, not the count asked for, so the two
        // can differ.
        return Answer("inventory_cheat_yes", FormatString("%d", added), amount.name);
    }

    TSharedString InventoryKeyword(const TSharedString& word)
    {
        TInventory* inventory = Inventory();
        // This two-word form knows only these keywords. An item name typed without a count ends in
        // the invalid answer instead of adding one.
        if (word == "full")
        {
            if (inventory)
                inventory->FillBag();
            return kNone;
        }
        if (word == "empty")
        {
            if (inventory)
                inventory->ClearBag();
            return kNone;
        }
        return Answer("invalid_cheat");
    }

    TSharedString Recipe(const TSharedString& name)
    {
        TEconomy* economy = GetEconomy();
        // Recipes are kinds 0 and 2, and patterns, in the next method, are kinds 1 and 3, so a
        // name known only as the other sort is refused here.
        if (!economy->FindRecipe(0, name) && !economy->FindRecipe(2, name))
            return Answer("recipe_cheat_no", name);
        if (TInventory* inventory = Inventory())
            inventory->LearnRecipe(name, true);
        return Answer("recipe_cheat_yes", name);
    }

    TSharedString Pattern(const TSharedString& name)
    {
        TEconomy* economy = GetEconomy();
        // The name is checked before anything is learned, so a mistyped one is reported and never
        // reaches the inventory.
        if (!economy->FindRecipe(1, name) && !economy->FindRecipe(3, name))
            return Answer("pattern_cheat_no", name);
        if (TInventory* inventory = Inventory())
            inventory->LearnPattern(name, true);
        return Answer("pattern_cheat_yes", name);
    }

    TSharedString Effects(const TSharedString& word)
    {
        TFXManager* fx = m_world ? m_world->GetFXManager() : nullptr;
        if (!fx)
            return kNone;
        // Tested first, so any word containing ".lua" is taken as an effect file: "rain.lua" plays
        // "fx/rain.lua" at 400, 300 with the screen flag set. Words that match no test below are
        // read as the number of a level effect, started for the current level.
        if (word.Find(".lua") >= 0)
        {
            TParticleSpec request;
            request.x = 400.0f;
            request.y = 300.0f;
            request.file = TSharedString("fx/") + word;
            request.screen = true;
            fx->StartParticle(request);
        }
        else if (word == "hide" || word == "show")
            fx->SetEffectsVisible(word == "show");
        else if (word == "dump")
            fx->DumpVisibleEffects();
        else if (TUserSettings* settings = TUserSettings::Get())
            fx->StartLevelFx(word.ToInt(), settings->GetCurrentLevel(), false);
        return kNone;
    }

    TSharedString Path(const TSharedString& word)
    {
        TTileEngine* tiles = m_world ? m_world->GetTileEngine() : nullptr;
        // Showing and hiding the debug drawing gives no answer, since the result is seen on
        // screen; switching pathing itself is confirmed in words.
        if (word == "show" || word == "hide")
        {
            if (tiles)
                tiles->ShowPathDebug(word == "show");
            return kNone;
        }
        if (word == "off" || word == "on")
        {
            if (tiles)
                tiles->SetPathingEnabled(word == "on");
            return Answer(word == "off" ? "path_cheat_off" : "path_cheat_on");
        }
        return Answer("path_cheat_invalid");
    }

    TSharedString UnlockAll(const TSharedString& word)
    {
        TEconomy* economy = GetEconomy();
        // Each known word leaves the chain for the shared confirmation at the end, and only an
        // unknown one returns from inside it. A new word therefore needs just its own branch.
        if (word == "pattern")
            economy->UnlockAllClothingPatterns();
        else if (word == "clothes")
            economy->UnlockAllClothes();
        else if (word == "bouquet")
            economy->UnlockAllBouquetPatterns();
        else if (word == "recipe")
            economy->UnlockAllFoodRecipes();
        else if (word == "pets")
            TPetLibrary::GetInstance()->AddAllSpeciesToStable();
        else if (word == "collar")
            economy->UnlockAllCollarRecipes();
        else if (word == "seed")
        {
            // There is no unlock call for seeds here; the command grants a large amount of seed
            // experience instead.
            if (TInventory* inventory = Inventory())
                inventory->AddSeedExperience(1000000);
        }
        else
            return Answer("unlockall_cheat_no", word);
        return Answer("unlockall_cheat_yes", word);
    }

    TSharedString GotoQuest(const TSharedString& name, bool all)
    {
        const TSharedString path = QuestPath(name);
        // The script file is checked first, so a mistyped name changes neither the quests nor the
        // tutorial. The answer shows the full path that was looked for, such as "quests/intro.lua"
        // for "intro".
        if (!FileExists(path))
            return Answer("quest_cheat_no", path);
        if (TQuestManager* quests = Quests())
            quests->JumpToQuest(name, all);
        // Restarted after the jump, so that the tutorial begins again with the new quest state in
        // place.
        RestartTutorial();
        return kNone;
    }

    TSharedString Tutorial(const TSharedString& word)
    {
        TTutorialManager* tutorial = TutorialManager();
        if (word == "off" || word == "on")
        {
            if (tutorial)
                tutorial->SetEnabled(word == "on");
            return kNone;
        }
        if (word == "reset")
        {
            if (tutorial)
                tutorial->ResetAll();
            return kNone;
        }
        return Answer("invalid_cheat");
    }

    TSharedString Reload(const TSharedString& word)
    {
        if (word == "strings")
        {
            if (TEngineApp* app = TEngineApp::Get())
                if (TStringTable* strings = app->GetStringTable())
                    strings->Reload("strings.xml");
            return kNone;
        }
        // The answer follows the result of running the script, so a script that fails to run is
        // reported as an error.
        if (word == "events")
            return Answer(RunWindowScript("scripts/events.lua") ? "reload_cheat_yes" : "reload_cheat_error",
                          word);
        if (word == "tutorial")
        {
            TTutorialManager* tutorial = TutorialManager();
            // A missing tutorial manager and a restart that fails give the same error answer.
            return Answer(tutorial && tutorial->Restart() ? "reload_cheat_yes" : "reload_cheat_error", word);
        }
        if (word == "fx")
        {
            // Looked up before the effects manager goes.
            const TSharedString answer = Answer("reload_fx");
            if (m_world)
                m_world->RestartEffects();
            return answer;
        }
        if (word == "global")
        {
            if (m_world)
                m_world->LoadGlobalConfig();
            return kNone;
        }
        if (word == "camera")
        {
            if (m_world)
            {
                m_world->LoadCameras();
                // The player's icon is rendered again after the cameras are loaded, so that it is
                // made with the new ones.
                if (TPlayer* player = m_world->GetPlayer())
                    player->RenderPlayerIcon();
            }
            return Answer("reload_cheat_yes", word);
        }
        if (word == "style")
        {
            // Runs the style script again in the window script state. Its outcome is not examined,
            // so there is no answer.
            DoWindowScriptString("dofile( 'scripts/style.lua' )");
            return kNone;
        }
        return Answer("reload_cheat_no", word);
    }

    TSharedString PetLevel(const TSharedString& skill, int level)
    {
        // The skill is checked before the pet, so a wrong word is reported even when the player
        // has no pet. "befriend" is the console's word for the charm level.
        if (skill != "climb" && skill != "befriend" && skill != "dig")
            return Answer("invalid_cheat");
        TAnimalStats* pet = Pet();
        if (!pet)
            return kNone;
        if (skill == "climb")
            pet->SetClimbLevel(level);
        else if (skill == "befriend")
            pet->SetCharmLevel(level);
        else
            pet->SetDigLevel(level);
        return kNone;
    }

    TSharedString PetLevelUp(const TSharedString& skill)
    {
        TAnimalStats* pet = Pet();
        // Unlike PetLevel, this ends silently on an unknown skill, just as it does without a pet.
        // The charm level goes by "happiness" here.
        if (!pet || (skill != "dig" && skill != "climb" && skill != "happiness"))
            return kNone;
        const bool rose = skill == "dig"     ? pet->RaiseDigLevel()
                          : skill == "climb" ? pet->RaiseClimbLevel()
                                             : pet->RaiseCharmLevel();
        // The raise reports whether the level changed, and the answer tells a pet that went up
        // from one that did not.
        return Answer(rose ? "levelup_cheat_yes" : "levelup_cheat_no");
    }

    TSharedString QuestDone(const TSharedString& name)
    {
        const TSharedString path = QuestPath(name);
        if (!FileExists(path))
            return Answer("quest_cheat_no", path);
        TQuestManager* quests = Quests();
        // The quest is completed by its name, while the answer shows the path. A missing quest
        // manager counts as not completed.
        return Answer(
            quests && quests->CompleteActiveQuest(name) ? "questdone_cheat_yes" : "questdone_cheat_no", path);
    }

    TSharedString StartQuest(const TSharedString& name)
    {
        const TSharedString path = QuestPath(name);
        // Files are tried before the keyword, so a quest script named "reset.lua" would be started
        // instead of resetting the quests.
        if (FileExists(path))
        {
            const TSharedString answer = Answer("quest_cheat_yes", path);
            // An open speech bubble is closed before the quest is replayed, so that it does not
            // stay up from the earlier conversation. ReplayQuest takes the path, whereas
            // JumpToQuest and CompleteActiveQuest take the bare name.
            if (m_world)
                m_world->CloseSpeechBubble();
            if (TQuestManager* quests = Quests())
                quests->ReplayQuest(path, true);
            RestartTutorial();
            return answer;
        }
        if (name == "reset")
        {
            if (TQuestManager* quests = Quests())
                quests->ResetQuests();
            return kNone;
        }
        return Answer("quest_cheat_no", path);
    }

    TSharedString Deliveries(const TSharedString& word)
    {
        if (word != "off" && word != "on")
            return kNone;
        if (m_world)
            m_world->SetFreeDeliveries(word == "off");
        return Answer(word == "off" ? "delivery_cheat_off" : "delivery_cheat_on");
    }

    TSharedString Zone(const TSharedString& level)
    {
        if (level != "grass" && level != "tropics")
            return Answer("invalid_cheat");
        TUserSettings* settings = TUserSettings::Get();
        // The level being left, with "grass" assumed when there are no settings to ask. The script
        // stores it in gLastLevel before it sets the new one.
        const TSharedString current = settings ? settings->GetCurrentLevel() : TSharedString("grass");
        const TSharedString tabs("\t\t\t\t\t\t\t");
        // From "grass", "zone tropics" builds a script that sets gLastLevel to "grass", makes
        // "tropics" current, closes 'thegame' and opens the loading dialog. The steps must stay in
        // this order: the level has to be set before the loading dialog starts. LuaQuote turns
        // each name into a Lua string literal.
        const TSharedString statement = TSharedString("gLastLevel = ") + LuaQuote(current) + ";" + tabs +
                                        "SetCurrentLevel(" + LuaQuote(level) + ");" + tabs +
                                        "PopModal('thegame');" + tabs + "DoModal('scripts/loading.lua');";
        // Queued instead of run on the spot, because the script closes the modal that holds this
        // game window while the console command is still being carried out. Without a world
        // nothing is queued and the level stays.
        if (m_world)
            m_world->QueueScript(statement);
        return kNone;
    }

    TGame* m_game;
    // Refers to the list owned by DoCheat, which stays alive for the whole run of the command.
    const TWords& m_words;
    int m_count;
    TWorld* m_world;
};
} // namespace

TSharedString TGame::DoCheat(TSharedString line)
{
    // The gate for every console command: outside developer mode the line is not even split, and
    // the caller gets the empty answer.
    if (!TUserSettings::IsCheatMode())
        return kNone;
    const TWords words = SplitWords(line);
    // Guarantees the first word that Run reads without checking. A line holding one space passes
    // this test, since it yields one empty word, and then ends in the invalid answer.
    if (words.empty())
        return kNone;
    return TCheat(this, words).Run();
}
