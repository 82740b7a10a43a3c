// Stand-in (fake) of the world's model services: camera files are read, models are only recorded, nothing is drawn.
#include "world/modelfake.h"

#include "core/files/xmlnode.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Turns a camera element's child values into numbers, angles in radians, and keeps in memory what
// callers ask of a model. Meshes, held assets and the animation clock gather in a TModelInstance
// and are read back through its getters. A sprite owns one instance by value, but drawing reads
// neither it nor the camera and only raises a counter.
constexpr float kDegrees = 3.1415927f / 180.0f;

float ChildNumber(const TXmlNode& node, const char* name)
{
    return node.GetChildValue(name).ToFloat();
}
} // namespace

bool TCameraSettings::Load(const TSharedString& path)
{
    TXmlNode document;
    ParseXmlFile(path, document);
    // Looked up before any field is assigned, so after a failed load even "loaded" keeps the value
    // of an earlier success.
    const TXmlNode* camera = document.FindChild("camera");
    if (!camera)
        return false;
    position = TVec3(ChildNumber(*camera, "x"), ChildNumber(*camera, "y"), ChildNumber(*camera, "z"));
    yaw = ChildNumber(*camera, "yaw") * kDegrees;
    pitch = ChildNumber(*camera, "pitch") * kDegrees;
    roll = ChildNumber(*camera, "roll") * kDegrees;
    fieldOfView = ChildNumber(*camera, "fov") * kDegrees;
    // The planes are written in the same units as the angles.
    nearPlane = ChildNumber(*camera, "near") * kDegrees;
    farPlane = ChildNumber(*camera, "far") * kDegrees;
    offset = TVec2(ChildNumber(*camera, "xoffset"), ChildNumber(*camera, "yoffset"));
    loaded = true;
    return true;
}

void TModelInstance::AddMesh(const TSharedString& name, const TSharedString* textures, const TColor* tints,
                             int layers)
{
    TAddedModelMesh mesh;
    mesh.name = name;
    const int length = name.Length();
    // The length test keeps Substring from a negative start. "tree.dae" has 8 characters, so the
    // last 4 are cut and "tree" stays.
    if (length >= 4 && (name.Substring(length - 4) == ".dae" || name.Substring(length - 4) == ".p3d"))
        mesh.name = name.Substring(0, length - 4);
    // Both arrays must be given, or no layer is recorded, so textures and tints stay equally long.
    for (int i = 0; i < layers && textures && tints; ++i)
    {
        mesh.textures.push_back(textures[i]);
        mesh.tints.push_back(tints[i]);
    }
    m_meshes.push_back(mesh);
}

void TModelInstance::PlayAnimation(const TSharedString& name, float fps)
{
    m_animation = name;
    m_fps = fps;
    // Playing the same animation again also restarts its clock.
    m_time = 0.0f;
}

bool TModelInstance::AdvanceAnimation(float seconds)
{
    // Without an animation the clock stands still.
    if (m_animation.IsEmpty())
        return false;
    m_time += seconds;
    return false;
}

void TModelInstance::CollectAssets(std::vector<TAssetPtr>& assets) const
{
    assets.insert(assets.end(), m_assets.begin(), m_assets.end());
}

void TModelInstance::HoldAsset(const TAssetPtr& asset)
{
    // Null is dropped here, so CollectAssets never passes on an empty pointer.
    if (asset)
        m_assets.push_back(asset);
}

std::shared_ptr<TAnimatedModelSprite> TAnimatedModelSprite::Create(int layer, const TSharedString& model)
{
    return std::make_shared<TAnimatedModelSprite>(layer, model);
}

TAnimatedModelSprite::TAnimatedModelSprite(int layer, const TSharedString& model) : TSprite(layer), m_model(model)
{
}

void TAnimatedModelSprite::DrawSelf(const TDrawParams&)
{
    ++m_draws;
}

void SetSpritePosition(TSprite* sprite, const TVec2& point)
{
    if (!sprite)
        return;
    TDrawParams& params = sprite->GetDrawParams();
    // Only the translation is written; scale and rotation stay.
    params.transform[2].x = point.x;
    params.transform[2].y = point.y;
}

bool ModelDrawingEnabled = true;
int ModelTrianglesDrawn = 0;
