// One farm plot of the garden: a dynamic tile the player plants, waters and harvests.
#include "economy/farmtile.h"

#include "core/base/formatstring.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luaquote.h"
#include "economy/economy.h"
#include "economy/garden.h"
#include "economy/gardenkeys.h"
#include "economy/gardenlink.h"

using namespace TS50;

namespace
{
// Without a game state nothing is counted.
void Bump(const char* counter)
{
    if (TGameState* state = TGameState::Get())
        state->SetState(counter, "");
}

// A null item costs 0, so callers may pass a failed look-up.
int PriceOf(const TEconomyItem* item)
{
    return item ? item->goldCost : 0;
}
} // namespace

// LoadState comes last because a saved plant is placed with GetPlantPoint, which reads the tile
// and m_position.
TFarmTile::TFarmTile(TGarden& garden, int index, const TDynamicTile::TDynamicTilePtr& tile, int level)
    : m_garden(garden), m_tile(tile), m_index(index), m_level(level)
{
    const TMat3& transform = m_tile->GetDrawParams().transform;
    m_position = TVec2(transform[2].x, transform[2].y);
    m_highlight = TSprite::Create(0, GetTexture("ui/farm_highlight"));
    m_highlight->GetDrawParams() = TDrawParams(m_position);
    LoadState();
}

// Locking takes the plot out of the hit grid, which would otherwise keep a pointer to a destroyed
// object.
TFarmTile::~TFarmTile()
{
    Lock();
    m_plant.reset();
}

// The plant stands half the tile's height below the plot's position: at (300, 200) with a height
// of 60 that is (300, 230).
TVec2 TFarmTile::GetPlantPoint() const
{
    return TVec2(m_position.x, m_position.y + static_cast<float>(m_tile->GetTextureHeight() / 2));
}

// The format must take two floats, a string and an integer in that order; without a plant the name
// is empty.
TSharedString TFarmTile::PlantStatement(const char* format) const
{
    return FormatString(format, m_position.x, m_position.y,
                        LuaQuote(m_plant ? m_plant->GetItemName() : "").CStr(), m_index);
}

bool TFarmTile::ContainsPoint(const TVec2& point) const
{
    const TSpritePtr& sprite = m_tile->GetTileSprite();
    if (!sprite)
        return false;
    return sprite->HitTest(TPoint(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)),
                           m_tile->GetDrawParams(), 128, 0);
}

// The plant counts as part of the plot, even where it reaches beyond the tile. ContainsPoint tests
// the tile alone.
int TFarmTile::HitTest(const TPoint& point)
{
    const TSpritePtr& sprite = m_tile->GetTileSprite();
    const bool hit = (sprite && sprite->HitTest(point, m_tile->GetDrawParams(), 128, 0)) ||
                     (m_plant && m_plant->HitTest(point));
    if (!hit)
        return 0;
    return IsPlantGrowing() ? 6 : 5;
}

// Ready is tested before thirst, so a ripe plant offers the harvest even if it is dry. OnAnimDone
// and Update set 9 and 3 directly while the rollover is shown, so these numbers must change
// together.
int TFarmTile::GetCursorMode(bool rolloverOnly)
{
    if (rolloverOnly)
        return 0;
    if (!m_plant)
        return 1;
    if (IsPlantReady())
        return 3;
    if (m_plant->NeedsWater())
        return 2;
    return 9;
}

void TFarmTile::GetRollover(TRolloverInfo& info)
{
    info.marker = m_highlight;
}

void TFarmTile::GetScreenRect(TRect& rect)
{
    rect = TRect();
    if (const TSpritePtr& sprite = m_tile->GetTileSprite())
        rect = sprite->GetRect(m_tile->GetDrawParams(), 0);
}

void TFarmTile::GetApproachPoint(TVec2& out, const TVec2& clicked)
{
    (void)clicked;
    out = TVec2(m_position.x, m_position.y - 20.0f);
}

// An empty plot opens the seed menu; one that is ripe, thirsty or being planted gets a player
// target. A plant needing nothing only runs its script. While a target for this plot exists,
// further clicks just run OnFarmClick.
void TFarmTile::OnClick(const TPoint& point)
{
    (void)point;
    IGardenLink& link = m_garden.GetLink();
    if (!link.HasPlayerTargetFor(this))
    {
        if (m_plant || m_pending == kPlant)
        {
            // A null plant here means planting is already pending, and testing it first protects
            // the NeedsWater call.
            if (!m_plant || IsPlantReady() || m_plant->NeedsWater())
                link.AddPlayerTarget(this, m_position, kTargetPlayer | kTargetDropGround);
            else
                link.RunStatement(PlantStatement("OnWaterPlant(%f, %f,%s,%d,false);"));
        }
        else
            link.OpenSeedMenu(this);
    }
    link.RunStatement(FormatString("OnFarmClick(%f, %f);", m_position.x, m_position.y));
}

// Chooses what to do on the plot and notes it in m_pending; the change itself waits for
// OnAnimDone.
void TFarmTile::OnArrive()
{
    IGardenLink& link = m_garden.GetLink();
    if (!m_plant)
    {
        m_pending = kPlant;
        if (const TEconomyItem* item = GetEconomy()->FindItem(m_chosenSeed))
        {
            // Settles the amount SetChosenSeed set aside: for a price of 50, pending money goes
            // from -50 back to 0 and the real money drops by 50.
            link.AddPendingMoney(PriceOf(item));
            link.AddMoney(-PriceOf(item));
        }
        link.QueuePlayerAction(kActionHarvest, this, m_position);
        link.RunStatement(FormatString("OnPlantGarden(%f, %f,%s);", m_position.x, m_position.y,
                                       LuaQuote(m_chosenSeed).CStr()));
    }
    else if (IsPlantReady())
    {
        m_pending = kHarvest;
        link.QueuePlayerAction(kActionHarvest, this, m_position);
    }
    else if (m_plant->NeedsWater())
    {
        m_pending = kWater;
        link.QueuePlayerAction(kActionWater, this, m_position);
        link.RunStatement(PlantStatement("OnWaterPlant(%f, %f,%s,%d,true);"));
    }
    else
    {
        link.RemovePlayerTarget();
        link.RunStatement(PlantStatement("OnWaterPlant(%f, %f,%s,%d,false);"));
    }
}

// Carries out the action noted by OnArrive. The plant is checked again because Update may have
// changed it since, and an action that no longer fits is dropped. In every case the target and
// m_pending are cleared, freeing the plot for the next click.
void TFarmTile::OnAnimDone()
{
    IGardenLink& link = m_garden.GetLink();
    if (m_pending == kWater && m_plant && !IsPlantReady())
    {
        Bump("++PlantsWatered");
        m_plant->Water();
        // Lets Update announce the next time the plant runs dry.
        m_waterAnnounced = false;
        Save();
        if (link.IsRolloverShownFor(this))
            link.SetCursorMode(9);
    }
    else if (m_pending == kHarvest && m_plant)
    {
        // Harvest may refuse, in which case the plant stays on the plot and nothing is counted or
        // saved.
        if (m_plant->Harvest(m_index))
        {
            Bump("++PlantsHarvested");
            m_readyAnnounced = false;
            m_plant.reset();
            Save();
        }
    }
    else if (m_pending == kPlant && !m_plant)
    {
        if (const TEconomyItem* item = GetEconomy()->FindItem(m_chosenSeed))
        {
            // The seed was paid for on arrival; its price is used here once more as the seed
            // experience earned.
            m_plant = std::make_unique<TGardenPlant>(m_garden, item, GetPlantPoint());
            Bump("++PlantsPlanted");
            link.AddSeedExperience(link.GetZone(), PriceOf(item));
            Save();
        }
    }
    link.RemovePlayerTarget();
    m_pending = kNone;
}

// An unknown name changes nothing. Otherwise the player is sent to the plot and the price is set
// aside as pending money until OnArrive.
void TFarmTile::SetChosenSeed(const TSharedString& name)
{
    const TEconomyItem* item = GetEconomy()->FindItem(name);
    if (!item)
        return;
    m_chosenSeed = name;
    IGardenLink& link = m_garden.GetLink();
    link.AddPlayerTarget(this, m_position, kTargetPlayer);
    link.AddPendingMoney(-PriceOf(item));
}

// A quiet update still grows and saves the plant but leaves the announcement flags alone, so the
// news comes with the first update that is not quiet. The scripts' last argument is 1 during that
// update and 0 afterwards.
void TFarmTile::Update(int ms, bool quiet)
{
    IGardenLink& link = m_garden.GetLink();
    if (m_plant && m_plant->Update(ms, quiet))
        Save();
    // The flag keeps the script from running on every update while the plant stays dry.
    if (!quiet && !m_waterAnnounced && m_plant && m_plant->NeedsWater())
    {
        m_waterAnnounced = true;
        link.RunStatement(FormatString("OnPlantNeedsWater(%f, %f,%s,%d,%d);", m_position.x, m_position.y,
                                       LuaQuote(m_plant->GetItemName()).CStr(), m_index,
                                       m_firstUpdate ? 1 : 0));
    }
    if (!quiet && !m_readyAnnounced && IsPlantReady())
    {
        m_readyAnnounced = true;
        link.RunStatement(FormatString("OnPlantReady(%f, %f,%s,%d,%d);", m_position.x, m_position.y,
                                       LuaQuote(m_plant->GetItemName()).CStr(), m_index,
                                       m_firstUpdate ? 1 : 0));
        if (link.IsRolloverShownFor(this))
            link.SetCursorMode(3);
    }
    if (!quiet)
        m_firstUpdate = false;
}

// An empty plot writes only its 0; the old plant's own keys remain, and LoadState ignores them
// because of that 0.
void TFarmTile::Save()
{
    const TSharedString zone = m_garden.GetLink().GetZone();
    gardenkeys::WriteInt(FormatString(economykeys::kPlot, zone.CStr(), m_index), m_plant ? 1 : 0);
    if (m_plant)
        m_plant->Save(m_index);
}

void TFarmTile::LoadState()
{
    const TSharedString zone = m_garden.GetLink().GetZone();
    if (gardenkeys::ReadInt(FormatString(economykeys::kPlot, zone.CStr(), m_index), 0) == 1)
        m_plant = TGardenPlant::Load(m_garden, m_index, GetPlantPoint());
}

// Lock and Unlock change the tile and the hit grid together, so a hidden plot cannot be clicked;
// IsShown reads the tile's side of this.
void TFarmTile::Lock()
{
    m_tile->Deactivate();
    m_garden.GetLink().RemoveFromHitGrid(this);
}

void TFarmTile::Unlock()
{
    m_tile->Activate();
    m_garden.GetLink().AddToHitGrid(this, static_cast<int>(m_position.y));
}

bool TFarmTile::IsShown() const
{
    return m_tile->IsActive();
}

bool TFarmTile::HasPlantOf(const TSharedString& item) const
{
    return m_plant && m_plant->GetItemName() == item;
}
