// The click marker: the player's and the pet's pending walk targets and their marks.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"

#include <list>
#include <memory>

class IDestination;

// One pending target: the object it belongs to (the world for open ground), the clicked world point, the
// mark drawn there and the ticket it was queued with. Deleting it removes its mark and its effect.
class TClickMark
{
public:
    TClickMark(int ticket, IDestination* owner, const TS50::TVec2& position,
               const TS50::TSharedString& texture, const TS50::TSharedString& effect);
    ~TClickMark();
    TClickMark(const TClickMark&) = delete;
    TClickMark& operator=(const TClickMark&) = delete;

    IDestination* owner;
    TS50::TVec2 position;
    TS50::TSprite::TSpritePtr sprite;
    int ticket;
};

// Add flags: 1 a player target, 2 a pet target, 4 clear the player's targets first, 8 clear the pet's, 16
// drop the current player target first when it is open ground or a villager.
class TClickMarker
{
public:
    TClickMarker();
    ~TClickMarker();
    TClickMarker(const TClickMarker&) = delete;
    TClickMarker& operator=(const TClickMarker&) = delete;

    // Answers the ticket it spent; every call spends one, also when an owner's second target is not queued.
    int AddTarget(IDestination* owner, const TS50::TVec2& position, int flags, bool withMarks);
    // False without a current target, the out arguments then untouched.
    bool GetPlayerTarget(int* ticket, IDestination** owner, TS50::TVec2* position) const;
    bool GetPetTarget(int* ticket, IDestination** owner, TS50::TVec2* position) const;
    bool HasPlayerTarget() const { return m_currentPlayer != nullptr; }
    void NextPlayerTarget();
    void NextPetTarget();
    IDestination* PeekPetTarget() const;
    bool HasPlayerTargetFor(IDestination* owner) const;
    bool HasPetTargetFor(IDestination* owner) const;
    void RemovePlayerTarget();
    void ClearPetTarget();
    // Releases the money reserved for a purchase first.
    void ClearPlayerTargets();
    void ClearPetTargets();
    void ClearPetQueue();
    void RemoveTargetsOf(IDestination* owner);
    // Moves the current player target's mark, not its stored point.
    void MovePlayerMark(float x, float y);

    size_t GetPlayerQueueLength() const { return m_player.size(); }
    size_t GetPetQueueLength() const { return m_pet.size(); }
    int GetNextTicket() const { return m_nextTicket; }

private:
    using TMarkList = std::list<std::unique_ptr<TClickMark>>;
    void Queue(TMarkList& queue, const std::unique_ptr<TClickMark>& current, IDestination* owner,
               const TS50::TVec2& position, const TS50::TSharedString& texture,
               const TS50::TSharedString& effect);
    static bool HasTargetFor(const TMarkList& queue, const std::unique_ptr<TClickMark>& current,
                             IDestination* owner);

    TMarkList m_player;
    TMarkList m_pet;
    std::unique_ptr<TClickMark> m_currentPlayer;
    std::unique_ptr<TClickMark> m_currentPet;
    TS50::TTexturePtr m_checkmark;
    TS50::TTexturePtr m_pawprint;
    int m_nextTicket = 0;
};
