// The reward window: its slots filled from the reward scene's front batch and revealed over time; the
// stretched tray.
#include "quests/rewardwindow.h"

#include "characters/outfit.h"
#include "common/dialogparts.h"
#include "common/rollover.h"
#include "common/scriptstate.h"
#include "core/base/drawparams.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"
#include "economy/clothingpiece.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "quests/questlink.h"
#include "quests/rewardscene.h"

using namespace TS50;

namespace
{
// Null when there is no quest link; the window then stays without rewards and deliveries.
TRewardScene* Scene()
{
    IQuestLink* link = GetQuestLink();
    return link ? link->GetRewardScene() : nullptr;
}

TSharedString SlotName(const char* format, int index)
{
    return TSharedString::Printf(format, index);
}

TSharedString Count(int value)
{
    return TSharedString::Printf("%d", value);
}
} // namespace

TWindow* TRewardWindow::Create()
{
    return new TRewardWindow();
}

TClassId TRewardWindow::ClassId()
{
    return MakeClassId(&TRewardWindow::Create);
}

bool TRewardWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

// The scene holds a plain pointer to this window and calls Update through it, so it has to be told
// before the window is gone.
TRewardWindow::~TRewardWindow()
{
    if (TRewardScene* scene = Scene())
        scene->ForgetRewardWindow(this);
}

// Hides each numbered slot while counting, so that Update can reveal them one by one. The count
// stops at the first missing number, and the format needs exactly one %d.
int TRewardWindow::CountSlots(const char* format)
{
    int count = 0;
    while (TWindow* slot = FindChild(SlotName(format, count), -1))
    {
        ShowPart(slot, false);
        ++count;
    }
    return count;
}

// Reads the timing, hides all slots and holders, then fills the slots from the scene's front
// batch. Everything is filled in advance; Update only reveals it.
void TRewardWindow::PostChildrenInit(TWindowStyle& style)
{
    m_elapsed = 0;
    TWindow::PostChildrenInit(style);
    m_initialDelay = static_cast<int>(style.GetNumber("initialdelay", 0.0));
    m_deliverySpacing = static_cast<int>(style.GetNumber("rewarddelay", 0.0));
    m_rewardPause = static_cast<int>(style.GetNumber("deliverytorewardpause", 0.0));
    m_rewardSpacing = static_cast<int>(style.GetNumber("deliverydelay", 0.0));
    m_rewardSlots = CountSlots("reward%d");
    m_deliverySlots = CountSlots("delivery%d");
    ShowPart(FindChild("delivery_holder", -1), false);
    ShowPart(FindChild("reward_holder", -1), false);

    // Without a scene both counts stay 0 and Update reveals nothing.
    m_rewardCount = m_deliveryCount = 0;
    if (TRewardScene* scene = Scene())
    {
        const std::vector<TRewardEntry> rewards = scene->GetCurrentRewards();
        const std::vector<TQuestDelivery> deliveries = scene->GetCurrentDeliveries();
        const TSharedString giver = scene->GetCurrentName();
        m_rewardCount = static_cast<int>(rewards.size());
        m_deliveryCount = static_cast<int>(deliveries.size());
        // The slots limit what is filled: five rewards with four slots leave the last one out.
        // Update applies the same limit.
        for (int j = 0; j < m_rewardSlots && j < m_rewardCount; ++j)
            FillReward(j, rewards[size_t(j)], giver);
        for (int i = 0; i < m_deliverySlots && i < m_deliveryCount; ++i)
            FillDelivery(i, deliveries[size_t(i)]);
    }

    PlaceBelow("reward_holder_mid", "reward_holder_bot");
    PlaceBelow("delivery_holder_mid", "delivery_holder_bot");

    // The continue control sits above everything of the game, outside the dialog.
    if (TWindow* proceed = FindChild("rewardcontinue", -1))
    {
        TWindow* game = FindUnderRoot("thegame");
        if (game && proceed->GetParent())
        {
            // The control leaves its old parent before it joins the new one. TRewardScene::Close
            // later removes it by name.
            proceed->GetParent()->RemoveChild(proceed);
            game->AddChild(proceed, true);
        }
    }
    if (IQuestLink* link = GetQuestLink())
        if (TRollover* rollover = link->GetRollover())
            rollover->Show(nullptr);
}

// Sets the lower piece against the bottom edge of the upper one: top 10 and height 40 put it at y
// 50. The parent is then fitted again, as its content has moved. If either piece is missing,
// nothing changes.
void TRewardWindow::PlaceBelow(const char* upper, const char* lower)
{
    TWindow* top = FindChild(upper, -1);
    TWindow* bottom = FindChild(lower, -1);
    if (!top || !bottom)
        return;
    bottom->SetPosition(0, top->GetRect().top + top->GetHeight());
    if (TWindow* parent = bottom->GetParent())
        parent->FitToChildren();
}

// Chooses icon and caption by the kind of reward. A slot without an icon still gets its text,
// which is why each case tests the icon separately.
void TRewardWindow::FillReward(int index, const TRewardEntry& reward, const TSharedString& giver)
{
    TWindow* slot = FindChild(SlotName("reward%d", index), -1);
    TIconWindow* icon = FindPartAs<TIconWindow>(slot, "icon");
    if (icon)
        icon->SetRolloverEnabled(false);
    const int gender = GetPlayerGender();
    TSharedString caption;
    // Recipes use a sentence without an amount; all other kinds pass the amount along with the
    // caption.
    bool recipeText = false;
    switch (reward.kind)
    {
    case TRewardEntry::kFriendship:
        caption = LabelText("reward_friendship");
        if (icon)
            icon->SetFriendship(giver, reward.amount);
        break;
    case TRewardEntry::kMoney:
        caption = LabelText("reward_money");
        if (icon)
            icon->SetMoney(reward.amount);
        break;
    case TRewardEntry::kRecipe:
    {
        recipeText = true;
        TEconomy* economy = TEconomy::Peek();
        const TRecipe* recipe = economy ? economy->FindRecipe(kRecipeAny, reward.name) : nullptr;
        // An unknown recipe clears the icon and leaves the caption empty.
        if (!recipe)
        {
            if (icon)
                icon->Clear();
            break;
        }
        const TSharedString name = LabelText(reward.name);
        if (recipe->type == kRecipeItem || recipe->type == kRecipeCollar)
        {
            caption =
                LabelText(recipe->type == kRecipeItem ? "reward_recipe" : "reward_collar_pattern", name);
            if (icon)
                icon->SetRecipe(reward.name);
            break;
        }
        // Only types other than item and collar get here. Bouquets have their own label, and all
        // the rest are called clothing patterns.
        caption = LabelText(
            recipe->type == kRecipeBouquet ? "reward_bouquet_pattern" : "reward_clothing_pattern", name);
        int outfitSlot = 12;
        TClothingPart part;
        // The caption is already set, so leaving the switch here still writes the description.
        if (!icon)
            break;
        if (FindClothingPiece(reward.name, gender, outfitSlot, part))
            icon->SetPattern(reward.name, gender, outfitSlot, part, true);
        else
            icon->Clear();
        break;
    }
    case TRewardEntry::kClothing:
    {
        caption = LabelText("reward_clothing", LabelText(reward.name));
        int outfitSlot = 12;
        TClothingPart part;
        // Without art for the piece the icon keeps what it showed.
        if (icon && FindClothingPiece(reward.name, gender, outfitSlot, part))
        {
            // The piece is drawn in the tints the reward carries, not in those from the lookup.
            for (int t = 0; t < 4; ++t)
                part.tints[t] = reward.tints[t];
            icon->SetClothing(outfitSlot, part, false);
        }
        break;
    }
    default:
        caption = LabelText("reward_item", LabelText(reward.name));
        if (icon)
            icon->SetItem(TItemAmount(reward.name, -1));
        break;
    }
    // The caption, itself a finished label, is put into a second label. Three of an item pass "3"
    // and the item's caption.
    SetPartText(slot, "descrip",
                recipeText ? LabelText("reward_string_recipe", caption)
                           : LabelText("reward_string", Count(reward.amount), caption));
}

// Clothing is tried first and drawn in the delivery's own tints; a name that is not a clothing
// piece is shown as an item.
void TRewardWindow::FillDelivery(int index, const TQuestDelivery& delivery)
{
    TWindow* slot = FindChild(SlotName("delivery%d", index), -1);
    if (TIconWindow* icon = FindPartAs<TIconWindow>(slot, "icon"))
    {
        icon->SetRolloverEnabled(false);
        int outfitSlot = 12;
        TClothingPart part;
        if (FindClothingPiece(delivery.item, GetPlayerGender(), outfitSlot, part))
        {
            for (int t = 0; t < 4; ++t)
                part.tints[t] = delivery.tints[t];
            icon->SetClothing(outfitSlot, part, false);
        }
        else
            icon->SetItem(TItemAmount(delivery.item, -1));
    }
    const TSharedString caption = LabelText("reward_delivery_item", LabelText(delivery.item));
    SetPartText(slot, "descrip", LabelText("reward_delivered_string", Count(delivery.GetAmount()), caption));
}

// The statement is a format that takes the index and the slot's screen centre, in that order, so
// the script can place its effect on the slot.
void TRewardWindow::Reveal(const char* slotFormat, const char* statement, int index)
{
    TWindow* slot = FindChild(SlotName(slotFormat, index), -1);
    if (!slot)
        return;
    // Update calls this on every tick for slots that are already out. The script hears of a slot
    // only while it is not yet both enabled and visible, so that each popup is announced when it
    // appears.
    if ((slot->GetFlags() & (kWinEnabled | kWinVisible)) != (kWinEnabled | kWinVisible))
    {
        const TPoint centre = GetScreenCentre(slot);
        DoWindowScriptString(TSharedString::Printf(statement, index, centre.x, centre.y));
    }
    ShowPart(slot, true);
}

// Walks the whole timeline from the start on every call instead of remembering the next slot, so
// one long tick can reveal several slots at once. With an initial delay of 500, two deliveries 200
// apart, a pause of 1000 and rewards 300 apart, deliveries appear at 500 and 700, rewards at 1700
// and 2000.
void TRewardWindow::Update(int elapsedMs)
{
    m_elapsed += elapsedMs;
    int t = m_initialDelay;
    const int deliveries = std::min(m_deliverySlots, m_deliveryCount);
    for (int i = 0; i < deliveries; ++i)
    {
        // Times only grow along the list, so the first slot that is not due ends the call; no
        // reward can appear before the last delivery.
        if (m_elapsed < t)
            return;
        Reveal("delivery%d", "OnDeliveryPopup(%d, %d, %d);", i);
        ShowPart(FindChild("delivery_holder", -1), true);
        t += m_deliverySpacing;
    }
    // The loop added one spacing too many after the last delivery. Taking it back makes the pause
    // count from that delivery: 900 - 200 + 1000 = 1700. Without deliveries the first reward comes
    // right after the initial delay.
    if (m_deliveryCount > 0)
        t = t - m_deliverySpacing + m_rewardPause;
    const int rewards = std::min(m_rewardSlots, m_rewardCount);
    for (int j = 0; j < rewards; ++j)
    {
        if (m_elapsed < t)
            return;
        Reveal("reward%d", "OnRewardPopup(%d, %d, %d);", j);
        ShowPart(FindChild("reward_holder", -1), true);
        t += m_rewardSpacing;
    }
}

TWindow* TRewardWindowTray::Create()
{
    return new TRewardWindowTray();
}

TClassId TRewardWindowTray::ClassId()
{
    return MakeClassId(&TRewardWindowTray::Create);
}

bool TRewardWindowTray::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TRewardWindowTray::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TSharedString image = style.GetString("image", "");
    m_image = image.IsEmpty() ? TTexturePtr() : GetTexture(image);
    // The image's size replaces the one set by the base Init; without an image that size stays.
    if (m_image)
        SetSize(m_image->GetWidth(), m_image->GetHeight());
}

// Stretches the image in height only: a window 300 high with an image 100 high gives a factor of
// 3. The height test avoids a division by zero.
TDrawParams TRewardWindowTray::GetDrawParams() const
{
    TDrawParams params(TVec2(0.0f, 0.0f), 1.0f, 1.0f, kDrawRegistration);
    if (m_image && m_image->GetHeight() > 0)
        params.transform[1].y = static_cast<float>(GetHeight()) / static_cast<float>(m_image->GetHeight());
    return params;
}

void TRewardWindowTray::Draw()
{
    if (!m_image)
        return;
    // The scope has to stay alive until the image is drawn, so it is a named local and not a
    // temporary.
    TRender2dScope scope(GetFrontRenderer());
    m_image->Draw(GetDrawParams());
}
