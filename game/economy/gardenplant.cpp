// The crop on one farm plot: watering, growth while wet, its pictures and countdown dial, harvest.
#include "economy/gardenplant.h"

#include "common/circletimer.h"
#include "common/playercounters.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/script/luaquote.h"
#include "economy/economy.h"
#include "economy/garden.h"
#include "economy/gardenkeys.h"
#include "economy/gardenlink.h"
#include "world/tileengine.h"

using namespace TS50;

// Accepts a null or parentless sprite, so the destructor and the dial code can call it in whatever
// state the sprite is, even twice in a row.
void DetachSprite(const TSpritePtr& sprite)
{
    if (sprite && sprite->GetParent())
        sprite->GetParent()->RemoveChild(sprite);
}

// The cast is unchecked, so CreateCircleTimer has to go on returning a TCircleTimer. The pictures
// are passed by position: back, green front, hand, red front, overlay.
std::shared_ptr<TCircleTimer> MakePlantTimer()
{
    return std::static_pointer_cast<TCircleTimer>(
        CreateCircleTimer(0, GetTexture("ui/plant_timer_back"), GetTexture("ui/plant_timer_front_green"),
                          GetTexture("ui/plant_timer_hand"), GetTexture("ui/plant_timer_front_red"),
                          GetTexture("ui/plant_timer_overlay")));
}

namespace
{
// The stage brings its own slash: "corn" with "/seed" gives "items/corn/seed".
TSharedString ItemPicture(const TSharedString& item, const char* stage)
{
    return TSharedString("items/") + item + stage;
}

// Replaces the whole transform, so a scale or rotation set earlier is lost.
void SetTranslation(TSprite& sprite, float x, float y)
{
    sprite.GetDrawParams().transform.SetIdentity();
    sprite.GetDrawParams().transform[2].x = x;
    sprite.GetDrawParams().transform[2].y = y;
}
} // namespace

// Creates the sprites and draws a growth time, but gives the plant sprite no picture: Load or the
// first Update does that. With a null item both growth times stay 0.
TGardenPlant::TGardenPlant(TGarden& garden, const TEconomyItem* item, const TVec2& position)
    : m_garden(garden), m_item(item), m_position(position)
{
    const TSharedString name = GetItemName();
    m_wet = GetTexture("plants/wet");
    m_seedBump = GetTexture("plants/seedbump");
    m_seed = GetTexture(ItemPicture(name, "/seed"));
    m_sprout = GetTexture(ItemPicture(name, "/sprout"));
    m_harvest = GetTexture(ItemPicture(name, "/harvest"));

    TTileEngine* tiles = garden.GetLink().GetTileEngine();
    // The layer is the plant's y cut to a whole number, 312.7 giving 312, so it follows how far
    // down the plant stands.
    const int32_t layer = static_cast<int32_t>(position.y);
    m_plantSprite = TSprite::Create(layer);
    m_plantSprite->SetLayer(layer);
    m_plantSprite->GetDrawParams() = TDrawParams(position);
    m_plantSprite->GetDrawParams().flags |= kDrawRegistration;

    m_shadowSprite = TSprite::Create(0, GetTexture(ItemPicture(name, "/shadow")));
    m_shadowSprite->GetDrawParams() = TDrawParams(position);
    if (const TTexturePtr& shadow = m_shadowSprite->GetTexture())
    {
        // The registration point is the middle of the shadow's bottom edge, which puts that point
        // on the plant's position.
        m_shadowSprite->GetDrawParams().flags |= kDrawRegistration;
        m_shadowSprite->GetDrawParams().registration =
            TVec2(static_cast<float>(shadow->GetWidth()) / 2.0f, static_cast<float>(shadow->GetHeight()));
    }
    m_groundSprite = TSprite::Create(0);
    m_groundSprite->GetDrawParams() = TDrawParams(position);
    // Without a tile engine the sprites exist but hang nowhere, so later calls on them stay valid.
    if (tiles)
    {
        tiles->AddObjectSprite(m_plantSprite);
        tiles->AddShadowSprite(m_shadowSprite, false);
        tiles->AddGroundSprite(m_groundSprite);
    }

    if (m_item)
    {
        int time = m_item->minTime;
        // The test also keeps the modulus from being 0. The maximum itself is not drawn: 60000 to
        // 90000 yields 60000 to 89999.
        if (m_item->minTime < m_item->maxTime)
            time =
                m_item->minTime + static_cast<int>(GetApplication()->Random() %
                                                   static_cast<uint32_t>(m_item->maxTime - m_item->minTime));
        // A factor below 1 shortens growth: 60000 ms at 0.5 becomes 30000. The product is cut to
        // whole milliseconds.
        m_growTotal = static_cast<int>(static_cast<float>(time) * garden.GetGrowthFactor());
        m_growLeft = m_growTotal;
    }
    m_timer = MakePlantTimer();
}

// Parents may hold the sprites too, so dropping the plant's own pointers would not be enough to
// take them off the screen.
TGardenPlant::~TGardenPlant()
{
    DetachSprite(m_plantSprite);
    DetachSprite(m_groundSprite);
    DetachSprite(m_shadowSprite);
    DetachSprite(m_timer);
}

TSharedString TGardenPlant::GetItemName() const
{
    return m_item ? m_item->name : TSharedString();
}

// The threshold between the seed and sprout pictures. It comes from the item's own minimum time,
// not from this plant's scaled total: a minTime of 60000 gives 30000.
int TGardenPlant::HalfMinTime() const
{
    return m_item ? m_item->minTime / 2 : 0;
}

std::unique_ptr<TGardenPlant> TGardenPlant::Load(TGarden& garden, int plot, const TVec2& position)
{
    const TSharedString zone = garden.GetLink().GetZone();
    const TSharedString name =
        gardenkeys::ReadString(FormatString(economykeys::kPlantType, zone.CStr(), plot), "");
    const TEconomyItem* item = name.IsEmpty() ? nullptr : GetEconomy()->FindItem(name);
    if (!item)
        return nullptr;
    auto plant = std::make_unique<TGardenPlant>(garden, item, position);
    // The saved numbers replace the growth time that the constructor has just drawn.
    plant->m_state = gardenkeys::ReadInt(FormatString(economykeys::kPlantState, zone.CStr(), plot), 0);
    plant->m_growLeft = gardenkeys::ReadInt(FormatString(economykeys::kPlantGrow, zone.CStr(), plot), 0);
    plant->m_growTotal =
        gardenkeys::ReadInt(FormatString(economykeys::kPlantGrowStart, zone.CStr(), plot), 0);
    plant->m_waterLeft = gardenkeys::ReadInt(FormatString(economykeys::kPlantWater, zone.CStr(), plot), 0);
    // A state outside 0 to 3 becomes planted, so the plant waits for water and keeps its saved
    // growth.
    if (plant->m_state < kPlanted || plant->m_state > kReady)
        plant->m_state = kPlanted;
    // The picture has to be chosen here, because Update sets none for a dry or ready plant.
    if (plant->m_state == kReady)
        plant->SetPlantTexture(plant->m_harvest);
    else if (plant->m_state == kPlanted)
        plant->SetPlantTexture(plant->m_seedBump);
    else
        plant->SetPlantTexture(plant->m_growLeft > plant->HalfMinTime() ? plant->m_seed : plant->m_sprout);
    return plant;
}

// Load builds the same keys from the zone and plot number, so the two must change together. The
// position is not saved; Load's caller passes it in.
void TGardenPlant::Save(int plot) const
{
    const TSharedString zone = m_garden.GetLink().GetZone();
    gardenkeys::WriteString(FormatString(economykeys::kPlantType, zone.CStr(), plot), GetItemName());
    gardenkeys::WriteInt(FormatString(economykeys::kPlantState, zone.CStr(), plot), m_state);
    gardenkeys::WriteInt(FormatString(economykeys::kPlantGrow, zone.CStr(), plot), m_growLeft);
    gardenkeys::WriteInt(FormatString(economykeys::kPlantGrowStart, zone.CStr(), plot), m_growTotal);
    gardenkeys::WriteInt(FormatString(economykeys::kPlantWater, zone.CStr(), plot), m_waterLeft);
}

bool TGardenPlant::Update(int ms, bool quiet)
{
    const int before = m_state;
    if (m_state == kGrowing)
    {
        m_waterLeft -= ms;
        int step = ms;
        if (m_waterLeft < 1)
        {
            m_state = kDry;
            // Growth counts only the wet part of the step. With 300 ms of water left and a step of
            // 1000, m_waterLeft becomes -700 and the plant grows by 300.
            step = ms + m_waterLeft;
        }
        if (step > 0)
        {
            // The old value lets the script call run just once, on the step that crosses the
            // threshold: with a half of 30000, going from 30010 to 29994 fires it, the next step
            // does not.
            const int old = m_growLeft;
            m_growLeft -= step;
            const int half = HalfMinTime();
            if (m_growLeft < half)
            {
                SetPlantTexture(m_sprout);
                if (old >= half && !quiet)
                    m_garden.GetLink().RunStatement(
                        FormatString("OnPlantSprout(%f,%f);", m_position.x, m_position.y));
            }
            else
                SetPlantTexture(m_seed);
            // Runs after the dry check, so a plant that finishes on its last water ends ready, not
            // dry.
            if (m_growLeft < 1)
            {
                SetPlantTexture(m_harvest);
                m_state = kReady;
            }
        }
    }
    else if (m_state == kPlanted)
        SetPlantTexture(m_seedBump);
    // Follows the state change above, so the wet patch goes in the same step in which the plant
    // dries out or ripens.
    SetGroundTexture(m_state == kGrowing ? m_wet : TTexturePtr());
    UpdateTimer(quiet);
    return m_state != before;
}

void TGardenPlant::UpdateTimer(bool quiet)
{
    if (!m_timer)
        return;
    // No dial before growth has begun or after it has ended. A plant with both times at 0 also
    // leaves here, ahead of the division below.
    if (m_growLeft < 1 || m_growLeft == m_growTotal)
    {
        DetachSprite(m_timer);
        return;
    }
    if (!m_timer->GetParent())
        m_plantSprite->AddChild(m_timer);
    // Progress is the share already grown: 45000 left of 60000 gives 0.25.
    m_timer->SetProgress(1.0f - static_cast<float>(m_growLeft) / static_cast<float>(m_growTotal));
    if (quiet)
        return;
    if (m_waterLeft < 1)
    {
        m_timer->SetWarning(true);
        // A period of 0 or below has no blinking: the warning stays steady.
        const int period = m_garden.GetFlashPeriod();
        // The progress is hidden for the first half of each period: with 400, for remainders 0 to
        // 199, then shown for 200 to 399.
        m_timer->SetProgressHidden(period > 0 && TS50::GetTimer() % period < period / 2);
    }
    else
    {
        m_timer->SetWarning(false);
        m_timer->SetProgressHidden(false);
    }
}

// Refills the water to the full kWaterMs instead of adding to it, and leaves m_growLeft alone, so
// a dry plant resumes where it stopped. A ready plant is skipped, or it would fall back to
// growing.
void TGardenPlant::Water()
{
    if (m_state == kReady)
        return;
    m_state = kGrowing;
    m_waterLeft = kWaterMs;
    SetGroundTexture(m_wet);
}

// Does not remove the plant; the caller acts on the result. The plot number is only passed on to
// the script.
bool TGardenPlant::Harvest(int plot)
{
    int count = 0;
    if (m_item)
    {
        count = m_item->minCount;
        // The maximum is left out here too: 2 to 5 gives 2, 3 or 4.
        if (m_item->minCount < m_item->maxCount)
            count += static_cast<int>(GetApplication()->Random() %
                                      static_cast<uint32_t>(m_item->maxCount - m_item->minCount));
    }
    IGardenLink& link = m_garden.GetLink();
    const TSharedString name = GetItemName();
    const int added = m_item && count > 0 ? link.AddItem(name, count, m_position) : 0;
    if (added > 0)
        IncrementPlayerStat(eStat_PlantsHarvested);
    // Runs even when nothing went into the bag; the script then receives a count of 0. LuaQuote
    // turns the name into a Lua string literal.
    link.RunStatement(FormatString("OnHarvest(%f, %f, %d, %s, %d);", m_position.x, m_position.y, plot,
                                   LuaQuote(name).CStr(), added));
    return added > 0;
}

// The harvest box is relative to the top left of the harvest picture, so it is shifted as
// SetPlantTexture places that picture. For a 64 by 80 picture at (200, 300), a box corner at (10,
// 20) moves to (-22, -60), then to (178, 240).
bool TGardenPlant::HitTest(const TPoint& point) const
{
    TRect box = m_garden.GetHarvestRect(GetItemName());
    if (m_harvest)
        box.Offset(-(m_harvest->GetWidth() / 2), -m_harvest->GetHeight());
    box.Offset(static_cast<int32_t>(m_position.x), static_cast<int32_t>(m_position.y));
    return box.Contains(point);
}

// Pins the middle of the picture's bottom edge to the position, so pictures of different heights
// stand on the same spot. A null texture leaves the old registration.
void TGardenPlant::SetPlantTexture(const TTexturePtr& texture)
{
    m_plantSprite->SetTexture(texture);
    if (texture)
        m_plantSprite->GetDrawParams().registration =
            TVec2(static_cast<float>(texture->GetWidth() / 2), static_cast<float>(texture->GetHeight()));
}

void TGardenPlant::SetGroundTexture(const TTexturePtr& texture)
{
    // Update calls this on each tick, so an unchanged picture returns early.
    if (m_groundSprite->GetTexture() == texture)
        return;
    // The patch is moved up by half its height: 40 high at y 300 gives 280.
    m_groundSprite->SetTexture(texture);
    if (texture)
        SetTranslation(*m_groundSprite, m_position.x,
                       m_position.y - static_cast<float>(texture->GetHeight()) / 2.0f);
}
