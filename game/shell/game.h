// The in-game window: the one window that shows and drives the world of the level being played.
#pragma once

#include "core/base/sharedstring.h"
#include "core/sound/soundcallback.h"
#include "core/window/message.h"
#include "core/window/window.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TSound;
class TSoundInstance;
class TTextLayout;
} // namespace TS50
class TGame;
class TPetHud;

// Listens to every message of the window manager and lets each one pass on to its target.
class TPauseListener : public TS50::TMessageListener
{
public:
    explicit TPauseListener(TGame* game) : m_game(game) {}
    bool OnMessage(TS50::TMessage*) override { return false; }

private:
    TGame* m_game;
};

// Told when a music track has played to its end: the gap before the next one starts.
class TMusicLoopCallBack : public TS50::TSoundCallBack
{
public:
    explicit TMusicLoopCallBack(TGame* game) : m_game(game) {}
    void OnSoundEvent(const std::shared_ptr<TS50::TSoundInstance>& instance, bool finished) override;

private:
    TGame* m_game;
};

// Told when the ambient instance moves on to its chained track: another random track is chained behind it.
class TEnvironmentLoopCallBack : public TS50::TSoundCallBack
{
public:
    explicit TEnvironmentLoopCallBack(TGame* game) : m_game(game) {}
    void OnSoundEvent(const std::shared_ptr<TS50::TSoundInstance>& instance, bool finished) override;

private:
    TGame* m_game;
};

// Window type "GameWindow", made by the game's dialog script inside the modal 'thegame'. Its 16 ms timer on
// the modal clock advances the world; it hands the mouse to the world, opens the pause dialog on Escape and
// the developer console on 'c', draws the world and dims it under dialogs, takes screenshots, plays the
// level's music and ambience, refreshes the HUD and commits the saved game each minute. Its 19 Lua globals
// do nothing once it is gone ("SendGameMessage" becomes nil).
class TGame : public TS50::TWindow
{
public:
    static constexpr int kRingSize = 100;

    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TGame();
    ~TGame() override;

    const char* GetClassName() const override { return "TGame"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void Init(TS50::TWindowStyle& style) override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    bool OnTimer() override;
    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseUp(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    bool OnMouseLeave() override;
    bool OnChar(const TS50::TSharedString& text) override;
    bool OnKeyDown(int key, int flags) override;

    // The Lua globals' operations.
    void SendGameMessage(TS50::TSharedString message);
    void OpenInventory();
    void CloseInventory();
    void OpenPetProfile();
    void ClosePetProfile();
    void OpenCraft();
    void CloseCraft();
    void OpenQuestTracker();
    void CloseQuestTracker();
    TS50::TSharedString DoCheat(TS50::TSharedString line);
    void OpenProgressMenu();
    int GetWindowCenterX(TS50::TSharedString name);
    int GetWindowCenterY(TS50::TSharedString name);
    void PauseMusic(bool pause);
    void SelectQuestUI(TS50::TSharedString quest);
    bool WindowOpened(TS50::TSharedString name);
    void SetMedalPopupText(TS50::TSharedString text);
    bool CreateFacebookImage();
    bool CreateScreenshot(float quality);

    // Music and ambience.
    void PlayRandomMusic();
    void StartMusicPause();
    std::shared_ptr<TS50::TSound> PickAmbientTrack();

    void CloseZoomWindow(const TS50::TSharedString& name);
    TS50::TPoint GetWindowCenter(const TS50::TSharedString& name);

    // State, for the HUD's owners and for tests.
    uint32_t GetLastTickTime() const { return m_lastTickTime; }
    float GetSpeedFactor() const { return m_speedFactor; }
    void SetSpeedFactor(float factor) { m_speedFactor = factor; }
    bool IsProfileShown() const { return m_profileShown; }
    void ToggleProfile() { m_profileShown = !m_profileShown; }
    const int* GetUpdateTimes() const { return m_updateTimes; }
    const int* GetDrawTimes() const { return m_drawTimes; }
    const int* GetFrameDeltas() const { return m_frameDeltas; }
    int GetUpdateIndex() const { return m_updateIndex; }
    int GetDrawIndex() const { return m_drawIndex; }
    int GetFrameIndex() const { return m_frameIndex; }
    int GetMusicGap() const { return m_musicGap; }
    TPetHud* GetPetHud() const { return m_petHud; }
    const std::vector<std::shared_ptr<TS50::TSound>>& GetMusicTracks() const { return m_musicTracks; }
    const std::vector<std::shared_ptr<TS50::TSound>>& GetAmbientTracks() const { return m_ambientTracks; }
    const std::shared_ptr<TS50::TSoundInstance>& GetMusicInstance() const { return m_musicInstance; }
    const std::shared_ptr<TS50::TSoundInstance>& GetAmbientInstance() const { return m_ambientInstance; }
    TS50::TSharedString GetProfileText() const;

    // One of the floating game windows: inventory, pet profile, craft menu and quest tracker.
    struct TFloating
    {
        const char* name;
        const char* positionKey; // null: no saved position
        const char* script;
        void (TGame::*close)();
    };

private:
    friend class TMusicLoopCallBack;
    friend class TEnvironmentLoopCallBack;

    // Closes the other three (in the given order) and the world's, then toggles this one.
    void OpenFloating(const TFloating& which, const TFloating& first, const TFloating& second,
                      const TFloating& third);
    void RegisterLuaApi();
    // The counterpart at destruction: the globals stop reaching this game.
    void ReleaseLuaApi();
    void CollectTracks();
    void OnAmbientNext(const std::shared_ptr<TS50::TSoundInstance>& instance);
    void DrawProfile();
    // The tick's HUD: the tutorial skip button and the HUD shown or hidden, the meters refreshed.
    void UpdateHudVisibility();
    void RefreshHud(unsigned step);

    uint32_t m_lastTickTime = 0;
    float m_speedFactor = 1.0f;
    int m_updateTimes[kRingSize] = {};
    int m_drawTimes[kRingSize] = {};
    int m_frameDeltas[kRingSize] = {};
    int m_updateIndex = 0, m_drawIndex = 0, m_frameIndex = 0;
    bool m_profileShown = false;
    std::unique_ptr<TS50::TTextLayout> m_profileText;
    TPetHud* m_petHud = nullptr;
    std::vector<std::shared_ptr<TS50::TSound>> m_musicTracks;
    std::vector<std::shared_ptr<TS50::TSound>> m_ambientTracks;
    std::shared_ptr<TS50::TSoundInstance> m_ambientInstance;
    std::unique_ptr<TEnvironmentLoopCallBack> m_ambientCallBack;
    std::shared_ptr<TS50::TSoundInstance> m_musicInstance;
    std::unique_ptr<TMusicLoopCallBack> m_musicCallBack;
    int m_musicGap = 0;
    // Registered with the window manager, which deletes it at its teardown; ours to delete before that.
    TPauseListener* m_pauseListener = nullptr;
    bool m_screenshotInProgress = false;
    // Start of the draw being measured.
    int m_drawStart = 0;
};
