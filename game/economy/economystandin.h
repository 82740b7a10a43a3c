// Stand-in of the loot the world holds until the economy lands.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/loadingstep.h"

#include <memory>


// A loot object lying in the world: its number, kind (0 egg, 1 item, 2 recipe, 3 pattern) and item name.
class TLoot
{
public:
    enum
    {
        kEgg = 0,
        kItem = 1,
        kRecipe = 2,
        kPattern = 3
    };
    TLoot(int id, int kind, const TS50::TSharedString& name) : m_id(id), m_kind(kind), m_name(name) {}
    // Lying at the position; with addNow its picture joins the world's object layer at once.
    TLoot(int id, int kind, const TS50::TSharedString& name, const TS50::TVec2& position, bool addNow, int flag);
    virtual ~TLoot();
    virtual void Update(unsigned dtMs) { (void)dtMs; }
    int GetId() const { return m_id; }
    int GetKind() const { return m_kind; }
    const TS50::TSharedString& GetName() const { return m_name; }
    const TS50::TVec2& GetPosition() const { return m_position; }
    int GetEggLevel() const { return m_eggLevel; }

private:
    int m_eggLevel = 0;
    int m_id;
    int m_kind;
    TS50::TSharedString m_name;
    TS50::TVec2 m_position;
    TS50::TSpritePtr m_sprite;
};
