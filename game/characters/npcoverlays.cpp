// A villager's overlays: the name plate, the friendship meter, the next reward's preview, quest markers and
// map entry.
#include "characters/npc.h"

#include "characters/avatarlibrary.h"
#include "characters/characterlink.h"
#include "characters/itemcatalog.h"
#include "characters/npclibrary.h"
#include "characters/player.h"
#include "characters/rewardicon.h"
#include "characters/villagerquest.h"
#include "common/rollover.h"
#include "core/app/engineapp.h"
#include "core/files/stringtable.h"
#include "core/files/xmlnode.h"
#include "core/render/enginefunctions.h"
#include "world/model/animatedmodelsprite.h"
#include "world/tileengine.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Builds and keeps up to date what is drawn on or beside a villager. BuildOverlays runs first and
// creates the sprites; it ends in RefreshRewardPreview, which hangs the friendship meter into
// m_overlayRoot, below the next reward's picture if there is one. UpdateFriendshipMeter moves the
// bar toward the villager's points and keeps the rollover pinned while it moves.
// UpdateQuestMarkers turns the quests' answers into one marker, and ShowMarker attaches that
// bubble to the tile engine; being attached is the only record of which marker is shown.
TSharedString Text(const TSharedString& label, const TSharedString& a1 = TSharedString())
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    // Without a string table the label itself is shown.
    return strings ? strings->GetString(label, a1) : label;
}

// Falls back to the default when there is no character link, so callers need no check of their
// own.
float WorldFloat(const char* key, float defaultValue)
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetGlobalFloat(key, defaultValue) : defaultValue;
}

// Channels are written as 0..255 and scaled to 0..1, so 51 becomes 0.2; alpha is fixed at 1.
TColor ReadColour(const TXmlNode& element)
{
    return TColor(element.GetChildValue("r").ToFloat() / 255.0f,
                  element.GetChildValue("g").ToFloat() / 255.0f,
                  element.GetChildValue("b").ToFloat() / 255.0f, 1.0f);
}
} // namespace

// m_npc is used unchecked, so the villager must still exist whenever this listener runs.
bool TNPCRefreshListener::Run()
{
    m_npc->RefreshRewardPreview();
    return true;
}

// The bubble is returned without a parent, which ShowMarker and GetShownMarker read as "not
// shown".
TNPCMarker TNPC::CreateMarker(const TSharedString& script)
{
    TNPCMarker marker;
    marker.bubble = TSprite::Create(0, GetTexture("ui/npc_bubble"));
    if (const TTexturePtr& texture = marker.bubble->GetTexture())
    {
        TDrawParams& params = marker.bubble->GetDrawParams();
        params.flags |= kDrawRegistration;
        // The registration point is the middle of the bottom edge, so the bubble stands on the
        // point PlaceMarkers gives it: a 64 x 48 picture gets (32, 48).
        params.registration =
            TVec2(static_cast<float>(texture->GetWidth() / 2), static_cast<float>(texture->GetHeight()));
    }
    marker.effect = CreateFxSprite(0, script, true, 0.0f);
    if (marker.effect)
    {
        TDrawParams& params = marker.effect->GetDrawParams();
        // Puts back the default transform, because the effect is now placed relative to its
        // bubble; PlaceMarkers sets that offset.
        params.transform = TDrawParams().transform;
        marker.bubble->AddChild(marker.effect);
    }
    return marker;
}

// The order matters: the meter's sprites and text must exist before UpdateFriendshipMeter fills
// them, and m_overlayRoot and m_meterBack before RefreshRewardPreview, which uses them.
void TNPC::BuildOverlays()
{
    m_overlayRoot = TSprite::Create(0);
    m_meterBack = TSprite::Create(0);
    m_meterFront = TSprite::Create(0);
    m_meterBack->SetTexture(GetTexture("ui/npc_meter_back"));
    m_meterFront->SetTexture(GetTexture("ui/npc_meter_front"));
    TDrawParams& front = m_meterFront->GetDrawParams();
    front.flags |= kDrawRegistration;
    // With the registration at (0, 0) the bar's left end stays put while UpdateFriendshipMeter
    // scales its width.
    front.registration = TVec2(0.0f, 0.0f);
    const TTexturePtr back = m_meterBack->GetTexture();
    const TTexturePtr frontTexture = m_meterFront->GetTexture();
    if (back && frontTexture)
    {
        // Half the back picture up and left, then 7 pixels right and 3 down to clear its frame: a
        // back of 100 x 20 gives (-43, -7).
        front.transform[2].x = static_cast<float>(-back->GetWidth() / 2 + 7);
        front.transform[2].y = static_cast<float>(-back->GetHeight() / 2 + 3);
    }

    ICharacterLink* link = GetCharacterLink();
    const TXmlNode* settings = link ? link->GetTextSettings() : nullptr;
    const TXmlNode* meterSettings = settings ? settings->FindChild("npcfriendship") : nullptr;
    // Without its settings or the bar's picture the meter simply has no level text.
    if (meterSettings && frontTexture)
        m_meterText = TTextSprite::Create(
            frontTexture->GetWidth(), frontTexture->GetHeight(), 5, meterSettings->GetChildValue("font"),
            meterSettings->GetChildValue("size").ToInt(), ReadColour(*meterSettings), 0);
    m_meterBack->AddChild(m_meterFront);
    if (m_meterText)
        m_meterBack->AddChild(m_meterText);
    // This parent lasts only until RefreshRewardPreview below, which moves the meter into
    // m_overlayRoot.
    if (m_sprite)
        m_sprite->AddChild(m_meterBack);

    // Without animation the bar jumps straight to the current points and the level text is set, so
    // a new villager's meter does not grow from empty.
    UpdateFriendshipMeter(0, false);

    const TXmlNode* plate = settings ? settings->FindChild("npcname") : nullptr;
    if (plate && m_sprite)
    {
        auto name =
            TTextSprite::Create(plate->GetChildValue("width").ToInt(), plate->GetChildValue("height").ToInt(),
                                1, TSharedString("fonts/") + plate->GetChildValue("font") + ".mvec",
                                plate->GetChildValue("size").ToInt(), ReadColour(*plate), 1);
        name->SetText(Text("name_under_person", GetNPCDisplayName(*m_info)));
        name->GetDrawParams().transform[2].y = plate->GetChildValue("yoffset").ToFloat();
        m_sprite->AddChild(name);
    }

    m_mapHaveQuest = GetTexture("minimap/npc_havequest");
    m_mapNeedItems = GetTexture("minimap/npc_needitems");
    m_mapHaveItems = GetTexture("minimap/npc_haveitems");
    RefreshRewardPreview();
}

// Places hidden markers too, so a bubble that ShowMarker attaches later is already in position. A
// villager at (400, 300) whose m_modelRect.top is -120 gets his bubbles at (430, 180).
void TNPC::PlaceMarkers()
{
    const float iconX = WorldFloat("npciconx", 0.0f);
    const float iconY = WorldFloat("npcicony", 0.0f);
    for (TNPCMarker& marker : m_markers)
    {
        if (!marker.bubble)
            continue;
        SetSpritePosition(marker.bubble.get(), TVec2(GetPosition().x + 30.0f,
                                                     GetPosition().y + static_cast<float>(m_modelRect.top)));
        // The layer comes from the villager's own y, not from the bubble's higher position, so the
        // bubble is sorted by where he stands.
        marker.bubble->SetLayer(static_cast<int>(GetPosition().y));
        if (marker.effect)
            marker.effect->SetPosition(TVec3(iconX, iconY, 0.0f));
    }
}

// Detaches every other bubble before attaching the wanted one, so at most one is shown. An index
// outside 0..kMarkers - 1 only hides, and repeating the shown index changes nothing, which spares
// the hit grid a new entry.
void TNPC::ShowMarker(int index)
{
    bool changed = false;
    for (int i = 0; i < kMarkers; ++i)
        if (i != index && m_markers[i].bubble)
            if (TSprite* parent = m_markers[i].bubble->GetParent())
            {
                // m_markers keeps its own hold on the bubble, so it can be attached again later.
                parent->RemoveChild(m_markers[i].bubble);
                changed = true;
            }
    ICharacterLink* link = GetCharacterLink();
    if (index >= 0 && index < kMarkers && m_markers[index].bubble && !m_markers[index].bubble->GetParent())
        if (TTileEngine* tiles = link ? link->GetTileEngine() : nullptr)
        {
            tiles->AddTopSprite(m_markers[index].bubble);
            changed = true;
        }
    // The rectangle the hit grid lists the villager by holds the shown bubble: list it anew, in place.
    if (changed && link && link->IsInHitGrid(this))
        link->AddClickable(this, static_cast<int>(GetPosition().y));
}

// The first attached bubble is the answer, since ShowMarker leaves no more than one attached.
int TNPC::GetShownMarker() const
{
    for (int i = 0; i < kMarkers; ++i)
        if (m_markers[i].bubble && m_markers[i].bubble->GetParent())
            return i;
    return kMarkerNone;
}

// Carried items win over an open quest, and that wins over missing items. Quests answering 1 and
// then 3 set both needsItems and hasItems, and the items marker is shown.
void TNPC::UpdateQuestMarkers()
{
    bool hasItems = false, hasQuest = false, needsItems = false;
    for (IVillagerQuest* quest : m_quests)
    {
        const int state = quest->CheckDeliveries(m_info->name, true);
        if (state == 2)
        {
            hasItems = true;
            // No later quest can change the marker now, so the rest are not asked.
            break;
        }
        // State 3 leads to the same marker as 2, but the loop goes on to the remaining quests.
        if (state == 3)
            hasItems = true;
        else if (state == 1)
            needsItems = true;
        if (quest->CheckRewardRoom(m_info->name) != 0)
            hasQuest = true;
    }
    // The choice below tests needsItems first, so the weaker flags must be cleared here or they
    // would win.
    if (hasItems)
        hasQuest = needsItems = false;
    else if (hasQuest)
        needsItems = false;
    ShowMarker(needsItems ? kMarkerNeedsItems
               : hasItems ? kMarkerHasItems
               : hasQuest ? kMarkerQuest
                          : kMarkerNone);
    ICharacterLink* link = GetCharacterLink();
    // Dimming only hides the bubbles; they stay attached, so GetShownMarker gives the same answer
    // meanwhile.
    const bool visible = !(link && link->IsScreenDimmed());
    for (TNPCMarker& marker : m_markers)
        if (marker.bubble)
            marker.bubble->SetVisible(visible);
}

// The target is the share of the current level already earned: 30 points into a span of 120 gives
// 0.25. From the last level on, or with a span of 0, the bar is full.
void TNPC::UpdateFriendshipMeter(int elapsedMs, bool animate)
{
    const TNPCLibrary& library = *TNPCLibrary::GetInstance();
    const int level = GetFriendshipLevel();
    float target = 1.0f;
    if (level < library.GetLevelCount())
    {
        const int span = library.GetLevelSpan(level);
        target = span > 0
                     ? static_cast<float>(library.GetPointsIntoLevel(m_friendship)) / static_cast<float>(span)
                     : 1.0f;
    }
    bool changing = false;
    // The bar moves one full length per second, so 250 ms add 0.25.
    const float step = static_cast<float>(elapsedMs) * 1.0f / 1000.0f;
    if (!animate)
        m_meterFraction = target;
    else if (m_meterFraction > target)
    {
        // A level was just gained: the bar fills up, empties, and grows toward the new target afterwards.
        changing = true;
        m_meterFraction += step;
        // With 250 ms steps and a target of 0.25, a bar at 0.75 reaches 1 and drops to 0 in one
        // call, then grows to 0.25 in the next.
        if (m_meterFraction >= 1.0f)
            m_meterFraction = 0.0f;
    }
    else if (m_meterFraction < target)
    {
        changing = true;
        // Stopping exactly at the target matters: a bar past it would take the branch above and
        // run round through full.
        m_meterFraction = std::min(target, m_meterFraction + step);
    }
    // The text names the new level at once, even while the bar is still filling up for the old
    // one.
    if (m_meterText && (!animate || changing))
        m_meterText->SetText(Text(library.GetLevelText(level)));

    ICharacterLink* link = GetCharacterLink();
    TRollover* rollover = link ? link->GetRollover() : nullptr;
    if (changing)
    {
        // Pinned only when the timer has run out, so a bar that moves over many calls is pinned
        // once; each moving call restarts the timer.
        if (m_pinTimer <= 0 && rollover)
            rollover->AddPinned(this);
        m_pinTimer = static_cast<int>(WorldFloat("npcfriendshipgrowrollover", 1.0f) * 1000.0f);
    }
    else if (m_pinTimer > 0)
    {
        // Counts down only while the bar rests, so the rollover stays for the full time after the
        // last movement.
        m_pinTimer -= elapsedMs;
        if (m_pinTimer <= 0 && rollover)
            rollover->RemovePinnedFor(this);
    }
    if (m_meterFront)
        m_meterFront->GetDrawParams().transform[0].x = m_meterFraction;
}

// Rebuilds text, picture and meter position from m_rewardLevel, an index into the villager's
// rewards. An index outside the list means no further reward, and then only the meter remains.
void TNPC::RefreshRewardPreview()
{
    if (!m_rewardPicture)
        if (ICharacterLink* link = GetCharacterLink())
            m_rewardPicture = link->MakeRewardIcon();
    IRewardIcon* icon = m_rewardPicture.get();
    if (icon)
        icon->Clear();
    m_rewardText = TSharedString();
    const std::vector<TRewardEntry>& rewards = m_info->rewards;
    const bool hasNext = m_rewardLevel >= 0 && m_rewardLevel < static_cast<int>(rewards.size());
    if (hasNext)
    {
        const TRewardEntry& entry = rewards[static_cast<size_t>(m_rewardLevel)];
        if (entry.kind == TRewardEntry::kRecipe)
        {
            const IItemCatalog* catalog = GetItemCatalog();
            // Without a catalog the type is -1, which matches no branch below and leaves the
            // reward text empty.
            const int type = catalog ? catalog->GetRecipeType(entry.name) : -1;
            const TSharedString name = Text(entry.name);
            if (type == 0 || type == 2)
            {
                if (icon)
                    icon->SetRecipe(entry.name);
                m_rewardText = Text(type == 0 ? "reward_recipe" : "reward_collar_pattern", name);
            }
            else if (type >= 0)
            {
                // A pattern shows only when the player's body has that clothing.
                TSharedString slot, model, texture;
                // A type of 0 or more can only have come from the catalog, so the pointer is not
                // null here.
                catalog->GetClothingParts(entry.name, slot, model, texture);
                ICharacterLink* link = GetCharacterLink();
                const int gender = link && link->GetPlayer() ? link->GetPlayer()->GetGender() : 0;
                TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
                if (const TAvatarTexture* found = avatars->FindTexture(gender, slot, model, texture))
                {
                    TClothingPart part(entry.name);
                    part.model = model;
                    part.texture = texture;
                    avatars->RandomizeTints(*found, part);
                    if (icon)
                        icon->SetPattern(entry.name, gender, GetOutfitSlotIndex(slot), part);
                    m_rewardText =
                        Text(type == 1 ? "reward_clothing_pattern" : "reward_bouquet_pattern", name);
                }
            }
        }
        else if (entry.kind == TRewardEntry::kMoney)
        {
            if (icon)
                icon->SetMoney(entry.amount);
            m_rewardText = Text("friendship_reward_money", TSharedString::Printf("%d", entry.amount));
        }
    }

    m_overlayRoot->RemoveAllChildren();
    // On the first call the meter still hangs under m_sprite, which RemoveAllChildren does not
    // reach, so it is detached from whatever parent it has.
    if (m_meterBack)
        if (TSprite* parent = m_meterBack->GetParent())
            parent->RemoveChild(m_meterBack);
    if (hasNext)
    {
        m_rewardIcon = TSprite::Create(0, icon ? icon->RenderToTexture() : TTexturePtr());
        m_overlayRoot->AddChild(m_rewardIcon);
        m_overlayRoot->AddChild(m_meterBack);
        // Moves the meter below the reward picture: a back 20 pixels high gives y = 27.
        if (const TTexturePtr& back = m_meterBack->GetTexture())
            m_meterBack->GetDrawParams().transform[2].y = static_cast<float>(back->GetHeight() / 2 + 17);
    }
    else
    {
        m_rewardIcon.reset();
        m_overlayRoot->AddChild(m_meterBack);
        m_meterBack->GetDrawParams().transform[2].y = WorldFloat("npcfriendshipy", 0.0f);
    }
}
