// The crafting menu: listing by mode, ingredient rows, colour choices and palette, the dressed preview,
// cooking.
#include "economy/craftmenu.h"

#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "common/viewsize.h"
#include "core/render/renderer.h"
#include "core/script/luabind.h"
#include "core/script/luaobjectwrapper.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"
#include "economy/clothingpiece.h"
#include "economy/colorwindow.h"
#include "economy/economy.h"
#include "economy/economylink.h"
#include "economy/iconwindow.h"
#include "world/model/animatedmodelsprite.h"

#include <algorithm>
#include <cstdlib>

using namespace TS50;

namespace
{
// Lists the recipes the player knows for one of four modes and shows the chosen one with its
// ingredients, colours, preview and amount. A mode change or a bag update runs RebuildRecipeList,
// which has the script make the slots, then FillRecipeSlots, which ends in SelectRecipe. The
// player's tints are kept per colour choice in m_tints, and m_choiceLayers says which texture
// layer each choice colours, so SetupColorLayers must run before the code that reads the choices.
// Cook finally queues the crafts on the player.
TInventory* Inventory()
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetInventory() : nullptr;
}

const TRecipe* FindRecipe(int type, const TSharedString& name)
{
    TEconomy* economy = TEconomy::Peek();
    return economy ? economy->FindRecipe(type, name) : nullptr;
}

// The outfit slot index of a clothing or bouquet name's piece, and its model and texture.
int PieceSlot(const TSharedString& name, TSharedString* model = nullptr, TSharedString* texture = nullptr)
{
    TEconomy* economy = TEconomy::Peek();
    // Without an economy the answer is kOutfitSlots, one past the last slot, which SetMode takes
    // to mean no slot.
    if (!economy)
        return kOutfitSlots;
    TSharedString slot, pieceModel, pieceTexture;
    economy->GetClothingParts(name, slot, pieceModel, pieceTexture);
    if (model)
        *model = pieceModel;
    if (texture)
        *texture = pieceTexture;
    return GetOutfitSlotIndex(slot);
}

const TPaletteTable* Palettes()
{
    // The table belongs to the avatar library, so it is fetched for each use instead of being
    // kept.
    TAvatarLibrary* avatars = TAvatarLibrary::Peek();
    return avatars ? &avatars->GetPalettes() : nullptr;
}

TSharedString Numbered(const char* format, int index)
{
    return TSharedString::Printf(format, index);
}

TSharedString Number(int value)
{
    return TSharedString::Printf("%d", value);
}

// An entry of 0 or more fixes the tint of that texture layer; a negative or absent entry leaves
// the layer to the player. With colours {-1, 3}, layer 1 is fixed at 3 and layers 0, 2 and 3 are
// free. The index must not be negative.
bool HasFixedColour(const TRecipe* recipe, int index)
{
    return recipe && index < static_cast<int>(recipe->colours.size()) && recipe->colours[size_t(index)] >= 0;
}
} // namespace

TWindow* TCraftMenu::Create()
{
    return new TCraftMenu();
}

TClassId TCraftMenu::ClassId()
{
    return MakeClassId(&TCraftMenu::Create);
}

bool TCraftMenu::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TCraftMenu::TCraftMenu()
{
    if (TInventory* inventory = Inventory())
        inventory->AddInventoryListener(this);
    RegisterLuaApi();
    // Gender code 1 takes the first body model and any other code the second. The sprite starts
    // hidden and SelectRecipe decides when it shows.
    m_preview = TAnimatedModelSprite::Create(0, GetPlayerGender() == 1 ? "3d/avatar/m_skin_naked"
                                                                       : "3d/avatar/f_skin_naked");
    if (IEconomyLink* link = GetEconomyLink())
        m_preview->SetCamera(link->GetCharacterCamera());
    m_preview->SetVisible(false);
    TAvatarLibrary::LoadOutfit("player", m_outfit);
    // The saved jacket is taken off this copy of the look, so the preview wears one just when the
    // chosen piece goes into that slot.
    m_outfit.parts[kOutfitJacket].model = TSharedString();
}

TCraftMenu::~TCraftMenu()
{
    // The script bindings and the bag's listener list both refer to this window, so both must let
    // go of it here, or a later call would reach a destroyed object.
    ReleaseLuaBindings(this);
    if (TInventory* inventory = Inventory())
        inventory->RemoveInventoryListener(this);
}

TSlotScroll TCraftMenu::Scroll()
{
    // Built from the part names at each use, so no window pointers have to be kept up to date.
    return TSlotScroll(this, "slotpane", "slotscroller", "slotscrollwindow", "slotscrollbar");
}

void TCraftMenu::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_palettePositions.clear();
    // The style table is a flat list x0, y0, x1, y1 and so on, and Lua counts from 1, hence i + 1
    // and i + 2. Four numbers give two positions; a fifth, left without a partner, is ignored.
    if (std::unique_ptr<TLuaTable> positions = style.GetTable("palettechoicepos"))
        for (int i = 0; i < positions->GetLength() - 1; i += 2)
            m_palettePositions.emplace_back(static_cast<int>(positions->GetNumberAt(i + 1, 0.0)),
                                            static_cast<int>(positions->GetNumberAt(i + 2, 1.0)));
    // The clothing tabs belong to the modal parent, not to this window. The first one that is on
    // sets the starting slot; with none on, m_clothingSlot keeps its value.
    if (TModalWindow* modal = GetModalParent())
        for (int i = 0; i < kOutfitSlots; ++i)
            if (TButton* tab = FindPartAs<TButton>(modal, TSharedString("clothing_") + GetOutfitSlotName(i)))
                if (tab->IsOn())
                {
                    m_clothingSlot = i;
                    break;
                }
    // Counts ing0, ing1 and so on up to the first missing name, so the rows must be numbered
    // without a gap to be used.
    m_ingredientRows = 0;
    while (FindChild(Numbered("ing%d", m_ingredientRows), -1))
        ++m_ingredientRows;
    m_previewScale = static_cast<float>(style.GetNumber("avscale", 1.0));
    m_offsetX = static_cast<float>(style.GetNumber("avx", 0.0));
    m_offsetY = static_cast<float>(style.GetNumber("avy", 0.0));
    m_preview->SetScale(m_previewScale);
    SetCraftAmountText(1);
    // No slot is asked for, so FillRecipeSlots takes the first recipe and scrolls to the top.
    RebuildRecipeList(-1);
}

// Modes 0 to 3 stand for items, clothing, bouquets and collars, and any other mode counts as
// items. GetModeFromRecipe holds the reverse mapping, so a new mode has to be added in both.
int TCraftMenu::RecipeType() const
{
    static const int kTypes[] = {kRecipeItem, kRecipeClothing, kRecipeBouquet, kRecipeCollar};
    return m_mode >= 0 && m_mode < 4 ? kTypes[m_mode] : kRecipeItem;
}

void TCraftMenu::OnInventoryUpdate()
{
    // Marks and counts depend on the bag, so the whole list is made again. The slot number is
    // carried over; if the list has become too short for it, slot 0 is taken.
    RebuildRecipeList(m_selectedSlot);
}

void TCraftMenu::SetMode(int mode, TSharedString slotName, int slotToSelect)
{
    m_mode = mode;
    const int slot = GetOutfitSlotIndex(slotName);
    // The slot name matters in clothing mode alone, and a name that gives kOutfitSlots keeps the
    // earlier clothing slot.
    if (mode == 1 && slot != kOutfitSlots)
        m_clothingSlot = m_previewSlot = slot;
    RebuildRecipeList(slotToSelect);
}

void TCraftMenu::RebuildRecipeList(int slotToSelect)
{
    TInventory* inventory = Inventory();
    const int type = RecipeType();
    std::vector<TSharedString> names;
    if (inventory)
    {
        // Clothing and bouquets are learned as patterns, items and collars as recipes. Two modes
        // thus share each list, and the look-up by type below separates them.
        const bool patterns = m_mode == 1 || m_mode == 2;
        for (const TSharedString& name : patterns ? inventory->GetPatterns() : inventory->GetRecipes())
        {
            if (!FindRecipe(type, name))
                continue;
            if (m_mode == 1 && PieceSlot(name) != m_clothingSlot)
                continue;
            if (m_mode == 2 && PieceSlot(name) != kOutfitHeld)
                continue;
            names.push_back(name);
        }
    }
    // Must be settled before FillRecipeSlots, which dresses the slot icons and the preview in
    // m_previewSlot.
    if (m_mode == 1)
        m_previewSlot = m_clothingSlot;
    else if (m_mode == 2)
        m_previewSlot = kOutfitHeld;
    // Sorting goes by the label the player reads, not by the recipe's name, and equal labels keep
    // the bag's order. From here on m_names[i] belongs to window slot i, which the selection code
    // relies on.
    std::vector<std::pair<TSharedString, TSharedString>> sorted;
    for (const TSharedString& name : names)
        sorted.emplace_back(LabelText(name), name);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_names.clear();
    for (const auto& entry : sorted)
        m_names.push_back(entry.second);

    if (TWindow* scroller = FindChild("slotscroller", -1))
    {
        // The old slots must go before the script makes new ones, because the new ones reuse the
        // names slot0, slot1 and so on, and the count below goes by those names.
        scroller->DeleteChildren();
        scroller->SetSize(0, 0);
        // The script runs with the scroller as its window; twelve recipes give the call
        // MakeCraftSlots(12).
        if (TWindowManager* manager = GetWindowManager())
            manager->DoLuaStringInWindow(
                scroller, TSharedString::Printf("MakeCraftSlots(%d);", static_cast<int>(m_names.size())));
        scroller->FitToChildren();
    }
    // Counts the slots the script really made, which may differ from the number of names;
    // FillRecipeSlots works with the smaller of the two.
    m_slotCount = 0;
    while (TWindow* slot = FindChild(Numbered("slot%d", m_slotCount), -1))
    {
        if (m_slotCount == 0)
            if (TButton* button = WindowCast<TButton>(slot))
                button->AddFlags(kWinBeginGroup);
        ++m_slotCount;
    }
    Scroll().UpdateFrame();
    FillRecipeSlots(slotToSelect);
}

void TCraftMenu::FillRecipeSlots(int slotToSelect)
{
    TInventory* inventory = Inventory();
    TAvatarLibrary* avatars = TAvatarLibrary::Peek();
    const int gender = GetPlayerGender();
    const int count = std::min(m_slotCount, static_cast<int>(m_names.size()));
    for (int i = 0; i < count; ++i)
    {
        TWindow* slot = FindChild(Numbered("slot%d", i), -1);
        const TSharedString& name = m_names[size_t(i)];
        const TRecipe* recipe = FindRecipe(kRecipeAny, name);
        if (TIconWindow* icon = FindPartAs<TIconWindow>(slot, "recipesloticon"))
        {
            int pieceSlot = kOutfitSlots;
            TClothingPart part;
            const TAvatarTexture* texture = nullptr;
            if (m_mode == 1 || m_mode == 2)
            {
                // When the library has no texture for the player's gender, the icon stays as the
                // script made it.
                if (FindClothingPiece(name, gender, pieceSlot, part, &texture) && avatars)
                {
                    // Random tints come first and the recipe's fixed colours go over them; in the
                    // other order a random tint could replace a fixed one.
                    avatars->RandomizeTints(*texture, part);
                    bool fixed = false;
                    for (int c = 0; c < kChoices; ++c)
                        if (HasFixedColour(recipe, c))
                        {
                            part.tints[c] = recipe->colours[size_t(c)];
                            fixed = true;
                        }
                    icon->SetClothing(m_previewSlot, part, !fixed);
                }
            }
            else
                icon->SetItem(TItemAmount(name, -1));
        }
        ShowPart(FindPart(slot, "checkmark"), recipe && inventory && inventory->CanCraft(recipe, false));
        SetPartText(slot, "recipelabel", LabelText(name));
    }
    // An empty list clears the details, a valid requested slot is selected and scrolled to, and
    // otherwise the first recipe is taken with the list at its top.
    if (m_names.empty())
        SelectRecipe(nullptr);
    else if (slotToSelect >= 0 && slotToSelect < static_cast<int>(m_names.size()))
        ForceSelectRecipe(slotToSelect);
    else
    {
        DoChoice(0);
        if (TSlider* slider = FindPartAs<TSlider>(this, "slotscrollbar"))
            slider->SetValue(0.0f, false);
    }
}

void TCraftMenu::DoChoice(int slot)
{
    m_selectedSlot = slot;
    // The look-up uses the mode's own recipe type, and a slot outside the list selects nothing.
    SelectRecipe(slot >= 0 && slot < static_cast<int>(m_names.size())
                     ? FindRecipe(RecipeType(), m_names[size_t(slot)])
                     : nullptr);
}

void TCraftMenu::ForceSelectRecipe(int slot)
{
    // This selection does not come from a click, so the buttons are set by hand: the chosen one
    // on, the others off.
    for (int k = 0; k < m_slotCount; ++k)
        if (TButton* button = WindowCast<TButton>(FindChild(Numbered("slot%d", k), -1)))
            button->SetToggleState(k == slot);
    if (TWindow* window = FindChild(Numbered("slot%d", slot), -1))
    {
        TSlotScroll scroll = Scroll();
        // The list goes back to its top first, so that bringing the slot into view starts from a
        // known position.
        if (scroll.slider)
            scroll.slider->SetValue(0.0f, true);
        if (scroll.scroller)
            scroll.scroller->SetPosition(scroll.scroller->GetRect().left, 0);
        ScrollSlotIntoView(window, scroll.pane, scroll.scroller,
                           [this](int pixels) { AdjustCraftScroll(pixels); });
    }
    DoChoice(slot);
}

bool TCraftMenu::PreviewShown() const
{
    return m_preview && m_preview->IsVisible();
}

void TCraftMenu::ShowPreview(bool show)
{
    if (m_preview)
        m_preview->SetVisible(show);
}

void TCraftMenu::SelectRecipe(const TRecipe* recipe)
{
    // The earlier recipe tells a new choice from a refresh after a bag update. A refresh keeps the
    // amount where it still fits and, for clothing, the colours the player picked.
    const TRecipe* previous = m_recipe;
    m_recipe = recipe;
    // The main slot and the ingredient rows are hidden first and shown again as needed, so rows of
    // a longer earlier recipe do not linger.
    ShowPart(FindChild("mainslot", -1), false);
    for (int i = 0; i < m_ingredientRows; ++i)
        ShowPart(FindChild(Numbered("ing%d", i), -1), false);

    TWindow* choices = FindChild("colorchoices", -1);
    TWindow* palette = FindChild("palette_tray", -1);
    if (choices && palette)
    {
        if (!recipe || m_mode == 0 || m_mode == 3)
        {
            ShowPart(choices, false);
            ShowPart(palette, false);
        }
        else if (m_mode == 1 || m_mode == 2)
        {
            // Bouquets set up their colours on each pass, clothing just when the recipe is a new
            // one.
            if (m_mode == 2 || recipe != previous)
            {
                TSharedString slotName;
                SplitAvatarItemName(recipe->GetTextureOrName(), slotName, m_pieceModel, m_pieceTexture);
                TAvatarLibrary* avatars = TAvatarLibrary::Peek();
                m_layered =
                    avatars ? avatars->FindTexture(GetPlayerGender(), slotName, m_pieceModel, m_pieceTexture)
                            : nullptr;
                // A bouquet goes on even without a texture: the layer set-up then finds no choices
                // and the colour controls are hidden.
                if (m_mode == 2)
                {
                    SetupColorLayers();
                    SetupColorChoices();
                    SetActiveColorChoice(0);
                }
                else if (m_layered)
                {
                    // The preview must be visible before UpdatePreview, which returns at once
                    // while it is hidden.
                    ShowPreview(true);
                    SetupColorLayers();
                    SetupColorChoices();
                    SetActiveColorChoice(0);
                    UpdatePreview();
                }
                else
                {
                    // Without art for the player's body the piece cannot be made.
                    m_recipe = nullptr;
                    ShowPart(choices, false);
                    ShowPart(palette, false);
                }
            }
        }
    }

    bool complete = false;
    if (recipe)
    {
        ShowPart(FindChild("mainslot", -1), true);
        TIconWindow* icon = FindPartAs<TIconWindow>(this, "recipeicon");
        if (m_mode == 1)
        {
            // Clothing is shown worn on the body and everything else as an icon, so one of the two
            // is hidden each time.
            ShowPreview(true);
            ShowPart(icon, false);
        }
        else
        {
            ShowPreview(false);
            ShowPart(icon, true);
            if (icon)
            {
                if (m_mode == 2)
                {
                    TClothingPart part;
                    part.model = m_pieceModel;
                    part.texture = m_pieceTexture;
                    GetFinalTints(part.tints);
                    icon->SetClothing(kOutfitHeld, part, false);
                }
                else
                    icon->SetItem(TItemAmount(recipe->GetItemName(), -1));
                icon->SetRolloverEnabled(false);
            }
        }
        TInventory* inventory = Inventory();
        // Starts true and is cleared by the first ingredient that falls short, so a recipe without
        // ingredients counts as complete.
        complete = true;
        for (size_t i = 0; i < recipe->ingredients.size(); ++i)
        {
            const TIngredient& ingredient = recipe->ingredients[i];
            const int need = ingredient.count;
            const int have = inventory ? inventory->GetItemCount(TItemAmount(ingredient.name, -1)) : 0;
            if (have < need)
                complete = false;
            // Rows the script did not make are not shown; the ingredient still counts.
            if (static_cast<int>(i) >= m_ingredientRows)
                continue;
            TWindow* row = FindChild(Numbered("ing%d", static_cast<int>(i)), -1);
            ShowPart(row, true);
            if (TIconWindow* ingredientIcon = FindPartAs<TIconWindow>(row, "ingicon"))
            {
                ingredientIcon->SetItem(TItemAmount(ingredient.name, -1));
                ingredientIcon->SetFindHint(true);
            }
            // An ingredient that has a recipe of its own gets a button, whose press
            // CraftIngredientIconPressed answers with that name; others get a plain tray.
            const bool craftable = FindRecipe(kRecipeAny, ingredient.name) != nullptr;
            ShowPart(FindPart(row, "ingbutton"), craftable);
            ShowPart(FindPart(row, "ingtray"), !craftable);
            const bool enough = have >= need;
            ShowPart(FindPart(row, "countdone"), enough);
            ShowPart(FindPart(row, "count"), !enough);
            ShowPart(FindPart(row, "checkmark"), enough);
            ShowPart(FindPart(row, "ingfull"), enough);
            SetPartText(row, "need",
                        enough ? TSharedString("") : LabelText("craft_need", Number(need - have)));
            // The part used is capped at the need. Needing 5 and having 3, the label gets 5, 3, 3
            // and 2 left to find; having 8, it gets 5, 5, 8 and 0.
            const int used = std::min(have, need);
            SetPartText(row, enough ? "countdone" : "count",
                        LabelText("craft_ingredientcount", Number(need), Number(used), Number(have),
                                  Number(need - used), ""));
        }
    }
    else
        ShowPreview(false);

    const bool cookable = recipe && complete;
    ShowPart(FindChild("craft_cook", -1), cookable);
    ShowPart(FindChild("craft_cook_disabled", -1), !cookable);

    TWindow* amountWindow = FindChild("craftamountwin", -1);
    if (!recipe)
    {
        ShowPart(amountWindow, false);
        return;
    }
    ShowPart(amountWindow, true);
    const int most = GetMaxCraftAmount();
    // The lowest amount is 1, but 0 when nothing can be made, so a new recipe starts at 1 or at 0.
    const int least = std::min(1, most);
    if (recipe != previous)
        SetCraftAmountText(least);
    else
    {
        // On a refresh the amount is just brought back into range: 5 becomes 3 when the bag now
        // allows 3, and 0 becomes 1 once something can be made.
        const int amount = GetCraftAmount();
        if (amount > most)
            SetCraftAmountText(most);
        else if (amount < least)
            SetCraftAmountText(1);
    }
}

void TCraftMenu::SetupColorLayers()
{
    int next = 0;
    // The value -1 means that the choice colours no layer. Clearing first also leaves no old
    // layers behind when there is no texture.
    for (int& layer : m_choiceLayers)
        layer = -1;
    if (!m_layered)
        return;
    // Layers the player may colour are packed to the front. With palettes on layers 0, 2 and 3 and
    // layer 2 fixed by the recipe, the result is {0, 3, -1, -1}.
    for (int j = 0; j < kChoices && j < static_cast<int>(m_layered->layers.size()); ++j)
        if (m_layered->layers[size_t(j)].palette.NotEmpty() && !HasFixedColour(m_recipe, j))
            m_choiceLayers[next++] = j;
}

void TCraftMenu::SetupColorChoices()
{
    for (int& tint : m_tints)
        tint = 0;
    if (m_layered)
        if (TAvatarLibrary* avatars = TAvatarLibrary::Peek())
            avatars->RandomTints(*m_layered, m_tints);
    // Counting up to the first -1 is enough because SetupColorLayers leaves no gaps.
    int choices = 0;
    while (choices < kChoices && m_choiceLayers[choices] >= 0)
        ++choices;
    TWindow* choiceWindow = FindChild("colorchoices", -1);
    TWindow* palette = FindChild("palette_tray", -1);
    // With no free layer there is nothing to pick, so the choices and the tray both disappear.
    if (choices == 0)
    {
        ShowPart(choiceWindow, false);
        ShowPart(palette, false);
        return;
    }
    ShowPart(choiceWindow, true);
    ShowPart(palette, true);
    for (int i = 0; i < choices; ++i)
        UpdateColorSwatch(i);
    for (int i = choices; i < kChoices; ++i)
        ShowPart(FindChild(Numbered("color%d", i), -1), false);
}

void TCraftMenu::UpdateColorSwatch(int choice)
{
    if (choice < 0 || choice >= kChoices)
        return;
    TWindow* window = FindChild(Numbered("color%d", choice), -1);
    ShowPart(window, true);
    // The colour is found from choice to layer to palette: if choice 1 colours layer 3 and its
    // tint is 5, the swatch shows colour 5 of layer 3's palette.
    const int layer = m_choiceLayers[choice];
    const TPaletteTable* palettes = Palettes();
    if (TColorWindow* swatch = TColorWindow::Cast(FindPart(window, "colorwin")))
        if (layer >= 0 && m_layered && palettes && layer < static_cast<int>(m_layered->layers.size()))
            swatch->SetColor(palettes->GetColor(m_layered->layers[size_t(layer)].palette, m_tints[choice]));
}

void TCraftMenu::SetActiveColorChoice(int choice)
{
    // The tray moves to the place the style gave for this choice, or stays put when the style gave
    // none.
    TWindow* palette = FindChild("palette_tray", -1);
    if (palette && choice >= 0 && choice < static_cast<int>(m_palettePositions.size()))
        palette->MoveTo(m_palettePositions[size_t(choice)].x, m_palettePositions[size_t(choice)].y);
    // The button state is the record of the active choice; DoPaletteChoice reads it back to learn
    // which tint to change.
    for (int k = 0; k < kChoices; ++k)
        if (TButton* button = WindowCast<TButton>(FindChild(Numbered("color%d", k), -1)))
            button->SetToggleState(k == choice);
    const TPaletteTable* palettes = Palettes();
    if (choice < 0 || choice >= kChoices || m_choiceLayers[choice] < 0 || !m_layered || !palettes)
        return;
    const TSharedString& name = m_layered->layers[size_t(m_choiceLayers[choice])].palette;
    const int count = palettes->GetColorCount(name, true);
    // One swatch is shown per colour of the palette and the rest are hidden: six colours leave
    // pal0 to pal5 visible.
    for (int j = 0; j < kPaletteColours; ++j)
    {
        TWindow* window = FindChild(Numbered("pal%d", j), -1);
        ShowPart(window, j < count);
        if (j < count)
            if (TColorWindow* swatch = TColorWindow::Cast(window))
                swatch->SetColor(palettes->GetColor(name, j));
    }
}

void TCraftMenu::DoPaletteChoice(int index)
{
    if (!IsPartShown(FindChild("palette_tray", -1)))
        return;
    // The index becomes the tint of the choice whose button is on.
    for (int i = 0; i < kChoices; ++i)
        if (TButton* button = WindowCast<TButton>(FindChild(Numbered("color%d", i), -1)))
            if (button->IsOn())
            {
                m_tints[i] = index;
                UpdateColorSwatch(i);
            }
    UpdatePreview();
}

void TCraftMenu::SetCurTints(int t0, int t1, int t2, int t3)
{
    m_tints[0] = t0, m_tints[1] = t1, m_tints[2] = t2, m_tints[3] = t3;
    // Hidden choices are passed over because UpdateColorSwatch shows the window it updates and
    // would bring unused choices into view.
    for (int i = 0; i < kChoices; ++i)
        if (IsPartShown(FindChild(Numbered("color%d", i), -1)))
            UpdateColorSwatch(i);
    UpdatePreview();
}

int TCraftMenu::GetCurTint(int choice)
{
    return choice >= 0 && choice < kChoices ? m_tints[choice] : 0;
}

// Turns tints per choice into tints per layer, with the recipe's fixed colours written last.
// Choices on layers {0, 3, -1, -1} with tints 7 and 2, and layer 2 fixed at 4, give {7, 0, 4, 2}.
// The array must have room for kChoices values.
void TCraftMenu::GetFinalTints(int* tints) const
{
    for (int i = 0; i < kChoices; ++i)
        tints[i] = 0;
    for (int i = 0; i < kChoices; ++i)
        if (m_choiceLayers[i] >= 0 && m_choiceLayers[i] < kChoices)
            tints[m_choiceLayers[i]] = m_tints[i];
    for (int i = 0; i < kChoices; ++i)
        if (HasFixedColour(m_recipe, i))
            tints[i] = m_recipe->colours[size_t(i)];
}

void TCraftMenu::UpdatePreview()
{
    if (!PreviewShown())
        return;
    // The piece is put on a copy, so m_outfit keeps the player's look and pieces tried earlier do
    // not pile up.
    TOutfit outfit = m_outfit;
    if (m_previewSlot >= 0 && m_previewSlot < kOutfitSlots)
    {
        TClothingPart& part = outfit.parts[m_previewSlot];
        part.model = m_pieceModel;
        part.texture = m_pieceTexture;
        GetFinalTints(part.tints);
    }
    if (TAvatarLibrary* avatars = TAvatarLibrary::Peek())
    {
        int meshIds[kOutfitSlots] = {};
        avatars->DressModel(m_preview->GetModel(), outfit, meshIds);
    }
    // Measured after dressing, for PostDraw to place the sprite by its height.
    m_preview->GetScreenRect(m_previewRect, kViewWidth, kViewHeight);
}

void TCraftMenu::PostDraw()
{
    TWindow* slot = FindChild("mainslot", -1);
    if (!PreviewShown() || !slot)
        return;
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    TRect rect = slot->GetScreenRect();
    ScreenToClient(rect);
    // The height is scaled to the menu's own height, and half of it moves the sprite's origin
    // below the slot's centre. With a menu 300 high, a preview 200 high and scale 1, h is 100 and
    // the origin lies 50 below the centre.
    const int h = static_cast<int>(static_cast<float>(GetHeight()) / 600.0f *
                                   static_cast<float>(m_previewRect.Height()) * m_previewScale);
    TRender2dScope scope(renderer);
    TDrawParams params(TVec2(static_cast<float>(rect.left + rect.Width() / 2) + m_offsetX,
                             static_cast<float>(rect.top + rect.Height() / 2 + h / 2) + m_offsetY));
    params.blendMode = -1;
    m_preview->Draw(params, -1);
}

// Answers -1 when the whole amount was queued, otherwise how many were queued before it had to
// stop: 2 when the third of five cannot be made, 0 without a recipe.
int TCraftMenu::Cook()
{
    if (!m_recipe)
        return 0;
    IEconomyLink* link = GetEconomyLink();
    TPlayer* player = link ? link->GetPlayer() : nullptr;
    TInventory* inventory = Inventory();
    // Recipe, tints and amount are read once before the loop, because a bag update in between
    // would run SelectRecipe, which can change m_recipe and the amount text.
    const TRecipe* recipe = m_recipe;
    const bool clothing = m_mode == 1 || m_mode == 2;
    int tints[kChoices] = {0, 0, 0, 0};
    if (clothing)
        GetFinalTints(tints);
    const int amount = GetCraftAmount();
    for (int queued = 0; queued < amount; ++queued)
    {
        // Asked again before each craft, since those already queued may alter what can still be
        // made.
        if (!player || !inventory || !inventory->CanCraft(recipe, !clothing))
            return queued;
        player->Craft(recipe, tints[0], tints[1], tints[2], tints[3]);
    }
    return -1;
}

void TCraftMenu::AdjustCraftScroll(int pixels)
{
    Scroll().Adjust(pixels);
}

bool TCraftMenu::OnMessage(TMessage* message)
{
    return Scroll().OnSliderMessage(message, true);
}

bool TCraftMenu::IngredientsComplete()
{
    if (!m_recipe)
        return false;
    // Looks at the needs of a single craft; without a bag, any ingredient at all makes the answer
    // false.
    TInventory* inventory = Inventory();
    for (const TIngredient& ingredient : m_recipe->ingredients)
        if (!inventory || inventory->GetItemCount(TItemAmount(ingredient.name, -1)) < ingredient.count)
            return false;
    return true;
}

int TCraftMenu::GetMaxCraftAmount() const
{
    if (!m_recipe)
        return 0;
    TInventory* inventory = Inventory();
    // The value -1 means that no ingredient has been counted yet. Having 7 of one that needs 2
    // allows 3 and having 5 of one that needs 1 allows 5, so the answer is 3.
    int most = -1;
    for (const TIngredient& ingredient : m_recipe->ingredients)
    {
        // Skipping counts of zero or less also keeps the division below from dividing by zero.
        if (ingredient.count <= 0)
            continue;
        const int have = inventory ? inventory->GetItemCount(TItemAmount(ingredient.name, -1)) : 0;
        const int times = have / ingredient.count;
        if (times == 0)
            return 0;
        most = most < 0 ? times : std::min(most, times);
    }
    return most < 0 ? 0 : most;
}

int TCraftMenu::GetCraftAmount()
{
    // The text window is where the amount is kept; empty or non-numeric text reads as 0.
    return std::atoi(GetPartText(this, "craftamount").CStr());
}

void TCraftMenu::SetCraftAmountText(int amount)
{
    SetPartText(this, "craftamount", Number(amount));
}

void TCraftMenu::ChangeCraftAmount(int change)
{
    // The lower bound is applied before the upper one, so the result is 0 when nothing can be
    // made. With at most 3 possible, going up from 3 stays at 3 and going down from 1 stays at 1.
    int amount = GetCraftAmount() + change;
    if (amount <= 0)
        amount = 1;
    SetCraftAmountText(std::min(amount, GetMaxCraftAmount()));
}

int TCraftMenu::GetModeFromRecipe(TSharedString name)
{
    const TRecipe* recipe = FindRecipe(kRecipeAny, name);
    // An unknown name answers 0, the same as an item recipe.
    if (!recipe)
        return 0;
    switch (recipe->type)
    {
    case kRecipeClothing:
        return 1;
    case kRecipeCollar:
        return 3;
    case kRecipeBouquet:
        return 2;
    default:
        return 0;
    }
}

int TCraftMenu::FindRecipeSlot(const TSharedString& name) const
{
    auto at = std::find(m_names.begin(), m_names.end(), name);
    return at == m_names.end() ? -1 : static_cast<int>(at - m_names.begin());
}

int TCraftMenu::GetSlotFromRecipe(TSharedString name)
{
    // A name that is not listed answers 0, so the result alone does not tell a missing recipe from
    // the first one.
    return std::max(0, FindRecipeSlot(name));
}

TSharedString TCraftMenu::GetClothingSlotFromRecipe(TSharedString name)
{
    if (!FindRecipe(kRecipeAny, name))
        return TSharedString();
    // The recipe was found just above, which proves that the economy exists, so the pointer is
    // used without a test.
    TEconomy* economy = TEconomy::Peek();
    TSharedString slot;
    // Besides finding the slot, this stores the piece's model and texture in the members that
    // UpdatePreview dresses with.
    economy->GetClothingParts(name, slot, m_pieceModel, m_pieceTexture);
    return slot;
}

TSharedString TCraftMenu::CraftIngredientIconPressed(int index)
{
    if (!m_recipe || index < 0 || index >= static_cast<int>(m_recipe->ingredients.size()))
        return TSharedString();
    const TSharedString& name = m_recipe->ingredients[size_t(index)].name;
    // An ingredient without a recipe answers an empty name, in line with the rows where
    // SelectRecipe shows no button.
    return FindRecipe(kRecipeAny, name) ? name : TSharedString();
}
