// People: a tick of 30 walking humans (path, turning and their animation clocks, drawing excluded) and the
// player's portrait (a 512 x 512 render scaled to 256 x 256).
#include "characters/avatarlibrary.h"
#include "characters/human.h"
#include "characters/player.h"
#include "common/usersettings.h"
#include "headlessgame.h"
#include "shell/world.h"
#include "support/testfolders.h"
#include "world/tileengine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

using namespace TS50;

namespace
{
// The game on the headless layer with the sample avatar art and a level "glen" of 40 x 80 tiles.
class TPeopleBench
{
public:
    TPeopleBench() : m_game("vtpeoplebench")
    {
        const std::filesystem::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "assets/levels/glen", "user", "common"})
            std::filesystem::create_directories(root / folder);
        std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "3d",
                              root / "assets/3d", std::filesystem::copy_options::recursive);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        std::ofstream(root / "assets/levels/glen/tiles.xml")
            << "<tiles><width>64</width><height>32</height><columns>40</columns><rows>160</rows></tiles>";
        std::ofstream(root / "assets/levels/glen/layout.xml")
            << "<layout><start><type>new_player</type><x>300</x><y>200</y></start></layout>";
        std::ofstream(root / "assets/levels/glen/setup.xml") << "<level><animals/></level>";
        m_game.Start(true);
        int units = 0;
        TAvatarLibrary::DeleteInstance();
        TAvatarLibrary::GetInstance()->Load(units);
    }
    // The level entered by a new user.
    TWorld* Enter()
    {
        TUserSettings::Get()->CreateNewUser("Ann");
        TWorld::Create("glen", "");
        TWorld* world = TWorld::Get();
        world->GetWeight();
        int units = 0;
        for (int calls = 0; calls < 100000 && !world->Load(units); ++calls)
        {
        }
        return world;
    }
    ~TPeopleBench() { TWorld::Destroy(); }

private:
    THeadlessGame m_game;
};

// 30 humans with the body model walking between random points of the level; one iteration is one tick.
void BM_ThirtyHumansUpdateMovement(benchmark::State& state)
{
    TPeopleBench bench;
    TTileEngine tiles;
    tiles.SetTileSize(64, 32);
    tiles.Resize(160, 40);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0, tiles.GetWorldWidth() - 1), y(0, tiles.GetWorldHeight() - 1);
    std::vector<std::unique_ptr<THuman>> humans;
    for (int i = 0; i < 30; ++i)
    {
        humans.push_back(std::make_unique<THuman>(&tiles));
        humans.back()->SetGender(i % 2);
        humans.back()->Load(i % 2 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");
        humans.back()->SetPosition(TVec2(x(random), y(random)));
        humans.back()->WalkTo(TVec2(x(random), y(random)));
    }
    if (!humans.front()->GetSprite())
        state.SkipWithError("the body model did not load");
    for (auto _ : state)
        for (auto& human : humans)
            if (human->UpdateMovement(16) != THuman::kMoveWalking)
                human->WalkTo(TVec2(x(random), y(random)));
}
BENCHMARK(BM_ThirtyHumansUpdateMovement)->Unit(benchmark::kMicrosecond);

// The player's portrait, drawn as after a change of clothes.
void BM_PlayerPortrait(benchmark::State& state)
{
    TPeopleBench bench;
    TWorld* world = bench.Enter();
    TPlayer* player = world ? world->GetPlayer() : nullptr;
    if (!player || !player->GetSprite())
    {
        state.SkipWithError("no dressed player");
        return;
    }
    for (auto _ : state)
        player->RenderPlayerIcon();
    if (!player->GetIconTexture())
        state.SkipWithError("the portrait was not drawn");
}
BENCHMARK(BM_PlayerPortrait)->Unit(benchmark::kMillisecond);
} // namespace
