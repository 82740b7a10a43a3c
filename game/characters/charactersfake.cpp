// Stand-in (fake) of the character libraries and character models: loading steps that read nothing, models that hold a name.
#include "characters/charactersfake.h"

#include "core/files/fileindex.h"
#include "world/model/animatedmodelsprite.h"

#include <memory>

using namespace TS50;

namespace
{
std::unique_ptr<TAvatarLibrary> g_avatars;
std::unique_ptr<TNPCLibrary> g_npcs;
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

void SplitAvatarItemName(const TSharedString& name, TSharedString& slot, TSharedString& model,
                         TSharedString& texture)
{
    const int first = name.FindChar('_');
    if (first < 0)
    {
        slot = name;
        model = TSharedString();
        texture = name;
        return;
    }
    slot = name.Substring(0, first);
    const int second = name.FindChar('_', TFindFlags(), first + 1);
    model = second < 0 ? name.Substring(first + 1) : name.Substring(first + 1, second - first - 1);
    texture = name.Substring(name.FindChar('_', TFindFlags(kFindBackwards), -1) + 1);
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

TNPCLibrary* TNPCLibrary::GetInstance()
{
    if (!g_npcs)
        g_npcs = std::make_unique<TNPCLibrary>();
    return g_npcs.get();
}
TNPCLibrary* TNPCLibrary::Peek() { return g_npcs.get(); }
void TNPCLibrary::DestroyInstance() { g_npcs.reset(); }

bool TNPCLibrary::Load(int& units)
{
    units = 1;
    return true;
}

void TCharacterModel::Load(const TSharedString& name)
{
    m_sprite = TAnimatedModelSprite::Create(0, name);
}

void TCharacterModel::Release()
{
    m_sprite.reset();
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
