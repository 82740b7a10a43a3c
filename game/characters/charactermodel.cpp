// The character model holder: one model sprite and its blinking eyes.
#include "characters/charactermodel.h"

#include "characters/avatarlibrary.h"
#include "world/model/animatedmodelsprite.h"

using namespace TS50;

// Keeps one shared sprite and runs its blink from a countdown. Load switches blinking off, so
// SetEyeMeshes has to follow it before UpdateBlink does anything. UpdateBlink then picks the next
// eye state, asks the avatar library how long it lasts and passes it to SetEyesOpen, which shows
// and hides the two meshes.
TCharacterModel::TCharacterModel() = default;

TCharacterModel::~TCharacterModel()
{
    Release();
}

std::shared_ptr<TAnimatedModelSprite> TCharacterModel::GetSprite() const
{
    return m_sprite;
}

bool TCharacterModel::IsVisible() const
{
    return m_sprite && m_sprite->IsVisible();
}

void TCharacterModel::SetVisible(bool visible)
{
    if (m_sprite)
        m_sprite->SetVisible(visible);
}

void TCharacterModel::Load(const TSharedString& model)
{
    m_sprite = TAnimatedModelSprite::Create(0, model);
    m_blinking = false;
    m_eyesOpen = true;
    m_blinkTimer = 0;
}

void TCharacterModel::Release()
{
    // The parent is reached through the sprite, so this has to come before the reset.
    if (m_sprite)
        if (TSprite* parent = m_sprite->GetParent())
            parent->RemoveChild(m_sprite);
    m_sprite.reset();
}

void TCharacterModel::SetEyeMeshes(int openMesh, int closedMesh)
{
    m_openEyeMesh = openMesh;
    m_closedEyeMesh = closedMesh;
    m_blinking = true;
}

void TCharacterModel::SetEyesOpen(bool open)
{
    if (!m_blinking)
        return;
    m_eyesOpen = open;
    if (!m_sprite)
        return;
    TModelInstance* model = m_sprite->GetModel();
    // An id of 0 names no mesh, so a face without closed lids blinks by hiding its open eyes.
    if (m_openEyeMesh)
        model->SetMeshVisible(m_openEyeMesh, open);
    if (m_closedEyeMesh)
        model->SetMeshVisible(m_closedEyeMesh, !open);
}

void TCharacterModel::UpdateBlink(int elapsedMs)
{
    if (!m_blinking)
        return;
    m_blinkTimer -= elapsedMs;
    if (m_blinkTimer > 0)
        return;
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    const bool open = !m_eyesOpen;
    // The timer is set afresh and the overshoot dropped: with 10 ms left, a 500 ms frame still
    // flips the eyes once.
    m_blinkTimer = open ? avatars->GetEyeOpenTime() : avatars->GetEyeClosedTime();
    SetEyesOpen(open);
}
