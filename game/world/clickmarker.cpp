// The click marker: queueing, taking and deleting the player's and the pet's walk targets and their marks.
#include "world/clickmarker.h"

#include "common/clickable.h"
#include "world/clickmarkerlink.h"
#include "world/tileengine.h"

using namespace TS50;

namespace
{
// Keeps the walk targets of the player and the pet, each as a queue with one current target beside
// it. AddTarget may clear old targets and then queues; NextPlayerTarget and NextPetTarget move the
// front of a queue into the current place, which the getters report. A TClickMark owns its picture
// and effect, so erasing or resetting it also clears them from the world. The effect is started
// and killed by a name made from the ticket: ticket 7 gives "pawprint7". Owners are plain
// pointers, so an owner must be taken out with RemoveTargetsOf before it is destroyed.
TSharedString EffectName(int ticket)
{
    return TSharedString::Printf("pawprint%d", ticket);
}
} // namespace

TClickMark::TClickMark(int number, IDestination* target, const TVec2& point, const TSharedString& texture,
                       const TSharedString& effect)
    : owner(target), position(point), ticket(number)
{
    IClickMarkerLink* link = GetClickMarkerLink();
    // An empty texture name gives a target without a picture, as for open ground, so sprite may be
    // null.
    if (!texture.IsEmpty())
    {
        sprite = TSprite::Create(0, GetTexture(texture));
        sprite->GetDrawParams().transform[2].x = position.x;
        sprite->GetDrawParams().transform[2].y = position.y;
        // Without a tile engine the sprite exists but has no parent, which is why the destructor
        // checks for one.
        if (TTileEngine* tiles = link ? link->GetTileEngine() : nullptr)
            tiles->AddTopSprite(sprite);
    }
    if (!effect.IsEmpty() && link)
        link->StartEffect(EffectName(ticket), effect, position);
}

TClickMark::~TClickMark()
{
    if (sprite && sprite->GetParent())
        sprite->GetParent()->RemoveChild(sprite);
    // Whether or not one was started: only this ticket's effect goes.
    if (IClickMarkerLink* link = GetClickMarkerLink())
        link->KillEffect(EffectName(ticket));
    sprite.reset();
}

TClickMarker::TClickMarker() : m_checkmark(GetTexture("ui/checkmark")), m_pawprint(GetTexture("fx/pawprint"))
{
}

TClickMarker::~TClickMarker() = default;

// Clearing comes before queueing. With flag 4 the same owner can be queued again at a new point;
// without it, an owner already waiting or current is refused.
int TClickMarker::AddTarget(IDestination* owner, const TVec2& position, int flags, bool withMarks)
{
    if (flags & 4)
        ClearPlayerTargets();
    if (flags & 8)
        ClearPetTargets();
    // Has no effect together with flag 4, which has already emptied the current target.
    if ((flags & 16) && m_currentPlayer)
    {
        IClickMarkerLink* link = GetClickMarkerLink();
        if (link && link->IsGround(m_currentPlayer->owner))
            m_currentPlayer.reset();
        // Checked again, because the ground test just above may have dropped the target.
        if (m_currentPlayer && link && link->IsNPCDestination(m_currentPlayer->owner))
            m_currentPlayer.reset();
    }
    if (flags & 1)
        Queue(m_player, m_currentPlayer, owner, position, withMarks ? "ui/checkmark" : "",
              withMarks ? "fx/grab.lua" : "");
    // With flags 3 the player and the pet get targets with the same ticket, as the number only
    // moves on at the return.
    if (flags & 2)
        Queue(m_pet, m_currentPet, owner, position, withMarks ? "fx/pawprint" : "",
              withMarks ? "fx/paw.lua" : "");
    return m_nextTicket++;
}

void TClickMarker::Queue(TMarkList& queue, const std::unique_ptr<TClickMark>& current, IDestination* owner,
                         const TVec2& position, const TSharedString& texture, const TSharedString& effect)
{
    // The first target of an owner wins: a second one is ignored together with its new position.
    if (HasTargetFor(queue, current, owner))
        return;
    queue.push_back(std::make_unique<TClickMark>(m_nextTicket, owner, position, texture, effect));
}

// Counts the current target as well as the waiting ones, so an owner being walked to is not queued
// again behind itself.
bool TClickMarker::HasTargetFor(const TMarkList& queue, const std::unique_ptr<TClickMark>& current,
                                IDestination* owner)
{
    if (current && current->owner == owner)
        return true;
    for (const auto& mark : queue)
        if (mark->owner == owner)
            return true;
    return false;
}

namespace
{
// Each out argument may be null, and only those given are written.
bool FillTarget(const TClickMark* mark, int* ticket, IDestination** owner, TVec2* position)
{
    if (!mark)
        return false;
    if (ticket)
        *ticket = mark->ticket;
    if (owner)
        *owner = mark->owner;
    if (position)
        *position = mark->position;
    return true;
}
} // namespace

bool TClickMarker::GetPlayerTarget(int* ticket, IDestination** owner, TVec2* position) const
{
    return FillTarget(m_currentPlayer.get(), ticket, owner, position);
}

bool TClickMarker::GetPetTarget(int* ticket, IDestination** owner, TVec2* position) const
{
    return FillTarget(m_currentPet.get(), ticket, owner, position);
}

// An empty queue leaves the current target in place. Otherwise the move destroys the old current
// target and its mark, and the emptied front entry is then popped.
void TClickMarker::NextPlayerTarget()
{
    if (m_player.empty())
        return;
    m_currentPlayer = std::move(m_player.front());
    m_player.pop_front();
}

void TClickMarker::NextPetTarget()
{
    if (m_pet.empty())
        return;
    m_currentPet = std::move(m_pet.front());
    m_pet.pop_front();
}

// Looks only at the waiting queue; the current pet target is not considered.
IDestination* TClickMarker::PeekPetTarget() const
{
    return m_pet.empty() ? nullptr : m_pet.front()->owner;
}

bool TClickMarker::HasPlayerTargetFor(IDestination* owner) const
{
    return HasTargetFor(m_player, m_currentPlayer, owner);
}

bool TClickMarker::HasPetTargetFor(IDestination* owner) const
{
    return HasTargetFor(m_pet, m_currentPet, owner);
}

// Drops the current target only. Waiting targets stay, and pending money is not touched, unlike in
// ClearPlayerTargets.
void TClickMarker::RemovePlayerTarget()
{
    m_currentPlayer.reset();
}

void TClickMarker::ClearPetTarget()
{
    m_currentPet.reset();
}

void TClickMarker::ClearPlayerTargets()
{
    if (IClickMarkerLink* link = GetClickMarkerLink())
        link->ClearPendingMoney();
    m_player.clear();
    m_currentPlayer.reset();
}

void TClickMarker::ClearPetTargets()
{
    m_pet.clear();
    m_currentPet.reset();
}

// The pet keeps its current target and loses only those waiting behind it.
void TClickMarker::ClearPetQueue()
{
    m_pet.clear();
}

// Searches both current targets and both queues, since one owner may be a target of the player and
// the pet at once.
void TClickMarker::RemoveTargetsOf(IDestination* owner)
{
    if (m_currentPlayer && m_currentPlayer->owner == owner)
        m_currentPlayer.reset();
    if (m_currentPet && m_currentPet->owner == owner)
        m_currentPet.reset();
    const auto same = [owner](const std::unique_ptr<TClickMark>& mark) { return mark->owner == owner; };
    m_player.remove_if(same);
    m_pet.remove_if(same);
}

void TClickMarker::MovePlayerMark(float x, float y)
{
    // Targets queued without marks have no sprite, so for them the call does nothing.
    if (!m_currentPlayer || !m_currentPlayer->sprite)
        return;
    m_currentPlayer->sprite->GetDrawParams().transform[2].x = x;
    m_currentPlayer->sprite->GetDrawParams().transform[2].y = y;
}
