// Stand-in of the garden, flowers and loot the world holds until the economy lands.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "economy/economyfake.h"
#include "shell/loadingstep.h"

#include <memory>


class TCircleTimer;

// The level's garden. The stand-in plants nothing: it tills the level's farm plots, and its first farm of the
// layout's "farms" shows a growth dial that counts twenty seconds of growing over and over.
class TGarden : public ILoadingStep
{
public:
    static constexpr unsigned kSampleGrowthMs = 20000;
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs);
    void ApplyOfflineTime(unsigned ms) { m_offline = ms; }
    unsigned GetOfflineTime() const { return m_offline; }
    TCircleTimer* GetSampleGrowthDial() const { return m_growthDial.get(); }

private:
    unsigned m_offline = 0;
    unsigned m_grown = 0;
    std::shared_ptr<TCircleTimer> m_growthDial;
};

// The level's flowers; the stand-in has none. Save advances them by the time (away when the flag is set).
class TFlowerManager : public ILoadingStep
{
public:
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Save(unsigned ms, bool offline);
    unsigned GetOfflineTime() const { return m_offline; }
    int GetSaveCount() const { return m_saves; }

private:
    unsigned m_offline = 0;
    int m_saves = 0;
};

// A loot object lying in the world: its number, kind (0 egg, 1 item, 2 recipe, 3 pattern) and item name.
class TLoot
{
public:
    TLoot(int id, int kind, const TS50::TSharedString& name) : m_id(id), m_kind(kind), m_name(name) {}
    // Lying at the position; with addNow its picture joins the world's object layer at once.
    TLoot(int id, int kind, const TS50::TSharedString& name, const TS50::TVec2& position, bool addNow, int flag);
    virtual ~TLoot();
    virtual void Update(unsigned dtMs) { (void)dtMs; }
    int GetId() const { return m_id; }
    int GetKind() const { return m_kind; }
    const TS50::TSharedString& GetName() const { return m_name; }
    const TS50::TVec2& GetPosition() const { return m_position; }

private:
    int m_id;
    int m_kind;
    TS50::TSharedString m_name;
    TS50::TVec2 m_position;
    TS50::TSpritePtr m_sprite;
};
