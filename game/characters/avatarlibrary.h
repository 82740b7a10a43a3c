// The avatar library: the catalogue of character art scanned from "3d" at start-up, and dressing models from
// it.
#pragma once

#include "characters/outfit.h"
#include "characters/outfittable.h"
#include "characters/palettetable.h"
#include "common/loadingstep.h"
#include "core/base/sharedstring.h"

#include <map>
#include <memory>
#include <vector>

class TModelInstance;

// One texture layer: the image file (with extension) and the palette that tints it (empty = untinted).
struct TAvatarLayer
{
    TS50::TSharedString file;
    TS50::TSharedString palette;
};

// One dressable item for one body or species: the mesh the model cache loads and its layers 0 to 3.
struct TAvatarTexture
{
    TS50::TSharedString mesh;
    std::vector<TAvatarLayer> layers;
};

class TAvatarLibrary : public ILoadingStep
{
public:
    // Key model + ":" + texture set.
    using TTextureMap = std::map<TS50::TSharedString, TAvatarTexture>;

    static TAvatarLibrary* GetInstance();
    static TAvatarLibrary* Peek();
    static void DeleteInstance();

    // 1 + every file below "3d".
    int GetWeight() override;
    // Stage 0 reads everything in one call; stages 1 and 2 preload one model-cache request per call.
    bool Load(int& units) override;
    int GetLoadStage() const { return m_stage; }

    const TPaletteTable& GetPalettes() const { return m_palettes; }
    const TOutfitTable& GetOutfitTable() const { return m_outfits; }

    // Index 0 female, 1 male, 2 animals (slot is then the species).
    const TAvatarTexture* FindTexture(int index, const TS50::TSharedString& slot,
                                      const TS50::TSharedString& model,
                                      const TS50::TSharedString& texture) const;
    // Every item of the slot, or null when it has none.
    const TTextureMap* GetSlotTextures(int index, int slot) const;
    // The slots the model (file name without folder or extension) hides, or null.
    const std::vector<TS50::TSharedString>* GetBlockedSlots(const TS50::TSharedString& model) const;
    const std::vector<TS50::TSharedString>& GetSpeciesFolders() const { return m_species; }

    float GetAnimationFps(const TS50::TSharedString& animation) const;
    // Random milliseconds in [min, max), or min when max is not above it.
    int GetEyeOpenTime() const;
    int GetEyeClosedTime() const;
    // A random main colour per layer of the entry; tints of layers it lacks stay as they were.
    void RandomTints(const TAvatarTexture& texture, int* tints) const;
    void RandomizeTints(const TAvatarTexture& texture, TClothingPart& part) const;

    // Dressing (characters/dressing.cpp). Index as above; mesh ids 0 for a slot not dressed.
    void DressModel(TModelInstance* instance, const TOutfit& outfit, int* meshIds);
    int ApplyLayeredTexture(const TAvatarTexture* texture, TModelInstance* instance, const int* tints,
                            int count);
    int ApplyPart(TModelInstance* instance, int index, int slot, const TClothingPart& part);
    int ApplySinglePart(TModelInstance* instance, int index, int slot, const TClothingPart& part);
    int AddBlinkMesh(TModelInstance* instance, int index, int skinTint);
    void HideBlockedMeshes(TModelInstance* instance, const int* meshIds);
    void ApplyNamedOutfit(int gender, const TS50::TSharedString& name, TOutfit& outfit) const;

    // The saved look (characters/savedlook.cpp): the gender key (default 0) and a part per slot, where a
    // missing or empty slot key only clears that part's model; without a current user's store nothing
    // changes. Saving writes every slot (the gender only for "player"), unworn ones too, and commits once
    // when asked.
    static void LoadOutfit(const TS50::TSharedString& characterName, TOutfit& outfit);
    static void SaveOutfit(const TS50::TSharedString& characterName, const TOutfit& outfit, bool commit);
    // True when the current user has a look saved under the name: the creator always gives the skin a
    // model, so a skin part without one (and no other part worn) means the look was never made. False without
    // a current user.
    static bool HasSavedOutfit(const TS50::TSharedString& characterName);

private:
    // The player's look with other parts worn but a missing or damaged skin gets the creator's skin back,
    // saved and logged.
    static void MendSavedSkin(const TS50::TSharedString& characterName, TOutfit& outfit);
    void LoadAll();
    void ScanAvatars();
    void ScanSpecies();
    void LoadBlink();
    void LoadClothingSetup();
    void LoadAnimationRates();
    void Register(int index, const TS50::TSharedString& slot, const TS50::TSharedString& key,
                  const TS50::TSharedString& mesh, int layer, const TS50::TSharedString& file,
                  const TS50::TSharedString& palette);
    bool PreloadSpecies(int& units);
    bool PreloadAvatars(int& units);

    TPaletteTable m_palettes;
    TOutfitTable m_outfits;
    std::map<TS50::TSharedString, TTextureMap> m_textures[3];
    std::map<TS50::TSharedString, std::vector<TS50::TSharedString>> m_clothingSetup;
    std::vector<TS50::TSharedString> m_species;
    std::map<TS50::TSharedString, float> m_rates;
    float m_defaultRate = 30.0f;
    int m_minEyeOpen = 0, m_minEyeClosed = 0, m_maxEyeOpen = 0, m_maxEyeClosed = 0;
    bool m_preloadStarted = false;
    size_t m_speciesCursor = 0;
    TS50::TSharedString m_speciesFile;
    TS50::TSharedString m_avatarFile;
    int m_stage = 0;
};
