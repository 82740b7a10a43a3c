#include "assettestsupport.h"

namespace TS50
{
namespace
{
class AssetManagerTest : public TAssetTest
{
};

TEST_F(AssetManagerTest, ResolvesNamesWithTheExtensionTableInOrder)
{
    for (const char* file : {"both.png", "both.xml", "photo.png", "odd.png.jp2", "deep.xml.anm", "tune.ogg"})
        AddFile(file);
    struct TCase
    {
        const char* request;
        const char* expected;
    };
    const TCase cases[] = {
        {"both", "both.xml"},       // ".xml" comes before ".png"
        {"photo", "photo.png"},     //
        {"photo.png", "photo.png"}, // exists as written
        {"odd.png", "odd.png.jp2"}, // the table is appended to a missing name with extension
        {"deep", ""},               // extensions never accumulate
        {"tune", "tune.ogg"},       //
        {"nothing", ""},            //
    };
    for (const TCase& c : cases)
        EXPECT_STREQ(ResolveAssetName(c.request).CStr(), c.expected) << c.request;
}

TEST_F(AssetManagerTest, DispatchesOnTheResolvedExtensionWithTheOptionsKept)
{
    AddFile("both.png");
    AddFile("both.xml");
    AddFile("pic.jpg");
    ASSERT_NE(m_manager->LoadAsset("both"), nullptr);
    ASSERT_NE(m_manager->LoadAsset("pic?alpha,noqueue"), nullptr);
    EXPECT_EQ(FactoryCalls(), (std::vector<std::string>{"xml:both.xml", "jpg:pic.jpg?alpha,noqueue"}));
}

TEST_F(AssetManagerTest, CachesUnderTheRequestAndTheRequestCutBeforeItsLastDot)
{
    AddFile("a.png");
    AddFile("b.png");
    TAssetPtr alpha = m_manager->LoadAsset("a.png?alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(m_manager->FindAsset("a.png?alpha"), alpha);
    EXPECT_EQ(m_manager->FindAsset("a"), alpha);
    // A later plain request is answered from the cache: no second asset is made.
    EXPECT_EQ(m_manager->LoadAsset("a"), alpha);

    // A "." inside the options moves the cut into them.
    TAssetPtr masked = m_manager->LoadAsset("a.png?mask=b.png");
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(m_manager->FindAsset("a.png?mask=b"), masked);
    EXPECT_EQ(m_manager->FindAsset("a.png?mask=b.png"), masked);
    EXPECT_EQ(FactoryCalls().size(), 2u);

    // Letter case makes another key, though the file index finds the file.
    TAssetPtr upper = m_manager->LoadAsset("A.png?alpha");
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, alpha);
    EXPECT_EQ(FactoryCalls().size(), 3u);
}

TEST_F(AssetManagerTest, CacheHoldsOnlyWeakReferences)
{
    AddFile("w.png");
    StartLoader();
    std::weak_ptr<TAsset> weak;
    {
        TAssetPtr asset = m_manager->LoadAsset("w", true);
        ASSERT_NE(asset, nullptr);
        weak = asset;
    }
    // The loader's reference goes at the next update; then nothing holds the asset.
    EXPECT_TRUE(Eventually([&] { return weak.expired(); }));
    EXPECT_EQ(m_manager->FindAsset("w"), nullptr);
    TAssetPtr again = m_manager->LoadAsset("w");
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(FactoryCalls().size(), 2u);
}

TEST_F(AssetManagerTest, KeepAllHoldsWhatIsCachedUntilTurnedOff)
{
    AddFile("k.png");
    AddFile("gone.png");
    m_manager->SetKeepAll(true);
    std::weak_ptr<TAsset> kept = m_manager->LoadAsset("k.png?alpha");
    std::weak_ptr<TAsset> removed = m_manager->LoadAsset("gone");
    ASSERT_FALSE(kept.expired());
    // Asked again with no user left between, the kept asset answers: nothing is made twice.
    EXPECT_EQ(m_manager->LoadAsset("k.png?alpha"), kept.lock());
    EXPECT_EQ(m_manager->LoadAsset("k"), kept.lock());
    EXPECT_EQ(FactoryCalls().size(), 2u);
    // An asset made in memory and only cached is not held: the process would keep every one it ever made.
    std::weak_ptr<TAsset> made;
    {
        auto blank = std::make_shared<TTestFileAsset>("blank:1");
        m_manager->CacheAsset("blank:1", blank);
        made = blank;
    }
    EXPECT_TRUE(made.expired());
    // A removed name lets go of its asset, and turning it off lets go of the rest.
    m_manager->RemoveAsset("gone");
    EXPECT_TRUE(removed.expired());
    m_manager->SetKeepAll(false);
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(m_manager->FindAsset("k"), nullptr);
}

TEST_F(AssetManagerTest, NamesThatMakeNothingAnswerNullAndCacheNothing)
{
    CaptureLog();
    AddFile("m.mesh");
    AddFile("shout.PNG");
    AddFile("code.lua"); // no script factory registered here
    for (const char* request : {"m", "shout.PNG", "code"})
    {
        EXPECT_EQ(m_manager->LoadAsset(request), nullptr) << request;
        EXPECT_EQ(m_manager->FindAsset(request), nullptr) << request;
    }
    AddFile("n.png");
    m_factoryAnswersNull = true;
    EXPECT_EQ(m_manager->LoadAsset("n"), nullptr);
    EXPECT_EQ(m_manager->FindAsset("n"), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_F(AssetManagerTest, MissingFileIsLoggedUnlessQuiet)
{
    CaptureLog();
    EXPECT_EQ(m_manager->LoadAsset("gone<item>?alpha", false, true), nullptr);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(m_manager->LoadAsset("gone<item>?alpha"), nullptr);
    EXPECT_NE(
        Log().find(": TAssetManager::LoadAsset: Failed to find assetName gone<item>?alpha with any standard "
                   "extension (jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)\n"),
        std::string::npos)
        << Log();
    EXPECT_EQ(m_manager->FindAsset("gone<item>?alpha"), nullptr);
    EXPECT_TRUE(FactoryCalls().empty());
}

TEST_F(AssetManagerTest, OnlyTheKnownExtensionsTakeFactories)
{
    auto factory = [](const TSharedString&, bool) { return TAssetPtr(); };
    EXPECT_FALSE(TAssetManager::RegisterFactory("mesh", factory));
    EXPECT_FALSE(TAssetManager::RegisterFactory("txt", factory));
    EXPECT_FALSE(TAssetManager::RegisterFactory("jpg", nullptr));
    EXPECT_TRUE(TAssetManager::RegisterFactory(".ogg", factory)); // replaces the fixture's
    AddFile("s.ogg");
    EXPECT_EQ(m_manager->LoadAsset("s"), nullptr);
    EXPECT_TRUE(FactoryCalls().empty());
}

// A container of two items, found by their bracketed names.
class TTestContainer : public TTestFileAsset
{
public:
    using TTestFileAsset::TTestFileAsset;
    static void ClassId() {}
    bool IsKindOf(TClassId id) const override
    {
        return id == &TTestContainer::ClassId || TTestFileAsset::IsKindOf(id);
    }
    std::map<std::string, TAssetPtr> items{{"<Body>", std::make_shared<TTestFileAsset>("body")},
                                           {"<Head>", std::make_shared<TTestFileAsset>("head")}};
};

TEST_F(AssetManagerTest, ItemRequestCachesAndAnswersTheItem)
{
    AddFile("m.p3d");
    std::vector<std::shared_ptr<TTestContainer>> made;
    TAssetManager::RegisterFactory(
        "p3d",
        [&](const TSharedString& name, bool)
        {
            made.push_back(std::make_shared<TTestContainer>(name));
            return TAssetPtr(made.back());
        },
        [](const TAssetPtr& container, const TSharedString& item)
        {
            auto c = AssetCast<TTestContainer>(container);
            if (!c)
                return TAssetPtr();
            auto it = c->items.find(item.CStr());
            return it == c->items.end() ? TAssetPtr() : it->second;
        });

    TAssetPtr body = m_manager->LoadAsset("m.p3d<Body>");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(body, made[0]->items["<Body>"]);
    // Asked again, the cache answers the item, never the container.
    TAssetPtr again = m_manager->LoadAsset("m.p3d<Body>");
    EXPECT_EQ(again, body);
    EXPECT_EQ(AssetCast<TTestContainer>(again), nullptr);
    // The base name without extension names the container.
    EXPECT_EQ(m_manager->LoadAsset("m"), made[0]);
    EXPECT_EQ(made.size(), 1u);

    // An item the container lacks answers null and leaves no container under the item's key.
    EXPECT_EQ(m_manager->LoadAsset("m.p3d<Tail>"), nullptr);
    EXPECT_EQ(m_manager->FindAsset("m.p3d<Tail>"), nullptr);
}

TEST_F(AssetManagerTest, UnloadAllVisitsLiveEntriesAndDropsDeadOnes)
{
    AddFile("live.png");
    AddFile("dead.png");
    TAssetPtr live = m_manager->LoadAsset("live.png");
    m_manager->LoadAsset("dead.png"); // nobody keeps it (no loader yet)
    m_manager->UnloadAll();
    // Cached under "live.png" and "live": unloaded once per key.
    EXPECT_EQ(AsTest(live)->unloads.load(), 2);
    EXPECT_EQ(m_manager->FindAsset("live"), live);

    m_manager->ReloadAll();
    EXPECT_EQ(AsTest(live)->reloads.load(), 2);
}

TEST_F(AssetManagerTest, ReloadAllRunsWithoutTheAssetMutex)
{
    AddFile("r.png");
    TAssetPtr asset = m_manager->LoadAsset("r");
    bool otherThreadGotCache = false;
    AsTest(asset)->onReload = [&]
    {
        std::thread other(
            [&]
            {
                TMutex& mutex = TAssetManager::GetAssetMutex();
                if (mutex.Lock(0))
                {
                    otherThreadGotCache = true;
                    mutex.Unlock();
                }
            });
        other.join();
    };
    m_manager->ReloadAll();
    EXPECT_TRUE(otherThreadGotCache);
}

TEST_F(AssetManagerTest, LoadNowAnswersALoadedOrFailedAsset)
{
    AddFile("good.png");
    AddFile("empty.png", "");
    StartLoader();
    TAssetPtr good = m_manager->LoadAsset("good", true);
    TAssetPtr empty = m_manager->LoadAsset("empty", true);
    ASSERT_NE(good, nullptr);
    ASSERT_NE(empty, nullptr); // a failed load still answers the asset
    EXPECT_EQ(good->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(empty->GetLoadState(), TAsset::kFailed);
    EXPECT_EQ(m_manager->LoadAsset("empty"), empty);
}

TEST_F(AssetManagerTest, GetAssetManagerFollowsTheManagersLife)
{
    EXPECT_EQ(GetAssetManager(), m_manager.get());
    m_manager.reset();
    EXPECT_EQ(GetAssetManager(), nullptr);
}
} // namespace
} // namespace TS50
