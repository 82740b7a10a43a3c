#pragma once

#include "core/base/sharedstring.h"

#include <map>
#include <mutex>
#include <string>

namespace TS50
{
// Stand-ins for engine objects whose own layers are not in the tree yet: each offers exactly what the
// platform object, the application object and the platform main ask of it, and is replaced by the real
// class when that layer lands.

// Stand-in for the asset manager and its loader thread.
class TPlaceholderAssetManager
{
public:
    void Update() { ++updates_; }
    void RestoreDeviceResources() { ++restores_; }
    void ReleaseDeviceResources() { ++releases_; }
    // The loader's device-reset mark, set under the loader's own lock.
    void MarkLoaderReset();
    bool TakeLoaderResetMark();
    void StopLoader() { loaderStopped_ = true; }

    int GetUpdateCount() const { return updates_; }
    int GetRestoreCount() const { return restores_; }
    int GetReleaseCount() const { return releases_; }

private:
    std::mutex loaderMutex_;
    bool loaderResetMark_ = false;
    bool loaderStopped_ = false;
    int updates_ = 0, restores_ = 0, releases_ = 0;
};

// Stand-in for the game state: keys to texts, and the module loader that answers no module.
class TPlaceholderGameState
{
public:
    static TPlaceholderGameState* Get();
    static TPlaceholderGameState* Create();
    static void Destroy();

    void SetState(const TSharedString& key, const TSharedString& value);
    TSharedString GetState(const TSharedString& key) const;
    // Offered every module file found at start-up; nothing can be loaded yet.
    bool LoadModule(const TSharedString& name);
    const std::map<std::string, std::string>& GetAll() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};
} // namespace TS50
