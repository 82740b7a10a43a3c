// Fake of the world's singletons the shell releases.
#include "world/worldfake.h"

#include <memory>

namespace
{
std::unique_ptr<TModelCache> g_modelCache;
std::unique_ptr<TTextureManager> g_textureManager;
} // namespace

TModelCache* TModelCache::GetInstance()
{
    if (!g_modelCache)
        g_modelCache = std::make_unique<TModelCache>();
    return g_modelCache.get();
}
TModelCache* TModelCache::Peek() { return g_modelCache.get(); }
void TModelCache::Destroy() { g_modelCache.reset(); }

TTextureManager* TTextureManager::GetInstance()
{
    if (!g_textureManager)
        g_textureManager = std::make_unique<TTextureManager>();
    return g_textureManager.get();
}
TTextureManager* TTextureManager::Peek() { return g_textureManager.get(); }
void TTextureManager::Destroy() { g_textureManager.reset(); }
