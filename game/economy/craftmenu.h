// The crafting menu: learned recipes and patterns by kind, their ingredients, tints on a palette, and
// cooking.
#pragma once

#include "characters/outfit.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/window/window.h"
#include "economy/inventory.h"

#include <memory>
#include <vector>

class TAnimatedModelSprite;
struct TAvatarTexture;
struct TRecipe;
struct TSlotScroll;

// Window type "CraftMenu", made by "scripts/craft.lua" inside "craftwin". Mode 0 lists item and food recipes,
// 1 clothing patterns of the selected clothing slot, 2 bouquet patterns, 3 collar recipes. The script's
// "MakeCraftSlots(n)" builds the slots "slot%d" inside "slotscroller"; the selected recipe shows in
// "mainslot" (a dressed preview model for clothing, else "recipeicon"), its ingredients in the rows "ing%d",
// its colour choices "color%d" with the palette "pal%d", and the amount in "craftamount". Style keys:
// "palettechoicepos" (x1, y1, x2, y2, ...), "avscale", "avx", "avy". Its Lua globals reach the menu built
// last.
class TCraftMenu : public TS50::TWindow, public IInventoryUpdate
{
public:
    static constexpr int kChoices = 4;
    static constexpr int kPaletteColours = 16;

    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TCraftMenu();
    ~TCraftMenu() override;

    const char* GetClassName() const override { return "TCraftMenu"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void PostDraw() override;
    bool OnMessage(TS50::TMessage* message) override;
    void OnInventoryUpdate() override;

    void SetMode(int mode, TS50::TSharedString slotName, int slotToSelect);
    void RebuildRecipeList(int slotToSelect);
    void DoChoice(int slot);
    void ForceSelectRecipe(int slot);
    void SelectRecipe(const TRecipe* recipe);
    int Cook();
    void AdjustCraftScroll(int pixels);
    void ChangeCraftAmount(int change);
    void SetActiveColorChoice(int choice);
    void DoPaletteChoice(int index);
    bool IngredientsComplete();
    int GetCurTint(int choice);
    void SetCurTints(int t0, int t1, int t2, int t3);
    int GetModeFromRecipe(TS50::TSharedString name);
    int GetSlotFromRecipe(TS50::TSharedString name);
    TS50::TSharedString GetClothingSlotFromRecipe(TS50::TSharedString name);
    TS50::TSharedString CraftIngredientIconPressed(int index);

    int FindRecipeSlot(const TS50::TSharedString& name) const;
    int GetMaxCraftAmount() const;
    int GetCraftAmount();
    void SetCraftAmountText(int amount);
    // The four layer tints a craft is made with: the choices' tints on their layers, then the recipe's fixed
    // colours.
    void GetFinalTints(int* tints) const;

    int GetMode() const { return m_mode; }
    int GetSelectedClothingSlot() const { return m_clothingSlot; }
    int GetPreviewClothingSlot() const { return m_previewSlot; }
    int GetIngredientRowCount() const { return m_ingredientRows; }
    int GetRecipeSlotCount() const { return m_slotCount; }
    const TRecipe* GetCurrentRecipe() const { return m_recipe; }
    const std::vector<TS50::TSharedString>& GetRecipeNames() const { return m_names; }
    const int* GetChoiceLayers() const { return m_choiceLayers; }
    const std::vector<TS50::TPoint>& GetPalettePositions() const { return m_palettePositions; }
    const TS50::TSharedString& GetPieceModel() const { return m_pieceModel; }
    const TS50::TSharedString& GetPieceTexture() const { return m_pieceTexture; }
    TAnimatedModelSprite* GetPreviewModel() const { return m_preview.get(); }
    float GetPreviewScale() const { return m_previewScale; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    TSlotScroll Scroll();
    int RecipeType() const;
    void FillRecipeSlots(int slotToSelect);
    void SetupColorLayers();
    void SetupColorChoices();
    void UpdateColorSwatch(int choice);
    void UpdatePreview();
    bool PreviewShown() const;
    void ShowPreview(bool show);

    int m_mode = 0;
    int m_clothingSlot = kOutfitGlasses;
    int m_previewSlot = kOutfitGlasses;
    int m_ingredientRows = 0;
    int m_slotCount = 0;
    std::shared_ptr<TAnimatedModelSprite> m_preview;
    TS50::TRect m_previewRect;
    const TRecipe* m_recipe = nullptr;
    const TAvatarTexture* m_layered = nullptr;
    TS50::TSharedString m_pieceModel;
    TS50::TSharedString m_pieceTexture;
    float m_previewScale = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    int m_tints[kChoices] = {0, 0, 0, 0};
    int m_choiceLayers[kChoices] = {-1, -1, -1, -1};
    std::vector<TS50::TSharedString> m_names;
    TOutfit m_outfit;
    std::vector<TS50::TPoint> m_palettePositions;
    int m_selectedSlot = 0;
};
