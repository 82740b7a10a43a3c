// The walking human: grid walks with eases, smooth turning, the shadow under its feet and its body actions.
#include "characters/human.h"

#include "characters/avatarlibrary.h"
#include "characters/characterlink.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "core/render/enginefunctions.h"
#include "world/model/animatedmodelsprite.h"
#include "world/pathmover.h"
#include "world/tileengine.h"

#include <cmath>

using namespace TS50;

namespace
{
// Walks, turns and animates a human. WalkTo starts the path mover, and each UpdateMovement call
// lets it advance the position, takes the wanted facing from the step made, turns towards it,
// advances the animation and then picks walk or idle. SetPosition and Stop clear the mover's
// state. Dress needs a loaded sprite and stores the mesh ids that blinking and ShowTool use later.
constexpr float kPi = 3.14159265f;
// The pace of a human without a pet to set it, pixels per second.
constexpr float kDefaultWalkSpeed = 150.0f;

// Rows follow the action numbers; the first column is for the female body, the second for the
// male.
const char* const kActionNames[kActionCount][2] = {
    {"3d/avatar/anims/f_skin_naked_idle1", "3d/avatar/anims/m_skin_naked_idle1"},
    {"3d/avatar/anims/f_skin_naked_walk", "3d/avatar/anims/m_skin_naked_walk"},
    {"3d/avatar/anims/f_skin_naked_harvest", "3d/avatar/anims/m_skin_naked_harvest"},
    {"3d/avatar/anims/f_skin_naked_waterplant", "3d/avatar/anims/m_skin_naked_waterplant"},
    {"3d/avatar/anims/f_skin_naked_craft", "3d/avatar/anims/m_skin_naked_craft"},
    {"3d/avatar/anims/f_skin_naked_laugh", "3d/avatar/anims/m_skin_naked_laugh"},
    // The male body has no animations of its own for these.
    {"3d/avatar/anims/f_skin_naked_wave", "3d/avatar/anims/f_skin_naked_wave"},
    {"3d/avatar/anims/f_skin_naked_cheer", "3d/avatar/anims/f_skin_naked_cheer"},
    {"3d/avatar/anims/f_skin_naked_clapping", "3d/avatar/anims/f_skin_naked_clapping"},
    {"3d/avatar/anims/f_skin_naked_unhappy", "3d/avatar/anims/f_skin_naked_unhappy"},
};

float WorldFloat(const char* key, float defaultValue)
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetGlobalFloat(key, defaultValue) : defaultValue;
}
} // namespace

TSharedString GetActionAnimationName(int gender, int action)
{
    // An unknown action becomes idle, which keeps the index inside the table.
    if (action < 0 || action >= kActionCount)
        action = kActionIdle;
    return kActionNames[action][gender == 1 ? 1 : 0];
}

THuman::THuman(TTileEngine* tiles)
    : m_tiles(tiles), m_pathMover(std::make_unique<TPathMover>(tiles)),
      m_shadow(TSprite::Create(0, LoadTexture("3d/character_shadow"))),
      m_toolPart(std::make_unique<TClothingPart>("dynamicitem"))
{
    if (m_tiles)
        m_tiles->AddShadowSprite(m_shadow, false);
}

THuman::~THuman()
{
    m_toolPart.reset();
    m_pathMover.reset();
    // The shadow is a sprite of its own and has to leave its parent here, as Release detaches only
    // the model sprite.
    if (m_shadow)
        if (TSprite* parent = m_shadow->GetParent())
            parent->RemoveChild(m_shadow);
    m_shadow.reset();
    Release();
}

void THuman::PlaceSprites()
{
    if (m_sprite)
    {
        SetSpritePosition(m_sprite.get(), m_position);
        // The sort layer follows the vertical position, so it has to be set on every move: y 312.7
        // gives layer 312.
        m_sprite->SetLayer(static_cast<int32_t>(m_position.y));
    }
    SetSpritePosition(m_shadow.get(), m_position);
}

void THuman::SetPosition(const TVec2& position)
{
    // Ends a walk under way, which would otherwise carry on from the new place at the next update.
    m_pathMover->ClearState();
    m_position = position;
    PlaceSprites();
    m_goal = position;
    m_walking = false;
}

void THuman::WalkTo(const TVec2& target)
{
    m_goal = target;
    const int state = m_pathMover->StartMove(m_position, target);
    if (state == TPathMover::kWalking || state == TPathMover::kSearching)
        m_walking = true;
    // Searching at once holds for a single start; a caller has to ask for it again before the next
    // walk.
    m_pathMover->SetSearchAtOnce(false);
}

int THuman::UpdateMovement(unsigned dtMs, bool* wrapped)
{
    int result = kMoveIdle;
    const int walkState = m_pathMover->GetState();
    if (walkState == TPathMover::kWalking || walkState == TPathMover::kSearching)
    {
        // An easing that is switched off passes a distance of 0.
        const float easeStart = m_easeOut ? WorldFloat("moveeaseoutdist", 0.0f) : 0.0f;
        const float easeEnd = m_easeIn ? WorldFloat("moveeaseindist", 0.0f) : 0.0f;
        const float minimum = WorldFloat("moveeaseminspeed", 1.0f);
        const TVec2 before = m_position;
        const int state = m_pathMover->Update(dtMs, GetMoveSpeed(), m_position, easeStart, easeEnd, minimum);
        if (state == TPathMover::kArrived || state == TPathMover::kStopped)
        {
            result = state == TPathMover::kArrived ? kMoveArrived : kMoveStopped;
            // Clearing the state makes the arrival or stop a one-time result; the next call finds
            // no walk and returns kMoveIdle.
            m_pathMover->ClearState();
        }
        else if (state == TPathMover::kWalking || state == TPathMover::kSearching)
            result = kMoveWalking;
        const TVec2 moved(m_position.x - before.x, m_position.y - before.y);
        // The facing comes from the step really made, so it follows the bends of the path, and a
        // frame without movement keeps the last heading.
        if (moved.x != 0.0f || moved.y != 0.0f)
            m_targetFacing = GetHeadingAngle(moved);
        PlaceSprites();
    }

    if (m_facing != m_targetFacing)
    {
        // The short way round: the target is moved by a turn to lie within pi of the facing.
        float target = m_targetFacing;
        // With a facing of 3.0 and a target of -3.0, the target becomes about 3.28, so the human
        // turns by 0.28 instead of 6.0 the other way.
        if (target < m_facing - kPi)
            target += 2.0f * kPi;
        else if (target > m_facing + kPi)
            target -= 2.0f * kPi;
        const float direction = m_facing > target ? -1.0f : 1.0f;
        m_facing += direction * kTurnRate * static_cast<float>(dtMs) / 1000.0f;
        // A step past the target ends on m_targetFacing itself, not on the shifted copy. This
        // stops swinging around the target and undoes the added turn: 3.28 ends as -3.0.
        if ((direction > 0.0f && m_facing > target) || (direction < 0.0f && m_facing < target))
            m_facing = m_targetFacing;
    }

    bool didWrap = false;
    if (m_sprite)
    {
        m_sprite->SetYaw(m_facing);
        didWrap = m_sprite->GetModel()->AdvanceAnimation(static_cast<float>(dtMs) / 1000.0f);
    }
    if (wrapped)
        *wrapped = didWrap;

    m_walking = result == kMoveWalking;
    if (m_sprite)
    {
        // Walking replaces any other action. Calling this every frame does not restart the clip,
        // because PlayAction leaves a running animation alone.
        if (m_walking)
            PlayAction(kActionWalk, -1);
        else if (IsPlayingAction(kActionWalk))
            PlayAction(kActionIdle, -1);
        else if (didWrap)
        {
            // The count is of repeats after the first run: with 2, the first two wraps count down
            // to 0 and the third returns to idle, so the clip plays three times. A negative count
            // matches neither branch and repeats until another action is played.
            if (m_actionLoops > 0)
                --m_actionLoops;
            else if (m_actionLoops == 0)
                PlayAction(kActionIdle, -1);
        }
    }
    UpdateBlink(static_cast<int>(dtMs));
    return result;
}

float THuman::GetMoveSpeed()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetPlayerPetSpeed(kDefaultWalkSpeed) : kDefaultWalkSpeed;
}

void THuman::Stop()
{
    m_walking = false;
    m_pathMover->ClearState();
    PlayAction(kActionIdle, -1);
}

float THuman::GetActionFps(int action)
{
    return TAvatarLibrary::GetInstance()->GetAnimationFps(GetActionAnimationName(m_gender, action));
}

TVec2 THuman::GetGoalPosition() const
{
    // m_walking is checked first, so a standing human answers with its own position and not with
    // the mover's destination.
    return m_walking ? m_pathMover->GetDestination() : m_position;
}

TVec2 THuman::GetPointAhead(float distance) const
{
    return m_walking ? m_pathMover->PointAlongPath(distance) : m_position;
}

void THuman::SetMoveEasing(bool easeOut, bool easeIn)
{
    m_easeOut = easeOut;
    m_easeIn = easeIn;
}

void THuman::CapRemainingWalk()
{
    m_pathMover->SetDistanceBudget(50.0f);
}

void THuman::PlayAction(int action, int loops)
{
    // Only watering shows the tool; every other action brings back the held piece.
    ShowTool(action == kActionWaterPlant);
    // Stored before the animation check, so repeating the running action can extend or shorten it.
    m_actionLoops = loops;
    if (!m_sprite)
        return;
    const TSharedString animation = GetActionAnimationName(m_gender, action);
    TModelInstance* model = m_sprite->GetModel();
    // Playing an action again only changes its loops.
    if (model->GetAnimationName() != animation)
        model->PlayAnimation(animation, GetActionFps(action));
}

bool THuman::IsPlayingAction(int action) const
{
    return m_sprite && m_sprite->GetModel()->GetAnimationName() == GetActionAnimationName(m_gender, action);
}

TSharedString THuman::GetCurrentAnimationName() const
{
    return m_sprite ? m_sprite->GetModel()->GetAnimationName() : TSharedString();
}

void THuman::FaceDirection(const TVec2& direction)
{
    // Sets only the target; UpdateMovement turns the body there over the following frames.
    m_targetFacing = GetHeadingAngle(direction);
}

void THuman::SetFacing(float yaw)
{
    // Both angles are set, so the human snaps round and no turn follows.
    m_facing = m_targetFacing = yaw;
    if (m_sprite)
        m_sprite->SetYaw(yaw);
}

void THuman::ShowTool(bool show)
{
    if (!m_sprite)
        return;
    TModelInstance* model = m_sprite->GetModel();
    // The held piece and the tool share the hand, so one is hidden when the other shows. Without a
    // tool mesh, showing the tool just empties the hand.
    if (m_heldMesh)
        model->SetMeshVisible(m_heldMesh, !show);
    if (m_toolMesh)
        model->SetMeshVisible(m_toolMesh, show);
}

void THuman::Dress(const TOutfit& outfit)
{
    if (!m_sprite)
        return;
    TModelInstance* model = m_sprite->GetModel();
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    int meshIds[kOutfitSlots] = {};
    avatars->DressModel(model, outfit, meshIds);
    // Needs the ids DressModel has just filled in. It runs before the blink mesh and the tool are
    // added, so neither of them can block a slot here.
    avatars->HideBlockedMeshes(model, meshIds);
    // The closed lids take the skin's first tint, so they match the face.
    const int closedEyes = avatars->AddBlinkMesh(model, outfit.gender, outfit.parts[kOutfitSkin].tints[0]);
    SetEyeMeshes(meshIds[kOutfitEyes], closedEyes);
    m_heldMesh = meshIds[kOutfitHeld];
    if (m_toolPart->model.IsEmpty())
    {
        m_toolMesh = 0;
        return;
    }
    // The tool is added as a second mesh in the held slot, next to the outfit's own piece. That
    // piece is hidden here so the two do not overlap, until the next PlayAction chooses between
    // them.
    m_toolMesh = avatars->ApplyPart(model, outfit.gender, kOutfitHeld, *m_toolPart);
    if (m_heldMesh)
        model->SetMeshVisible(m_heldMesh, false);
}
