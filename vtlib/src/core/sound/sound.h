#pragma once

#include "core/base/sharedstring.h"
#include "core/sound/sounddatasource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace TS50
{
class TSoundInstance;

// A sound asset: a file found by virtual name and the name options "group=" (volume group) and
// "inmemory". Loading picks the data source that every instance of the sound shares; it decodes nothing
// unless the sound is kept in memory.
//
// The load interface (load state 0 queued, 1 loaded, 2 failed; Load; WaitUntilLoaded; the class
// identifier) is the asset one, kept here until sounds are served by the asset manager.
class TSound : public std::enable_shared_from_this<TSound>
{
public:
    using TClassId = const void* (*)();

    TSound(const TSharedString& name, int32_t group, bool inMemory);
    virtual ~TSound();
    TSound(const TSound&) = delete;
    TSound& operator=(const TSound&) = delete;

    static const void* ClassId();
    virtual const char* GetClassName() const { return "TSound"; }
    virtual bool IsKindOf(TClassId id) const { return id == &TSound::ClassId; }
    virtual void Unload() {}
    virtual void Reload() {}
    // Picks the data source; false (state 2, logged) when no decoder accepts the file.
    virtual bool Load();

    // The cached sound of the request, else a new one in state 0; empty when the request is empty or no
    // file of it exists (as given, with ".ogg", with ".spx").
    static std::shared_ptr<TSound> Get(const TSharedString& request, bool urgent);

    // Empty when the sound failed to load.
    std::shared_ptr<TSoundInstance> Play(bool loop, float fadeInSeconds);
    void StopAll();
    void SetPaused(bool pause);
    float GetLength();
    TSoundDataSourcePtr GetDataSource() const { return m_Source; }
    const TSharedString& GetName() const { return m_Name; }
    int32_t GetGroup() const { return m_Group; }
    bool IsInMemory() const { return m_InMemory; }

    int32_t GetLoadState() const { return m_LoadState.load(); }
    // Loads on the calling thread when nobody has yet; returns once the state is 1 or 2.
    void WaitUntilLoaded();

private:
    std::atomic<int32_t> m_LoadState{0};
    std::mutex m_LoadMutex;
    int32_t m_Group;
    TSharedString m_Name;
    bool m_InMemory;
    TSoundDataSourcePtr m_Source;
};
} // namespace TS50
