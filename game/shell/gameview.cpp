// The game window's input, drawing and dimming, screenshots, and the level's music and ambient tracks.
#include "shell/game.h"

#include "common/gameutils.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/application.h"
#include "core/files/fileindex.h"
#include "core/particles/fxsprite.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/sound/sound.h"
#include "core/sound/soundinstance.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "shell/world.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/model/modelinstance.h"
#include "world/tileengine.h"
#include "world/town.h"

using namespace TS50;

namespace
{
constexpr int kEscape = 27;
const char* const kMusicFolder = "audio/music";

// Draws from the engine's generator. Without an engine app it yields 0, which makes the callers
// pick the first track.
uint32_t NextRandom()
{
    TEngineApp* app = TEngineApp::Get();
    return app ? app->Random() : 0u;
}
} // namespace

// The world works in screen coordinates, so the point is converted first. Its answer is passed
// back as whether the click was used, and without a world the click counts as unused.
bool TGame::OnMouseDown(const TPoint& point)
{
    TWorld* world = TWorld::Get();
    return world && world->OnMouseDown(ClientToScreen(point));
}

bool TGame::OnMouseUp(const TPoint& point)
{
    TWorld* world = TWorld::Get();
    return world && world->OnMouseUp(ClientToScreen(point));
}

bool TGame::OnMouseMove(const TPoint& point)
{
    TWorld* world = TWorld::Get();
    return world && world->OnMouseMove(ClientToScreen(point), true);
}

bool TGame::OnMouseLeave()
{
    if (TWorld* world = TWorld::Get())
        world->OnMouseLeave();
    return false;
}

// Escape opens the pause dialog and is reported as handled even if there is no window manager.
// Other keys are left to others.
bool TGame::OnKeyDown(int key, int)
{
    if (key != kEscape)
        return false;
    if (TWindowManager* manager = GetWindowManager())
        manager->DoLuaStringInWindow(this, "DoModal('scripts/pause.lua')");
    return true;
}

bool TGame::OnChar(const TSharedString& text)
{
    // Empty text becomes 0, which matches neither letter, so CharAt is never asked for a character
    // that is not there.
    const TCodePoint c = text.IsEmpty() ? 0 : text.CharAt(0);
    if (!TUserSettings::IsCheatMode() || (c != 'c' && c != 'C'))
        return false;
    DoWindowScriptString("DoModal('scripts/entercheat.lua')");
    return true;
}

// Opens the frame's measurement: it resets the draw counters, updates the camera and writes its
// time into the current ring slot. PostDraw draws the world, adds its own time to that slot and
// moves on, so the two have to run in this order.
void TGame::Draw()
{
    m_drawStart = GetTimer();
    TFxSprite::Counters().drawn = 0;
    TFxSprite::Counters().culled = 0;
    ModelTrianglesDrawn = 0;
    if (TWorld* world = TWorld::Get())
        world->UpdateCamera();
    m_drawTimes[m_drawIndex] = GetTimer() - m_drawStart;
}

void TGame::PostDraw()
{
    const int start = GetTimer();
    if (TWorld* world = TWorld::Get())
        world->Draw();
    TWindowManager* manager = GetWindowManager();
    // Dialogs on top of the game dim it; screenshots never are.
    if (!m_screenshotInProgress && manager && manager->GetTopModal() != GetModalParent())
        DrawColorQuad(TVec2(0.0f, 0.0f), 800.0f, 600.0f, TColor(0.0f, 0.0f, 0.0f, 0.75f));
    // Adds to what Draw stored: 2 ms there and 9 ms here make 11 for the frame. The index moves
    // only here, so that both halves land in one slot.
    m_drawTimes[m_drawIndex] += GetTimer() - start;
    m_drawIndex = (m_drawIndex + 1) % kRingSize;
    if (m_profileShown)
        DrawProfile();
}

// Draws the whole modal window tree into an 800 by 600 texture and saves it as a JPEG. A missing
// renderer, modal parent or texture, a target that cannot be started, or a failed save gives
// false.
bool TGame::CreateScreenshot(float quality)
{
    TRenderer* renderer = GetFrontRenderer();
    TModalWindow* modal = GetModalParent();
    if (!renderer || !modal)
        return false;
    TTexturePtr target = CreateTexture(800, 600, false, 1);
    if (!target)
        return false;
    // The black fill gives a defined colour to places the tree does not draw.
    FillRenderTarget(target, TColor(0.0f, 0.0f, 0.0f, 1.0f));
    renderer->PushViewport(TRect(0, 0, 800, 600));
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    if (!renderer->BeginRenderTarget(target))
    {
        // The target never started, so it is not ended, but both pushes must still be undone, in
        // reverse order.
        renderer->PopClipRect();
        renderer->PopViewport();
        return false;
    }
    // PostDraw reads this flag to leave out the dimming, so it is set just for the drawing of the
    // tree.
    m_screenshotInProgress = true;
    modal->DrawTree();
    m_screenshotInProgress = false;
    renderer->EndRenderTarget();
    renderer->PopClipRect();
    renderer->PopViewport();
    return target->Save("user:screenshot.jpg", quality);
}

// Sorts the level's sound files by name. For level "grass", "audio/music/grass_env_1" loses its
// first 12 characters and the rest, "grass_env_1", goes to the ambient list. The test is a plain
// prefix, so a level named "grassland" would match too. The lists are added to and not cleared, so
// a second call would enter tracks twice.
void TGame::CollectTracks()
{
    TUserSettings* settings = TUserSettings::Get();
    const TSharedString level = settings ? settings->GetCurrentLevel() : TSharedString("grass");
    const int folderLength = TSharedString(kMusicFolder).Length() + 1;
    TSharedString cursor;
    while (NextFileInFolder(kMusicFolder, cursor, false))
    {
        const TSharedString rest = cursor.Substring(folderLength);
        // A case-sensitive prefix test.
        if (level.IsEmpty() || rest.Substring(0, level.Length()) != level)
            continue;
        std::shared_ptr<TSound> sound = LoadGroupSound(cursor, 1, true);
        if (!sound)
            continue;
        // Tested first, so a name with both marks counts as ambient. A sound with neither mark is
        // in no list and is released at the end of the pass.
        if (rest.Find("_env_") >= 0)
            m_ambientTracks.push_back(sound);
        else if (rest.Find("_music_") >= 0)
            m_musicTracks.push_back(sound);
    }
    if (std::shared_ptr<TSound> first = PickAmbientTrack())
    {
        // One track plays and a second is queued behind it. From then on OnAmbientNext adds
        // another at each sound event, which keeps the ambience going.
        m_ambientInstance = first->Play(false, 0.0f);
        if (m_ambientInstance)
        {
            m_ambientInstance->SetCallBack(m_ambientCallBack.get());
            if (std::shared_ptr<TSound> next = PickAmbientTrack())
                m_ambientInstance->AddNextSound(next);
        }
    }
}

// One part of a loop: the track's callback calls StartMusicPause, OnTimer counts the gap down and
// then calls this again. With no tracks the loop simply does not start.
void TGame::PlayRandomMusic()
{
    if (m_musicTracks.empty())
        return;
    // The check for an empty list above also prevents a modulo by zero. With 3 tracks, a random 7
    // picks index 1.
    const std::shared_ptr<TSound>& track = m_musicTracks[NextRandom() % m_musicTracks.size()];
    m_musicInstance = track->Play(false, 0.0f);
    if (m_musicInstance)
        m_musicInstance->SetCallBack(m_musicCallBack.get());
}

void TGame::StartMusicPause()
{
    m_musicInstance.reset();
    TWorld* world = TWorld::Get();
    // The world can set the gap in seconds, so 2.5 becomes 2500 ms, and 1 second is the default.
    // The result has to be above 0, because OnTimer takes 0 as no gap running.
    const float seconds = world ? world->GetGlobalFloat("musicpause", 1.0f) : 1.0f;
    m_musicGap = static_cast<int>(seconds * 1000.0f);
}

std::shared_ptr<TSound> TGame::PickAmbientTrack()
{
    if (m_ambientTracks.empty())
        return nullptr;
    return m_ambientTracks[NextRandom() % m_ambientTracks.size()];
}

// Acts on the two playing instances only; a music gap that is being counted down is left as it is.
void TGame::PauseMusic(bool pause)
{
    if (m_ambientInstance)
        m_ambientInstance->SetPaused(pause, 0.0f);
    if (m_musicInstance)
        m_musicInstance->SetPaused(pause, 0.0f);
}

// Queues on the instance that sent the event. The same track may be picked twice in a row.
void TGame::OnAmbientNext(const std::shared_ptr<TSoundInstance>& instance)
{
    std::shared_ptr<TSound> track = PickAmbientTrack();
    if (instance && track)
        instance->AddNextSound(track);
}

void TMusicLoopCallBack::OnSoundEvent(const std::shared_ptr<TSoundInstance>&, bool)
{
    m_game->StartMusicPause();
}

void TEnvironmentLoopCallBack::OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool)
{
    m_game->OnAmbientNext(instance);
}
