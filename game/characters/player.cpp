// The player: the walk to each clicked target, the action queue, crafting, the pet and the saved position.
#include "characters/player.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/stable.h"
#include "animals/wildanimal.h"
#include "characters/avatarlibrary.h"
#include "characters/characterlink.h"
#include "characters/playericonrefreshlistener.h"
#include "common/clickable.h"
#include "common/playercounters.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/log.h"
#include "core/gamestate/gamestate.h"
#include "core/render/enginefunctions.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "economy/economy.h"
#include "economy/iconwindow.h"
#include "economy/inventory.h"
#include "economy/loot.h"
#include "world/clickmarker.h"
#include "world/minimap.h"
#include "world/model/animatedmodelsprite.h"
#include "world/tileengine.h"
#include "world/worldkeys.h"

#include <memory>

using namespace TS50;

namespace
{
TTileEngine* WorldTiles()
{
    ICharacterLink* link = GetCharacterLink();
    return link ? link->GetTileEngine() : nullptr;
}

TVec2 Direction(const TVec2& from, const TVec2& to)
{
    TVec2 v(to.x - from.x, to.y - from.y);
    v.Normalize();
    return v;
}

void BumpCounter(const char* name)
{
    TGameState::Get()->SetState(TSharedString("++") + name, TSharedString());
}
} // namespace

TPlayer::TPlayer() : TPlayer(WorldTiles()) {}

TPlayer::TPlayer(TTileEngine* tiles) : THuman(tiles)
{
    SetMoveEasing(true, true);
}

TPlayer::~TPlayer()
{
    ReleaseLuaBindings(this);
    m_pet.reset();
    m_iconRefresh.Remove();
    m_iconTexture.reset();
    m_miniMapIcon.reset();
    m_lastCraftIcon.reset();
    m_actions.clear();
    m_crafts.clear();
}

void TPlayer::RunStatement(const TSharedString& statement)
{
    DoWindowScriptString(statement);
}

void TPlayer::SetPosition(const TVec2& position)
{
    THuman::SetPosition(position);
    SavePosition();
}

void TPlayer::WalkTo(const TVec2& target)
{
    THuman::WalkTo(target);
    const TVec2 at = GetPosition();
    const TVec2 goal = GetGoalPosition();
    const float distance = TVec2(goal.x - at.x, goal.y - at.y).Length();
    RunStatement(TSharedString::Printf("OnPlayerMove(%f,%f,%f);", at.x, at.y, distance));
}

void TPlayer::Stop()
{
    RunStatement(TSharedString::Printf("OnPlayerStop(%f,%f);", GetPosition().x, GetPosition().y));
    THuman::Stop();
}

void TPlayer::SavePosition()
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    settings->SetIntPreference(worldkeys::kPlayerX, static_cast<int>(GetPosition().x), false);
    settings->SetIntPreference(worldkeys::kPlayerY, static_cast<int>(GetPosition().y), false);
}

bool TPlayer::Load(int& units)
{
    units = 1;
    m_miniMapIcon = LoadTexture("minimap/player");
    RegisterLuaApi();
    TOutfit outfit;
    TAvatarLibrary::LoadOutfit("player", outfit);
    // A damaged saved gender dresses the female body rather than indexing past the tables.
    outfit.gender = outfit.gender == 1 ? 1 : 0;
    SetGender(outfit.gender);
    TAnimatedCharacter::Load(outfit.gender == 1 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");
    ICharacterLink* link = GetCharacterLink();
    if (m_sprite)
    {
        if (link)
            m_sprite->SetCamera(link->GetCharacterCamera());
        if (m_tiles)
            m_tiles->AddObjectSprite(m_sprite);
    }
    TClothingPart can("wateringcan");
    can.model = "wateringcan";
    can.texture = "def";
    SetToolPart(can);
    Dress(outfit);
    if (m_sprite)
        m_sprite->GetScreenRect(m_screenRect, 800, 600);
    // Playing every action once loads all their animations now.
    for (int action = 0; action < kActionCount; ++action)
        PlayAction(action, -1);
    PlayAction(kActionIdle, -1);
    RenderPlayerIcon();
    m_iconRefresh.Add(new TPlayerIconRefreshListener());
    return true;
}

int TPlayer::Update(unsigned dtMs, TClickMarker& marker)
{
    if (m_pet)
        m_pet->Update(static_cast<int>(dtMs));
    const bool wasWalking = IsWalking();
    const int result = UpdateMovement(dtMs);
    ICharacterLink* link = GetCharacterLink();
    IDestination* owner = nullptr;
    TVec2 clicked;
    if (result == kMoveArrived)
    {
        if (link && !link->IsScreenDimmed())
            link->CenterViewOn(GetPosition());
        if (marker.GetPlayerTarget(nullptr, &owner, nullptr) && owner)
            owner->OnArrive();
    }
    else if (result == kMoveStopped)
        marker.ClearPlayerTargets();
    else if (result == kMoveIdle && m_actions.empty())
        marker.RemovePlayerTarget();

    if (!marker.HasPlayerTarget() && m_actions.empty())
    {
        marker.NextPlayerTarget();
        owner = nullptr;
        if (marker.GetPlayerTarget(nullptr, &owner, &clicked))
        {
            if (m_pet)
                m_pet->SetTarget(nullptr);
            TVec2 approach = clicked;
            if (owner)
                owner->GetApproachPoint(approach, clicked);
            WalkTo(approach);
        }
    }

    if (m_pet && m_pet->GetTarget() && result == kMoveIdle)
    {
        FaceDirection(Direction(GetPosition(), m_pet->GetTarget()->GetPosition()));
        ApproachPetTarget();
    }

    if (!IsWalking() && !m_actions.empty())
    {
        TPlayerAction& front = m_actions.front();
        if (front.started)
        {
            if (!IsPlayingAction(front.action))
            {
                // The watcher may queue more while its entry is still at the front.
                if (IAnimWatcher* watcher = front.watcher)
                    watcher->OnAnimDone();
                m_actions.pop_front();
                if (!m_actions.empty())
                    FaceDirection(m_actions.front().direction);
            }
        }
        else if (!IsTurning())
        {
            PlayAction(front.action, 0);
            front.started = true;
            if (front.watcher == this && !m_crafts.empty() && m_crafts.front().recipe)
                RunStatement(TSharedString::Printf("OnCraftStart(%d)", m_crafts.front().recipe->type));
        }
    }

    if (wasWalking && !IsWalking())
    {
        RunStatement(TSharedString::Printf("OnPlayerStop(%f,%f);", GetPosition().x, GetPosition().y));
        SavePosition();
    }
    return result;
}

void TPlayer::ApproachPetTarget()
{
    TWildAnimal* target = m_pet ? m_pet->GetTarget() : nullptr;
    if (!target)
        return;
    const TVec2 c = target->IsMoving() ? target->GetPathDestination() : target->GetPosition();
    TVec2 v(GetPosition().x - c.x, GetPosition().y - c.y);
    const float d = v.Length();
    const float tile = m_tiles ? static_cast<float>(m_tiles->GetTileWidth()) : 0.0f;
    const float range = static_cast<float>(m_pet->GetFightRange()) + tile;
    if (range + tile < d)
    {
        v.Normalize();
        WalkTo(TVec2(c.x + v.x * range, c.y + v.y * range));
    }
    else
        FaceDirection(Direction(GetPosition(), target->GetPosition()));
}

void TPlayer::QueueAction(int action, IAnimWatcher* watcher, const TVec2& targetPoint)
{
    const bool wasEmpty = m_actions.empty();
    TPlayerAction entry;
    entry.action = action;
    entry.direction = Direction(GetPosition(), targetPoint);
    entry.watcher = watcher;
    m_actions.push_back(entry);
    if (wasEmpty)
        FaceDirection(entry.direction);
}

void TPlayer::ForgetAnimWatcher(IAnimWatcher* watcher)
{
    for (TPlayerAction& entry : m_actions)
        if (entry.watcher == watcher)
            entry.watcher = nullptr;
}

bool TPlayer::HasAnimWatcher(IAnimWatcher* watcher) const
{
    for (const TPlayerAction& entry : m_actions)
        if (entry.watcher == watcher)
            return true;
    return false;
}

void TPlayer::Craft(const TRecipe* recipe, int tint0, int tint1, int tint2, int tint3)
{
    m_craftRequestTime = GetTimer();
    if (!m_crafts.empty() && m_crafts.back().recipe == recipe)
        ++m_crafts.back().count;
    else
    {
        if (m_actions.empty())
            CapRemainingWalk();
        TCraftOrder order;
        order.recipe = recipe;
        order.tint[0] = tint0;
        order.tint[1] = tint1;
        order.tint[2] = tint2;
        order.tint[3] = tint3;
        m_crafts.push_back(order);
        if (!IsPlayingAction(kActionCraft))
            QueueAction(kActionCraft, this, TVec2(GetPosition().x, GetPosition().y + 1.0f));
    }
    ICharacterLink* link = GetCharacterLink();
    TInventory* inventory = link ? link->GetInventory() : nullptr;
    if (!recipe || !inventory)
        return;
    for (size_t i = 0; i < recipe->ingredients.size(); ++i)
    {
        const TIngredient& ingredient = recipe->ingredients[i];
        inventory->RemoveItem(TItemAmount(ingredient.name, -1), -1, ingredient.count,
                              i + 1 == recipe->ingredients.size());
    }
}

void TPlayer::OnAnimDone()
{
    if (m_crafts.empty())
        return;
    m_craftDoneTime = GetTimer();
    const TCraftOrder order = m_crafts.front();
    m_crafts.pop_front();
    int made = order.count;
    ICharacterLink* link = GetCharacterLink();
    TInventory* inventory = link ? link->GetInventory() : nullptr;
    if (const TRecipe* recipe = order.recipe)
    {
        // The result's picture, kept as the last craft's for the effects that show it.
        auto icon = std::make_unique<TIconWindow>();
        icon->SetSize(32, 32);
        int kind = 1;
        switch (recipe->type)
        {
        case kRecipeItem:
        case kRecipeCollar:
        {
            const bool collar = recipe->type == kRecipeCollar;
            if (inventory)
            {
                made = inventory->AddItem(TItemAmount(recipe->GetItemName(), -1), order.count, GetPosition());
                // What did not fit gives its ingredients back.
                GiveBackIngredients(*inventory, *recipe, order.count - made);
            }
            for (int i = 0; i < made; ++i)
            {
                BumpCounter(collar ? "CollarsMade" : "RecipesMade");
                IncrementPlayerStat(collar ? eStat_CollarsMade : eStat_FoodCooked);
            }
            if (collar)
                icon->SetCollar(recipe->GetItemName());
            else
                icon->SetItem(TItemAmount(recipe->GetItemName(), -1));
            kind = collar ? 2 : 1;
            break;
        }
        case kRecipeClothing:
        case kRecipeBouquet:
        {
            const bool bouquet = recipe->type == kRecipeBouquet;
            TSharedString slot, model, texture;
            if (TEconomy* economy = TEconomy::Peek())
                economy->GetClothingParts(recipe->GetItemName(), slot, model, texture);
            TAvatarLibrary* avatars = TAvatarLibrary::Peek();
            const bool drawn = avatars && avatars->FindTexture(GetGender(), slot, model, texture) != nullptr;
            if (drawn && inventory)
            {
                TClothingPart piece(recipe->GetItemName());
                piece.model = model;
                piece.texture = texture;
                for (int t = 0; t < 4; ++t)
                    piece.tints[t] = order.tint[t];
                for (int i = 0; i < order.count; ++i)
                    inventory->AddClothing(GetOutfitSlotIndex(slot), piece);
                icon->SetClothing(GetOutfitSlotIndex(slot), piece, false);
            }
            else
            {
                // A piece the player's body has no art for is not made: its ingredients come back.
                made = 0;
                if (inventory)
                    GiveBackIngredients(*inventory, *recipe, order.count);
            }
            for (int i = 0; i < made; ++i)
            {
                BumpCounter(bouquet ? "BouquetsMade" : "ClothingMade");
                IncrementPlayerStat(bouquet ? eStat_BouquetsMade : eStat_ClothesMade);
            }
            kind = bouquet ? 3 : 0;
            break;
        }
        default:
            break;
        }
        m_lastCraftIcon = icon->RenderToTexture();
        RunStatement(TSharedString::Printf("OnCraftDone(%f, %f, %d, %s, %d);", GetPosition().x,
                                           GetPosition().y, made, LuaQuote(recipe->GetItemName()).CStr(),
                                           kind));
    }
    if (!m_crafts.empty())
        QueueAction(kActionCraft, this, TVec2(GetPosition().x, GetPosition().y + 1.0f));
}

void TPlayer::GiveBackIngredients(TInventory& inventory, const TRecipe& recipe, int units)
{
    if (units <= 0)
        return;
    for (const TIngredient& ingredient : recipe.ingredients)
    {
        const int count = units * ingredient.count;
        const int added = inventory.AddItem(TItemAmount(ingredient.name, -1), count, TVec2(-1.0f, -1.0f));
        if (added < count)
            LogMessage("Error: %d of %d %s given back from crafting %s did not fit into the bag",
                       count - added, count, ingredient.name, recipe.GetItemName());
    }
}

void TPlayer::ReturnUnfinishedCrafts(TInventory& inventory)
{
    for (const TCraftOrder& order : m_crafts)
        if (order.recipe)
            for (const TIngredient& ingredient : order.recipe->ingredients)
                inventory.AddItem(TItemAmount(ingredient.name, -1), ingredient.count * order.count,
                                  TVec2(-1.0f, -1.0f));
    m_crafts.clear();
}

void TPlayer::CreatePet(TStable* stable)
{
    // The old pet goes first, so the new one takes over the pet's globals and its place in the hit grid.
    m_pet.reset();
    TAnimalStats* record = stable ? stable->GetCurrentAnimal() : nullptr;
    if (record)
        m_pet = std::make_unique<TPet>(record);
}

bool TPlayer::ContainsPoint(const TPoint& point) const
{
    TRect rect = m_screenRect;
    rect.Offset(static_cast<int>(GetPosition().x), static_cast<int>(GetPosition().y));
    return rect.Contains(point);
}

TVec2 TPlayer::GetHeadPoint() const
{
    return TVec2(GetPosition().x, GetPosition().y + static_cast<float>(m_screenRect.top));
}

void TPlayer::AddMiniMapMarker(std::vector<TMiniMapMarker>& markers) const
{
    TMiniMapMarker marker;
    marker.icon = m_miniMapIcon;
    marker.position = GetPosition();
    if (TUserSettings* settings = TUserSettings::Get())
        marker.name = settings->GetCurrentUserName();
    markers.push_back(marker);
}
