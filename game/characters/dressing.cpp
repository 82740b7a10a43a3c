// Dressing model instances from the avatar library: outfits, tinted layers, hidden slots and the blink mesh.
#include "characters/avatarlibrary.h"

#include "world/model/modelinstance.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Turns outfit parts into meshes on a model instance. FindTexture resolves a slot, model and
// texture to a catalogue entry, and ApplyLayeredTexture adds the entry's mesh with its tinted
// layers. DressModel does this for a whole outfit and records a mesh id per slot;
// HideBlockedMeshes reads those ids, so it has to run afterwards. ApplyNamedOutfit changes only
// outfit data, which shows once the outfit is dressed.
const TColor kUntinted(-1.0f, 0.0f, 0.0f, 0.0f);
} // namespace

void TAvatarLibrary::DressModel(TModelInstance* instance, const TOutfit& outfit, int* meshIds)
{
    // The ids are cleared before the instance is checked, so a caller reads zeros even when
    // nothing could be dressed.
    if (meshIds)
        std::fill(meshIds, meshIds + kOutfitSlots, 0);
    if (!instance)
        return;
    // Any gender other than 1 is dressed as female, which keeps the index off the animals'
    // catalogue at 2.
    const int gender = outfit.gender == 1 ? 1 : 0;
    instance->SetSkeleton(gender == 1 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");
    const TClothingPart& hat = outfit.parts[kOutfitHat];
    // The hat counts as worn only when the catalogue has it, so an unknown hat does not cost the
    // model its hair.
    const bool hatWorn = FindTexture(gender, "hat", hat.model, hat.texture) != nullptr;
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        if (slot == kOutfitHair && hatWorn)
            continue;
        const TClothingPart& part = outfit.parts[slot];
        if (part.model.IsEmpty() || part.texture.IsEmpty())
            continue;
        if (const TAvatarTexture* texture =
                FindTexture(gender, GetOutfitSlotName(slot), part.model, part.texture))
        {
            const int id = ApplyLayeredTexture(texture, instance, part.tints, 4);
            if (meshIds)
                meshIds[slot] = id;
        }
    }
}

int TAvatarLibrary::ApplyLayeredTexture(const TAvatarTexture* texture, TModelInstance* instance,
                                        const int* tints, int count)
{
    if (!texture || !instance)
        return 0;
    if (texture->layers.empty())
    {
        // An entry without layers still adds its mesh, with one empty file name and no colours.
        const TSharedString none;
        return instance->AddMesh(texture->mesh, &none, nullptr, 1);
    }
    TSharedString names[4];
    TColor colours[4];
    // The name and colour arrays hold four, so further layers are dropped. The count argument
    // limits the tints, not the layers: with three layers and a count of 1, the second and third
    // are added untinted.
    const int layers = std::min<int>(4, static_cast<int>(texture->layers.size()));
    for (int i = 0; i < layers; ++i)
    {
        const TAvatarLayer& layer = texture->layers[i];
        names[i] = layer.file;
        colours[i] = kUntinted;
        if (layer.palette.IsEmpty())
            continue;
        const int n = m_palettes.GetColorCount(layer.palette, false);
        // A tint has to be an index into the layer's palette: with 8 colours, 0 to 7 are used,
        // while -1 or 8 leaves the layer untinted.
        if (n > 0 && tints && i < count && tints[i] >= 0 && tints[i] < n)
            colours[i] = m_palettes.GetColor(layer.palette, tints[i]);
    }
    return instance->AddMesh(texture->mesh, names, colours, layers);
}

int TAvatarLibrary::ApplyPart(TModelInstance* instance, int index, int slot, const TClothingPart& part)
{
    if (!instance || slot < 0 || slot >= kOutfitSlots)
        return 0;
    const TAvatarTexture* texture = FindTexture(index, GetOutfitSlotName(slot), part.model, part.texture);
    return texture ? ApplyLayeredTexture(texture, instance, part.tints, 4) : 0;
}

int TAvatarLibrary::ApplySinglePart(TModelInstance* instance, int index, int slot, const TClothingPart& part)
{
    if (!instance)
        return 0;
    // The meshes go before the part is looked up, so an unknown part leaves the instance bare.
    instance->ClearMeshes();
    return ApplyPart(instance, index, slot, part);
}

int TAvatarLibrary::AddBlinkMesh(TModelInstance* instance, int index, int skinTint)
{
    const TAvatarTexture* eyes = FindTexture(index, "eyes", "generic", "def");
    if (!instance || !eyes)
        return 0;
    // Substring drops the ten characters of "3d/avatar/": a mesh "3d/avatar/f_eyes_generic" gets
    // the layer "3d/avatar/textures/f_eyes_generic_blink_0_skin".
    const TSharedString layer =
        TSharedString("3d/avatar/textures/") + eyes->mesh.Substring(10) + "_blink_0_skin";
    // The palette answers white for an index outside it.
    const TColor tint = m_palettes.GetColor("skin", skinTint);
    return instance->AddMesh(eyes->mesh, &layer, &tint, 1);
}

void TAvatarLibrary::HideBlockedMeshes(TModelInstance* instance, const int* meshIds)
{
    if (!instance || !meshIds)
        return;
    // Meshes are matched by name, not by visibility, so a piece that is itself hidden still hides
    // the slots it blocks.
    for (int i = 0; i < instance->GetMeshCount(); ++i)
    {
        const TSharedString name = instance->GetMeshName(i);
        // Finds the last slash. A name without one leaves -1, and the substring from 0 is then the
        // whole name.
        int slash = -1;
        for (int found = name.FindChar('/'); found >= 0; found = name.FindChar('/', TFindFlags(), found + 1))
            slash = found;
        const std::vector<TSharedString>* blocked = GetBlockedSlots(name.Substring(slash + 1));
        if (!blocked)
            continue;
        for (const TSharedString& slotName : *blocked)
        {
            const int slot = GetOutfitSlotIndex(slotName);
            if (slot < kOutfitSlots && meshIds[slot] != 0)
                instance->SetMeshVisible(meshIds[slot], false);
        }
    }
}

void TAvatarLibrary::ApplyNamedOutfit(int gender, const TSharedString& name, TOutfit& outfit) const
{
    // Clearing the model is enough to make DressModel skip a slot. An unknown outfit name
    // therefore leaves nothing worn, though the gender is still set.
    for (TClothingPart& part : outfit.parts)
        part.model = TSharedString();
    outfit.gender = gender;
    const TOutfitTable::TSlots* slots = m_outfits.FindOutfit(name);
    if (!slots)
        return;
    for (const auto& entry : *slots)
    {
        const int slot = GetOutfitSlotIndex(entry.first);
        if (slot >= kOutfitSlots)
            continue;
        TClothingPart& part = outfit.parts[slot];
        part.model = entry.second.model;
        part.texture = entry.second.texture;
        std::copy(entry.second.tints, entry.second.tints + 4, part.tints);
    }
}
