// A villager in the world: its construction and destruction, tick, strolls, facing, scale and worn-clothing
// timers.
#include "characters/npc.h"

#include "characters/avatarlibrary.h"
#include "characters/characterkeys.h"
#include "characters/characterlink.h"
#include "characters/npclibrary.h"
#include "characters/npctalk.h"
#include "characters/player.h"
#include "characters/rewardicon.h"
#include "common/gameutils.h"
#include "common/rollover.h"
#include "common/usersettings.h"
#include "common/viewsize.h"
#include "core/app/engineapp.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "world/clickmarker.h"
#include "world/model/animatedmodelsprite.h"
#include "world/tileengine.h"

#include <cmath>

using namespace TS50;

namespace
{
// Null while no character link is installed; the constructor hands the result to THuman, which
// accepts a null tile engine.
TTileEngine* WorldTiles()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetTileEngine() : nullptr;
}

TSharedString Key(const char* format, const TSharedString& name)
{
    return TSharedString::Printf(format, name.CStr());
}
} // namespace

// Falls back to the raw key when there is no app or no string table, so the caller still gets a
// text.
TSharedString GetNPCDisplayName(const TNPCInfo& info)
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(info.displayNameKey) : info.displayNameKey;
}

// Keeps the record's pointer, not a copy. The order matters: the gender and the saved outfit must
// be in place before Redress reads them, and the markers are made before SetPosition places them.
TNPC::TNPC(const TNPCInfo* info, const TVec2& position) : THuman(WorldTiles()), m_info(info)
{
    const TSharedString& name = m_info->name;
    m_talk = std::make_unique<TNPCTalk>(name);

    TUserSettings* settings = TUserSettings::Get();
    if (settings)
    {
        const TSharedString key = Key(characterkeys::kClothingTimers, name);
        uint8_t bytes[kOutfitSlots * 4];
        // The first call, without a buffer, asks for the stored size; only a block of exactly four
        // bytes per slot is then read. Otherwise the timers keep their initial zeros, which means
        // none is running.
        if (settings->GetBinaryPreference(key, nullptr, 0) == static_cast<int>(sizeof(bytes)) &&
            settings->GetBinaryPreference(key, bytes, static_cast<int>(sizeof(bytes))) == 0)
            for (int slot = 0; slot < kOutfitSlots; ++slot)
            {
                const uint8_t* b = bytes + slot * 4;
                // Lowest byte first, as SaveClothingTimers writes them: 80 EE 36 00 (hex) gives
                // 3600000. Each byte is widened before its shift so that the top one cannot
                // overflow a signed int.
                m_clothingTimers[slot] = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 |
                                                              uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
            }
    }
    m_scale =
        settings ? settings->GetStringPreference(Key(characterkeys::kScale, name), "1").ToFloat() : 1.0f;
    // The saved value is the target of the last SetScale, so a change cut short is found finished
    // here and Update has nothing to ease.
    m_targetScale = m_scale;

    m_markers[kMarkerQuest] = CreateMarker("fx/npc_hasquest.lua");
    m_markers[kMarkerHasItems] = CreateMarker("fx/npc_hasitems.lua");
    m_markers[kMarkerNeedsItems] = CreateMarker("fx/npc_needitems.lua");

    // Every villager needs a body for its rectangle, overlays and plate; an unknown gender gets the female
    // one.
    const bool male = m_info->gender == "male";
    if (!male && m_info->gender != "female")
        LogMessage("ERROR: NPC %s has the gender \"%s\", neither male nor female; the female body is used.",
                   EscapePercent(name).CStr(), EscapePercent(m_info->gender).CStr());
    SetGender(male ? 1 : 0);
    Load(male ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");

    TAvatarLibrary::LoadOutfit(name, m_outfit);
    Redress();

    if (m_tiles && m_sprite)
        m_tiles->AddObjectSprite(m_sprite);
    // Measured before the scale and the position are applied; GetHeadPosition uses its top as an
    // offset from the feet.
    if (m_sprite)
        m_sprite->GetScreenRect(m_modelRect, kViewWidth, kViewHeight);

    if (settings)
    {
        m_friendship = settings->GetIntPreference(Key(characterkeys::kFriendship, name), 0);
        m_rewardLevel = settings->GetIntPreference(Key(characterkeys::kFriendshipReward, name), 0);
    }

    BuildOverlays();

    ApplyScale();
    SetPosition(position);
    SetFacing(m_info->facing);

    if (ICharacterLink* link = GetCharacterLink())
        link->AddClickable(this, static_cast<int>(position.y));
    ResetWanderTimer();
    m_home = position;
    // The listener holds a bare pointer to this villager, so the destructor has to remove it.
    m_refresh.Add(new TNPCRefreshListener(this));
}

// Everything outside that can refer to this villager is undone here: the refresh listener, the
// meter in its parent sprite, the hit grid entry and the pinned rollovers. The record must still
// exist, as saving the timers reads its name.
TNPC::~TNPC()
{
    m_refresh.Remove();
    if (m_meterBack)
        if (TSprite* parent = m_meterBack->GetParent())
            parent->RemoveChild(m_meterBack);
    m_talk.reset();
    // Ordinary ticks don't save the timers, so the time worn since the last save would be lost
    // without this.
    SaveClothingTimers();
    if (ICharacterLink* link = GetCharacterLink())
    {
        link->RemoveClickable(this, true);
        if (TRollover* rollover = link->GetRollover())
            rollover->RemovePinnedFor(this);
    }
    ShowMarker(kMarkerNone);
}

void TNPC::SetPosition(const TVec2& position)
{
    THuman::SetPosition(position);
    PlaceMarkers();
}

// A negative override means none, while 0 counts as a real speed. Update sets it back to -1 on a
// tick that ends without a walk, so it must be set together with the walk it is for.
float TNPC::GetMoveSpeed()
{
    return m_speedOverride >= 0.0f ? m_speedOverride : m_info->walkSpeed;
}

float TNPC::GetActionFps(int action)
{
    return action == kActionWalk ? m_info->walkFps : THuman::GetActionFps(action);
}

// With the feet at y 400 and a rectangle top of -120, the head is at y 280.
TVec2 TNPC::GetHeadPosition() const
{
    return TVec2(GetPosition().x, GetPosition().y + static_cast<float>(m_modelRect.top));
}

// A quest already listed is not added twice. The markers follow at the next Update;
// AddQuestAndRefresh updates them at once.
void TNPC::AddQuest(IVillagerQuest* quest)
{
    for (IVillagerQuest* known : m_quests)
        if (known == quest)
            return;
    m_quests.push_back(quest);
}

void TNPC::AddQuestAndRefresh(IVillagerQuest* quest)
{
    m_quests.push_back(quest);
    UpdateQuestMarkers();
}

// Removes every entry of the quest, not just the first; erase answers the next iterator, so the
// loop steps on only when it keeps an entry.
void TNPC::RemoveQuest(IVillagerQuest* quest)
{
    for (auto it = m_quests.begin(); it != m_quests.end();)
        it = *it == quest ? m_quests.erase(it) : it + 1;
}

void TNPC::ApplyScale()
{
    if (m_sprite)
        m_sprite->SetScale(m_scale);
}

// The rate is in scale units per second: from 1 to 2 at 0.5 takes two seconds of Update. A rate of
// 0 has to be applied here, because Update's step would be 0 and never reach the target.
void TNPC::SetScale(float target, float rate)
{
    m_targetScale = target;
    m_scaleRate = rate;
    if (rate == 0.0f)
    {
        m_scale = target;
        ApplyScale();
    }
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetStringPreference(Key(characterkeys::kScale, m_info->name),
                                      TSharedString::Printf("%f", target), false);
}

// Starts from the record's named outfit and lays the gifted pieces over it. A slot whose model is
// empty keeps the named piece, which is how the usual clothes return when a gift expires. The skin
// slot is left out, so it stays as the named outfit set it.
void TNPC::Redress()
{
    TOutfit dress;
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    avatars->ApplyNamedOutfit(GetGender(), m_info->outfitName, dress);
    dress.gender = GetGender();
    for (int slot = kOutfitSkin + 1; slot < kOutfitSlots; ++slot)
        if (m_outfit.parts[slot].model.NotEmpty())
            dress.parts[slot] = m_outfit.parts[slot];
    Dress(dress);
    if (m_sprite)
        if (ICharacterLink* link = GetCharacterLink())
            m_sprite->SetCamera(link->GetCharacterCamera());
    PlayAction(kActionIdle, -1);
}

void TNPC::SaveOutfit() const
{
    TAvatarLibrary::SaveOutfit(m_info->name, m_outfit, false);
}

// Another gift for the same slot replaces the piece and starts the full hour again. Outfit and
// timer are saved together so that the next session finds both.
void TNPC::WearClothing(int slot, const TClothingPart& part)
{
    if (slot < 0 || slot >= kOutfitSlots)
        return;
    m_outfit.parts[slot] = part;
    m_clothingTimers[slot] = kClothingWearMs;
    SaveOutfit();
    SaveClothingTimers();
    Redress();
}

// A timer of 0 means that nothing is running out in that slot. Saving and redressing wait until
// the loop is done, so several pieces expiring in one tick cost one redress, and a tick without an
// expiry writes nothing.
void TNPC::UpdateClothingTimers(unsigned elapsedMs)
{
    bool expired = false;
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        if (m_clothingTimers[slot] <= 0)
            continue;
        // Long absences are counted in 64 bits so that they cannot wrap a timer back above zero.
        const int64_t left = int64_t(m_clothingTimers[slot]) - int64_t(elapsedMs);
        // With 10 ms left and 16 elapsed the result is -6 and the piece expires; exactly 0 expires
        // too.
        if (left >= 1)
        {
            m_clothingTimers[slot] = static_cast<int>(left);
            continue;
        }
        m_clothingTimers[slot] = 0;
        // Clearing the model is enough, since Redress looks at nothing else to decide whether a
        // slot is worn.
        m_outfit.parts[slot].model = TSharedString();
        expired = true;
    }
    if (!expired)
        return;
    SaveOutfit();
    SaveClothingTimers();
    Redress();
}

// The bytes are split off by shifts, so the stored order doesn't depend on the machine; the
// constructor reads the same layout.
void TNPC::SaveClothingTimers() const
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    uint8_t bytes[kOutfitSlots * 4];
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        const uint32_t value = static_cast<uint32_t>(m_clothingTimers[slot]);
        for (int b = 0; b < 4; ++b)
            bytes[slot * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    settings->SetBinaryPreference(Key(characterkeys::kClothingTimers, m_info->name), bytes,
                                  static_cast<int>(sizeof(bytes)), false);
}

// The stroll is decided before UpdateMovement, so a walk begun in this tick also moves in it. The
// starting position is kept to tell at the end whether the villager must be listed anew.
int TNPC::Update(int elapsedMs)
{
    const TVec2 before = GetPosition();
    ICharacterLink* link = GetCharacterLink();
    UpdateQuestMarkers();
    // A negative time counts as 0; converted to unsigned, -1 would become over four billion
    // milliseconds and end every timer.
    UpdateClothingTimers(static_cast<unsigned>(elapsedMs > 0 ? elapsedMs : 0));

    if (m_targetScale != m_scale)
    {
        // At a rate of 0.5, 100 ms give a step of 0.05. The min and max below stop exactly on the
        // target, so the comparison above turns false and the easing ends.
        const float step = static_cast<float>(elapsedMs) / 1000.0f * m_scaleRate;
        if (m_targetScale > m_scale)
            m_scale = std::min(m_targetScale, m_scale + step);
        else
            m_scale = std::max(m_targetScale, m_scale - step);
        ApplyScale();
    }

    UpdateWander(elapsedMs);
    bool wrapped = false;
    const int result = UpdateMovement(static_cast<unsigned>(elapsedMs > 0 ? elapsedMs : 0), &wrapped);

    const int shown = GetShownMarker();
    if (wrapped && (shown == kMarkerQuest || shown == kMarkerHasItems))
    {
        // The remainder runs from 0 to 99, so a chance of 50 waves on 0 to 49, 0 never waves and
        // 100 always does.
        const int chance = static_cast<int>(link ? link->GetGlobalFloat("npcwavechance", 50.0f) : 50.0f);
        TEngineApp* app = TEngineApp::Get();
        if (app && static_cast<int>(app->Random() % 100u) < chance)
            PlayAction(kActionWave, 0);
    }

    const TVec2 scroll = link ? link->GetScrollPosition() : TVec2();
    for (TNPCMarker& marker : m_markers)
        if (marker.effect)
            marker.effect->Update(static_cast<unsigned>(elapsedMs > 0 ? elapsedMs : 0), scroll);

    const bool bubbleOpen = link && link->GetSpeechBubble();
    // Facing the player for a talk ends with the bubble; a missing link counts as no bubble.
    if (m_speechFace && !bubbleOpen)
        m_speechFace = false;

    if (!IsWalking())
    {
        m_speedOverride = -1.0f;
        TPlayer* player = link ? link->GetPlayer() : nullptr;
        if ((m_facePlayer || m_speechFace) && player)
        {
            TVec2 toward(player->GetPosition().x - GetPosition().x,
                         player->GetPosition().y - GetPosition().y);
            const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
            // The offset is scaled to length 1: (3, 4) has length 5 and becomes (0.6, 0.8).
            // Standing on the same point gives no direction, so the target facing stays.
            if (length > 0.0f)
                FaceDirection(TVec2(toward.x / length, toward.y / length));
        }
        else
            SetTargetFacing(m_info->facing);
    }

    UpdateFriendshipMeter(elapsedMs, true);

    if (GetPosition() != before)
    {
        // The bubbles first: the rectangle the villager is listed by holds the shown one.
        PlaceMarkers();
        if (link)
        {
            // The entry is filed under the feet's y, so it is taken out and added again under the
            // new one.
            link->RemoveClickable(this, false);
            link->AddClickable(this, static_cast<int>(GetPosition().y));
        }
    }
    return result;
}

bool TNPC::MayWander() const
{
    ICharacterLink* link = GetCharacterLink();
    // The inner cast picks the IDestination base of this object, whose address can differ from the
    // villager's own; the outer one only drops the const of this method.
    const bool targeted = link && link->GetClickMarker().HasPlayerTargetFor(
                                      const_cast<IDestination*>(static_cast<const IDestination*>(this)));
    return m_freeRoam && !targeted && !HasSomethingToSay(false);
}

void TNPC::UpdateWander(int elapsedMs)
{
    // A free roamer whom the player is heading for, or who has something to say, halts in
    // mid-stroll, and his pause doesn't run down meanwhile.
    if (!MayWander() && m_freeRoam)
    {
        if (IsWalking())
            StopWander();
        return;
    }
    ICharacterLink* link = GetCharacterLink();
    // The pause stands still during a walk, so although WanderStep restarts it on setting out, it
    // is counted in full after the arrival.
    if (!IsVisible() || IsWalking() || (link && link->IsScreenDimmed()))
        return;
    m_wanderTimer -= elapsedMs;
    if (m_wanderTimer <= 0)
        WanderStep();
}

void TNPC::WanderStep()
{
    const int span = static_cast<int>(m_info->wanderRadius * 2.0f);
    // A radius below half a pixel leaves no room to stroll; the pause starts again.
    if (span >= 1)
    {
        TEngineApp* app = TEngineApp::Get();
        const uint32_t rx = app ? app->Random() : 0u;
        const uint32_t ry = app ? app->Random() : 0u;
        const int radius = static_cast<int>(m_info->wanderRadius);
        // A radius of 100 gives a span of 200 and offsets from -100 to 99; a random 250 leaves 50
        // and so -50. They are added to the home point, not to the present position, so strolls
        // cannot drift away.
        const float dx = static_cast<float>(static_cast<int>(rx % static_cast<uint32_t>(span)) - radius);
        const float dy = static_cast<float>(static_cast<int>(ry % static_cast<uint32_t>(span)) - radius);
        WalkTo(TVec2(m_home.x + dx, m_home.y + dy));
    }
    ResetWanderTimer();
}

// The + 1 lets the longest pause come up too. When the maximum isn't above the minimum, the
// minimum is used and no negative difference reaches the unsigned cast.
void TNPC::ResetWanderTimer()
{
    m_wanderTimer = m_info->wanderPauseMin;
    if (m_info->wanderPauseMin < m_info->wanderPauseMax)
        m_wanderTimer += static_cast<int>(
            RandomBelow(static_cast<uint32_t>(m_info->wanderPauseMax - m_info->wanderPauseMin + 1)));
}

// The fresh pause keeps the villager from setting off again the moment he is free.
void TNPC::StopWander()
{
    ResetWanderTimer();
    Stop();
}
