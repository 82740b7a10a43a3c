// The player's set-up as a new player, the avatar's reload after a change of clothes, and the portrait and
// social photo rendered off screen.
#include "characters/player.h"

#include "characters/avatarlibrary.h"
#include "characters/characterlink.h"
#include "core/base/application.h"
#include "core/base/log.h"
#include "core/files/xmlnode.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/camerasettings.h"

using namespace TS50;
using TS34::TXmlNode;

// What posing changes on a sprite, to be put back afterwards.
struct TPlayer::TPose
{
    std::shared_ptr<TAnimatedModelSprite> sprite;
    TMat3 transform;
    float yaw = 0.0f;
    TCameraSettings* camera = nullptr;
};

namespace
{
// Posing for a picture: the idle pose facing the viewer, through the camera at the point; the animation
// state, yaw, transform and camera are kept in the pose.
void PoseSprite(const std::shared_ptr<TAnimatedModelSprite>& sprite, const TSharedString& idle, float speed,
                TCameraSettings* camera, const TVec2& at, TMat3& transform, float& yaw,
                TCameraSettings*& saved)
{
    sprite->GetModel()->StoreAnimation();
    if (!idle.IsEmpty())
        sprite->GetModel()->PlayAnimation(idle, speed);
    yaw = sprite->GetYaw();
    sprite->SetYaw(0.0f);
    saved = sprite->GetCamera();
    sprite->SetCamera(camera);
    transform = sprite->GetDrawParams().transform;
    SetSpritePosition(sprite.get(), at);
}

void UnposeSprite(const std::shared_ptr<TAnimatedModelSprite>& sprite, const TMat3& transform, float yaw,
                  TCameraSettings* camera)
{
    sprite->GetDrawParams().transform = transform;
    sprite->SetYaw(yaw);
    sprite->GetModel()->RestoreAnimation();
    sprite->SetCamera(camera);
}

// Draws into the whole target under its own viewport; false when drawing into it cannot begin.
template <class TDraw> bool DrawInto(const TTexturePtr& target, int mode, TDraw draw)
{
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer || !target)
        return false;
    const TRect all(0, 0, target->GetWidth(), target->GetHeight());
    renderer->PushViewport(all);
    renderer->PushClipRect(all);
    const bool began = TRenderer_BeginRenderTarget(mode, target);
    if (began)
    {
        draw(renderer);
        renderer->EndRenderTarget();
    }
    renderer->PopClipRect();
    renderer->PopViewport();
    return began;
}

// Whether any pixel of the picture is not fully transparent; a picture that cannot be read counts as drawn.
bool ShowsAnything(const TTexturePtr& picture)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!picture->Lock(&pixels, &pitch, 1))
        return true;
    bool found = false;
    for (int32_t y = 0; y < picture->GetHeight() && !found; ++y)
        for (int32_t x = 0; x < picture->GetWidth() && !found; ++x)
            found = (pixels[size_t(y) * size_t(pitch) + size_t(x)] >> 24) != 0;
    picture->Unlock();
    return found;
}

TCameraSettings* CharacterCamera()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetCharacterCamera() : nullptr;
}
} // namespace

void TPlayer::Pose(TPose& pose, TCameraSettings* camera, const TVec2& at)
{
    pose.sprite = m_sprite;
    if (!m_sprite)
        return;
    SetEyesOpen(true);
    PoseSprite(m_sprite, GetActionAnimationName(GetGender(), kActionIdle), 1.0f, camera, at, pose.transform,
               pose.yaw, pose.camera);
}

void TPlayer::Unpose(const TPose& pose)
{
    if (pose.sprite)
        UnposeSprite(pose.sprite, pose.transform, pose.yaw, pose.camera ? pose.camera : CharacterCamera());
}

bool TPlayer::SetUpNewPlayer()
{
    TXmlNode document;
    ParseXmlFile("config/newcharacter.xml", document);
    // The file is the "newuser" element itself; one wrapped in an outer element is read the same way.
    const TXmlNode* newUser = document.FindChild("newuser");
    for (size_t i = 0; !newUser && i < document.GetChildCount(); ++i)
        newUser = document.GetChild(i)->FindChild("newuser");
    if (!newUser)
    {
        LogMessage(
            "Error: config/newcharacter.xml has no \"newuser\" element; the new player's set-up waits");
        return false;
    }
    ICharacterLink* link = GetCharacterLink();
    if (!link)
        return true;
    for (size_t i = 0; i < newUser->GetChildCount(); ++i)
    {
        const TXmlNode* child = newUser->GetChild(i);
        if (child->GetName() == "pet")
        {
            if (link->AddStartingPet(child->GetChildValue("species")))
                CreatePet(link->GetStable());
        }
        else if (child->GetName() == "money")
            link->SetStartingMoney(child->GetValue().ToInt());
        else if (child->GetName() == "inventory")
            link->AddStartingItem(child->GetChildValue("item"), child->GetChildValue("count").ToInt());
    }
    return true;
}

void TPlayer::ReloadAvatar()
{
    m_clothesChangeTime = GetTimer();
    TOutfit outfit;
    TAvatarLibrary::LoadOutfit("player", outfit);
    outfit.gender = outfit.gender == 1 ? 1 : 0;
    SetGender(outfit.gender);
    Dress(outfit);
    PlayAction(kActionIdle, -1);
    if (m_sprite)
        m_sprite->GetScreenRect(m_screenRect, 800, 600);
    RenderPlayerIcon();
}

void TPlayer::RenderPlayerIcon()
{
    TTexturePtr work = CreateTexture(kIconWorkSize, kIconWorkSize, true, 1);
    if (!work)
        return;
    ICharacterLink* link = GetCharacterLink();
    TPose pose;
    Pose(pose, link ? link->GetPlayerIconCamera() : nullptr,
         TVec2(kIconWorkSize / 2.0f, static_cast<float>(kIconWorkSize)));
    FillRenderTarget(work, TColor(0.0f, 0.0f, 0.0f, 0.0f));
    const std::shared_ptr<TAnimatedModelSprite> sprite = m_sprite;
    if (!DrawInto(work, 3,
                  [&](TRenderer*)
                  {
                      if (sprite)
                          sprite->Draw(TDrawParams(), -1);
                  }))
        work.reset();
    Unpose(pose);
    if (!work)
        return;
    if (!m_iconTexture)
        m_iconTexture = CreateTexture(kIconSize, kIconSize, true, 1);
    if (!m_iconTexture)
        return;
    FillRenderTarget(m_iconTexture, TColor(0.0f, 0.0f, 0.0f, 0.0f));
    if (!DrawInto(m_iconTexture, 3,
                  [&](TRenderer* renderer)
                  {
                      TRender2dScope scope(renderer);
                      work->DrawAt(0.0f, 0.0f, 1.0f, 0.5f, 0.0f, kDrawRegistration);
                  }))
        m_iconTexture.reset();
}

bool TPlayer::CreateSocialPhoto()
{
    TTexturePtr work = CreateTexture(800, 600, true, 1);
    TCameraSettings camera;
    camera.Load("facebook/extra/facebookcamera.xml");
    if (!work)
        return false;
    TPose pose;
    Pose(pose, &camera, TVec2(400.0f, 600.0f));
    // Without a pet the photo shows the player alone.
    std::shared_ptr<TAnimatedModelSprite> petSprite = m_pet ? m_pet->GetSprite() : nullptr;
    TMat3 petTransform;
    float petYaw = 0.0f;
    TCameraSettings* petCamera = nullptr;
    // The pet's idle plays on its model only, after its animation was stored, so the walk or dig it was
    // playing goes on afterwards as if nothing happened.
    if (petSprite)
    {
        const TSharedString idle = m_pet->GetIdleAnimName();
        const TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
        PoseSprite(petSprite, idle, avatars ? avatars->GetAnimationFps(idle) : 1.0f, &camera,
                   TVec2(100.0f, 600.0f), petTransform, petYaw, petCamera);
    }
    FillRenderTarget(work, TColor(0.0f, 0.0f, 0.0f, 0.0f));
    const std::shared_ptr<TAnimatedModelSprite> sprite = m_sprite;
    if (!DrawInto(work, 3,
                  [&](TRenderer* renderer)
                  {
                      TRender2dScope scope(renderer);
                      if (sprite)
                          sprite->Draw(TDrawParams(), -1);
                      if (petSprite)
                          petSprite->Draw(TDrawParams(), -1);
                  }))
        work.reset();
    Unpose(pose);
    if (petSprite)
        UnposeSprite(petSprite, petTransform, petYaw, petCamera ? petCamera : CharacterCamera());
    if (!work)
        return false;
    // A camera that sees nothing of the figures would post the bare background.
    if (!ShowsAnything(work))
    {
        LogMessage(
            "The social photo shows nothing of the player or the pet; facebook/extra/facebookcamera.xml "
            "frames nothing: no photo saved.");
        return false;
    }
    TTexturePtr photo = CreateTexture(400, 300, true, 1);
    if (!photo)
        return false;
    FillRenderTarget(photo, TColor(0.0f, 0.0f, 0.0f, 1.0f));
    const TTexturePtr background = LoadTexture("facebook/game/facebook_background");
    if (!DrawInto(photo, 1,
                  [&](TRenderer* renderer)
                  {
                      TRender2dScope scope(renderer);
                      if (background && EnsureAssetLoaded(background))
                          background->DrawAt(200.0f, 150.0f, 1.0f, 1.0f, 0.0f, 0);
                      work->DrawAt(0.0f, 0.0f, 1.0f, 0.5f, 0.0f, kDrawRegistration);
                  }))
        return false;
    return photo->Save("user:facebook.jpg", 1.0f);
}
