// Stand-in (fake) of the character libraries and character models: loading steps that read nothing, models that hold a name.
#include "characters/charactersfake.h"

#include "core/files/fileindex.h"
#include "shell/usersettings.h"
#include "world/model/animatedmodelsprite.h"

#include <algorithm>
#include <memory>

using namespace TS50;

namespace
{
std::unique_ptr<TAvatarLibrary> g_avatars;
} // namespace

TAvatarLibrary* TAvatarLibrary::GetInstance()
{
    if (!g_avatars)
        g_avatars = std::make_unique<TAvatarLibrary>();
    return g_avatars.get();
}
TAvatarLibrary* TAvatarLibrary::Peek() { return g_avatars.get(); }
void TAvatarLibrary::DestroyInstance() { g_avatars.reset(); }

int TAvatarLibrary::GetWeight()
{
    int files = 0;
    TSharedString cursor;
    while (NextFileInFolder("3d", cursor, true))
        ++files;
    return 1 + files;
}

bool TAvatarLibrary::Load(int& units)
{
    units = 1;
    if (!m_started)
    {
        m_started = true;
        return false;
    }
    return !NextFileInFolder("3d", m_cursor, true);
}

const TLayeredTextureRecord* TAvatarLibrary::FindTexture(int kind, const TSharedString& skeleton,
                                                         const TSharedString& skin, const TSharedString& texture)
{
    if ((kind == 0 || kind == 1) && !texture.IsEmpty() &&
        !m_missingClothing.count(TSharedString::Printf("%d:%s:%s:%s", kind, skeleton.CStr(), skin.CStr(),
                                                       texture.CStr())))
    {
        m_found = TLayeredTextureRecord{kind, skeleton, skin, texture};
        return &m_found;
    }
    if (kind != 2 || texture.IsEmpty())
        return nullptr;
    m_found = TLayeredTextureRecord{kind, skeleton, skin, texture};
    return &m_found;
}

void TAvatarLibrary::MarkClothingMissing(int gender, const TSharedString& slot, const TSharedString& model,
                                         const TSharedString& texture)
{
    m_missingClothing.insert(TSharedString::Printf("%d:%s:%s:%s", gender, slot.CStr(), model.CStr(), texture.CStr()));
}

void TAvatarLibrary::ApplyLayeredTexture(const TLayeredTextureRecord* record, TModelInstance* instance,
                                         const int* tints, int count)
{
    if (!record || !instance)
        return;
    m_appliedTints.assign(tints, tints + (tints ? count : 0));
    // The animal's model wears the first texture of its skin, untinted.
    const TSharedString model = TSharedString("3d/") + record->skeleton + "/pet_" + record->skeleton + "_" + record->skin;
    const TSharedString folder = TSharedString("3d/") + record->skeleton + "/textures";
    const TSharedString prefix = folder + "/pet_" + record->skeleton + "_" + record->skin + "_";
    TSharedString cursor, layer;
    while (layer.IsEmpty() && NextFileInFolder(folder, cursor, false))
        if (cursor.Find(prefix) == 0)
            layer = cursor;
    instance->AddMesh(model, layer.IsEmpty() ? nullptr : &layer, nullptr, layer.IsEmpty() ? 0 : 1);
}

float TAvatarLibrary::GetAnimationFps(const TSharedString&) const
{
    return 24.0f;
}

namespace
{
const char* BodyLetter(int gender)
{
    return gender == 1 ? "m" : "f";
}

// The layer files of the set, in layer order, and the mesh they dress (the body's own before "all").
bool FindPartFiles(int gender, const TSharedString& slot, const TClothingPart& part, TSharedString& mesh,
                   std::vector<TSharedString>& layers)
{
    if (part.model.IsEmpty() || part.texture.IsEmpty())
        return false;
    for (const char* prefix : {BodyLetter(gender), "all"})
    {
        const TSharedString item = TSharedString(prefix) + "_" + slot + "_" + part.model;
        const TSharedString start = TSharedString("3d/avatar/textures/") + item + "_" + part.texture + "_";
        layers.clear();
        TSharedString cursor;
        while (NextFileInFolder("3d/avatar/textures", cursor, false))
            if (cursor.Find(start) == 0)
                layers.push_back(cursor);
        if (layers.empty())
            continue;
        std::sort(layers.begin(), layers.end(),
                  [&](const TSharedString& a, const TSharedString& b)
                  { return a.Substring(start.Length()).ToInt() < b.Substring(start.Length()).ToInt(); });
        mesh = TSharedString("3d/avatar/") + item;
        return true;
    }
    return false;
}

// The sample palette: tint 0 of each slot's first layer.
TColor SampleTint(int slot)
{
    switch (slot)
    {
    case kOutfitSkin:
        return TColor(0.9f, 0.7f, 0.55f, 1.0f);
    case kOutfitEyebrows:
        return TColor(0.45f, 0.25f, 0.1f, 1.0f);
    case kOutfitHair:
        return TColor(0.55f, 0.3f, 0.12f, 1.0f);
    case kOutfitTop:
        return TColor(0.3f, 0.55f, 0.35f, 1.0f);
    case kOutfitBot:
        return TColor(0.35f, 0.3f, 0.5f, 1.0f);
    default:
        return TColor(-1.0f, 0.0f, 0.0f, 1.0f);
    }
}
} // namespace

void TAvatarLibrary::DressModel(TModelInstance* instance, const TOutfit& outfit, int* meshIds)
{
    if (meshIds)
        std::fill(meshIds, meshIds + kOutfitSlots, 0);
    if (!instance)
        return;
    instance->SetSkeleton(outfit.gender == 1 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        const int id = ApplyPart(instance, outfit.gender, slot, outfit.parts[slot]);
        if (meshIds)
            meshIds[slot] = id;
    }
}

int TAvatarLibrary::AddBlinkMesh(TModelInstance* instance, int gender, int)
{
    const TSharedString mesh = TSharedString("3d/avatar/") + BodyLetter(gender) + "_eyes_generic";
    if (!instance || !FileExists(mesh + ".dae"))
        return 0;
    const TSharedString layer = TSharedString("3d/avatar/textures/") + BodyLetter(gender) + "_eyes_generic_blink_0_skin";
    const TColor tint = SampleTint(kOutfitSkin);
    return instance->AddMesh(mesh, &layer, &tint, 1);
}

int TAvatarLibrary::ApplyPart(TModelInstance* instance, int gender, int slot, const TClothingPart& part)
{
    TSharedString mesh;
    std::vector<TSharedString> layers;
    if (!instance || slot < 0 || slot >= kOutfitSlots || !FindPartFiles(gender, GetOutfitSlotName(slot), part, mesh, layers))
        return 0;
    if (layers.size() > 4)
        layers.resize(4);
    TColor tints[4];
    for (size_t i = 0; i < 4; ++i)
        tints[i] = i == 0 ? SampleTint(slot) : TColor(-1.0f, 0.0f, 0.0f, 1.0f);
    return instance->AddMesh(mesh, layers.data(), tints, static_cast<int>(layers.size()));
}

void TCharacterModel::Load(const TSharedString& name)
{
    m_sprite = TAnimatedModelSprite::Create(0, name);
}

void TCharacterModel::Release()
{
    m_sprite.reset();
}

bool TNPCManager::Load(int& units)
{
    units = 1;
    return true;
}

bool TNPCManager::SetFriendshipLevel(const TS50::TSharedString& name, int level)
{
    auto found = m_friendship.find(name);
    if (found == m_friendship.end())
        return false;
    found->second = level;
    return true;
}

int TNPCManager::GetFriendshipLevel(const TS50::TSharedString& name) const
{
    auto found = m_friendship.find(name);
    return found == m_friendship.end() ? -1 : found->second;
}

namespace
{
int g_avatarReloads = 0;
} // namespace

void ReloadAvatar() { ++g_avatarReloads; }
int GetAvatarReloadCount() { return g_avatarReloads; }

void FillUnchosenLook(TOutfit& outfit)
{
    if (!outfit.parts[kOutfitSkin].model.IsEmpty())
        return;
    const bool male = outfit.gender == 1;
    const char* const sample[kOutfitSlots][2] = {
        {"naked", "generic"}, {"generic", "def"}, {"basic", "def"}, {"smile", "def"}, {"", ""}, {"", ""},
        {"", ""}, {"pants", "basic"}, {"shirt", "basic"}, {"", ""}, {male ? "short" : "long", "def"}, {"", ""}};
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        outfit.parts[slot].model = sample[slot][0];
        outfit.parts[slot].texture = sample[slot][1];
    }
}
