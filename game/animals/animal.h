// The walking animal base of the pet, the wild animals and the stable's animals: model, shadow, meter, walk,
// turn and animations.
#pragma once

#include "characters/animatedcharacter.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

#include <memory>

class TAnimalStats;
class TPathMover;
struct TPetSpecies;

// An animal of the world at its feet's world point. It shows its model through the character camera on the
// depth-sorted object layer, its shadow (with the target marker on it) on the shadow layer and its meter on
// the top layer. Walks follow the tile grid through a path mover; MoveStraightTo walks without one.
class TAnimal : public TAnimatedCharacter
{
public:
    // The nine animations, numbered as the scripts pass them.
    enum
    {
        kAnimIdle1,
        kAnimWalk,
        kAnimHappy,
        kAnimUnhappy,
        kAnimDig,
        kAnimClimb,
        kAnimUnhappyWalk,
        kAnimUnhappyIdle,
        kAnimCall,
        kAnimCount
    };
    // Update's answers.
    enum
    {
        kStanding,
        kWalking,
        kArrived,
        kWalkFailed,
        kResting
    };
    static constexpr float kTurnRate = 12.566371f;

    // The record is deleted with the animal when it owns it.
    TAnimal(TAnimalStats* record, bool ownsRecord);
    virtual ~TAnimal();
    TAnimal(const TAnimal&) = delete;
    TAnimal& operator=(const TAnimal&) = delete;

    virtual int Update(int dtMs);
    // Whether the point lies in the hit rectangle at the animal's position, scaled about its centre.
    virtual bool HitTest(const TS50::TPoint& point, float scale);
    // The same test with the hit rectangle at another point of the world.
    bool HitTestAt(const TS50::TPoint& point, float scale, const TS50::TVec2& at) const;
    // The base adds the amount to the happiness and moves the meter toward it.
    virtual void OnHit(int amount, bool crit, bool miss);
    // A coo of the attacker landed on this animal: a miss, a dodge or damage less this animal's armour.
    void ReceiveCoo(TAnimal* attacker, bool crit);

    TAnimalStats* GetStats() const { return m_record; }
    // Null when the record names no species of the pet library.
    const TPetSpecies* GetSpecies() const;
    const TS50::TVec2& GetPosition() const { return m_position; }
    // Where the animal is drawn in the world: its position, unless another sprite carries its model.
    virtual TS50::TVec2 GetDrawnPosition() const { return m_position; }
    const TS50::TVec2& GetDestination() const { return m_destination; }
    TS50::TVec2 GetPathDestination() const;

    // Answers the path mover's state after the start.
    int WalkTo(const TS50::TVec2& target);
    void SetPosition(const TS50::TVec2& position);
    // True on arrival (within 0.01 on both axes) or when the step did not move.
    bool MoveStraightTo(int dtMs, const TS50::TVec2& target, float speed);
    void StopWalking();
    bool IsMoving() const;
    bool IsWalking() const { return m_walking; }
    float GetSpeed() const;
    void SetResting(bool resting);
    bool IsResting() const { return m_resting; }

    void SetFacing(float radians) { m_targetYaw = radians; }
    void FaceDirection(const TS50::TVec2& direction);
    float GetYaw() const { return m_yaw; }
    float GetTargetYaw() const { return m_targetYaw; }

    // repeats -1 loops, 0 plays once, k plays k + 1 times, then "idle1" loops. An animation already
    // playing keeps its time and only takes the new count.
    void PlayAnim(int number, int repeats);
    void PlayIdle();
    bool IsPlayingAnim(int number) const;
    void SetIdleAnim(int number);
    void SetWalkAnim(int number);
    int GetIdleAnim() const { return m_idleAnim; }
    int GetWalkAnim() const { return m_walkAnim; }
    int GetAnimRepeats() const { return m_animRepeats; }
    // The model file of the animation for this animal's skeleton; empty without a species.
    TS50::TSharedString GetAnimName(int number) const;
    // Turns toward the target facing and advances the model's animation.
    void Animate(int dtMs);

    void SetMeterValue(float value, bool smooth);
    void UpdateMeter(int dtMs);
    void HideMeter(bool hide);
    bool IsMeterHidden() const;
    float GetMeterShown() const { return m_meterShown; }
    float GetMeterTarget() const { return m_meterTarget; }
    void ShowTargetMarker(bool show);
    bool IsTargetMarkerShown() const;

    void AddIncoming(int delta) { m_incomingCoos += delta; }
    int GetIncomingCount() const { return m_incomingCoos; }

    const TS50::TRect& GetHitRect() const { return m_hitRect; }
    const TS50::TSpritePtr& GetShadow() const { return m_shadow; }
    const TS50::TSpritePtr& GetTargetMarker() const { return m_targetMarker; }
    const TS50::TSpritePtr& GetMeterBase() const { return m_meterBase; }
    const TS50::TSpritePtr& GetMeterBar() const { return m_meterBar; }
    const TS50::TSpritePtr& GetMeterLines() const { return m_meterLines; }
    TPathMover* GetPathMover() const { return m_pathMover.get(); }

protected:
    // A walk toward a random point within the species' "wanderrange" of home, each axis drawn on its own; a
    // range below one pixel has nowhere to go and the animal keeps its spot.
    void WanderFrom(const TS50::TVec2& home);
    // Turns toward the player's pet, when there is one and it stands elsewhere.
    void FacePlayersPet();
    void UpdateMeterPosition();
    void DrawMeter(float value);
    // The model and shadow at the position, the model's sort layer its y.
    void PlaceSprites();

    TAnimalStats* m_record;
    TS50::TRect m_hitRect;
    float m_meterShown = 0.0f;
    float m_meterTarget = 0.0f;
    TS50::TVec2 m_position;
    TS50::TVec2 m_destination;
    std::unique_ptr<TPathMover> m_pathMover;
    TS50::TSpritePtr m_shadow;
    TS50::TSpritePtr m_targetMarker;
    TS50::TSpritePtr m_meterBase;
    TS50::TSpritePtr m_meterLines;
    TS50::TSpritePtr m_meterBar;
    TS50::TSpritePtr m_meterExtra;
    bool m_walking = false;
    bool m_ownsRecord;
    bool m_resting = false;
    int m_animRepeats = -1;
    float m_yaw = 0.0f;
    float m_targetYaw = 0.0f;
    int m_walkAnim = kAnimWalk;
    int m_idleAnim = kAnimIdle1;
    int m_incomingCoos = 0;
};

// Whether an animal standing at the world point is near enough to the view, given by its top-left world
// point, to be drawn: a band of 200 pixels left, 150 above and a little more right of and below the 800 x 600
// view. Both points are truncated to whole pixels.
bool IsInAnimalViewRect(const TS50::TVec2& position, const TS50::TVec2& viewTopLeft);
