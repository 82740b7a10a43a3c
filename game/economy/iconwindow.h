// The icon window: one item, clothing piece, collar, recipe, pattern, amount or portrait shown as a picture
// with a hover text.
#pragma once

#include "characters/outfit.h"
#include "common/clickable.h"
#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/render/sprite.h"
#include "core/window/window.h"
#include "economy/inventory.h"
#include "world/model/camerasettings.h"

#include <memory>

class TAnimatedModelSprite;
class TRollover;

// What an icon shows.
enum TIconKind
{
    kIconItem = 0,
    kIconClothing = 1,
    kIconCollar = 2,
    kIconNpc = 3,
    kIconRecipe = 4,
    kIconPattern = 5,
    kIconMoney = 6,
    kIconFriendship = 7,
    kIconPet = 8,
    kIconFarm = 9,
    kIconBag = 10,
    kIconWater = 11,
    kIconPetPortrait = 12,
    kIconPlayerPortrait = 13,
    kIconNothing = 14,
};

// Menus lay these out by window type "IconWindow" and fill them through the setters. The icon is an
// IClickable only to feed the rollover service its hover text; it is never placed in the world's hit grid.
class TIconWindow : public TS50::TWindow, public IClickable
{
public:
    TIconWindow();
    ~TIconWindow() override;

    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    static TIconWindow* Cast(TS50::TWindow* window) { return TS50::WindowCast<TIconWindow>(window); }
    const char* GetClassName() const override { return "TIconWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;

    // Style keys "watcher", "buymode", "collar", "portrait" and "rolloverpos".
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    bool OnMouseLeave() override;

    void SetItem(const TItemAmount& item);
    // With shared set, equal pieces of one slot, model and texture share one model whatever their tints.
    void SetClothing(int slot, const TClothingPart& part, bool shared);
    void SetCollar(const TS50::TSharedString& name);
    void SetNpc(const TS50::TSharedString& name);
    void SetRecipe(const TS50::TSharedString& name);
    // With recolour the piece gets random tints, overridden by the pattern recipe's colours.
    void SetPattern(const TS50::TSharedString& name, int gender, int slot, const TClothingPart& part,
                    bool recolour);
    void SetMoney(int amount);
    void SetFriendship(const TS50::TSharedString& name, int value);
    void SetPet(const TS50::TSharedString& species);
    void SetFarm();
    void SetBag();
    void SetWater();
    // -1 shows the player's own pet.
    void SetPetPortrait(int stableIndex);
    void SetPlayerPortrait();
    void Clear();
    void SetRolloverEnabled(bool enabled) { m_rolloverEnabled = enabled; }
    void SetFindHint(bool hint) { m_findHint = hint; }
    void SetSellPrice(int price) { m_sellPrice = price; }

    int GetKind() const { return m_kind; }
    bool IsFindHint() const { return m_findHint; }
    bool IsRolloverEnabled() const { return m_rolloverEnabled; }
    // The piece's item name for clothing and patterns.
    TS50::TSharedString GetName() const;
    // For a clothing icon copies the piece out and answers its slot; otherwise 12 (no slot).
    int GetClothing(TClothingPart* part) const;
    int GetVariant() const { return m_variant; }
    int GetValue() const { return m_value; }
    int GetPortraitAnimal() const { return m_portraitAnimal; }
    TS50::TSpritePtr GetSprite() const { return m_picture; }
    const std::shared_ptr<TAnimatedModelSprite>& GetModelSprite() const { return m_model; }
    const TS50::TDrawParams& GetIconDrawParams() const { return m_params; }
    int GetSellPrice() const { return m_sellPrice; }
    bool IsBuyMode() const { return m_buyMode; }
    // The named watcher's rollover, else the world's; none without either.
    TRollover* GetRollover() const;

    // The picture as a texture: the sprite's own texture, or the 3D model drawn into a new one; none when
    // that cannot be drawn.
    TS50::TTexturePtr RenderToTexture();

    // The dressed model of a clothing piece, from the cache shared by every icon.
    static std::shared_ptr<TAnimatedModelSprite> GetClothingModel(int slot, const TClothingPart& part,
                                                                  bool shared);
    // A pattern's piece of art coloured as its icon shows it: random tints from the art's palettes, then the
    // recipe's own colours. False when a recipe colour replaced a tint (the model is then not shared) or the
    // library has no such art (the part is left as it was).
    static bool ColourPatternPiece(const TS50::TSharedString& name, int gender, int slot, TClothingPart& part,
                                   bool* found = nullptr);
    // The world empties the cache when it goes.
    static void ClearModelCache();
    static size_t GetModelCacheSize();

    // IClickable: never hit; only the rollover service calls these.
    int HitTest(const TS50::TPoint&) override { return 0; }
    int GetCursorMode(bool) override { return 0; }
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint&) override {}
    void GetScreenRect(TS50::TRect& rect) override { rect = TS50::TRect(); }

protected:
    void SetBuyMode(bool buyMode) { m_buyMode = buyMode; }

private:
    void ResetParams();
    void SetPicture(const TS50::TTexturePtr& texture);
    // The item text of the rollover, with find hints by source.
    TS50::TSharedString ItemRolloverText() const;
    void PrepareModelCamera();

    TS50::TSpritePtr m_picture;
    std::shared_ptr<TAnimatedModelSprite> m_model;
    TS50::TDrawParams m_params;
    int m_kind = kIconNothing;
    TS50::TSharedString m_name;
    int m_variant = -1;
    int m_portraitAnimal = -1;
    int m_value = 0;
    int m_slot = kOutfitSlots;
    TClothingPart m_part;
    bool m_buyMode = false;
    bool m_findHint = false;
    int m_sellPrice = 0;
    bool m_rolloverEnabled = true;
    // The "watcher" style key: the rollover watcher whose bubble shows the text.
    TS50::TSharedString m_watcher;
    int m_rolloverPosition = 0;
    // A copy of the world's icon camera for this piece, sized to the window.
    TCameraSettings m_camera;
};
