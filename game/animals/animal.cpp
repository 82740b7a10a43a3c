// The walking animal base: its sprites, walk, turn, animations with repeat counts, meter and hit test.
#include "animals/animal.h"

#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/petspecies.h"
#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "common/viewsize.h"
#include "core/render/enginefunctions.h"
#include "economy/collarmodifier.h"
#include "world/model/animatedmodelsprite.h"
#include "world/pathmover.h"
#include "world/tileengine.h"

#include <cmath>

using namespace TS50;

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Indexed by animation number, so the order here has to match the kAnim constants. GetAnimName
// fills both placeholders with the species' skeleton name.
const char* const kAnimFormats[TAnimal::kAnimCount] = {
    "3d/%s/anims/pet_%s_idle1",       "3d/%s/anims/pet_%s_walk",        "3d/%s/anims/pet_%s_happy",
    "3d/%s/anims/pet_%s_unhappy",     "3d/%s/anims/pet_%s_dig",         "3d/%s/anims/pet_%s_climb",
    "3d/%s/anims/pet_%s_unhappywalk", "3d/%s/anims/pet_%s_unhappyidle", "3d/%s/anims/pet_%s_call"};

// Null while no link is set; the constructor then adds none of its sprites to the world.
TTileEngine* WorldTiles()
{
    IAnimalLink* link = GetAnimalLink();
    return link ? link->GetTileEngine() : nullptr;
}

// A null texture name gives a sprite without a picture, which can still be placed and take part in
// the sprite tree.
TSpritePtr MakeSprite(const char* texture)
{
    return TSprite::Create(0, texture ? LoadTexture(texture) : TTexturePtr());
}

void DetachSprite(const TSpritePtr& sprite)
{
    if (sprite)
        if (TSprite* parent = sprite->GetParent())
            parent->RemoveChild(sprite);
}

// A meter part drawn from its top-left corner at (x, y) from the base's centre.
void PlaceMeterPart(const TSpritePtr& part, float x, float y)
{
    TDrawParams& params = part->GetDrawParams();
    params.flags |= kDrawRegistration;
    params.registration = TVec2(0.0f, 0.0f);
    // The offset goes into transform[2], while DrawMeter later writes the horizontal scale into
    // transform[0].x. With the registration at the left edge, the bar shrinks towards its left end
    // instead of its middle.
    params.transform[2].x = x;
    params.transform[2].y = y;
}

float TextureWidth(const TSpritePtr& sprite)
{
    return sprite && sprite->GetTexture() ? static_cast<float>(sprite->GetTexture()->GetWidth()) : 0.0f;
}

float TextureHeight(const TSpritePtr& sprite)
{
    return sprite && sprite->GetTexture() ? static_cast<float>(sprite->GetTexture()->GetHeight()) : 0.0f;
}
} // namespace

// The record may be null: the animal then has no species, gets no model here and shows an empty
// meter. ownsRecord decides whether the destructor deletes the record.
TAnimal::TAnimal(TAnimalStats* record, bool ownsRecord)
    : m_record(record), m_pathMover(std::make_unique<TPathMover>(WorldTiles())), m_ownsRecord(ownsRecord)
{
    IAnimalLink* link = GetAnimalLink();
    TTileEngine* tiles = WorldTiles();

    m_shadow = MakeSprite("3d/character_shadow");
    m_targetMarker = MakeSprite("ui/target");
    m_targetMarker->SetVisible(false);
    // As a child of the shadow, the marker moves with it and needs no placing of its own.
    m_shadow->AddChild(m_targetMarker);
    if (tiles)
        tiles->AddShadowSprite(m_shadow, false);

    const bool wild = m_record && m_record->IsWild();
    m_meterBase = MakeSprite(wild ? "ui/wildpet_meter_base" : "ui/pet_meter_base");
    m_meterBar = MakeSprite("ui/wildpet_meter_bar");
    m_meterExtra = MakeSprite(nullptr);
    m_meterLines = MakeSprite(wild ? "ui/wildpet_meter_lines" : nullptr);
    // Half sizes turn offsets from the base's top-left corner into offsets from its centre. For a
    // wild base of 60 x 20, the bar lands at (-30 + 3, -10 + 7) = (-27, -3).
    const float halfW = TextureWidth(m_meterBase) / 2.0f;
    const float halfH = TextureHeight(m_meterBase) / 2.0f;
    if (wild)
    {
        // Without the pictures the parts stay centred on the base.
        if (m_meterBase->GetTexture() && m_meterBar->GetTexture())
            PlaceMeterPart(m_meterBar, -halfW + 3.0f, -halfH + 7.0f);
        if (m_meterBase->GetTexture() && m_meterLines->GetTexture())
            PlaceMeterPart(m_meterLines, -halfW + 2.0f, -halfH + 6.0f);
    }
    else
    {
        PlaceMeterPart(m_meterBar, -halfW + 8.0f, -halfH + 3.0f);
        PlaceMeterPart(m_meterLines, -halfW + 27.0f, -halfH + 6.0f);
    }
    m_meterBase->AddChild(m_meterExtra);
    m_meterBase->AddChild(m_meterBar);
    m_meterBase->AddChild(m_meterLines);
    if (tiles)
        tiles->AddTopSprite(m_meterBase);

    // Without a species no model is loaded here, which is why the methods below test m_sprite
    // before using it.
    if (const TPetSpecies* species = GetSpecies())
    {
        // Skeleton "dog" with skin "brown" gives "3d/dog/pet_dog_brown".
        Load(TSharedString("3d/") + species->skeleton + "/pet_" + species->skeleton + "_" + species->skin);
        if (link)
            m_sprite->SetCamera(link->GetCharacterCamera());
        if (tiles)
            tiles->AddObjectSprite(m_sprite);
        TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
        if (const TAvatarTexture* texture =
                avatars->FindTexture(2, species->skeleton, species->skin, species->texture))
            avatars->ApplyLayeredTexture(texture, m_sprite->GetModel(), species->tints, 4);
        // Measured once here; HitTestAt shifts this rectangle to the animal's position, so turning
        // or changing animation does not alter the area that can be hit.
        m_sprite->GetScreenRect(m_hitRect, kViewWidth, kViewHeight);
    }

    SetMeterValue(m_record ? m_record->GetHappinessFraction() : 0.0f, false);
    // Every animation once, so each is loaded before it is needed; the last call leaves "idle1" looping.
    for (int n = 0; n < kAnimCount; ++n)
        PlayAnim(n, 0);
    PlayAnim(kAnimIdle1, -1);
}

// The shadow and meter sprites are taken from their parents first, because dropping the pointers
// here would not remove them from the parents' child lists. The record is deleted only if this
// animal owns it.
TAnimal::~TAnimal()
{
    DetachSprite(m_shadow);
    DetachSprite(m_meterBase);
    m_pathMover.reset();
    if (m_ownsRecord)
        delete m_record;
    m_record = nullptr;
    m_shadow.reset();
    m_targetMarker.reset();
    m_meterBase.reset();
    m_meterBar.reset();
    m_meterLines.reset();
    m_meterExtra.reset();
    Release();
}

const TPetSpecies* TAnimal::GetSpecies() const
{
    return m_record ? m_record->GetSpecies() : nullptr;
}

TVec2 TAnimal::GetPathDestination() const
{
    return m_pathMover->GetDestination();
}

// Advances the walk, picks the walk or idle animation from the outcome, then animates. A resting
// animal only animates: its path is kept and goes on once the rest ends.
int TAnimal::Update(int dtMs)
{
    if (m_resting)
    {
        Animate(dtMs);
        return kResting;
    }
    int result = kStanding;
    const int state = m_pathMover->GetState();
    if (state == TPathMover::kWalking || state == TPathMover::kSearching)
    {
        const TVec2 old = m_position;
        // A negative time is raised to 0 before the cast, since -5 as unsigned would become a step
        // of over four billion milliseconds.
        const int s = m_pathMover->Update(static_cast<unsigned>(dtMs > 0 ? dtMs : 0), GetSpeed(), m_position,
                                          0.0f, 0.0f, 1.0f);
        if (s == TPathMover::kArrived)
        {
            result = kArrived;
            // Clearing the state makes arrival a one-time result: unless a new walk starts, the
            // next call returns kStanding. Failure below works the same way.
            m_pathMover->ClearState();
        }
        else if (s == TPathMover::kStopped)
        {
            result = kWalkFailed;
            m_pathMover->ClearState();
        }
        else if (s == TPathMover::kWalking)
            result = kWalking;
        const TVec2 moved(m_position.x - old.x, m_position.y - old.y);
        // The heading comes from the distance really covered; a step without movement has no
        // direction and keeps the old one.
        if (moved.x != 0.0f || moved.y != 0.0f)
            m_targetYaw = GetHeadingAngle(moved);
        PlaceSprites();
    }
    const bool previous = m_walking;
    // An animal whose mover is searching for a path does not count as walking, so it shows its
    // idle animation while it waits.
    m_walking = result == kWalking && m_pathMover->GetState() != TPathMover::kSearching;
    // The walk animation is enforced on every update, but idle is played only when walking has
    // just ended. An animation started while the animal stands, such as a happy one, is therefore
    // not cut off.
    if (m_walking && !IsPlayingAnim(m_walkAnim))
        PlayAnim(m_walkAnim, -1);
    else if (!m_walking && previous)
        PlayAnim(m_idleAnim, -1);
    Animate(dtMs);
    return result;
}

void TAnimal::PlaceSprites()
{
    // A model carried by another sprite (a pet up a tree) leaves its shadow on the ground where it was.
    const TVec2 drawn = GetDrawnPosition();
    if (drawn.x == m_position.x && drawn.y == m_position.y)
        SetSpritePosition(m_shadow.get(), m_position);
    if (m_sprite)
    {
        SetSpritePosition(m_sprite.get(), m_position);
        // The layer follows the ground y, so animals are ordered by depth: y 350.8 gives layer
        // 350.
        m_sprite->SetLayer(static_cast<int32_t>(m_position.y));
    }
    UpdateMeterPosition();
}

float TAnimal::GetSpeed() const
{
    const float base = TPetLibrary::GetInstance()->GetBaseSpeed();
    return m_record ? m_record->ApplyCollars(kCollarStatMove, base) : base;
}

void TAnimal::Animate(int dtMs)
{
    if (m_yaw != m_targetYaw)
    {
        // Shifts the target by a full turn when that way round is shorter. From yaw 3.0 to -3.0
        // the target becomes about 3.28, a turn of 0.28 instead of 6.0.
        float t = m_targetYaw;
        if (t < m_yaw - kPi)
            t += kTwoPi;
        else if (t > m_yaw + kPi)
            t -= kTwoPi;
        const float dir = t < m_yaw ? -1.0f : 1.0f;
        m_yaw += dir * kTurnRate * static_cast<float>(dtMs) / 1000.0f;
        // Once the step passes the target, the yaw snaps to the unshifted value. This stops it
        // swinging back and forth and undoes the added full turn.
        if ((dir < 0.0f && t > m_yaw) || (dir > 0.0f && t < m_yaw))
            m_yaw = m_targetYaw;
    }
    if (!m_sprite)
        return;
    m_sprite->SetYaw(m_yaw);
    // A true result uses up one repeat. With 2 repeats, the count goes to 1, then 0, and the third
    // true result switches to "idle1"; a negative count never runs out.
    if (m_sprite->GetModel()->AdvanceAnimation(static_cast<float>(dtMs) / 1000.0f))
    {
        if (m_animRepeats == 0)
            PlayAnim(kAnimIdle1, -1);
        else if (m_animRepeats > 0)
            --m_animRepeats;
    }
}

// Gives an empty name when there is no species or the number is out of range, which also keeps the
// table lookup within bounds.
TSharedString TAnimal::GetAnimName(int number) const
{
    const TPetSpecies* species = GetSpecies();
    if (!species || number < 0 || number >= kAnimCount)
        return TSharedString();
    return TSharedString::Printf(kAnimFormats[number], species->skeleton.CStr(), species->skeleton.CStr());
}

// The repeat count is replaced even if the animation is already playing, but the animation itself
// is not restarted. Calling this with 0 on a looping animation thus lets it finish its current run
// and then fall back to "idle1".
void TAnimal::PlayAnim(int number, int repeats)
{
    m_animRepeats = repeats;
    if (!m_sprite)
        return;
    const TSharedString name = GetAnimName(number);
    TModelInstance* model = m_sprite->GetModel();
    if (model->GetAnimationName() != name)
        model->PlayAnimation(name, TAvatarLibrary::GetInstance()->GetAnimationFps(name));
}

void TAnimal::PlayIdle()
{
    PlayAnim(m_idleAnim, -1);
}

bool TAnimal::IsPlayingAnim(int number) const
{
    return m_sprite && m_sprite->GetModel()->GetAnimationName() == GetAnimName(number);
}

void TAnimal::SetIdleAnim(int number)
{
    // The check needs the old number, so it comes before the assignment. Only a running idle
    // animation is swapped at once; otherwise the new one is used the next time idle is played.
    if (IsPlayingAnim(m_idleAnim))
        PlayAnim(number, -1);
    m_idleAnim = number;
}

void TAnimal::SetWalkAnim(int number)
{
    if (IsPlayingAnim(m_walkAnim))
        PlayAnim(number, -1);
    m_walkAnim = number;
}

// Only starts the move and passes on the path mover's answer; the position changes in later calls
// to Update.
int TAnimal::WalkTo(const TVec2& target)
{
    m_destination = target;
    return m_pathMover->StartMove(m_position, target);
}

// Drops any walk in progress and moves the sprites at once. The animation is left alone, so
// MoveStraightTo can call this for every step without disturbing it.
void TAnimal::SetPosition(const TVec2& position)
{
    m_pathMover->ClearState();
    m_position = position;
    PlaceSprites();
    m_destination = position;
    m_walking = false;
}

// Moves in a straight line without the path mover and returns true once a call brings no movement.
// From x 0 to 10 at speed 100 with 200 ms, the step of 20 is cut to 10 and the result is false;
// the next call returns true. A step of zero length also returns true.
bool TAnimal::MoveStraightTo(int dtMs, const TVec2& target, float speed)
{
    TVec2 d(target.x - m_position.x, target.y - m_position.y);
    // Leaving here when practically at the target also keeps a zero vector from being normalized.
    if (std::fabs(d.x) < 0.01f && std::fabs(d.y) < 0.01f)
    {
        m_position = target;
        return true;
    }
    d.Normalize();
    const float step = static_cast<float>(dtMs) * speed / 1000.0f;
    TVec2 next(m_position.x + d.x * step, m_position.y + d.y * step);
    // Never past the target on either axis.
    if ((d.x > 0.0f && next.x > target.x) || (d.x < 0.0f && next.x < target.x))
        next.x = target.x;
    if ((d.y > 0.0f && next.y > target.y) || (d.y < 0.0f && next.y < target.y))
        next.y = target.y;
    const TVec2 old = m_position;
    SetPosition(next);
    const TVec2 moved(next.x - old.x, next.y - old.y);
    if (moved.x != 0.0f || moved.y != 0.0f)
        m_targetYaw = GetHeadingAngle(moved);
    return next.x == old.x && next.y == old.y;
}

void TAnimal::StopWalking()
{
    m_pathMover->ClearState();
    PlayAnim(m_idleAnim, -1);
    m_walking = false;
}

bool TAnimal::IsMoving() const
{
    // m_walking dates from the last Update; the mover's state also covers a walk that has begun
    // since then.
    return m_walking || m_pathMover->GetState() == TPathMover::kWalking;
}

void TAnimal::SetResting(bool resting)
{
    m_resting = resting;
    // Update leaves m_walking untouched during a rest, so an animal that was walking gets its walk
    // animation back afterwards.
    PlayAnim(resting || !m_walking ? m_idleAnim : m_walkAnim, -1);
}

void TAnimal::FaceDirection(const TVec2& direction)
{
    m_targetYaw = GetHeadingAngle(direction);
}

void TAnimal::WanderFrom(const TVec2& home)
{
    const TPetSpecies* species = GetSpecies();
    const int range = species ? species->wanderRange : 0;
    // A range below 1 means the species does not wander, and it must not reach RandomBelow as a
    // zero or negative bound.
    if (range < 1)
        return;
    // A range of 50 gives offsets from -50 to 49 on each axis, measured from home and not from the
    // current position, so repeated walks do not drift away.
    const int dx = static_cast<int>(RandomBelow(static_cast<uint32_t>(2 * range))) - range;
    const int dy = static_cast<int>(RandomBelow(static_cast<uint32_t>(2 * range))) - range;
    WalkTo(TVec2(home.x + static_cast<float>(dx), home.y + static_cast<float>(dy)));
}

void TAnimal::FacePlayersPet()
{
    IAnimalLink* link = GetAnimalLink();
    const TPet* pet = link && link->GetPlayer() ? link->GetPlayer()->GetPet() : nullptr;
    if (!pet)
        return;
    TVec2 d(pet->GetPosition().x - m_position.x, pet->GetPosition().y - m_position.y);
    // At the very same spot there is no direction to face, so the heading stays.
    if (d.x != 0.0f || d.y != 0.0f)
    {
        d.Normalize();
        FaceDirection(d);
    }
}

void TAnimal::UpdateMeterPosition()
{
    TVec2 at = GetDrawnPosition();
    // Half the shadow's height is added to y: a shadow 40 pixels high moves the meter by 20.
    if (m_shadow && m_shadow->GetTexture())
        at.y += static_cast<float>(m_shadow->GetTexture()->GetHeight()) / 2.0f;
    SetSpritePosition(m_meterBase.get(), at);
}

// With smooth set, only the target changes and UpdateMeter moves the bar there over time;
// otherwise the bar jumps.
void TAnimal::SetMeterValue(float value, bool smooth)
{
    m_meterTarget = value;
    if (!smooth)
    {
        m_meterShown = value;
        DrawMeter(value);
    }
}

void TAnimal::UpdateMeter(int dtMs)
{
    if (m_meterShown == m_meterTarget)
        return;
    // The bar moves by 1.0 per second, so going from 0.2 to 0.7 takes 500 ms. Clamping lands
    // exactly on the target, which lets the equality test above end the movement.
    const float step = static_cast<float>(dtMs) / 1000.0f;
    if (m_meterShown < m_meterTarget)
        m_meterShown = std::fmin(m_meterShown + step, m_meterTarget);
    else
        m_meterShown = std::fmax(m_meterShown - step, m_meterTarget);
    DrawMeter(m_meterShown);
}

void TAnimal::DrawMeter(float value)
{
    TDrawParams& params = m_meterBar->GetDrawParams();
    // The value is the bar's horizontal scale: 0.5 draws it at half width.
    params.transform[0].x = value;
    if (m_record && m_record->IsWild())
    {
        params.tint = TColor(0.0f, 1.0f, 0.0f, 1.0f);
        return;
    }
    // For animals that are not wild, the library's band picks the colour: 0 or less is green, 1 is
    // yellow and anything higher is red.
    const int band = TPetLibrary::GetInstance()->GetHappinessBand(value);
    params.tint = band <= 0 ? TColor(0.0f, 1.0f, 0.0f, 1.0f)
                            : (band == 1 ? TColor(1.0f, 1.0f, 0.0f, 1.0f) : TColor(1.0f, 0.0f, 0.0f, 1.0f));
}

void TAnimal::HideMeter(bool hide)
{
    m_meterBase->SetVisible(!hide);
}

bool TAnimal::IsMeterHidden() const
{
    return !m_meterBase->IsVisible();
}

void TAnimal::ShowTargetMarker(bool show)
{
    m_targetMarker->SetVisible(show);
}

bool TAnimal::IsTargetMarkerShown() const
{
    return m_targetMarker->IsVisible();
}

bool TAnimal::HitTest(const TPoint& point, float scale)
{
    return HitTestAt(point, scale, m_position);
}

bool TAnimal::HitTestAt(const TPoint& point, float scale, const TVec2& at) const
{
    TRect r = m_hitRect;
    // The shift comes before the scaling, so the rectangle grows around its centre at the animal's
    // place.
    r.Offset(static_cast<int>(at.x), static_cast<int>(at.y));
    ScaleRectAboutCenter(r, scale);
    return r.Contains(point);
}

// Adds the amount to the record's happiness and lets the meter glide to the new fraction. The two
// flags have no effect in this base version.
void TAnimal::OnHit(int amount, bool, bool)
{
    if (!m_record)
        return;
    m_record->AddHappiness(amount);
    SetMeterValue(m_record->GetHappinessFraction(), true);
}

bool IsInAnimalViewRect(const TVec2& position, const TVec2& viewTopLeft)
{
    const int vx = static_cast<int>(viewTopLeft.x);
    const int vy = static_cast<int>(viewTopLeft.y);
    const int x = static_cast<int>(position.x);
    const int y = static_cast<int>(position.y);
    // Lower bounds are included and upper ones are not. With the view at (0, 0), x may run from
    // -200 to 999 and y from -150 to 749.
    return vx - 200 <= x && x < vx + 1000 && vy - 150 <= y && y < vy + 750;
}
