// Avatar creator benchmark: turning to a page of eight dressed choices from a warm model cache, that page
// drawn in one frame on the software device, and a page of new candidates dressed.
#include "characters/avatarcreator.h"
#include "characters/avatarlibrary.h"
#include "core/render/renderer.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/window/button.h"
#include "core/window/windowstyle.h"
#include "headlessgame.h"
#include "support/testfolders.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace TS50;

namespace
{
constexpr int kSlots = 8;

// The sample avatar art with a choice sheet of 16 tops (two pages of eight) on the game's headless layer.
class TCreatorBench
{
public:
    TCreatorBench() : m_game("vtavatarcreatorbench")
    {
        namespace fs = std::filesystem;
        const fs::path root = m_game.Root();
        for (const char* folder : {"assets/scripts", "user", "common"})
            fs::create_directories(root / folder);
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        for (const char* folder : {"3d", "config"})
            fs::copy(source / folder, root / "assets" / folder, fs::copy_options::recursive);
        std::ofstream(root / "assets/strings.xml")
            << "<Workbook><Worksheet><Table></Table></Worksheet></Workbook>";
        std::ofstream(root / "assets/scripts/mainloop.lua") << "";
        std::string sheet =
            "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n<Row><Cell><Data>Label</Data></Cell>"
            "<Cell><Data>Slot</Data></Cell><Cell><Data>Model</Data></Cell><Cell><Data>Texture</Data>"
            "</Cell><Cell><Data>Tints</Data></Cell></Row>\n";
        for (int i = 0; i < 2 * kSlots; ++i)
            sheet +=
                std::string(
                    "<Row><Cell><Data>clothes</Data></Cell><Cell><Data>top</Data></Cell><Cell><Data>") +
                (i % 2 ? "tshirt</Data></Cell><Cell><Data>blue" : "shirt</Data></Cell><Cell><Data>basic") +
                "</Data></Cell><Cell><Data>" + std::to_string(1 + i / 2) + "</Data></Cell></Row>\n";
        fs::remove(root / "assets/config/avatar.xml");
        std::ofstream(root / "assets/config/avatar.xml") << sheet + "</Table></Worksheet></Workbook>\n";
        m_game.Start(true);
        TAvatarLibrary::DeleteInstance();
        int units = 0;
        TAvatarLibrary::GetInstance()->Load(units);
    }
    // The creator's window as its script lays it out: eight slot buttons of a choice each in two rows.
    TAvatarCreator* Build()
    {
        std::string lua =
            "gCreator = { name = 'createavatar_win', x = 0, y = 0, w = 800, h = 600, avposx = 400, "
            "avposy = 560, avscale = 1.5, avanims = { { 0, 3 }, { 1 } } }\n"
            "gChoice = { name = 'choice', x = 0, y = 0, w = 120, h = 160 }\n";
        for (int i = 0; i < kSlots; ++i)
            lua += "gSlot" + std::to_string(i) + " = { name = 'slot" + std::to_string(i) +
                   "', x = " + std::to_string(60 + (i % 4) * 130) +
                   ", y = " + std::to_string(40 + (i / 4) * 170) + ", w = 120, h = 160 }\n";
        m_script.DoLuaString(lua.c_str());
        auto* creator = new TAvatarCreator();
        m_creator.reset(creator);
        Init(creator, "gCreator",
             [&]()
             {
                 for (int i = 0; i < kSlots; ++i)
                 {
                     auto* slot = new TButton();
                     Init(slot, ("gSlot" + std::to_string(i)).c_str(),
                          [&]()
                          {
                              TWindow* choice = TAvatarCreatorChoice::Create();
                              Init(choice, "gChoice", []() {});
                              slot->AddChild(choice, false);
                          });
                     creator->AddChild(slot, false);
                 }
             });
        return creator;
    }
    ~TCreatorBench()
    {
        if (m_creator)
            m_creator->DeleteChildren();
        m_creator.reset();
    }

private:
    // Init from the global table, the children, then the pass after them, as the window script does.
    template <typename TChildren> void Init(TWindow* window, const char* global, TChildren children)
    {
        lua_State* L = m_script.GetState();
        lua_getglobal(L, global);
        TLuaTable table(L);
        TWindowStyle style(&table);
        window->AddFlags(kWinInitPending | kWinPostInitPending);
        window->Init(style);
        children();
        window->PostChildrenInit(style);
    }

    THeadlessGame m_game;
    TScript m_script;
    std::unique_ptr<TAvatarCreator> m_creator;
};

// Paging between the two pages of tops, both shown once before (0), and drawn as well (1); or the slot chosen
// again, so that its first page is dressed anew while the textures of the looks are still in memory (2).
void BM_AvatarCreatorPageOfEight(benchmark::State& state)
{
    TCreatorBench bench;
    TAvatarCreator* creator = bench.Build();
    creator->SetChoiceMode("top", false);
    if (creator->GetSlotsPerPage() != kSlots || creator->GetCandidates().size() != size_t(2 * kSlots))
    {
        state.SkipWithError("the creator's slots or candidates are missing");
        return;
    }
    TRenderer* renderer = GetFrontRenderer();
    const int64_t mode = state.range(0);
    const auto frame = [&]()
    {
        if (mode == 1 && renderer && renderer->BeginDraw())
        {
            creator->DrawTree();
            renderer->EndDraw();
        }
    };
    // Warms the model cache with both pages.
    creator->NextChoicePage();
    frame();
    creator->PreviousChoicePage();
    frame();
    bool next = true;
    for (auto _ : state)
    {
        if (mode == 2)
            creator->SetChoiceMode("top", false);
        else if (next)
            creator->NextChoicePage();
        else
            creator->PreviousChoicePage();
        next = !next;
        frame();
    }
    static const char* const kLabels[] = {"page turned", "page turned and drawn", "page dressed anew"};
    state.SetLabel(kLabels[mode]);
}
// Real time: the frame is drawn by the software device's band threads as well; their CPU time counts too.
BENCHMARK(BM_AvatarCreatorPageOfEight)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
