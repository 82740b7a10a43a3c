// Stand-in of the town, forest, lumps, dragged items and the world's windows until they land.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <vector>

// The town's buildings and portals; the stand-in has none.
class TTown : public ILoadingStep
{
public:
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs);
    // Sets up the buildings for the level the player came from.
    void OnEnterLevel(const TS50::TSharedString& entry)
    {
        m_entry = entry;
        ++m_entries;
    }
    int GetEntryCount() const { return m_entries; }
    void EnablePortal(const TS50::TSharedString& name) { m_portals.push_back(name); }
    const std::vector<TS50::TSharedString>& GetEnabledPortals() const { return m_portals; }

private:
    std::vector<TS50::TSharedString> m_portals;
    TS50::TSharedString m_entry;
    int m_entries = 0;
};

// The level's trees; the stand-in has none.
class TForest : public ILoadingStep
{
public:
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs);
    void ApplyOfflineTime(unsigned ms) { m_offline = ms; }
    void Enable() { m_enabled = true; }
    bool IsEnabled() const { return m_enabled; }
    unsigned GetOfflineTime() const { return m_offline; }

private:
    unsigned m_offline = 0;
    bool m_enabled = false;
};

// The level's lumps; the stand-in has none.
class TLumpManager : public ILoadingStep
{
public:
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs);
    void ApplyOfflineTime(unsigned ms) { m_offline = ms; }
    void Enable() { m_enabled = true; }
    bool IsEnabled() const { return m_enabled; }
    unsigned GetOfflineTime() const { return m_offline; }

private:
    unsigned m_offline = 0;
    bool m_enabled = false;
};

// An item dragged out of an inventory slot: its sprite follows the mouse and it drops onto the world.
class TDragItem
{
public:
    explicit TDragItem(const TS50::TSprite::TSpritePtr& sprite) : m_sprite(sprite) {}
    virtual ~TDragItem() = default;
    const TS50::TSprite::TSpritePtr& GetSprite() const { return m_sprite; }
    // Dropped at the screen point over that world point.
    virtual void Drop(const TS50::TPoint& screen, const TS50::TPoint& world)
    {
        (void)screen;
        (void)world;
    }

private:
    TS50::TSprite::TSpritePtr m_sprite;
};

// The mini map; the stand-in counts its refreshes.
class TMiniMap : public TPlainWindow<TMiniMap>
{
public:
    static constexpr const char* kClassName = "TMiniMap";
    void RefreshMarkers() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }

private:
    int m_refreshes = 0;
};

// A dialog that zooms in and out; the stand-in's zoom-out closes its parent at once.
class TZoomWindow : public TPlainWindow<TZoomWindow>
{
public:
    static constexpr const char* kClassName = "TZoomWindow";
    void ZoomOut();
};
