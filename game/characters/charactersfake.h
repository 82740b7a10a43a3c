// Stand-in (fake) of the characters' services the shell calls (avatar and NPC libraries, the NPC manager, character models, creator windows), until the characters land.
#pragma once

#include "characters/outfit.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <map>
#include <memory>
#include <vector>
#include <set>

class TAnimatedModelSprite;
class TModelInstance;
class IDestination;
struct TOutfit;

// A layered texture registered for a kind of model (2 = animals) and its skeleton, skin and texture names.
struct TLayeredTextureRecord
{
    int kind = 0;
    TS50::TSharedString skeleton, skin, texture;
};

// The avatar library as a loading step of weight 1 plus the files under "3d": one file per call, read by
// name only. It knows a texture for every animal whose texture name is not empty, and a clothing texture
// for genders 0 and 1 for every slot, model and texture not marked missing.
class TAvatarLibrary : public ILoadingStep
{
public:
    static TAvatarLibrary* GetInstance();
    static TAvatarLibrary* Peek();
    static void DestroyInstance();

    int GetWeight() override;
    bool Load(int& units) override;

    // The record for the names, or null; the fake's record lives until the next call.
    const TLayeredTextureRecord* FindTexture(int kind, const TS50::TSharedString& skeleton,
                                             const TS50::TSharedString& skin, const TS50::TSharedString& texture);
    // Adds the animal's mesh with the first texture of its skin; the fake only keeps the tint indexes.
    void ApplyLayeredTexture(const TLayeredTextureRecord* record, TModelInstance* instance, const int* tints,
                             int count);
    // Test hook of the fake: the library has no texture for that clothing piece and gender.
    void MarkClothingMissing(int gender, const TS50::TSharedString& slot, const TS50::TSharedString& model,
                             const TS50::TSharedString& texture);
    // The frame rate of an animation; the fake answers 24 for every name.
    float GetAnimationFps(const TS50::TSharedString& animation) const;

    // Stand-in of the dressing until the avatar library lands: a look's worn parts become meshes named
    // after their gender (or "all"), slot and model, wearing the layer files of their texture set.
    // Fills the twelve mesh ids (0 for a slot not dressed) when given.
    void DressModel(TModelInstance* instance, const TOutfit& outfit, int* meshIds);
    // The stand-in blocks nothing.
    void HideBlockedMeshes(TModelInstance*, const int*) {}
    // The closed-eye mesh, or 0 without the gender's generic eyes.
    int AddBlinkMesh(TModelInstance* instance, int gender, int skinTint);
    // The part's mesh id, 0 when no texture file dresses it.
    int ApplyPart(TModelInstance* instance, int gender, int slot, const TClothingPart& part);
    // Milliseconds the eyes stay open, respectively closed.
    int GetEyeOpenTime() const { return 2500; }
    int GetEyeClosedTime() const { return 150; }

    const std::vector<int>& GetAppliedTints() const { return m_appliedTints; }

    // The saved look (characters/savedlook.cpp): the gender key (default 0) and a part per slot, where a
    // missing or empty slot key only clears that part's model; without a current user's store nothing
    // changes. Saving writes the gender and every slot, unworn ones too, and commits once when asked.
    static void LoadOutfit(const TS50::TSharedString& characterName, TOutfit& outfit);
    static void SaveOutfit(const TS50::TSharedString& characterName, const TOutfit& outfit, bool commit);

private:
    TLayeredTextureRecord m_found;
    std::vector<int> m_appliedTints;
    std::set<TS50::TSharedString> m_missingClothing;
    TS50::TSharedString m_cursor;
    bool m_started = false;
};


// A character's model holder: a shared model sprite, empty until a model is loaded.
class TCharacterModel
{
public:
    void Load(const TS50::TSharedString& name);
    void Release();
    std::shared_ptr<TAnimatedModelSprite> GetSprite() const { return m_sprite; }

private:
    std::shared_ptr<TAnimatedModelSprite> m_sprite;
};

// Stand-in of the avatar creator's choice until the creator lands: a look that wears no skin yet (never
// chosen) becomes the sample body's skin, face, trousers, shirt and hair, keeping its gender.
void FillUnchosenLook(TOutfit& outfit);

// The NPCs of the current level; the fake's are the sample village's, "molly" and "silas".
class TNPCManager : public ILoadingStep
{
public:
    // The level's loading step: one unit.
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs) { (void)dtMs; }
    void ApplyOfflineTime(unsigned ms) { m_offline = ms; }
    unsigned GetOfflineTime() const { return m_offline; }
    // The view's scroll position, by which it picks the villagers near the view.
    void SetViewPosition(const TS50::TVec2& scroll) { m_view = scroll; }
    const TS50::TVec2& GetViewPosition() const { return m_view; }
    // Whether the destination is one of the villagers; the fake's villagers stand nowhere.
    bool IsNPC(const IDestination* destination) const { return (void)destination, false; }
    // The speech point of the villager of that name, (0, 0) for none.
    TS50::TVec2 GetSpeechPoint(const TS50::TSharedString& name) const { return (void)name, TS50::TVec2(); }
    // False, and nothing changes, when no NPC of that name exists.
    bool SetFriendshipLevel(const TS50::TSharedString& name, int level);
    // -1 for an unknown NPC.
    int GetFriendshipLevel(const TS50::TSharedString& name) const;

private:
    std::map<TS50::TSharedString, int> m_friendship = {{"molly", 0}, {"silas", 0}};
    TS50::TVec2 m_view;
    unsigned m_offline = 0;
};

DECLARE_PLAIN_WINDOW(TAvatarCreator);
DECLARE_PLAIN_WINDOW(TAvatarConfirm);
DECLARE_PLAIN_WINDOW(TAvatarCreatorChoice);

// Rebuilds the player's avatar from the saved look; the stand-in only counts the calls.
void ReloadAvatar();
int GetAvatarReloadCount();
