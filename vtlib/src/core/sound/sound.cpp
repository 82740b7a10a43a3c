// A sound asset: its file, its volume group and the data source its instances share.
#include "core/sound/sound.h"

#include "core/asset/assetmanager.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundmanager.h"

#include <cstdlib>
#include <map>

namespace TS50
{
namespace
{
// Without an asset manager sounds keep a cache of their own: weak references by the full request text,
// options included.
std::mutex& CacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<TSharedString, std::weak_ptr<TSound>>& Cache()
{
    static std::map<TSharedString, std::weak_ptr<TSound>> cache;
    return cache;
}
} // namespace

void TSound::ClassId() {}

TSound::TSound(const TSharedString& name, int32_t group, bool inMemory)
    : m_group(group), m_name(name), m_inMemory(inMemory)
{
}

TSound::~TSound() = default;

// Splits the request at the question mark into path and options: "boom.ogg?group=3&inmemory" gives
// path "boom.ogg", group 3 and inMemory true. Returns null for an empty request or when no
// matching file exists.
std::shared_ptr<TSound> TSound::Get(const TSharedString& request, bool urgent)
{
    (void)urgent;
    if (request.IsEmpty())
        return std::shared_ptr<TSound>();

    TSharedString path(request);
    int32_t group = 0;
    bool inMemory = false;
    const int question = path.FindChar('?');
    if (question >= 0)
    {
        // The search starts at the question mark, so "group=" inside the path itself is not taken
        // for an option. atoi stops at the first character that is not a digit, and text without a
        // number gives group 0.
        const int groupAt = path.Find("group=", TFindFlags(), question);
        if (groupAt >= 0)
            group = std::atoi(path.Substring(groupAt + 6).CStr());
        if (path.Find("inmemory", TFindFlags(), question) >= 0)
            inMemory = true;
        path = path.Substring(0, question);
    }

    // The suffix that matched is not kept; the sound stores the path as requested, and Load passes
    // it on to CreateSoundDataSource.
    if (!FileExists(path) && !FileExists(path + ".ogg") && !FileExists(path + ".spx"))
        return std::shared_ptr<TSound>();

    if (TAssetManager* manager = GetAssetManager())
    {
        // Looked up by the whole request, so one file asked for with two different groups gives
        // two separate sounds.
        if (std::shared_ptr<TSound> live = AssetCast<TSound>(manager->FindAsset(request)))
            return live;
        std::shared_ptr<TSound> sound = std::make_shared<TSound>(path, group, inMemory);
        // Cached before the load is queued, so that a request arriving while it is outstanding can
        // find this same sound.
        manager->CacheAsset(request, sound);
        sound->QueueLoad(urgent);
        return sound;
    }
    // Held from lookup to insertion; otherwise two threads could both miss and create the same
    // sound twice. No load is queued on this path, so Play or GetLength waits for one when the
    // state is still 0.
    std::lock_guard<std::mutex> lock(CacheMutex());
    auto found = Cache().find(request);
    if (found != Cache().end())
    {
        if (std::shared_ptr<TSound> live = found->second.lock())
            return live;
    }
    std::shared_ptr<TSound> sound = std::make_shared<TSound>(path, group, inMemory);
    // Also replaces an entry whose sound has expired.
    Cache()[request] = sound;
    return sound;
}

bool TSound::Load()
{
    // The second argument asks for streaming, so a sound without the "inmemory" option is
    // streamed.
    m_source = CreateSoundDataSource(m_name, !m_inMemory);
    if (!m_source)
    {
        LogMessage("TSound Loader: No valid sound file found: %s", m_name);
        SetLoadState(kFailed);
        return false;
    }
    SetLoadState(kLoaded);
    return true;
}

// May block until the sound is loaded, and returns null when the load state is 2, so callers must
// check the result.
std::shared_ptr<TSoundInstance> TSound::Play(bool loop, float fadeInSeconds)
{
    if (GetLoadState() == 0)
        WaitUntilLoaded();
    if (GetLoadState() == 2)
        return std::shared_ptr<TSoundInstance>();

    std::shared_ptr<TSoundInstance> instance = std::make_shared<TSoundInstance>(Self(), loop);
    instance->AttachSelf();
    TSoundManager* manager = GetSoundManager();
    // Set before Start, so that playback begins at the group's volume; without a sound manager it
    // is full volume.
    instance->SetVolume(manager ? manager->GetInstanceVolume(m_group) : 1.0f);
    instance->Start(fadeInSeconds);
    if (manager)
        manager->AddInstance(instance);
    return instance;
}

// Passes this sound to the manager as the one to stop; without a manager nothing happens.
void TSound::StopAll()
{
    if (TSoundManager* manager = GetSoundManager())
        manager->StopSound(Self());
}

void TSound::SetPaused(bool pause)
{
    if (TSoundManager* manager = GetSoundManager())
        manager->PauseSound(pause, Self());
}

// May block like Play. A failed load or a missing source gives 0, which callers cannot tell from
// an empty sound.
float TSound::GetLength()
{
    if (GetLoadState() == 0)
        WaitUntilLoaded();
    if (GetLoadState() != 2 && m_source)
        return static_cast<float>(m_source->GetLength());
    return 0.0f;
}
void RegisterSoundAssetFactory()
{
    // The name goes to Get with its options intact, since Get parses them and uses the full text
    // as the cache key.
    const TAssetFactory factory = [](const TSharedString& nameWithOptions, bool) -> TAssetPtr
    { return TSound::Get(nameWithOptions, false); };
    TAssetManager::RegisterFactory("ogg", factory);
    TAssetManager::RegisterFactory("spx", factory);
}
} // namespace TS50
