// The icon window: its setters, the clothing model cache, drawing, rendering into a texture and the hover
// text.
#include "economy/iconwindow.h"
#include "common/dialogparts.h"

#include "characters/avatarlibrary.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "common/rollover.h"
#include "common/rolloverwindow.h"
#include "core/base/formatstring.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"
#include "economy/economy.h"
#include "economy/economylink.h"
#include "world/model/animatedmodelsprite.h"

#include <cstdlib>
#include <map>

using namespace TS50;

namespace
{
using TModelCache = std::map<TSharedString, std::shared_ptr<TAnimatedModelSprite>>;

// One cache for all icon windows, built on first use. Its entries keep their models alive until
// ClearModelCache.
TModelCache& ModelCache()
{
    static TModelCache cache;
    return cache;
}

// Checks for the file first, so a name without a picture shows the unknown item instead.
TTexturePtr PictureOrUnknown(const TSharedString& name)
{
    return ImageFileExists(name) ? GetTexture(name) : GetTexture("items/unknown/inventory");
}

// Used for the "npcs/" pictures, whose paths are built in lower case; pet species go into their
// path as given.
TSharedString LowerAscii(TSharedString text)
{
    text.MakeLower();
    return text;
}

// The HUD picture of a stable animal (-1 the player's pet); none outside the stable.
TTexturePtr AnimalPortrait(int stableIndex)
{
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetAnimalPortrait(stableIndex) : nullptr;
}

void DrawTextureAtOrigin(const TTexturePtr& texture)
{
    TRenderer* renderer = GetFrontRenderer();
    if (!texture || !renderer)
        return;
    TRender2dScope scope(renderer);
    // Half the picture's size in whole pixels, 65 giving 32. The window's size and m_params play
    // no part for portraits.
    TDrawParams params(
        TVec2(static_cast<float>(texture->GetWidth() / 2), static_cast<float>(texture->GetHeight() / 2)));
    texture->Draw(params);
}
} // namespace

TIconWindow::TIconWindow() = default;

// The modal window and the rollover may still refer to this icon, so both are released before it
// goes.
TIconWindow::~TIconWindow()
{
    DetachFromTopModal(this);
    TRollover* own = GetRollover();
    if (own && own->IsShownFor(this))
        own->Hide(this);
    // The world's rollover is checked as well, since GetRollover may answer with the watcher's now
    // although the text was shown by the other. IsShownFor keeps this from hiding another window's
    // text.
    if (IEconomyLink* link = GetEconomyLink())
        if (TRollover* rollover = link->GetRollover();
            rollover && rollover != own && rollover->IsShownFor(this))
            rollover->Hide(this);
}

TRollover* TIconWindow::GetRollover() const
{
    // Looked up on each use: the world or the watcher may be gone before the icon.
    if (!m_watcher.IsEmpty())
    {
        // A name that finds no window, or one that is not a TRolloverWatcher, falls through to the
        // world's rollover.
        if (TRolloverWatcher* found = WindowCast<TRolloverWatcher>(FindUnderRoot(m_watcher)))
            return found->GetRollover();
    }
    IEconomyLink* link = GetEconomyLink();
    return link ? link->GetRollover() : nullptr;
}

TWindow* TIconWindow::Create()
{
    return new TIconWindow();
}

// The address of Create serves as the class's identity, so each window class needs a Create of its
// own.
TClassId TIconWindow::ClassId()
{
    return MakeClassId(&TIconWindow::Create);
}

// Asks the base class too, so a cast to TWindow also succeeds.
bool TIconWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TIconWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_watcher = style.GetString("watcher", "");
    m_buyMode = style.GetBool("buymode", false);
    const TSharedString collar = style.GetString("collar", "");
    if (!collar.IsEmpty())
        SetCollar(collar);
    // Read after the collar, so a style naming both ends up as the portrait. "pet:2" selects
    // animal 2, while plain "pet" gives -1, the player's own pet.
    const TSharedString portrait = style.GetString("portrait", "");
    if (portrait.Find("pet") == 0)
    {
        const int colon = portrait.FindChar(':');
        SetPetPortrait(colon >= 0 ? std::atoi(portrait.Substring(colon + 1).CStr()) : -1);
    }
    else if (portrait == "player")
        SetPlayerPortrait();
    if (style.GetString("rolloverpos", "") == "topcenter")
        m_rolloverPosition = 3;
}

// ---------------------------------------------------------------------------------------------------------
// Setters

void TIconWindow::ResetParams()
{
    // Centres the content in the window, a width of 25 giving 12.5. Starting from fresh parameters
    // also drops the scaling a collar left behind.
    m_params =
        TDrawParams(TVec2(static_cast<float>(GetWidth()) / 2.0f, static_cast<float>(GetHeight()) / 2.0f));
}

// Makes a new sprite each time, so the child that a recipe or pattern hung on the old one does not
// carry over.
void TIconWindow::SetPicture(const TTexturePtr& texture)
{
    m_picture = TSprite::Create(0, texture);
}

void TIconWindow::SetItem(const TItemAmount& item)
{
    ResetParams();
    m_kind = kIconItem;
    m_name = item.name;
    m_variant = item.variant;
    // The model must go whenever the content is a flat picture: RenderToTexture and
    // PrepareModelCamera decide by m_model, not by the kind.
    m_model.reset();
    SetPicture(GetEconomy()->GetItemSprite(item.name, true, false));
}

// The picture and the model are the same object here, so Draw needs no separate path for clothing.
// With shared set, a cached model in other tints may be used.
void TIconWindow::SetClothing(int slot, const TClothingPart& part, bool shared)
{
    ResetParams();
    m_kind = kIconClothing;
    m_slot = slot;
    m_part = part;
    m_model = GetClothingModel(slot, part, shared);
    m_picture = m_model;
}

void TIconWindow::SetCollar(const TSharedString& name)
{
    // Setting the same collar again costs nothing, as the picture and its scaling are still in
    // place.
    if (m_kind == kIconCollar && m_name == name)
        return;
    ResetParams();
    m_kind = kIconCollar;
    m_name = name;
    m_model.reset();
    SetPicture(GetEconomy()->GetItemSprite(name, true, GetWidth() < 25));
    // The size test guards the two divisions below.
    if (const TTexturePtr texture = m_picture->GetTexture();
        texture && texture->GetWidth() > 0 && texture->GetHeight() > 0)
    {
        // The collar fills the window exactly.
        m_params.transform[0].x *= static_cast<float>(GetWidth()) / static_cast<float>(texture->GetWidth());
        // Each axis is scaled on its own, so proportions may change: a 64 by 64 picture in a 48 by
        // 32 window gets 0.75 and 0.5.
        m_params.transform[1].y *= static_cast<float>(GetHeight()) / static_cast<float>(texture->GetHeight());
    }
}

void TIconWindow::SetNpc(const TSharedString& name)
{
    ResetParams();
    m_kind = kIconNpc;
    m_name = name;
    m_model.reset();
    SetPicture(PictureOrUnknown(TSharedString("npcs/") + LowerAscii(name)));
}

void TIconWindow::SetRecipe(const TSharedString& name)
{
    ResetParams();
    m_kind = kIconRecipe;
    m_name = name;
    m_model.reset();
    SetPicture(GetTexture("ui/icon_recipe"));
    // The item's picture is a child of the recipe picture, so drawing m_picture draws both.
    m_picture->AddChild(TSprite::Create(0, GetEconomy()->GetItemSprite(name, true, false)));
}

void TIconWindow::SetPattern(const TSharedString& name, int gender, int slot, const TClothingPart& part,
                             bool recolour)
{
    m_kind = kIconPattern;
    m_slot = slot;
    m_part = part;
    m_name = name;
    // Has to come after m_part is stored and before the model is fetched, because it writes the
    // tints into m_part. Without recolour the given tints stay and the model may be shared.
    const bool shared = !recolour || ColourPatternPiece(name, gender, slot, m_part);
    m_model = GetClothingModel(slot, m_part, shared);
    ResetParams();
    SetPicture(GetTexture("ui/icon_pattern"));
    m_picture->AddChild(m_model);
}

void TIconWindow::SetMoney(int amount)
{
    ResetParams();
    m_kind = kIconMoney;
    m_value = amount;
    m_model.reset();
    SetPicture(GetTexture("ui/icon_money"));
}

void TIconWindow::SetFriendship(const TSharedString& name, int value)
{
    ResetParams();
    m_kind = kIconFriendship;
    m_name = name;
    m_value = value;
    m_model.reset();
    SetPicture(PictureOrUnknown(TSharedString("npcs/") + LowerAscii(name)));
}

void TIconWindow::SetPet(const TSharedString& species)
{
    ResetParams();
    m_kind = kIconPet;
    m_name = species;
    m_model.reset();
    SetPicture(PictureOrUnknown(TSharedString("pets/") + species + "_icon"));
}

void TIconWindow::SetFarm()
{
    ResetParams();
    m_kind = kIconFarm;
    // Cleared so that GetName does not answer with the previous content; the bag and water setters
    // do the same.
    m_name = TSharedString();
    m_variant = 0;
    m_model.reset();
    SetPicture(GetTexture("ui/icon_farm"));
}

void TIconWindow::SetBag()
{
    ResetParams();
    m_kind = kIconBag;
    m_name = TSharedString();
    m_variant = 0;
    m_model.reset();
    SetPicture(GetTexture("ui/icon_bag"));
}

void TIconWindow::SetWater()
{
    ResetParams();
    m_kind = kIconWater;
    m_name = TSharedString();
    m_variant = 0;
    m_model.reset();
    SetPicture(GetTexture("ui/icon_water"));
}

// Stores only the index. Draw asks for the portrait each time, so a new picture shows without
// another call.
void TIconWindow::SetPetPortrait(int stableIndex)
{
    m_kind = kIconPetPortrait;
    m_portraitAnimal = stableIndex;
}

void TIconWindow::SetPlayerPortrait()
{
    m_kind = kIconPlayerPortrait;
}

// OnMouseLeave takes down a hover text that would otherwise describe content no longer there. An
// icon that is already empty returns early.
void TIconWindow::Clear()
{
    if (m_kind == kIconNothing)
        return;
    m_kind = kIconNothing;
    m_model.reset();
    m_picture.reset();
    OnMouseLeave();
}

// Clothing and patterns answer with the name of the piece; for a pattern, m_name is the name used
// to look up its recipe.
TSharedString TIconWindow::GetName() const
{
    return m_kind == kIconClothing || m_kind == kIconPattern ? m_part.name : m_name;
}

// kOutfitSlots, one past the last valid slot, means "no clothing", and part is then left
// untouched. A pattern counts as no clothing here.
int TIconWindow::GetClothing(TClothingPart* part) const
{
    if (m_kind != kIconClothing)
        return kOutfitSlots;
    if (part)
        *part = m_part;
    return m_slot;
}

// ---------------------------------------------------------------------------------------------------------
// The model cache

std::shared_ptr<TAnimatedModelSprite> TIconWindow::GetClothingModel(int slot, const TClothingPart& part,
                                                                    bool shared)
{
    // Two keys for one piece: slot 2, model "hat", texture "red" and tints 1, 2, 3, 4 give
    // "2-hat-red-1-2-3-4" and, without tints, "2-hat-red".
    const TSharedString tinted = FormatString("%d-%s-%s-%d-%d-%d-%d", slot, part.model, part.texture,
                                              part.tints[0], part.tints[1], part.tints[2], part.tints[3]);
    const TSharedString plain = FormatString("%d-%s-%s", slot, part.model, part.texture);
    TModelCache& cache = ModelCache();
    // A shared request accepts the piece in whatever tints it was first built with; otherwise the
    // tints must match exactly.
    const auto found = cache.find(shared ? plain : tinted);
    if (found != cache.end())
        return found->second;
    IEconomyLink* link = GetEconomyLink();
    const TPlayer* player = link ? link->GetPlayer() : nullptr;
    const int gender = player && player->GetGender() == 1 ? 1 : 0;
    auto model =
        TAnimatedModelSprite::Create(0, gender == 1 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");
    // Without the avatar library the meshes are cleared, so the icon stays empty instead of
    // showing the bare body.
    if (TAvatarLibrary* library = TAvatarLibrary::Peek())
        library->ApplySinglePart(model->GetModel(), gender, slot, part);
    else
        model->GetModel()->ClearMeshes();
    cache[tinted] = model;
    // The plain key is filled only by shared requests, so a piece in a recipe's fixed colours is
    // not handed out as the general one.
    if (shared)
        cache[plain] = model;
    return model;
}

bool TIconWindow::ColourPatternPiece(const TSharedString& name, int gender, int slot, TClothingPart& part,
                                     bool* found)
{
    // Returns true when no recipe colour was applied, meaning that the tints do not matter and a
    // cached model will do. An unknown texture, a bad slot or a missing library also gives true
    // and leaves the tints as they were.
    TAvatarLibrary* library = TAvatarLibrary::Peek();
    const TAvatarTexture* texture =
        library && slot >= 0 && slot < kOutfitSlots
            ? library->FindTexture(gender == 1 ? 1 : 0, GetOutfitSlotName(slot), part.model, part.texture)
            : nullptr;
    if (found)
        *found = texture != nullptr;
    if (!texture)
        return true;
    bool shared = true;
    // Random tints come first, then the recipe's colours replace some of them. Colours {5, -1} set
    // tint 0 to 5, leave tint 1 random and make the result false.
    library->RandomizeTints(*texture, part);
    if (const TRecipe* recipe = GetEconomy()->FindRecipe(kRecipeAny, name))
        for (size_t i = 0; i < recipe->colours.size() && i < 4; ++i)
            if (recipe->colours[i] >= 0)
            {
                part.tints[i] = recipe->colours[i];
                shared = false;
            }
    return shared;
}

// Icons hold their own pointers, so models on display survive; the next request builds a new one.
void TIconWindow::ClearModelCache()
{
    ModelCache().clear();
}

// Counts keys, not models: one built for a shared request is stored under two keys.
size_t TIconWindow::GetModelCacheSize()
{
    return ModelCache().size();
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

void TIconWindow::PrepareModelCamera()
{
    if (!m_model)
        return;
    // Without a link the camera from the last call stays in use.
    if (IEconomyLink* link = GetEconomyLink())
        m_camera = link->GetIconCamera(m_slot, m_part.model);
    // The viewport is set after the camera is taken from the link, since that assignment replaces
    // the whole camera.
    m_camera.SetViewportSize(GetWidth(), GetHeight());
    // Several icons may share one cached model, so each sets its own camera again just before
    // drawing.
    m_model->SetCamera(&m_camera);
}

void TIconWindow::Draw()
{
    if (m_kind == kIconNothing)
        return;
    PrepareModelCamera();
    // Portraits are handled before the checks on m_picture, which their setters do not fill.
    if (m_kind == kIconPetPortrait)
    {
        DrawTextureAtOrigin(AnimalPortrait(m_portraitAnimal));
        return;
    }
    if (m_kind == kIconPlayerPortrait)
    {
        IEconomyLink* link = GetEconomyLink();
        if (TPlayer* player = link ? link->GetPlayer() : nullptr)
            DrawTextureAtOrigin(player->GetIconTexture());
        return;
    }
    TRenderer* renderer = GetFrontRenderer();
    if (!m_picture || !renderer)
        return;
    // Clothing and patterns are exempt because what they show comes from a model, not only from
    // the sprite's own texture.
    if (m_kind != kIconClothing && m_kind != kIconPattern && !m_picture->GetTexture())
        return;
    TRender2dScope scope(renderer);
    // Works on a copy, so the changed blend mode does not stay in m_params.
    TDrawParams params = m_params;
    params.blendMode = -1;
    m_picture->Draw(params, -1);
}

TTexturePtr TIconWindow::RenderToTexture()
{
    // Without a model the picture's own texture is returned, not a new one, so a recipe comes back
    // without the item drawn over it.
    if (!m_model)
        return m_picture ? m_picture->GetTexture() : nullptr;
    TTexturePtr target = CreateTexture(GetWidth(), GetHeight(), true, 1);
    if (!target)
        return nullptr;
    // Cleared to fully transparent, so only the drawn content covers what lies behind the icon.
    FillRenderTarget(target, TColor(0.0f, 0.0f, 0.0f, 0.0f));
    PrepareModelCamera();
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer || !TRenderer_BeginRenderTarget(3, target))
        return nullptr;
    {
        TRender2dScope scope(renderer);
        TDrawParams params = m_params;
        params.blendMode = -1;
        if (m_picture)
            m_picture->Draw(params, -1);
    }
    // The inner block has closed the 2D scope by now, so 2D drawing ends while the target is still
    // bound.
    renderer->EndRenderTarget();
    return target;
}

// ---------------------------------------------------------------------------------------------------------
// The hover text

TSharedString TIconWindow::ItemRolloverText() const
{
    TSharedString text;
    const TEconomy* economy = GetEconomy();
    if (m_findHint)
    {
        const char* hint = nullptr;
        // An item is looked up first, so it wins over a recipe of the same name.
        if (const TEconomyItem* item = economy->FindItem(m_name))
        {
            static const char* const kBySource[] = {"findhint_item_grow", "findhint_item_pick",
                                                    "findhint_item_dig",  "findhint_item_befriend",
                                                    "findhint_item_buy",  "findhint_item_flower"};
            // A source outside the table leaves the hint null, and the plain item text below is
            // used.
            if (item->source >= 0 && item->source < 6)
                hint = kBySource[item->source];
        }
        else if (const TRecipe* recipe = economy->FindRecipe(kRecipeAny, m_name))
        {
            static const char* const kByType[] = {"findhint_recipe", "findhint_clothing", "findhint_collar",
                                                  "findhint_bouquet"};
            if (recipe->type >= 0 && recipe->type < 4)
                hint = kByType[recipe->type];
        }
        if (hint)
            text = LabelText(hint, LabelText(m_name));
    }
    // Covers the case without a find hint, an unknown name and a hint whose label came out empty.
    if (text.IsEmpty())
        text = LabelText("rollover_item", LabelText(m_name));
    return text;
}

void TIconWindow::GetRollover(TRolloverInfo& info)
{
    info.screenSpace = true;
    info.kind = 0;
    const TRect rect = TWindow::GetScreenRect();
    // A collar's text hangs from the bottom right corner, position 3 from the bottom centre and
    // the rest from the top centre. That last case leaves info.placement as the caller set it.
    if (m_kind == kIconCollar)
    {
        info.anchor = TVec2(static_cast<float>(rect.right), static_cast<float>(rect.bottom));
        info.placement = 1;
    }
    else if (m_rolloverPosition == 3)
    {
        info.anchor =
            TVec2(static_cast<float>(rect.left + rect.Width() / 2), static_cast<float>(rect.bottom));
        info.placement = 3;
    }
    else
        info.anchor = TVec2(static_cast<float>(rect.left + rect.Width() / 2), static_cast<float>(rect.top));

    switch (m_kind)
    {
    case kIconClothing:
        info.text = LabelText(m_findHint ? "findhint_clothing" : "rollover_clothing", LabelText(m_part.name));
        break;
    case kIconCollar:
        info.text = LabelText(m_findHint ? "findhint_collar" : "rollover_collar", LabelText(m_name));
        break;
    case kIconMoney:
        info.text = LabelText("rollover_money", FormatString("%d", m_value));
        break;
    case kIconFriendship:
        info.text = LabelText("rollover_friendship", FormatString("%d", m_value));
        break;
    case kIconRecipe:
        info.text = LabelText("rollover_recipe", LabelText(m_name));
        break;
    case kIconPattern:
        info.text = LabelText("rollover_pattern", LabelText(m_part.name));
        break;
    case kIconFarm:
        info.text = LabelText("rollover_farm");
        break;
    case kIconBag:
        info.text = LabelText("rollover_inventory");
        break;
    case kIconWater:
        info.text = LabelText("rollover_water");
        break;
    // Items come here, as does each kind without a case of its own.
    default:
        info.text = ItemRolloverText();
        break;
    }
    // Must follow the switch, because it wraps the finished text together with the price.
    if (m_buyMode)
        info.text = LabelText("rollover_sell", info.text, FormatString("%d", m_sellPrice));
}

bool TIconWindow::OnMouseMove(const TPoint& point)
{
    if (!IsEnabledAndVisible())
    {
        // The class name in the call bypasses an override in a derived class, so just the hiding
        // and detaching below take place.
        TIconWindow::OnMouseLeave();
        return false;
    }
    // These kinds show no hover text.
    if (!m_rolloverEnabled || m_kind == kIconNothing || m_kind == kIconNpc || m_kind == kIconPet ||
        m_kind == kIconPetPortrait || m_kind == kIconPlayerPortrait)
        return false;
    // A move outside the window counts as leaving it, so the text does not linger if no separate
    // leave event comes.
    if (!GetClientRect().Contains(point))
    {
        TIconWindow::OnMouseLeave();
        return false;
    }
    if (TRollover* rollover = GetRollover())
        rollover->Show(this);
    // Undone by OnMouseLeave and by the destructor, so the attachment does not outlast the icon.
    AttachToTopModal(this);
    return false;
}

// Also called by Clear and by OnMouseMove, so it may run when no text is showing.
bool TIconWindow::OnMouseLeave()
{
    if (TRollover* rollover = GetRollover())
        rollover->Hide(this);
    DetachFromTopModal(this);
    return false;
}
