// The player's avatar: turns clicks into walks and queued actions, crafts, owns the pet and saves where he
// stands.
#pragma once

#include "characters/animwatcher.h"
#include "characters/human.h"
#include "characters/petcompanion.h"
#include "common/loadingstep.h"
#include "core/base/rect.h"
#include "core/render/texture.h"
#include "world/refreshregistration.h"

#include <list>
#include <memory>
#include <vector>

class TCameraSettings;
class TClickMarker;
class TInventory;
class TStable;
struct TMiniMapMarker;
struct TRecipe;

// One entry of the action queue: the action, the unit direction toward its target taken when queued,
// whether its animation has started, and who is told when it has finished.
struct TPlayerAction
{
    int action = kActionIdle;
    TS50::TVec2 direction;
    bool started = false;
    IAnimWatcher* watcher = nullptr;
};

// One entry of the craft queue; count grows while the same recipe is ordered again.
struct TCraftOrder
{
    const TRecipe* recipe = nullptr;
    int tint[4] = {0, 0, 0, 0};
    int count = 1;
};

class TPlayer : public THuman, public IAnimWatcher, public ILoadingStep
{
public:
    // Portrait and photo sizes.
    static constexpr int kIconWorkSize = 512;
    static constexpr int kIconSize = 256;

    // Over the world's tile engine when there is a world.
    TPlayer();
    explicit TPlayer(TTileEngine* tiles);
    ~TPlayer() override;

    void SetPosition(const TS50::TVec2& position) override;
    void WalkTo(const TS50::TVec2& target) override;
    void Stop() override;
    // The per-tick update with the world's click marker; answers UpdateMovement's result.
    virtual int Update(unsigned dtMs, TClickMarker& marker);

    void OnAnimDone() override;
    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    void SavePosition();
    void QueueAction(int action, IAnimWatcher* watcher, const TS50::TVec2& targetPoint);
    void ForgetAnimWatcher(IAnimWatcher* watcher);
    bool HasAnimWatcher(IAnimWatcher* watcher) const;
    const std::list<TPlayerAction>& GetActions() const { return m_actions; }
    void Craft(const TRecipe* recipe, int tint0, int tint1, int tint2, int tint3);
    // The ingredients of the orders not yet finished go back into the bag.
    void ReturnUnfinishedCrafts(TInventory& inventory);
    const std::list<TCraftOrder>& GetCrafts() const { return m_crafts; }

    TPet* GetPet() const { return m_pet ? m_pet->GetPet() : nullptr; }
    // A pet for the stable's current animal; none without one.
    void CreatePet(TStable* stable);
    bool ContainsPoint(const TS50::TPoint& point) const;
    TS50::TVec2 GetHeadPoint() const;
    const TS50::TRect& GetScreenRect() const { return m_screenRect; }

    // The new player's pet, money and items from config/newcharacter.xml; false, logged, when the file or
    // its "newuser" element is missing, so the set-up runs again next time.
    bool SetUpNewPlayer();
    // Rebuilds the clothing from the saved look (Lua "ReloadAvatar") and redraws the portrait.
    void ReloadAvatar();
    // The portrait, 256 x 256, drawn from a 512 x 512 work picture.
    void RenderPlayerIcon();
    // The player and his pet saved as "user:facebook.jpg" at 400 x 300; false when it cannot be drawn.
    bool CreateSocialPhoto();
    const TS50::TTexturePtr& GetIconTexture() const { return m_iconTexture; }
    const TS50::TTexturePtr& GetMiniMapIcon() const { return m_miniMapIcon; }
    // The player's mark on the mini map: his icon at his position under the current user's name.
    void AddMiniMapMarker(std::vector<TMiniMapMarker>& markers) const;
    // The picture of the last crafted piece, empty before the first.
    const TS50::TTexturePtr& GetLastCraftTexture() const { return m_lastCraftIcon; }
    void SetLastCraftTexture(const TS50::TTexturePtr& texture) { m_lastCraftIcon = texture; }

    int GetClothesChangeTime() const { return m_clothesChangeTime; }
    int GetCraftRequestTime() const { return m_craftRequestTime; }
    int GetCraftDoneTime() const { return m_craftDoneTime; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void ApproachPetTarget();
    void RunStatement(const TS50::TSharedString& statement);
    // Poses the avatar for a picture at the point through the camera; Unpose puts everything back.
    struct TPose;
    void Pose(TPose& pose, TCameraSettings* camera, const TS50::TVec2& at);
    void Unpose(const TPose& pose);

    std::unique_ptr<IPetCompanion> m_pet;
    TS50::TTexturePtr m_iconTexture;
    TRefreshRegistration m_iconRefresh;
    TS50::TTexturePtr m_miniMapIcon;
    TS50::TRect m_screenRect;
    std::list<TPlayerAction> m_actions;
    std::list<TCraftOrder> m_crafts;
    int m_clothesChangeTime = 0;
    int m_craftRequestTime = 0;
    int m_craftDoneTime = 0;
    TS50::TTexturePtr m_lastCraftIcon;
};
