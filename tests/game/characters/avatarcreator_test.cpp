// The avatar creator and its confirmation on the sample character art: choices, pages, colours, saving and
// turning.
#include "../shell/dialogtestsupport.h"
#include "support/testfolders.h"

#include "characters/avatarcreator.h"
#include "characters/avatarlibrary.h"
#include "core/render/effect.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/slider.h"
#include "economy/inventory.h"
#include "world/model/animatedmodelsprite.h"

#include <cmath>
#include <filesystem>

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
namespace fs = std::filesystem;

// Builds a minimal spreadsheet file: a heading row, then the given rows, each with a filler cell
// in front so that the data starts in the second column. The cell text goes in as it is, so it
// must not contain characters that XML reserves, such as "<" or "&".
std::string Sheet(const std::vector<std::vector<std::string>>& rows)
{
    std::string text =
        "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n<Row><Cell><Data>Label</Data></Cell></Row>\n";
    for (const auto& row : rows)
    {
        text += "<Row><Cell><Data>x</Data></Cell>";
        for (const std::string& cell : row)
            text += "<Cell><Data>" + cell + "</Data></Cell>";
        text += "</Row>\n";
    }
    return text + "</Table></Worksheet></Workbook>\n";
}

// Four slot buttons in one row, 100 wide at a pitch of 110, then paging buttons and the rotator.
const char* const kCreator = R"(
	AvatarCreator{ name = "createavatar_win", x = 0, y = 0, w = 800, h = 600, avposx = 400, avposy = 520,
		avscale = 1.5, avanims = { { 0, 3 }, { 1 } },
		Button{ name = "slot0", x = 100, y = 100, w = 100, h = 100, AvatarCreatorChoice{ name = "choice", x = 0, y = 0, w = 100, h = 100 } },
		Button{ name = "slot1", x = 210, y = 100, w = 100, h = 100, AvatarCreatorChoice{ name = "choice", x = 0, y = 0, w = 100, h = 100 } },
		Button{ name = "slot2", x = 320, y = 100, w = 100, h = 100, AvatarCreatorChoice{ name = "choice", x = 0, y = 0, w = 100, h = 100 } },
		Button{ name = "slot3", x = 430, y = 100, w = 100, h = 100, AvatarCreatorChoice{ name = "choice", x = 0, y = 0, w = 100, h = 100 } },
		Button{ name = "previous", x = 10, y = 120, w = 60, h = 40 },
		Button{ name = "next", x = 560, y = 120, w = 60, h = 40 },
		Slider{ name = "avatarrotator", x = 200, y = 560, w = 400, h = 20, value = 0.5 },
	}()
)";

// Runs the creator's real windows over a copy of the sample art and a short clothing sheet. Tests
// press the buttons by calling the same Lua functions a script would, such as SetChoiceMode and
// DoChoice, and then look at the creator's outfit and at the slot buttons.
class TAvatarCreatorTest : public TDialogTest
{
protected:
    void SetUp() override
    {
        TDialogTest::SetUp();
        const fs::path source = fs::path(TS50::testsupport::SourceDir()) / "assets";
        // The creator loads real models and textures, so the art has to be in the test's own asset
        // folder before the game starts.
        fs::copy(source / "3d", fs::path(m_root) / "assets" / "3d", fs::copy_options::recursive);
        // The columns are slot, model, texture and tinted layers, the layers counted from 1. The
        // same shirt is listed twice with different tints, "cape" is no slot, and "nothing" is a
        // model without art.
        WriteAsset("config/avatar.xml", Sheet({{"eyes", "generic", "def", "1"},
                                               {"hair", "long", "def", "2"},
                                               {"hair", "short", "def", "1"},
                                               {"top", "shirt", "basic", "1"},
                                               {"top", "shirt", "basic", "3"},
                                               {"top", "tshirt", "blue", "2-3"},
                                               {"cape", "long", "def", "1"},
                                               {"top", "nothing", "def", "1"},
                                               {"hat", "cap", "red", "3"}}));
    }
    // The art is scanned before the window is built, because the creator draws its choices from
    // what the scan found. The result is null when the script fails, so tests check it first and
    // print the log.
    TAvatarCreator* Open()
    {
        StartGame();
        ScanAvatarArt();
        if (!Build(kCreator))
            return nullptr;
        return FindAs<TAvatarCreator>("createavatar_win");
    }
    bool Shown(const char* name)
    {
        TWindow* window = Find(name);
        // Both flags must be set; a window that is merely visible, or one that doesn't exist,
        // counts as not shown.
        return window && (window->GetFlags() & (kWinEnabled | kWinVisible)) == (kWinEnabled | kWinVisible);
    }
    // Meant for the slot buttons of kCreator, which exist once Open has succeeded; there is no
    // check for a missing window.
    bool On(const char* name) { return WindowCast<TButton>(Find(name))->IsOn(); }
};
} // namespace

TEST_F(TAvatarCreatorTest, ChoicesComePerGenderWithOptionalSlotsOfferingNothingFirst)
{
    TAvatarCreator* creator = Open();
    ASSERT_NE(creator, nullptr) << Log();
    EXPECT_EQ(creator->GetSlotsPerPage(), 4);
    // The sheet has no row for the skin, yet the slot still offers its one choice.
    ASSERT_EQ(creator->GetChoices(0, kOutfitSkin).size(), 1u);
    EXPECT_EQ(creator->GetChoices(0, kOutfitSkin)[0].model, TSharedString("naked"));
    EXPECT_EQ(creator->GetChoices(0, kOutfitSkin)[0].texture, TSharedString("generic"));
    // The sheet has no gender column: which body has art for a hair model decides who is offered
    // it.
    ASSERT_EQ(creator->GetChoices(0, kOutfitHair).size(), 1u);
    EXPECT_EQ(creator->GetChoices(0, kOutfitHair)[0].model, TSharedString("long"));
    ASSERT_EQ(creator->GetChoices(1, kOutfitHair).size(), 1u);
    EXPECT_EQ(creator->GetChoices(1, kOutfitHair)[0].model, TSharedString("short"));
    // Art of no body and an unknown slot are skipped; the tints are stored from 0, missing layers untinted.
    const std::vector<TClothingPart>& tops = creator->GetChoices(0, kOutfitTop);
    // Two shirts and the T-shirt; "nothing" is left out.
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[2].name, TSharedString("top_tshirt_blue"));
    // "2-3" in the sheet becomes 1 and 2 here, and the two layers it leaves out stay at -1.
    EXPECT_EQ(std::vector<int>(tops[2].tints, tops[2].tints + 4), (std::vector<int>{1, 2, -1, -1}));
    const std::vector<TClothingPart>& hats = creator->GetChoices(0, kOutfitHat);
    // The sheet lists one hat, and the empty choice in front of it lets the player go without.
    ASSERT_EQ(hats.size(), 2u);
    EXPECT_TRUE(hats[0].model.IsEmpty());
    EXPECT_EQ(hats[1].model, TSharedString("cap"));
    // The look starts as gender 0 with each slot's first choice, an unoffered slot cleared.
    const TOutfit& look = creator->GetCurrentOutfit();
    EXPECT_EQ(look.gender, 0);
    EXPECT_EQ(look.parts[kOutfitTop].model, TSharedString("shirt"));
    EXPECT_TRUE(look.parts[kOutfitHat].model.IsEmpty());
    // The sheet has no row for the mouth, so nothing is offered and the part stays empty.
    EXPECT_TRUE(look.parts[kOutfitMouth].model.IsEmpty());
    ASSERT_TRUE(Lua("SetGender( 1 )"));
    EXPECT_EQ(creator->GetCurrentOutfit().gender, 1);
    // A new gender brings its own first choices: the long hair doesn't exist for this body and
    // gives way to the short.
    EXPECT_EQ(creator->GetCurrentOutfit().parts[kOutfitHair].model, TSharedString("short"));
    EXPECT_EQ(creator->GetAvatarSprite()->GetModel()->GetSkeletonName(),
              TSharedString("3d/avatar/m_skin_naked"));
    // The first number of each group in avanims: { 0, 3 } gives 0 and { 1 } gives 1.
    EXPECT_EQ(creator->GetIdleActions(), (std::vector<int>{0, 1}));
}

TEST_F(TAvatarCreatorTest, APartlyFilledRowIsCentredAndTheCurrentChoiceIsToggledOn)
{
    TAvatarCreator* creator = Open();
    ASSERT_NE(creator, nullptr) << Log();
    ASSERT_TRUE(Lua("SetChoiceMode( 'top', false )"));
    ASSERT_EQ(creator->GetCandidates().size(), 3u);
    EXPECT_TRUE(Shown("slot0") && Shown("slot1") && Shown("slot2"));
    EXPECT_FALSE(Shown("slot3"));
    EXPECT_FALSE(Shown("previous"));
    EXPECT_FALSE(Shown("next"));
    // One button of four is missing, so the row moves right by half the pitch: 110 / 2 = 55, and
    // 100 + 55 = 155.
    EXPECT_EQ(Find("slot0")->GetRect().left, 155);
    EXPECT_EQ(Find("slot1")->GetRect().left, 265);
    EXPECT_EQ(Find("slot2")->GetRect().left, 375);
    EXPECT_TRUE(On("slot0"));
    // This is the same shirt with another tint, so the model and texture alone don't make it the
    // current choice.
    EXPECT_FALSE(On("slot1"));
    const auto sprite = [this](const char* slot)
    { return WindowCast<TAvatarCreatorChoice>(Find(slot)->FindChild("choice"))->GetSprite(); };
    // Kept as a shared pointer, so the sprite stays alive and a new one can't turn up at the same
    // address and pass for it in the comparisons below.
    const std::shared_ptr<TAnimatedModelSprite> third = sprite("slot2");
    ASSERT_NE(third, nullptr);
    // Taking the third keeps the page but wears it; the avatar is dressed again.
    ASSERT_TRUE(Lua("DoChoice( 2 )"));
    EXPECT_EQ(creator->GetCurrentOutfit().parts[kOutfitTop].model, TSharedString("tshirt"));
    // Past the end nothing shows and "next" goes; back again never goes below 0.
    ASSERT_TRUE(Lua("NextChoicePage()"));
    // A page is as long as the row of four slots, even though there are just three candidates.
    EXPECT_EQ(creator->GetPageStart(), 4);
    EXPECT_FALSE(Shown("slot0"));
    EXPECT_TRUE(Shown("previous"));
    EXPECT_FALSE(Shown("next"));
    // The first call goes from 4 to 0 and the second finds nothing before that.
    ASSERT_TRUE(Lua("PreviousChoicePage(); PreviousChoicePage()"));
    EXPECT_EQ(creator->GetPageStart(), 0);
    // The T-shirt taken before the paging is the current choice now, so its button is the one
    // switched on.
    EXPECT_TRUE(On("slot2"));
    EXPECT_EQ(sprite("slot2"), third) << "paging back shows the models dressed before";
    // A choice beyond the candidates and an unknown slot change nothing.
    ASSERT_TRUE(Lua("DoChoice( 3 ); DoChoice( -1 ); SetChoiceMode( 'cape', false )"));
    // With three candidates the indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(creator->GetCurrentOutfit().parts[kOutfitTop].model, TSharedString("tshirt"));
    // The unknown slot is refused as a whole and "top" stays open.
    EXPECT_EQ(creator->GetCurrentSlot(), kOutfitTop);
    // Choosing the slot again offers candidates of the new look, dressed anew.
    ASSERT_TRUE(Lua("SetChoiceMode( 'top', false )"));
    // The sprite of the earlier round is not reused, because the look beneath the item may have
    // changed since.
    EXPECT_NE(sprite("slot2"), third);
}

TEST_F(TAvatarCreatorTest, ColourChoicesRecolourTheItemsAndTheirPageIsRemembered)
{
    TAvatarCreator* creator = Open();
    ASSERT_NE(creator, nullptr) << Log();
    // The shirt's layer 0 takes the seven main colours of "cloth".
    ASSERT_TRUE(Lua("SetChoiceMode( 'top', true )"));
    ASSERT_EQ(creator->GetCandidates().size(), 7u);
    EXPECT_EQ(creator->GetColourLayer(), 0);
    // The candidate's index is its tint, so the sixth colour carries tint 5.
    EXPECT_EQ(creator->GetCandidates()[5].parts[kOutfitTop].tints[0], 5);
    // Seven colours need two pages of four.
    EXPECT_TRUE(Shown("next"));
    ASSERT_TRUE(Lua("NextChoicePage(); DoChoice( 1 )"));
    // The page starts at 4, and choice 1 on it is candidate 5.
    EXPECT_EQ(creator->GetCurrentOutfit().parts[kOutfitTop].tints[0], 5);
    // The colour goes to the whole slot, not just to the shirt being worn, so a player who changes
    // tops keeps it.
    for (const TClothingPart& top : creator->GetChoices(0, kOutfitTop))
        EXPECT_EQ(top.tints[0], 5) << top.name.CStr();
    ASSERT_TRUE(Lua("SetChoiceMode( 'top', false )"));
    // Items and colours keep separate pages: the colours were left at 4, yet the items open at 0.
    EXPECT_EQ(creator->GetPageStart(), 0);
    EXPECT_EQ(creator->GetCandidates()[2].parts[kOutfitTop].tints[0], 5);
    ASSERT_TRUE(Lua("SetChoiceMode( 'top', true )"));
    EXPECT_EQ(creator->GetPageStart(), 4);
    // Eyes have no tinted layer: no candidates, nothing shown.
    ASSERT_TRUE(Lua("SetChoiceMode( 'eyes', true )"));
    EXPECT_TRUE(creator->GetCandidates().empty());
    EXPECT_FALSE(Shown("slot0") || Shown("slot3") || Shown("next") || Shown("previous"));
    // Facial hair follows the hair's tints and the mouth the skin's.
    ASSERT_TRUE(Lua("SetChoiceMode( 'hair', true ); DoChoice( 3 )"));
    const TOutfit& look = creator->GetCurrentOutfit();
    EXPECT_EQ(look.parts[kOutfitFacialHair].tints[0], look.parts[kOutfitHair].tints[0]);
    // Fixes the value itself, since two parts that were both left untinted would also compare as
    // equal.
    EXPECT_EQ(look.parts[kOutfitFacialHair].tints[0], 3);
    EXPECT_EQ(look.parts[kOutfitMouth].tints[0], look.parts[kOutfitSkin].tints[0]);
}

TEST_F(TAvatarCreatorTest, SavingGivesEveryWornPartAClothingIdAndCommitsThePlayersLook)
{
    TAvatarCreator* creator = Open();
    ASSERT_NE(creator, nullptr) << Log();
    // The look is saved for a user, so there has to be one before saving.
    Settings()->CreateNewUser("Ann");
    // Choice 0 of the hats is the empty one, so 1 is the cap.
    ASSERT_TRUE(Lua("SetChoiceMode( 'hat', false ); DoChoice( 1 ); SaveAvatarChoices()"));
    TOutfit saved;
    // A gender no outfit has, so the 0 read back must come from the saved look and not from the
    // object's own start value.
    saved.gender = 7;
    TAvatarLibrary::LoadOutfit("player", saved);
    EXPECT_EQ(saved.gender, 0);
    EXPECT_EQ(saved.parts[kOutfitHat].model, TSharedString("cap"));
    // An id other than 0 marks a part that has become a piece of clothing; the glasses, which
    // aren't worn, keep 0.
    EXPECT_NE(saved.parts[kOutfitHat].id, 0);
    EXPECT_NE(saved.parts[kOutfitSkin].id, 0);
    EXPECT_NE(saved.parts[kOutfitSkin].id, saved.parts[kOutfitHat].id);
    EXPECT_EQ(saved.parts[kOutfitGlasses].id, 0);
    // A separate inventory read back from the saved data, so the check doesn't rest on what the
    // creator still holds in memory.
    TInventory bag(false);
    int units = 0;
    // Load works in steps and returns true when it is done; the units it reports don't matter
    // here.
    while (!bag.Load(units))
    {
    }
    EXPECT_EQ(bag.GetClothingList(kOutfitHat).size(), 1u);
    EXPECT_TRUE(bag.GetClothingList(kOutfitGlasses).empty());
}

TEST_F(TAvatarCreatorTest, TheRotatorTurnsTheAvatarAndRRestartsInDeveloperMode)
{
    // Has to be filled in before Open, which starts the game.
    m_lateSettings = {{"cheatmode", "1"}};
    TAvatarCreator* creator = Open();
    ASSERT_NE(creator, nullptr) << Log();
    const float pi = 3.14159265f;
    // The layout sets the slider to 0.5, the middle, which is the avatar facing straight ahead.
    EXPECT_NEAR(creator->GetAvatarSprite()->GetYaw(), 0.0f, 1e-5f);
    WindowCast<TSlider>(Find("avatarrotator"))->SetValue(0.25f, true);
    // The message is passed to the creator by hand, so the test doesn't depend on the slider
    // having sent one.
    TMessage slider(kMsgSliderValChanged, "avatarrotator", creator);
    EXPECT_TRUE(creator->OnMessage(&slider));
    // The slider's full length is one whole turn: (0.5 - 0.25) * 2 pi = pi / 2.
    EXPECT_NEAR(creator->GetAvatarSprite()->GetYaw(), pi / 2.0f, 1e-5f);
    TMessage other(kMsgButtonPress, "", creator);
    EXPECT_FALSE(creator->OnMessage(&other));
    ASSERT_TRUE(
        Lua("function PopModal( name ) gPopped = name end function DoModal( file ) gOpened = file end"));
    // The key counts as not handled even though the restart has taken place.
    EXPECT_FALSE(creator->OnChar("r"));
    EXPECT_EQ(Global("gPopped"), "createavatar");
    EXPECT_EQ(Global("gOpened"), "scripts/createavatar.lua");
}

TEST_F(TAvatarCreatorTest, TheConfirmationTurnsTheLookBeingBuilt)
{
    TAvatarCreator* creator = Open();
    ASSERT_NE(creator, nullptr) << Log();
    // Gender 1 is not what the creator starts with, so the male skeleton below shows that its
    // present look was taken.
    ASSERT_TRUE(Lua("SetGender( 1 )"));
    ASSERT_TRUE(Build("AvatarConfirm{ name = 'confirm', x = 0, y = 0, w = 300, h = 300, avrot = 4 }()"));
    TAvatarConfirm* confirm = FindAs<TAvatarConfirm>("confirm");
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(confirm->GetAvatarSprite(), nullptr);
    EXPECT_EQ(confirm->GetAvatarSprite()->GetModel()->GetSkeletonName(),
              TSharedString("3d/avatar/m_skin_naked"));
    TClockPtr clock = confirm->GetModalParent()->GetClock();
    // Time is set by hand, and this first OnTimer gives the later ones a known moment to measure
    // from.
    clock->SetTime(1000);
    confirm->OnTimer();
    const float start = confirm->GetAvatarSprite()->GetYaw();
    clock->SetTime(1500);
    EXPECT_TRUE(confirm->OnTimer());
    // 4 radians a second for half a second.
    EXPECT_NEAR(confirm->GetAvatarSprite()->GetYaw(), start + 2.0f, 1e-4f);
    // Past a whole turn the yaw comes back by 2 pi.
    clock->SetTime(3500);
    confirm->OnTimer();
    // 2.5 seconds have passed since the start, so 10 radians were turned. From a start of 0 that
    // would leave 10 - 6.283 = 3.717.
    EXPECT_NEAR(confirm->GetAvatarSprite()->GetYaw(), std::fmod(start + 10.0f, 6.2831855f), 1e-3f);
    confirm->Draw();
    // Turning the other way the yaw is never brought back.
    ASSERT_TRUE(Build("AvatarConfirm{ name = 'back', x = 0, y = 0, w = 300, h = 300, avrot = -4 }()"));
    TAvatarConfirm* back = FindAs<TAvatarConfirm>("back");
    ASSERT_NE(back, nullptr);
    clock->SetTime(10000);
    // This window hasn't ticked before; its first call again just sets the moment to measure from.
    back->OnTimer();
    const float before = back->GetAvatarSprite()->GetYaw();
    clock->SetTime(13000);
    back->OnTimer();
    // 3 seconds at -4 radians a second, nearly two whole turns, and the sum stays as it is.
    EXPECT_NEAR(back->GetAvatarSprite()->GetYaw(), before - 12.0f, 1e-3f);
}

// The models are drawn with the default 3D effect, depth-tested, so the hair stays behind the face; the
// window's 2D effect, current until then, tests no depth.
TEST_F(TAvatarCreatorTest, TheModelsAreDrawnDepthTested)
{
    TAvatarCreator* creator = Open();
    ASSERT_NE(creator, nullptr) << Log();
    // A slot has to be open, so that the first choice window has a model to draw.
    ASSERT_TRUE(Lua("SetChoiceMode( 'hair', false )"));
    ASSERT_TRUE(Build("AvatarConfirm{ name = 'confirm', x = 0, y = 0, w = 300, h = 300, avrot = 4 }()"));
    TAvatarConfirm* confirm = FindAs<TAvatarConfirm>("confirm");
    ASSERT_NE(confirm, nullptr);
    TRenderer* renderer = GetFrontRenderer();
    TWindow* choice = Find("slot0")->FindChild("choice");
    ASSERT_NE(choice, nullptr);
    // The three kinds of window that draw a model. The casts give the list a single element type.
    for (TWindow* window : {static_cast<TWindow*>(creator), choice, static_cast<TWindow*>(confirm)})
    {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        // Begin and end of 2D drawing leave the 2D effect current. A window that forgot to set its
        // own effect would then fail the check below.
        renderer->End2d();
        window->Draw();
        const TEffectPtr effect = renderer->GetCurrentEffect();
        EXPECT_EQ(effect, TEffectPtr(GetDefault3dEffect())) << window->GetName().CStr();
        EXPECT_TRUE(effect && effect->GetDepthTest()) << window->GetName().CStr();
        renderer->EndDraw();
    }
}

TEST_F(TAvatarCreatorTest, WithoutTheCreatorTheConfirmationDrawsNothingAndItsTimerOnlyRedraws)
{
    StartGame();
    ScanAvatarArt();
    // No creator window is built here, so the confirmation has no look to take over.
    ASSERT_TRUE(Build("AvatarConfirm{ name = 'confirm', x = 0, y = 0, w = 300, h = 300, }()"));
    TAvatarConfirm* confirm = FindAs<TAvatarConfirm>("confirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->GetAvatarSprite(), nullptr);
    EXPECT_TRUE(confirm->OnTimer());
    // There is no sprite to draw, and Draw has to cope with that.
    confirm->Draw();
}
