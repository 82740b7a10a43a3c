// Stand-in (fake) of the animals' services the shell calls (pet library, stable, egg and pet windows, the pet HUD), until the animals land.
#pragma once

#include "core/base/sharedstring.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <map>
#include <memory>
#include <set>

// One species of "config/pets.xml": the names its model and texture are found by, and its four tints
// (palette indexes from 0, -1 untinted).
struct TPetSpecies
{
    TS50::TSharedString name;
    TS50::TSharedString skeleton, skin, texture;
    int tints[4] = {-1, -1, -1, -1};
};

// The pet library as a loading step of weight 1: one call reads the species sheets of "config/pets.xml"
// (every sheet but "globals", "levels" and "loot"; keys in column A, values in column B).
class TPetLibrary : public ILoadingStep
{
public:
    static TPetLibrary* GetInstance();
    static TPetLibrary* Peek();
    static void DestroyInstance();

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    const TPetSpecies* FindSpecies(const TS50::TSharedString& name) const;
    void GetSpeciesNames(std::set<TS50::TSharedString>& names) const;
    // The developer's stable and icons: the fake only counts.
    void AddAllSpeciesToStable() { ++m_stableFills; }
    void RenderSpeciesIcons() { ++m_iconRenders; }
    int GetStableFillCount() const { return m_stableFills; }
    // Perks and the dig find chance: the fake's perks are worth 1 and every dig finds its count.
    int GetMaxDigLevel() const { return 4; }
    float GetPerkValue(int perk, int level, int maxLevel) const;
    int RollDigFind(float happinessFraction, int count) const;
    int GetIconRenderCount() const { return m_iconRenders; }

private:
    void LoadAll();

    std::map<TS50::TSharedString, std::unique_ptr<TPetSpecies>> m_species;
    int m_stableFills = 0;
    int m_iconRenders = 0;
};

// The stable and egg menus; DynamicCast answers the window as one when its kind test holds, else none.
class TStableMenu : public TPlainWindow<TStableMenu>
{
public:
    static constexpr const char* kClassName = "TStableMenu";
    static TStableMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TStableMenu>(window); }
    // Refills the slots from the stable; the fake counts.
    void Refresh() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }

private:
    int m_refreshes = 0;
};
class TEggMenu : public TPlainWindow<TEggMenu>
{
public:
    static constexpr const char* kClassName = "TEggMenu";
    static TEggMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TEggMenu>(window); }
    // Refills the egg slots from the bag; the fake counts.
    void Rebuild() { ++m_rebuilds; }
    int GetRebuildCount() const { return m_rebuilds; }

private:
    int m_rebuilds = 0;
};

DECLARE_PLAIN_WINDOW(TEggSlot);
// The pet HUD and the pet profile: the fakes add up the time they were refreshed with.
class TPetHud : public TPlainWindow<TPetHud>
{
public:
    static constexpr const char* kClassName = "TPetHud";
    void Update(unsigned elapsedMs, bool animate) { m_elapsed += elapsedMs, (void)animate; }
    unsigned GetElapsedTotal() const { return m_elapsed; }

private:
    unsigned m_elapsed = 0;
};
class TPetProfile : public TPlainWindow<TPetProfile>
{
public:
    static constexpr const char* kClassName = "TPetProfile";
    void Refresh(unsigned elapsedMs, bool animate) { m_elapsed += elapsedMs, (void)animate; }
    unsigned GetElapsedTotal() const { return m_elapsed; }

private:
    unsigned m_elapsed = 0;
};
