/*
 * Keeps a single game state, made on demand and holding texts by key, and passes a device-reset
 * mark between threads. The state's pointer is null before Create and after Destroy, and its
 * functions take no lock; only the reset mark is guarded by a mutex.
 */
#include "core/app/enginestandins.h"

#include <memory>

namespace TS50
{
namespace
{
std::unique_ptr<TPlaceholderGameState> g_gameState;
} // namespace

void TPlaceholderAssetManager::MarkLoaderReset()
{
    std::lock_guard<std::mutex> lock(loaderMutex_);
    loaderResetMark_ = true;
}

// Reading and clearing happen under one lock, so a mark set meanwhile is kept for the next call,
// and several marks before one call count once.
bool TPlaceholderAssetManager::TakeLoaderResetMark()
{
    std::lock_guard<std::mutex> lock(loaderMutex_);
    const bool mark = loaderResetMark_;
    loaderResetMark_ = false;
    return mark;
}

TPlaceholderGameState* TPlaceholderGameState::Get()
{
    return g_gameState.get();
}

TPlaceholderGameState* TPlaceholderGameState::Create()
{
    if (!g_gameState)
        g_gameState = std::make_unique<TPlaceholderGameState>();
    return g_gameState.get();
}

void TPlaceholderGameState::Destroy()
{
    g_gameState.reset();
}

void TPlaceholderGameState::SetState(const TSharedString& key, const TSharedString& value)
{
    values_[key.CStr()] = value.CStr();
}

TSharedString TPlaceholderGameState::GetState(const TSharedString& key) const
{
    const auto it = values_.find(key.CStr());
    return it == values_.end() ? TSharedString() : TSharedString(it->second.c_str());
}

bool TPlaceholderGameState::LoadModule(const TSharedString&)
{
    return false;
}
} // namespace TS50
