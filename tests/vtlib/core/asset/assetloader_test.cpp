// The asset preloader: list scripts, masks, options, animation pruning and failures.
#include "assettestsupport.h"
#include "core/asset/assetloader.h"

#include <algorithm>

namespace TS50
{
namespace
{
// Runs short list scripts through a TAssetLoader over memory files and checks two stages. Run
// collects names, which Names reads back as a sorted list with their options attached. Start then
// turns the names into assets, and the fixture's factories record each request as extension, colon
// and name. A loader can be run and started repeatedly, so several tests reuse one to see what
// carries over.
class AssetLoaderTest : public TAssetTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it registers the factories and makes the manager.
        TAssetTest::SetUp();
        CaptureLog();
    }

    // Runs a list script (kept as a memory file) and answers Run's result.
    bool RunList(TAssetLoader& loader, const std::string& script, const std::string& table = "")
    {
        // The same file name serves each call, so a second RunList replaces the earlier script
        // while the loader keeps its state.
        AddFile("lists/list.lua", script);
        return loader.Run("lists/list.lua", table.c_str());
    }

    static std::vector<std::string> Names(const TAssetLoader& loader)
    {
        std::vector<std::string> out;
        for (const TSharedString& name : loader.GetNames())
            out.push_back(name.CStr());
        return out;
    }

    // The names are picked in pairs: a file beside a subfolder tells Add from AddTree, and
    // old1.png with oldies/c.png gives one mask both a file and a folder to match.
    void AddTree()
    {
        for (const char* name :
             {"ui/a.png", "ui/debug.png", "ui/sub/b.png", "textures/t.png", "textures/old1.png",
              "textures/oldies/c.png", "sounds/s.ogg", "sounds/more/m.ogg"})
            AddFile(name);
    }
};

TEST_F(AssetLoaderTest, AddTreeThenExcludeListsTheTreeWithoutTheExcludedFile)
{
    AddTree();
    TAssetLoader loader;
    EXPECT_TRUE(RunList(loader, "AddTree('ui/') Exclude('ui/debug.png')"));
    EXPECT_EQ(std::vector<std::string>({"ui/a.png", "ui/sub/b.png"}), Names(loader));

    // An exclusion only removes what is already listed, so the other order keeps the file.
    TAssetLoader reversed;
    EXPECT_TRUE(RunList(reversed, "Exclude('ui/debug.png') AddTree('ui/*')"));
    EXPECT_EQ(std::vector<std::string>({"ui/a.png", "ui/debug.png", "ui/sub/b.png"}), Names(reversed));
}

TEST_F(AssetLoaderTest, AddTakesNoSubFoldersAndExcludeTreeRemovesThem)
{
    AddTree();
    TAssetLoader loader;
    EXPECT_TRUE(RunList(loader, "Add('sounds/')"));
    EXPECT_EQ(std::vector<std::string>({"sounds/s.ogg"}), Names(loader));
    // The loader still holds sounds/s.ogg from the first run, so the new names join it.
    EXPECT_TRUE(RunList(loader, "AddTree('ui') ExcludeTree('ui/sub')"));
    EXPECT_EQ(std::vector<std::string>({"sounds/s.ogg", "ui/a.png", "ui/debug.png"}), Names(loader));
}

TEST_F(AssetLoaderTest, MaskTablesAddTreesAndRemoveMinusMasks)
{
    AddTree();
    TAssetLoader loader;
    // The minus mask takes out old1.png and oldies/c.png, which leaves t.png. The nested table is
    // walked too, and its sounds come out first although listed last, because names are sorted.
    EXPECT_TRUE(RunList(loader, "gAssets = { 'textures/', '-textures/old*', { 'sounds/' } }", "gAssets"));
    EXPECT_EQ(std::vector<std::string>({"sounds/more/m.ogg", "sounds/s.ogg", "textures/t.png"}),
              Names(loader));
}

TEST_F(AssetLoaderTest, OptionsOfEveryPrefixAreAppendedLongestFirst)
{
    AddFile("textures/big/a.png");
    AddFile("textures/b.png");
    TAssetLoader loader;
    // "textures/b" sorts between the two prefixes of a.png and must not hide the outer one.
    EXPECT_TRUE(RunList(loader, "SetFlags('textures/', 'slow') SetFlags('textures/big/', 'alpha') "
                                "SetFlags('textures/b', 'noalpha') SetFlags('textures/big/a.png', 'mipmap') "
                                "AddTree('textures/')"));
    // For a.png the matching prefixes run from textures/big/ (alpha) over textures/b (noalpha) to
    // textures/ (slow). The mipmap entry equals the whole name and adds nothing.
    EXPECT_EQ(
        std::vector<std::string>({"textures/b.png?noalpha,slow", "textures/big/a.png?alpha,noalpha,slow"}),
        Names(loader));
    // With no matching prefix the name comes back unchanged, without a question mark.
    EXPECT_EQ("plain.png", std::string(loader.ApplyFlags("plain.png").CStr()));
}

TEST_F(AssetLoaderTest, OnlyTheDefinitionOfAMultiFileAnimationIsLoaded)
{
    for (const char* name : {"anims/walk.xml", "anims/walk_01.png", "anims/walkway.png", "anims/zebra.png"})
        AddFile(name);
    TAssetLoader loader;
    EXPECT_TRUE(RunList(loader, "AddTree('anims/')"));
    StartLoader();
    loader.Start();
    // Start uses up the names, so a later Start does not request them again.
    EXPECT_TRUE(loader.GetNames().empty());
    // walk.xml drops every image whose name begins with anims/walk, so walkway.png goes as well as
    // walk_01.png.
    EXPECT_EQ(std::vector<std::string>({"xml:anims/walk.xml", "png:anims/zebra.png"}), FactoryCalls());
    ASSERT_EQ(2u, loader.GetAssets().size());
    EXPECT_TRUE(Eventually([&] { return !loader.IsPending(); }));
}

TEST_F(AssetLoaderTest, ExclusionAndPruningCompareNamesWithoutTheirOptions)
{
    for (const char* name : {"textures/a.png", "textures/b.png", "anims/walk.xml", "anims/walk_01.png",
                             "anims/walkway.png", "anims/zebra.png"})
        AddFile(name);
    TAssetLoader loader;
    // By the time Exclude runs, the entry reads textures/a.png?slow, yet the bare name still
    // removes it.
    EXPECT_TRUE(RunList(loader,
                        "SetFlags('textures/', 'slow') AddTree('textures/') Exclude('textures/a.png') "
                        "Add('textures/b.png')"));
    // Adding a listed file again keeps one entry, with the options it was listed with.
    EXPECT_EQ(std::vector<std::string>({"textures/b.png?slow"}), Names(loader));

    TAssetLoader anims;
    EXPECT_TRUE(RunList(anims, "SetFlags('anims/', 'alpha') AddTree('anims/')"));
    StartLoader();
    anims.Start();
    // The listed names end in ?alpha here, and pruning still matches walk.xml with its images.
    EXPECT_EQ(std::vector<std::string>({"xml:anims/walk.xml?alpha", "png:anims/zebra.png?alpha"}),
              FactoryCalls());
}

TEST_F(AssetLoaderTest, AFailingListScriptStopsTheRunButWhatItListedStillLoads)
{
    AddTree();
    TAssetLoader loader;
    // The error comes between the two Add calls, so sounds/ is listed and ui/ never is.
    EXPECT_FALSE(RunList(loader, "Add('sounds/') error('broken list') Add('ui/')"));
    loader.Start();
    EXPECT_EQ(std::vector<std::string>({"ogg:sounds/s.ogg"}), FactoryCalls());
    EXPECT_NE(std::string::npos, Log().find("broken list"));
}

TEST_F(AssetLoaderTest, MissingTablesScriptsAndAssetsAreReported)
{
    AddTree();
    TAssetLoader loader;
    // A global that exists but is no table fails just as a missing one does.
    EXPECT_FALSE(RunList(loader, "gNotATable = 3", "gNotATable"));
    // The script itself succeeds and lists the ui files; only the table lookup makes Run answer
    // false.
    EXPECT_FALSE(RunList(loader, "Add('ui/')", "gMissing"));
    EXPECT_FALSE(loader.Run("lists/nothere.lua", ""));
    // Listed before the missing table was found: still loaded.
    m_factoryAnswersNull = true;
    loader.Start();
    EXPECT_NE(std::string::npos, Log().find("TAssetLoader Failed to load ui/a.png"));
    // An asset whose factory answered null is logged and not kept.
    EXPECT_TRUE(loader.GetAssets().empty());
}

TEST_F(AssetLoaderTest, RepeatedRunsKeepTheirFlagsAndAccumulateAssets)
{
    AddTree();
    TAssetLoader loader;
    EXPECT_TRUE(RunList(loader, "SetFlags('ui/', 'alpha') Add('ui/a.png')"));
    loader.Start();
    EXPECT_TRUE(RunList(loader, "Add('ui/debug.png')"));
    loader.Start();
    // The flags of the first run still reach debug.png, and a.png is requested once although Start
    // ran twice.
    EXPECT_EQ(std::vector<std::string>({"png:ui/a.png?alpha", "png:ui/debug.png?alpha"}), FactoryCalls());
    EXPECT_EQ(2u, loader.GetAssets().size());
}

TEST_F(AssetLoaderTest, ListScriptsMayStartThemselves)
{
    AddTree();
    TAssetLoader loader;
    // The script's Start works at once, so no Start follows from C++. A failing assert would be a
    // script error and turn the result of Run false.
    EXPECT_TRUE(
        RunList(loader, "Add('sounds/') Start() assert(GetNextFile('ui/', '', false) == 'ui/a.png')"));
    EXPECT_EQ(std::vector<std::string>({"ogg:sounds/s.ogg"}), FactoryCalls());
    EXPECT_EQ(1u, loader.GetAssets().size());
}
} // namespace
} // namespace TS50
