#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
// What the engine's start-up, frame loop and shutdown ask of the sound subsystem. The sound manager of the
// audio layer implements it; until then the null sound manager stands in.
class ISoundManager
{
public:
    virtual ~ISoundManager() = default;
    // Pauses or resumes every playing sound; only a change of state acts.
    virtual void PauseAll(bool paused) = 0;
    // The per-frame step, right after the game's update.
    virtual void Update() = 0;
    // Master (group -1) times group volume.
    virtual float GetVolume(int group) const = 0;
    virtual void SetMasterVolume(float volume) = 0;
    // Binds the sound device to the game window (null when headless); answers a device result code.
    virtual int SetCooperativeLevel(void* nativeWindow) = 0;
};

// Placeholder until the audio layer lands: no output, only the state the engine can ask for.
class TNullSoundManager : public ISoundManager
{
public:
    TNullSoundManager();
    ~TNullSoundManager() override;
    void PauseAll(bool paused) override;
    void Update() override { ++updates_; }
    float GetVolume(int group) const override;
    void SetMasterVolume(float volume) override { master_ = volume; }
    int SetCooperativeLevel(void*) override { return 0; }

    bool IsPaused() const { return paused_; }
    int GetPauseChanges() const { return pauseChanges_; }
    int GetUpdateCount() const { return updates_; }

private:
    bool paused_ = false;
    int pauseChanges_ = 0;
    int updates_ = 0;
    float master_ = 1.0f;
};

// The sound-manager singleton, or null.
ISoundManager* GetSoundManager();
// Takes ownership; deleting the current one first. Null deletes it.
void SetSoundManager(ISoundManager* manager);

// Registers the Ogg Vorbis sound source (placeholder: the audio layer registers its own).
void RegisterOggDataSource();

// A 16-character identifier of this computer from the first network adapter's hardware address, or from
// random bytes when there is none.
TSharedString ComputeComputerId();
} // namespace TS50
