// The saved look: outfits written to and read from the current user's preferences, under a character's
// name ("player" for the player's avatar).
#include "characters/avatarlibrary.h"
#include "characters/characterkeys.h"
#include "characters/outfit.h"
#include "common/usersettings.h"

#include "core/base/log.h"
#include "core/files/prefsdb.h"

#include <string>

using namespace TS50;

namespace
{
TSharedString LookKey(const TSharedString& characterName, int slot)
{
    return TSharedString::Printf(characterkeys::kLook, characterName.CStr(), GetOutfitSlotName(slot).CStr());
}
} // namespace

void TAvatarLibrary::LoadOutfit(const TSharedString& characterName, TOutfit& outfit)
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    outfit.gender = settings->GetIntPreference(characterkeys::kGender, 0);
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        TClothingPart& part = outfit.parts[slot];
        const std::string text = settings->GetStringPreference(LookKey(characterName, slot), "").CStr();
        if (text.empty())
        {
            part.model = TSharedString();
            continue;
        }
        // Up to eight fields split at ":"; missing ones are empty, anything past the eighth is dropped.
        std::string fields[8];
        size_t at = 0;
        for (int i = 0; i < 8 && at != std::string::npos; ++i)
        {
            const size_t colon = text.find(':', at);
            fields[i] = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
            at = colon == std::string::npos ? std::string::npos : colon + 1;
        }
        part.name = fields[0].c_str();
        part.model = fields[1].c_str();
        part.texture = fields[2].c_str();
        for (int i = 0; i < 4; ++i)
            part.tints[i] = TSharedString(fields[3 + i].c_str()).ToInt();
        part.id = TSharedString(fields[7].c_str()).ToInt();
    }
    MendSavedSkin(characterName, outfit);
}

void TAvatarLibrary::MendSavedSkin(const TSharedString& characterName, TOutfit& outfit)
{
    // The creator always gives the player's skin its one model, so a skin without one beside other worn
    // parts is a damaged save of a look that was made: it is mended rather than sending the player back
    // into the creator (which would hand the wardrobe out a second time).
    TClothingPart& skin = outfit.parts[kOutfitSkin];
    if (characterName != "player" || skin.model.NotEmpty())
        return;
    bool made = false;
    for (int slot = 0; slot < kOutfitSlots; ++slot)
        made = made || (slot != kOutfitSkin && outfit.parts[slot].model.NotEmpty());
    if (!made)
        return;
    TUserSettings* settings = TUserSettings::Get();
    const TSharedString key = LookKey(characterName, kOutfitSkin);
    const TSharedString saved = settings->GetStringPreference(key, "");
    skin.model = kSkinModel;
    skin.texture = kSkinTexture;
    const TSharedString mended = TSharedString::Printf(characterkeys::kLookValue, skin.name.CStr(),
                                                       skin.model.CStr(), skin.texture.CStr(), skin.tints[0],
                                                       skin.tints[1], skin.tints[2], skin.tints[3], skin.id);
    LogMessage("Saved %s = '%s' holds no skin model: mended as '%s'", key, TPrefsDB::ShownValue(saved),
               mended);
    settings->SetStringPreference(key, mended, false);
}

void TAvatarLibrary::SaveOutfit(const TSharedString& characterName, const TOutfit& outfit, bool commit)
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    // The one gender key is the player's: a villager's look must not change it.
    if (characterName == "player")
        settings->SetIntPreference(characterkeys::kGender, outfit.gender, false);
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        const TClothingPart& part = outfit.parts[slot];
        settings->SetStringPreference(LookKey(characterName, slot),
                                      TSharedString::Printf(characterkeys::kLookValue, part.name.CStr(),
                                                            part.model.CStr(), part.texture.CStr(),
                                                            part.tints[0], part.tints[1], part.tints[2],
                                                            part.tints[3], part.id),
                                      false);
    }
    if (commit)
        settings->GetPrefsDB()->Commit();
}

bool TAvatarLibrary::HasSavedOutfit(const TSharedString& characterName)
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings || settings->GetCurrentUser() < 0)
        return false;
    TOutfit outfit;
    LoadOutfit(characterName, outfit);
    return !outfit.parts[0].model.IsEmpty();
}
