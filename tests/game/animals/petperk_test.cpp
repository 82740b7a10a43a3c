// Tests of the player's pet's charm perks, which the shop prices and villagers' feeding points use.
#include "animalworldtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
class PetPerkTest : public animaltest::TAnimalWorldTest
{
protected:
    // The cat carries the sell perk; the friendship perk has values but no species of it.
    void UseSellCat()
    {
        m_petsWorkbook = Workbook({{"perk_sellscale", "0.5,2"}, {"perk_friendshipscale", "3,4"}},
                                  animaltest::CatRows(animaltest::LevelRow("1"), animaltest::LevelRow("2", "60"),
                                                      {{"perk", "sellscale"}}));
    }
};

TEST_F(PetPerkTest, OnlyThePetsOwnPerkScalesByItsCharmLevel)
{
    UseSellCat();
    OpenWorld();
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkSellScale), 1.0f) << "no pet keeps the plain scale";
    MakePet(0);
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkSellScale), 0.5f);
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkFriendshipScale), 1.0f) << "a perk the species lacks";
    TWorld::Get()->GetPlayer()->GetPet()->GetStats()->SetCharmLevel(3);
    EXPECT_FLOAT_EQ(GetPlayerPetCharmPerk(kPerkSellScale), 2.0f) << "the top charm level gives the list's last value";
}

} // namespace
