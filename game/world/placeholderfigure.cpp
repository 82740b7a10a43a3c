// Stand-in for the walking people of a later issue: the sample female figure, dressed and idling in the world.
#include "world/placeholderfigure.h"

#include "world/tileengine.h"

using namespace TS50;

namespace
{
// The sample body's layers and the parts it wears, as the avatar library will name them.
struct TPart
{
    const char* mesh;
    const char* layers[2];
    TColor tint;
};
const TPart kParts[] = {
    {"3d/avatar/f_skin_naked",
     {"3d/avatar/textures/f_skin_naked_generic_0_skin.png", "3d/avatar/textures/f_skin_naked_generic_1.png"},
     TColor(0.9f, 0.7f, 0.55f, 1.0f)},
    {"3d/avatar/f_eyes_generic", {"3d/avatar/textures/f_eyes_generic_def_0.png", nullptr}, TColor(-1, 0, 0, 1)},
    {"3d/avatar/f_mouth_smile", {"3d/avatar/textures/f_mouth_smile_def_0.png", nullptr}, TColor(-1, 0, 0, 1)},
    {"3d/avatar/f_eyebrows_basic", {"3d/avatar/textures/f_eyebrows_basic_def_0_hair.png", nullptr},
     TColor(0.45f, 0.25f, 0.1f, 1.0f)},
    {"3d/avatar/f_hair_long", {"3d/avatar/textures/f_hair_long_def_0_hair.png", nullptr},
     TColor(0.55f, 0.3f, 0.12f, 1.0f)},
    {"3d/avatar/f_top_shirt", {"3d/avatar/textures/f_top_shirt_basic_0_cloth.png", nullptr},
     TColor(0.3f, 0.55f, 0.35f, 1.0f)},
    {"3d/avatar/f_bot_pants", {"3d/avatar/textures/f_bot_pants_basic_0_cloth.png", nullptr},
     TColor(0.35f, 0.3f, 0.5f, 1.0f)},
};
} // namespace

TPlaceholderFigure::TPlaceholderFigure(TTileEngine& tiles, const TVec2& feet)
{
    m_camera.Load("config/camera.xml");
    m_sprite = TAnimatedModelSprite::Create(int(feet.y), "3d/avatar/f_skin_naked");
    m_sprite->SetCamera(&m_camera);
    // The tiles are drawn at about half the size the start-up screen shows its models.
    m_sprite->SetScale(0.5f);
    TModelInstance* model = m_sprite->GetModel();
    for (const TPart& part : kParts)
    {
        const TSharedString layers[2] = {part.layers[0], part.layers[1] ? part.layers[1] : ""};
        const TColor tints[2] = {part.tint, TColor(-1.0f, 0.0f, 0.0f, 1.0f)};
        model->AddMesh(part.mesh, layers, tints, part.layers[1] ? 2 : 1);
    }
    model->PlayAnimation("3d/avatar/anims/f_skin_naked_idle1", 12.0f);
    SetSpritePosition(m_sprite.get(), feet);
    tiles.AddObjectSprite(m_sprite);
}

void TPlaceholderFigure::Update(unsigned elapsedMs)
{
    m_sprite->GetModel()->AdvanceAnimation(float(elapsedMs) / 1000.0f);
}
