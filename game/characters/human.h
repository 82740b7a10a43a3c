// The walking 3D person of the world: walks over the grid, turns, casts a shadow and plays body actions.
#pragma once

#include "characters/animatedcharacter.h"
#include "characters/outfit.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

#include <memory>

class TPathMover;
class TTileEngine;

// The ten body actions, played with a loop count: -1 endless, 0 once, n that many more times.
enum
{
    kActionIdle,
    kActionWalk,
    kActionHarvest,
    kActionWaterPlant,
    kActionCraft,
    kActionLaugh,
    kActionWave,
    kActionCheer,
    kActionClapping,
    kActionUnhappy,
    kActionCount
};

// The animation of the body action; a gender other than 1 counts as female and an action outside 0..9 as
// idle, so saved or scripted values never index outside the table.
TS50::TSharedString GetActionAnimationName(int gender, int action);

// Stands at its feet's world point; its sprite sorts by the feet's y so that humans lower down the screen
// draw in front. Operations on the model do nothing until a model is loaded.
class THuman : public TAnimatedCharacter
{
public:
    // UpdateMovement's answers.
    enum
    {
        kMoveIdle,
        kMoveWalking,
        kMoveArrived,
        kMoveStopped
    };
    // The turning rate, radians per second.
    static constexpr float kTurnRate = 12.566371f;

    // The walk follows the tile engine's grid; the shadow lies in its shadow layer. Both may be null.
    explicit THuman(TTileEngine* tiles);
    virtual ~THuman();
    THuman(const THuman&) = delete;
    THuman& operator=(const THuman&) = delete;

    virtual void SetPosition(const TS50::TVec2& position);
    virtual void WalkTo(const TS50::TVec2& target);
    virtual int UpdateMovement(unsigned dtMs, bool* wrapped = nullptr);
    // The player walks at his pet's pace.
    virtual float GetMoveSpeed();
    virtual void Stop();
    virtual float GetActionFps(int action);

    const TS50::TVec2& GetPosition() const { return m_position; }
    int GetGender() const { return m_gender; }
    void SetGender(int gender) { m_gender = gender; }
    bool IsWalking() const { return m_walking; }
    bool IsTurning() const { return m_facing != m_targetFacing; }
    TS50::TVec2 GetGoalPosition() const;
    TS50::TVec2 GetPointAhead(float distance) const;
    void SetMoveEasing(bool easeOut, bool easeIn);
    bool GetEaseOut() const { return m_easeOut; }
    bool GetEaseIn() const { return m_easeIn; }
    // A walk in progress ends within 50 more pixels.
    void CapRemainingWalk();
    void PlayAction(int action, int loops);
    bool IsPlayingAction(int action) const;
    TS50::TSharedString GetCurrentAnimationName() const;
    int GetActionLoops() const { return m_actionLoops; }
    void FaceDirection(const TS50::TVec2& direction);
    void SetTargetFacing(float yaw) { m_targetFacing = yaw; }
    void SetFacing(float yaw);
    float GetFacing() const { return m_facing; }
    float GetTargetFacing() const { return m_targetFacing; }
    void SetToolPart(const TClothingPart& part) { *m_toolPart = part; }
    const TClothingPart& GetToolPart() const { return *m_toolPart; }
    void ShowTool(bool show);
    void Dress(const TOutfit& outfit);
    int GetHeldMesh() const { return m_heldMesh; }
    int GetToolMesh() const { return m_toolMesh; }
    const TS50::TSpritePtr& GetShadow() const { return m_shadow; }
    TPathMover* GetPathMover() const { return m_pathMover.get(); }
    // The point the last walk was asked to reach (the walk may end short of it).
    TS50::TVec2 GetWalkTarget() const { return m_goal; }

protected:
    TTileEngine* m_tiles;

private:
    void PlaceSprites();

    TS50::TVec2 m_position;
    TS50::TVec2 m_goal;
    std::unique_ptr<TPathMover> m_pathMover;
    TS50::TSpritePtr m_shadow;
    bool m_walking = false;
    float m_facing = 0.0f;
    float m_targetFacing = 0.0f;
    int m_gender = 1;
    int m_actionLoops = -1;
    std::unique_ptr<TClothingPart> m_toolPart;
    int m_heldMesh = 0;
    int m_toolMesh = 0;
    bool m_easeOut = false;
    bool m_easeIn = false;
};
