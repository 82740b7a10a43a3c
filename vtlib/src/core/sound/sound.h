// A sound asset: its file, its volume group and the data source its instances share.
#pragma once

#include "core/asset/asset.h"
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
class TSound : public TAsset
{
public:
    TSound(const TSharedString& name, int32_t group, bool inMemory);
    virtual ~TSound();
    TSound(const TSound&) = delete;
    TSound& operator=(const TSound&) = delete;

    static void ClassId();
    TSharedString GetClassName() const override { return "TSound"; }
    bool IsKindOf(TClassId id) const override { return id == &TSound::ClassId || TAsset::IsKindOf(id); }
    // Picks the data source; false (state 2, logged) when no decoder accepts the file.
    bool Load() override;

    // The cached sound of the request, else a new one in state 0; empty when the request is empty or no
    // file of it exists (as given, with ".ogg", with ".spx").
    static std::shared_ptr<TSound> Get(const TSharedString& request, bool urgent);

    // Empty when the sound failed to load.
    std::shared_ptr<TSoundInstance> Play(bool loop, float fadeInSeconds);
    void StopAll();
    void SetPaused(bool pause);
    float GetLength();
    TSoundDataSourcePtr GetDataSource() const { return m_source; }
    const TSharedString& GetName() const { return m_name; }
    int32_t GetGroup() const { return m_group; }
    bool IsInMemory() const { return m_inMemory; }

private:
    std::shared_ptr<TSound> Self() { return std::static_pointer_cast<TSound>(shared_from_this()); }

    int32_t m_group;
    TSharedString m_name;
    bool m_inMemory;
    TSoundDataSourcePtr m_source;
};

// Hands every asset name that resolves to an ".ogg" or ".spx" file to TSound::Get.
void RegisterSoundAssetFactory();
} // namespace TS50
