// The game window's tick on its modal clock: the world's step, the HUD, the music gap, the minute's commit
// and the timing overlay.
#include "shell/game.h"

#include "animals/eggmenu.h"
#include "animals/pethud.h"
#include "common/dialogparts.h"
#include "common/gameutils.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/gamestate/gamestate.h"
#include "core/particles/fxsprite.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/text/textlayout.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "quests/questservices.h"
#include "quests/tutorialmanager.h"
#include "shell/fxmanager.h"
#include "shell/progressbar.h"
#include "shell/world.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/minimap.h"
#include "world/model/modelinstance.h"
#include "world/tileengine.h"
#include "world/town.h"

using namespace TS50;

namespace
{
// Reads the clock of the modal window this window belongs to, in milliseconds. The result is 0
// when there is no modal parent or it has no clock, and OnTimer also takes 0 to mean that
// measuring has not started.
uint32_t ModalTime(const TWindow* window)
{
    TModalWindow* modal = window->GetModalParent();
    return modal && modal->GetClock() ? static_cast<uint32_t>(modal->GetClock()->GetTime()) : 0u;
}
} // namespace

// Sets visibility afresh on each tick from the world's present state, so nothing has to restore a
// panel when a scene ends. Without a world the skip button and "uihud" are hidden, but the panels
// in the last loop are shown.
void TGame::UpdateHudVisibility()
{
    TWorld* world = TWorld::Get();
    if (TWindow* skip = FindChild("skiptutorial"))
    {
        // A tutorial manager can only come from a world, so the test of tutorial also guards the
        // use of world on the next line.
        TTutorialManager* tutorial = world ? world->GetTutorialManager() : nullptr;
        ShowPart(skip, tutorial && tutorial->IsShowing() && !world->IsScreenDimmed());
    }
    if (TWindow* hud = FindChild("uihud"))
        ShowPart(hud, world && !world->IsInputBlocked());
    // The cut-scene's black bars would cut the panels at the screen's top and bottom edges in half, and the
    // floating chores window would stand over them: all of them step aside until the bars are gone.
    const bool scene = world && (world->IsInputBlocked() || world->IsScreenDimmed());
    for (const char* name : {"pethud", "minimap", "questticker", "progressbar", "questtrackerwin"})
        if (TWindow* panel = FindChild(name))
            ShowPart(panel, !scene);
}

// Passes on the step the world has just taken, already capped and scaled by OnTimer, so the HUD
// keeps pace with the game. Windows are looked up by name on each call, as the pet profile can be
// opened and closed in between.
void TGame::RefreshHud(unsigned step)
{
    if (m_petHud)
        m_petHud->Update(step, true);
    if (TMiniMap* map = WindowCast<TMiniMap>(FindChild("minimap")))
        map->RefreshMarkers();
    if (TPetProfile* profile = WindowCast<TPetProfile>(FindChild("petprofile_win")))
        profile->Update(step, true);
    TWorld* world = TWorld::Get();
    // While the screen is dimmed the progress bar gets no step and stands still.
    if (!world || !world->IsScreenDimmed())
        if (TProgressBar* bar = WindowCast<TProgressBar>(FindChild("progressbar")))
            bar->Refresh(step, true);
}

// Works in a fixed order: visibility, then one of four cases (leave, restart, first tick, normal
// step), then the settings commit and the timing. The commit and timing run in all four cases,
// even when the world does not move.
bool TGame::OnTimer()
{
    const int start = GetTimer();
    TFxSprite::Counters().updated = 0;
    TFxSprite::Counters().skipped = 0;
    UpdateHudVisibility();
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();

    TGameState* state = TGameState::Get();
    if (state && state->QueryJumpToMenu())
    {
        // Pops the game's dialog; this window is deleted later by the window manager.
        SendGameMessage("quit");
    }
    else if (state && state->QueryRestartMode())
    {
        // The world stands still.
    }
    else if (m_lastTickTime == 0)
    {
        // The first tick only starts the measurement.
        m_lastTickTime = ModalTime(this);
    }
    else
    {
        const uint32_t now = ModalTime(this);
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
        uint32_t step = now - m_lastTickTime;
        // The ring gets the step before it is capped, so the overlay shows the real gap. After a
        // stall of 2500 ms it records 2500, while the world moves by 1000.
        m_frameDeltas[m_frameIndex] = static_cast<int>(step);
        m_frameIndex = (m_frameIndex + 1) % kRingSize;
        if (step > 1000u)
            step = 1000u;
        // Taking the present time drops whatever the cap cut off, so the world does not try to
        // catch up on later ticks.
        m_lastTickTime = now;
        if (TUserSettings::IsCheatMode() && m_speedFactor != 1.0f)
        {
            // Scaling comes after the cap, so a factor of 3 can turn 1000 into 3000. A zero or
            // negative product becomes 0, since converting a negative float to unsigned is
            // undefined.
            const float scaled = static_cast<float>(step) * m_speedFactor;
            step = scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
        }
        if (TWorld* world = TWorld::Get())
            world->Update(step);
        RefreshHud(step);
        if (m_musicGap > 0)
        {
            // The gap set by StartMusicPause runs down in game steps. With 30 left and a step of
            // 50 it reaches -20, a track starts, and the test above keeps later ticks from
            // starting another.
            m_musicGap -= static_cast<int>(step);
            if (m_musicGap <= 0)
                PlayRandomMusic();
        }
    }

    if (TUserSettings* settings = TUserSettings::Get())
        if (static_cast<unsigned>(settings->GetLastCommitTime()) + 60000u < static_cast<unsigned>(GetTimer()))
            settings->CommitQueuedSaves();

    // Measured with the real timer rather than the modal clock, and covers the world step, the HUD
    // and any commit.
    m_updateTimes[m_updateIndex] = GetTimer() - start;
    m_updateIndex = (m_updateIndex + 1) % kRingSize;
    return true;
}

TSharedString TGame::GetProfileText() const
{
    int sums[3] = {}, maxima[3] = {};
    // The order draw, update, frame fixes which index of sums and maxima belongs to which line of
    // the text below.
    const int* rings[3] = {m_drawTimes, m_updateTimes, m_frameDeltas};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < kRingSize; ++i)
        {
            sums[r] += rings[r][i];
            // Compared as unsigned, so a negative entry would count as larger than any positive
            // one.
            if (static_cast<unsigned>(rings[r][i]) > static_cast<unsigned>(maxima[r]))
                maxima[r] = rings[r][i];
        }
    // The ground's draw calls and tile quads of its last draw.
    TPoint tiles(0, 0);
    TWorld* world = TWorld::Get();
    if (world && world->GetTileEngine())
        tiles = world->GetTileEngine()->GetDrawStats();
    TFXManager* fx = world ? world->GetFXManager() : nullptr;
    const TFxCounters& counters = TFxSprite::Counters();
    // The engine's formatter takes ten arguments at most, so the lines are formatted in three parts.
    TSharedString text =
        FormatString("Draw: %.1f (%d max)\nUpdate: %.1f (%d max)\nFrame: %.1f (%d max)\n",
                     static_cast<float>(sums[0]) / 100.0f, maxima[0], static_cast<float>(sums[1]) / 100.0f,
                     maxima[1], static_cast<float>(sums[2]) / 100.0f, maxima[2]);
    text = text + FormatString("3D Tris: %d\nFX Time %.1f (%d max)\n", ModelTrianglesDrawn,
                               fx ? fx->GetUpdateAverage() : 0.0f, fx ? fx->GetUpdateMax() : 0);
    text = text + FormatString("FX Update(%d/%d)\nFX Draw(%d/%d)\nTiles: %d/%d", counters.updated,
                               counters.skipped, counters.drawn, counters.culled, tiles.x, tiles.y);
    return text;
}

// PostDraw calls this after closing its own measurement, so the cost of the overlay is not part of
// the draw times it shows.
void TGame::DrawProfile()
{
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    TRender2dScope scope(renderer);
    m_profileText->SetText(GetProfileText());
    DrawColorQuad(TVec2(650.0f, 0.0f), 800.0f, 140.0f, TColor(0.0f, 0.0f, 0.0f, 0.75f));
    DrawTextLayout(m_profileText.get(), TRect(650, 0, 800, 140), 1.0f, 1.0f);
}
