// The animals' world fixture: the ground-objects level with the sample cat's model and animations, a pet
// library whose "cat" and "owl" use it, and helpers to make the pet and wild animals and record script calls.
#pragma once

#include "../world/groundobjectstestsupport.h"
#include "pettestsupport.h"
#include "support/testfolders.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "animals/wildanimal.h"
#include "animals/zoo.h"
#include "characters/player.h"
#include "shell/world.h"
#include "world/model/modelcache.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace animaltest
{
namespace ts = TS50::testsupport;

// The columns of a species level row, after "Lvl".
inline std::vector<std::string> LevelRow(const std::string& level, const std::string& maxHap = "40",
                                         const std::string& minPower = "5", const std::string& maxPower = "5",
                                         const std::string& armor = "0", const std::string& dodge = "0",
                                         const std::string& hapDecay = "0", const std::string& cost = "4")
{
    // FightRange, Spd (seconds), MaxHap, MinPwr, MaxPwr, Armor, Dodge, Crit%, Crit X, HapDecay, Cost.
    return {level, "40", "1", maxHap, minPower, maxPower, armor, dodge, "0", "2", hapDecay, cost};
}

// The species sheet on the sample cat's body, with two level rows and extra key rows.
inline ts::TSheetRows CatRows(const std::vector<std::string>& level1 = LevelRow("1"),
                              const std::vector<std::string>& level2 = LevelRow("2", "60"),
                              const ts::TSheetRows& extraKeys = {})
{
    ts::TSheetRows rows = {{"Key", "Value", "", "Lvl", "FightRange", "Spd", "MaxHap", "MinPwr", "MaxPwr",
                            "Armor", "Dodge", "Crit%", "Crit X", "HapDecay", "Cost"}};
    const char* keys[][2] = {{"skeleton", "cat"},   {"skin", "tabby"}, {"texture", "coat"},
                             {"wanderrange", "50"}, {"digtime", "3"},  {"spawnlife", "1000"}};
    for (int i = 0; i < 6; ++i)
    {
        std::vector<std::string> row = {keys[i][0], keys[i][1], ""};
        if (i == 0)
            row.insert(row.end(), level1.begin(), level1.end());
        if (i == 1)
            row.insert(row.end(), level2.begin(), level2.end());
        rows.push_back(row);
    }
    rows.insert(rows.end(), extraKeys.begin(), extraKeys.end());
    return rows;
}

class TAnimalWorldTest : public worldtest::TGroundObjectsTest
{
protected:
    void SetUp() override
    {
        TGroundObjectsTest::SetUp();
        std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "3d",
                              Path("assets/3d"), std::filesystem::copy_options::recursive);
        WriteSolid("ui/pet_meter_base.png", 64, 12, 0xFF000000u);
        WriteSolid("ui/wildpet_meter_base.png", 40, 14, 0xFF000000u);
        WriteSolid("ui/wildpet_meter_bar.png", 34, 6, 0xFFFFFFFFu);
        WriteSolid("ui/wildpet_meter_lines.png", 36, 8, 0x80000000u);
        WriteSolid("ui/target.png", 64, 32, 0xFFFFFF00u);
        WriteSolid("3d/character_shadow.png", 40, 20, 0x80000000u);
        WriteAsset("fx/coo_projectile.lua", "SetNumParticles( 4 )\n");
        m_petsWorkbook = Workbook();
    }
    void TearDown() override
    {
        TWorld::Destroy();
        TModelCache::Destroy();
        TGroundObjectsTest::TearDown();
    }
    // The pet library's workbook for the next Open; the cat's rows and extra globals as given.
    std::string Workbook(const ts::TSheetRows& globals = {}, const ts::TSheetRows& catRows = CatRows())
    {
        // The pet walks 100 pixels a second and its coos fly as fast.
        ts::TSheetRows all = {{"speed", "100"},           {"attackspeed", "100"},
                              {"befriendwarning", "2"},   {"befriended_lifetime", "3"},
                              {"tiredidletime", "2,2,2"}, {"mintiredtime", "5,5,5"},
                              {"maxtiredtime", "5,5,5"}};
        all.insert(all.end(), globals.begin(), globals.end());
        return pettest::PetsWorkbook(all, {}, {{"cat", catRows}});
    }
    TWorld* OpenWorld()
    {
        TWorld* world = Open();
        ScanAvatarArt();
        return world;
    }
    // The player's pet at charm level charm, standing at the point.
    TPet* MakePet(int charm = 0, const TS50::TVec2& at = TS50::TVec2(400, 600))
    {
        TWorld* world = TWorld::Get();
        world->GetStable()->AddAnimal("cat", 0, 0, charm, false);
        world->GetStable()->SetCurrent(world->GetStable()->GetAnimalCount() - 1);
        world->GetPlayer()->CreatePet(world->GetStable());
        TPet* pet = world->GetPlayer()->GetPet();
        pet->SetPosition(at);
        return pet;
    }
    // A wild cat at charm level charm, owned by the caller.
    std::unique_ptr<TWildAnimal> MakeWild(int id, const TS50::TVec2& at, int charm = 0)
    {
        return std::make_unique<TWildAnimal>(id, at, new TAnimalStats(0, "cat", charm, charm, charm, true));
    }
    // Defines a Lua function of that name that appends its arguments, joined by commas, to the global
    // "calls", one call a line.
    void Record(const std::string& function)
    {
        Lua("calls = calls or ''\nfunction " + function +
            "(...) local parts = {} for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end "
            "calls = calls .. '" +
            function + "(' .. table.concat(parts, ',') .. ')\\n' end");
    }
    std::string Calls() { return Global("calls"); }
    void ClearCalls() { Lua("calls = ''"); }
};
} // namespace animaltest
