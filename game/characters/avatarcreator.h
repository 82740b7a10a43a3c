// The avatar creator: the new player picks gender, clothes and colours slot by slot on a turning model, and
// the confirmation shows the look.
#pragma once

#include "characters/outfit.h"
#include "core/base/rect.h"
#include "core/base/vector.h"
#include "core/window/window.h"
#include "world/model/camerasettings.h"

#include <memory>
#include <vector>

class TAnimatedModelSprite;

// One candidate look, drawn standing on the bottom centre of the window once the creator dresses it.
class TAvatarCreatorChoice : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    ~TAvatarCreatorChoice() override;
    const char* GetClassName() const override { return "TAvatarCreatorChoice"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void Draw() override;
    bool OnTimer() override { return false; }

    void SetSprite(const std::shared_ptr<TAnimatedModelSprite>& sprite) { m_sprite = sprite; }
    const std::shared_ptr<TAnimatedModelSprite>& GetSprite() const { return m_sprite; }

private:
    std::shared_ptr<TAnimatedModelSprite> m_sprite;
};

// The creator's dialog window ("createavatar_win" in its script). Its children "slot0", "slot1", ... each
// hold a "choice"; "previous" and "next" page through the candidates and the slider "avatarrotator" turns
// the large model. The script drives it through "DoChoice", "SaveAvatarChoices", "NextChoicePage",
// "PreviousChoicePage", "SetChoiceMode" and "SetGender". Choices come from config/avatar.xml: per row a
// slot name, a model, a texture set and up to four 1-based palette colours written "a-b-c-d".
class TAvatarCreator : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    TAvatarCreator();
    ~TAvatarCreator() override;

    const char* GetClassName() const override { return "TAvatarCreator"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnMessage(TS50::TMessage* message) override;
    bool OnTimer() override;
    bool OnChar(const TS50::TSharedString& text) override;

    // The script's six calls. An index outside the candidates and an unknown slot name are ignored.
    void DoChoice(int index);
    void SaveAvatarChoices();
    // What saving asks of the current user's bag, which lives above the villagers: each worn piece of the
    // look gets its clothing id there. The game hands it in when it registers its window types.
    using TClothingIdGiver = void (*)(TOutfit& look);
    static void SetClothingIdGiver(TClothingIdGiver giver);
    void NextChoicePage();
    void PreviousChoicePage();
    void SetChoiceMode(TS50::TSharedString slotName, bool colourMode);
    void SetGender(int gender);

    const TOutfit& GetCurrentOutfit() const { return m_current; }
    const std::vector<TOutfit>& GetCandidates() const { return m_candidates; }
    const std::vector<TClothingPart>& GetChoices(int gender, int slot) const;
    int GetPageStart() const { return m_pageStart; }
    int GetSlotsPerPage() const { return m_slotsPerPage; }
    int GetCurrentSlot() const { return m_slot; }
    bool IsColourMode() const { return m_colourMode; }
    int GetColourLayer() const { return m_colourLayer; }
    const std::shared_ptr<TAnimatedModelSprite>& GetAvatarSprite() const { return m_avatar; }
    const std::vector<int>& GetIdleActions() const { return m_idleActions; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void LoadChoices();
    void BuildCandidates();
    void ShowPage();
    void ArrangeSlots();
    void DressAvatar();
    void PickIdleAnimation();
    void ApplyRotator();
    TS50::TWindow* FindSlot(int index);

    int m_lastTime = 0;
    TCameraSettings m_choiceCamera;
    int m_pageStart = 0;
    int m_slotsPerPage = 0;
    std::vector<TS50::TRect> m_slotRects;
    std::vector<TClothingPart> m_choices[2][kOutfitSlots];
    std::vector<TOutfit> m_candidates;
    // The candidates' dressed models once a page has shown them: paging back reuses them, and with them
    // their composed textures, instead of loading every layer picture again.
    std::vector<std::shared_ptr<TAnimatedModelSprite>> m_dressed;
    TOutfit m_current;
    int m_slot = kOutfitSlots;
    int m_itemPageStart[kOutfitSlots] = {};
    int m_colourPageStart[kOutfitSlots] = {};
    bool m_colourMode = false;
    int m_colourLayer = 0;
    std::shared_ptr<TAnimatedModelSprite> m_avatar;
    TS50::TVec2 m_avatarPosition;
    float m_avatarScale = 1.0f;
    TCameraSettings m_avatarCamera;
    std::vector<int> m_idleActions;
    std::vector<int> m_idleWeights;
    bool m_ticked = false;
};

// The facial hair takes the hair's tints and the mouth the skin's.
void CopyLinkedTints(TOutfit& outfit);

// The confirmation dialog's model of the look being built in "createavatar_win", turning at "avrot"
// radians a second; without the creator's window it draws nothing.
class TAvatarConfirm : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    ~TAvatarConfirm() override;
    const char* GetClassName() const override { return "TAvatarConfirm"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    const std::shared_ptr<TAnimatedModelSprite>& GetAvatarSprite() const { return m_avatar; }
    float GetTurnRate() const { return m_turnRate; }

private:
    int m_lastTime = 0;
    std::shared_ptr<TAnimatedModelSprite> m_avatar;
    TS50::TVec2 m_avatarPosition;
    float m_turnRate = 0.0f;
    TCameraSettings m_camera;
    bool m_ticked = false;
};
