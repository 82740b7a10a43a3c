// Atlas entries: a rectangle of a page texture, possibly stored turned by a quarter turn.
#include "core/asset/assetmanager.h"
#include "core/render/texture.h"

namespace TS50
{
// Makes atlas entries and draws them through the page texture they share. Create stores the page,
// the rectangle and the turned flag, and caches the entry under its name when an asset manager
// exists; Find looks it up there. Draw rewrites the parameters from entry to page coordinates and
// hands them to the page.
std::shared_ptr<TProxyTexture> TProxyTexture::Create(const TSharedString& name, const TTexturePtr& source,
                                                     const TRect& rect, bool rotated)
{
    if (!source)
        return nullptr;
    std::shared_ptr<TProxyTexture> proxy = std::make_shared<TProxyTexture>(
        source, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    proxy->m_rotated = rotated;
    proxy->m_name = name;
    if (TAssetManager* manager = GetAssetManager())
        manager->CacheAsset(name, proxy);
    return proxy;
}

TTexturePtr TProxyTexture::Find(const TSharedString& name)
{
    TAssetManager* manager = GetAssetManager();
    return manager ? AssetCast<TTexture>(manager->FindAsset(name)) : nullptr;
}

void TProxyTexture::Draw(const TDrawParams& params)
{
    if (!m_base)
        return;
    TDrawParams p(params);
    if (p.flags & kDrawSourceRect)
    {
        // The caller's rectangle is relative to the upright entry.
        if (m_rotated)
            p.sourceRect =
                TRect(p.sourceRect.top, p.sourceRect.left, p.sourceRect.bottom, p.sourceRect.right);
        // Moves the rectangle to the entry's place on the page: left 5 in an entry at 100 becomes
        // 105.
        p.sourceRect.Offset(m_left, m_top);
    }
    else
        p.sourceRect = TRect(m_left, m_top, m_left + m_width, m_top + m_height);
    if (m_rotated)
    {
        // The turn maps (x, y) to (y, height - x): (10, 20) with height 64 becomes (20, 54).
        if (p.flags & kDrawRegistration)
            p.registration = TVec2(p.registration.y, float(GetHeight()) - p.registration.x);
        // A quarter turn exchanges the axes, so a horizontal flip becomes a vertical one and the
        // reverse.
        const uint32_t flipX = p.flags & kDrawFlipX, flipY = p.flags & kDrawFlipY;
        p.flags = (p.flags & ~uint32_t(kDrawFlipX | kDrawFlipY)) | (flipX ? uint32_t(kDrawFlipY) : 0u) |
                  (flipY ? uint32_t(kDrawFlipX) : 0u);
    }
    p.flags |= kDrawSourceRect;
    if (m_rotated)
        p.transform.Rotate(1.5707964f);
    m_base->Draw(p);
}
} // namespace TS50
