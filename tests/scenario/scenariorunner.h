// The scenario player: a Lua script that plays the running game through its input queue, one frame at a time.
#pragma once

#include <cstdint>
#include <string>

struct lua_State;

namespace TS50
{
class THeadlessWindowSystem;
}

// Runs a scenario file as a coroutine beside the real game. Each frame, after the game's own update, the
// player finishes the input it started, moves the manual clock one frame on and resumes the scenario when
// its wait is over. The scenario reaches the game only as a player would: presses, clicks, drags and keys
// put into the window layer's queue. It may read the window script's globals and the preferences store to
// decide what to do and whether a step worked.
// Set by the runner's entry when a kill was given counted from the scenario's own moment
// ("--kill-frame=+N"): the scenario's ArmKill() calls it with the frame it was called at.
extern void (*g_scenarioArmKill)(int frame);

class TScenarioPlayer
{
public:
    static constexpr double kFrameMicroseconds = 1000000.0 / 60.0;
    // The stepped sound device's rate: each frame mixes a sixtieth of a second of it.
    static constexpr uint32_t kSoundRate = 44100;

    // The seed is the run's one source of chance: the game's random streams are seeded from it, so a run
    // with the same seed replays.
    TScenarioPlayer(const std::string& file, TS50::THeadlessWindowSystem* windows, uint32_t seed);
    ~TScenarioPlayer();
    TScenarioPlayer(const TScenarioPlayer&) = delete;
    TScenarioPlayer& operator=(const TScenarioPlayer&) = delete;

    static TScenarioPlayer* Get();

    // False when the file did not load (the reason is logged as a failed step "load").
    bool Start();
    // One frame, after the game's update.
    void Frame();
    // Before the game draws a frame: the device rasterises it only when a step looks at it (a picture
    // asked for). The game's drawing pass still runs on every frame, so the screen rectangles, the layout
    // and the hit grid a press relies on are those of the frame shown, exactly as in the game.
    void BeforeDraw();

    bool HasFailed() const { return m_failed; }
    bool HasFinished() const { return m_finished; }
    int GetFrame() const { return m_frame; }
    uint32_t GetSeed() const { return m_seed; }
    TS50::THeadlessWindowSystem* GetWindows() const { return m_windows; }

    // The step reports: "SCENARIO <step>: ok" and "SCENARIO <step>: FAILED <reason> (seed <seed>)". A
    // failure ends the run through the game's quit path.
    void ReportOk(const std::string& step);
    void ReportFailure(const std::string& step, const std::string& reason);

    // What a yield asked for; the scenario resumes when it is over.
    void WaitFrames(int frames);
    void WaitFor(const std::string& expression, int timeoutFrames);
    // Releases the left button on the next frame (the second half of a press or click).
    void ReleaseNextFrame() { m_releasePending = true; }
    // Asks the game to quit the way its own menu does.
    void Quit();
    // The scenario's last step has asked the game to quit; it fails when the game still runs after the
    // frames.
    void ExpectQuit(const std::string& step, int frames);
    // After the frame loop: reports the quit step, when one was expected.
    void GameEnded();

    // Picture(path): the next frame is drawn whole and written there as a PNG.
    void AskPicture(const std::string& path);

    // The value of an expression in the window script, as Lua sees it; false when it fails.
    bool Evaluate(const std::string& expression, bool* truth, std::string* text);

private:
    void Resume(int arguments);
    // Writes the back buffer's last drawn frame; false when there is none or the write failed.
    bool SavePicture(const std::string& path);

    std::string m_file;
    TS50::THeadlessWindowSystem* m_windows;
    uint32_t m_seed;
    lua_State* m_lua = nullptr;
    lua_State* m_thread = nullptr;
    int m_frame = 0;
    int m_waitFrames = 0;
    std::string m_waitExpression;
    int m_waitDeadline = 0;
    bool m_releasePending = false;
    bool m_failed = false;
    bool m_finished = false;
    bool m_quitAsked = false;
    std::string m_quitStep;
    int m_quitDeadline = 0;
    std::string m_picturePath;
    // The frame whose drawing a picture waits for (0: none asked).
    int m_pictureFrame = 0;
};
