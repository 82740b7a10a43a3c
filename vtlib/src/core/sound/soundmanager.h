// The sound manager: the playing instances, volume groups, pauses and its own thread.
#pragma once

#include "core/base/mutex.h"
#include "core/base/thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace TS50
{
class TSound;
class TSoundCallBack;
class TSoundInstance;
class TSoundManager;
class ISoundOutput;

// One queued event for a callback: timeMs 0 is delivered at once (OnNextSound), any other time once the
// instance's play clock has reached it (OnSoundEnd).
struct TSoundNotice
{
    std::shared_ptr<TSoundInstance> instance;
    TSoundCallBack* callback = nullptr;
    uint32_t timeMs = 0;
};

// Wakes every 30 ms to run one pass of the manager.
class TSoundThread : public TThread
{
public:
    explicit TSoundThread(TSoundManager* manager) : m_manager(manager) {}
    ~TSoundThread() override;
    void Run(const std::atomic<bool>* stopFlag) override;

private:
    TSoundManager* m_manager;
};

// The audio singleton: the device, the registry of playing instances, master and group volumes, the
// whole-system pause and the queue of notices delivered on the main thread.
class TSoundManager
{
public:
    static constexpr uint32_t kThreadPeriodMs = 30;

    // startThread false leaves the passes to the caller (ThreadUpdate), which the tests use.
    explicit TSoundManager(bool startThread = true);
    virtual ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Group -1 is the master volume alone; a group without a volume of its own follows the master.
    float GetVolume(int group);
    float GetInstanceVolume(int group);
    void SetMasterVolume(float volume);
    void SetGroupVolume(int group, float volume);
    void ApplyVolumes();

    void AddInstance(const std::shared_ptr<TSoundInstance>& instance);
    void PostNotice(const TSoundNotice& notice);
    // The main thread's frame step: delivers the notices that are due.
    void Update();
    // One pass of the sound thread.
    void ThreadUpdate();

    void SetPaused(bool pause);
    bool IsPaused() const { return m_paused; }
    void PauseSound(bool pause, const std::shared_ptr<TSound>& sound);
    void PauseGroup(bool pause, int group);
    void StopSound(const std::shared_ptr<TSound>& sound);
    void StopGroup(int group);
    void RemoveCallBack(TSoundCallBack* callback);
    void SetInstanceSound(const std::shared_ptr<TSoundInstance>& instance,
                          const std::shared_ptr<TSound>& sound);

    TMutex& GetMutex() { return *m_mutex; }
    size_t GetInstanceCount();
    // A copy of the registered instances, in no particular order.
    std::vector<std::shared_ptr<TSoundInstance>> GetInstances();
    size_t GetNoticeCount();

private:
    std::deque<std::unique_ptr<TSoundNotice>> m_notices;
    std::unique_ptr<ISoundOutput> m_device;
    bool m_paused = false;
    std::unique_ptr<TSoundThread> m_thread;
    float m_masterVolume = 1.0f;
    std::map<int32_t, float> m_groupVolumes;
    std::set<std::shared_ptr<TSoundInstance>> m_registry;
    std::unique_ptr<TMutex> m_mutex;
};

// The one manager, or null before it is built and after it is destroyed.
TSoundManager* GetSoundManager();
} // namespace TS50
