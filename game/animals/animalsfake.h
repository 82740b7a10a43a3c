// Stand-in (fake) of the animals' services the shell calls (pet library, stable, egg and pet windows), until the animals land.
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

private:
    void LoadAll();

    std::map<TS50::TSharedString, std::unique_ptr<TPetSpecies>> m_species;
};

// The stable and egg menus; DynamicCast answers the window as one when its kind test holds, else none.
class TStableMenu : public TPlainWindow<TStableMenu>
{
public:
    static constexpr const char* kClassName = "TStableMenu";
    static TStableMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TStableMenu>(window); }
};
class TEggMenu : public TPlainWindow<TEggMenu>
{
public:
    static constexpr const char* kClassName = "TEggMenu";
    static TEggMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TEggMenu>(window); }
};

DECLARE_PLAIN_WINDOW(TEggSlot);
DECLARE_PLAIN_WINDOW(TPetHud);
DECLARE_PLAIN_WINDOW(TPetProfile);
