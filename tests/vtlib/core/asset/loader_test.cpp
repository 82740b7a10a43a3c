#include "assettestsupport.h"

#include <deque>

namespace TS50
{
namespace
{
// Assets made directly (not through a factory), with a loader thread running and a record of load order.
class LoaderTest : public TAssetTest
{
protected:
    void SetUp() override
    {
        TAssetTest::SetUp();
        StartLoader();
        ASSERT_NE(GetLoader(), nullptr);
    }

    std::shared_ptr<TTestFileAsset> Make(const std::string& name, const std::string& content = "data")
    {
        AddFile(name, content);
        auto asset = std::make_shared<TTestFileAsset>(name.c_str());
        asset->onLoad = [this](TTestFileAsset& self)
        {
            std::lock_guard<std::mutex> lock(m_orderMutex);
            m_order.push_back(self.name.CStr());
        };
        return asset;
    }

    // A gate that lives as long as the test, so past TearDown's shutdown of the loader: the loader thread
    // may still be leaving it after the test's last line.
    TGate& NewGate() { return m_gates.emplace_back(); }

    // An asset whose load holds the loader thread until the gate opens.
    std::shared_ptr<TTestFileAsset> MakeGated(TGate& gate)
    {
        auto asset = Make("gate.png");
        auto record = asset->onLoad;
        asset->onLoad = [record, &gate](TTestFileAsset& self)
        {
            record(self);
            gate.Enter();
        };
        return asset;
    }

    std::vector<std::string> Order()
    {
        std::lock_guard<std::mutex> lock(m_orderMutex);
        return m_order;
    }

    std::mutex m_orderMutex;
    std::vector<std::string> m_order;
    std::deque<TGate> m_gates;
};

TEST_F(LoaderTest, QueuedTwiceLoadsOnceAndIsReleasedOnTheMainThread)
{
    auto asset = Make("twice.png");
    std::weak_ptr<TAsset> weak = asset;
    // Through the loader's queue: the asset's own QueueLoad asks for a new load each time, and a second
    // one after the first load had ended rightly loaded it again.
    m_manager->QueueLoad(asset, false);
    m_manager->QueueLoad(asset, false);
    ASSERT_TRUE(Eventually([&] { return asset->GetLoadState() != TAsset::kNotLoaded; }));
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
    asset.reset();
    // Both passes hand their reference to the completed list; the updates drop them here.
    EXPECT_TRUE(Eventually([&] { return weak.expired(); }));
    EXPECT_EQ(Order(), (std::vector<std::string>{"twice.png"}));
}

TEST_F(LoaderTest, UrgentRequestJumpsTheQueue)
{
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    auto a = Make("a.png"), b = Make("b.png"), c = Make("c.png");
    gated->QueueLoad(false);
    gate.WaitEntered();
    for (auto& asset : {a, b, c})
        asset->QueueLoad(false);
    c->QueueLoad(true);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return b->IsLoaded() && c->IsLoaded(); }));
    EXPECT_EQ(Order(), (std::vector<std::string>{"gate.png", "c.png", "a.png", "b.png"}));
}

TEST_F(LoaderTest, DisplacedUrgentAssetStillLoadsNext)
{
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    auto first = Make("first.png"), second = Make("second.png"), later = Make("later.png");
    gated->QueueLoad(false);
    gate.WaitEntered();
    later->QueueLoad(false);
    first->QueueLoad(true);
    second->QueueLoad(true);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return first->IsLoaded() && later->IsLoaded(); }));
    EXPECT_EQ(Order(), (std::vector<std::string>{"gate.png", "second.png", "first.png", "later.png"}));
}

TEST_F(LoaderTest, WaitingForTheAssetBeingLoadedEndsWithItsLoad)
{
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    gated->QueueLoad(false);
    gate.WaitEntered();
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            gate.Open();
        });
    gated->WaitUntilLoaded();
    opener.join();
    EXPECT_EQ(gated->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(gated->loads.load(), 1);
}

TEST_F(LoaderTest, WaitGivesUpTheWholeRenderMutexRecursionAndTakesItBack)
{
    auto asset = Make("drawn.png");
    // The load needs the render mutex, as texture uploads do: it would never run while the waiter held it.
    asset->onLoad = [](TTestFileAsset&) { TMutexLock lock(GetRenderMutex()); };
    TMutex& render = GetRenderMutex();
    for (int i = 0; i < 3; ++i)
        render.Lock();
    asset->WaitUntilLoaded();
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(render.GetLockCount(), 3);
    EXPECT_EQ(render.GetOwner(), GetThreadIndex());
    for (int i = 0; i < 3; ++i)
        render.Unlock();
}

TEST_F(LoaderTest, NoWaitWhenTheRendererCanNeverLoad)
{
    SetRendererOptionQuery([](const TSharedString& key)
                           { return key == "gfxnull" ? TSharedString("1") : TSharedString(); });
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    gated->QueueLoad(false);
    gate.WaitEntered();
    auto asset = Make("never.png");
    asset->WaitUntilLoaded();
    EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
    gate.Open();
    // It was queued all the same.
    EXPECT_TRUE(Eventually([&] { return asset->IsLoaded(); }));
}

TEST_F(LoaderTest, WaitOnTheLoaderThreadLoadsInline)
{
    auto dependency = Make("dep.png");
    auto dependent = Make("main.png");
    std::thread::id loaderThread;
    dependent->onLoad = [&](TTestFileAsset& self)
    {
        loaderThread = std::this_thread::get_id();
        dependency->WaitUntilLoaded();
        EXPECT_EQ(dependency->GetLoadState(), TAsset::kLoaded);
    };
    dependency->QueueLoad(false); // behind nothing, but the dependent goes first
    dependent->QueueLoad(true);
    ASSERT_TRUE(Eventually([&] { return dependent->GetLoadState() != TAsset::kNotLoaded; }));
    EXPECT_EQ(dependent->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(dependency->loadThread, loaderThread);
    // The queued pass later finds it loaded and does not load it again.
    ASSERT_TRUE(Eventually([&] { return dependency.use_count() == 1; }));
    EXPECT_EQ(dependency->loads.load(), 1);
}

TEST_F(LoaderTest, FailedLoadStaysFailed)
{
    auto broken = Make("broken.png", "");
    broken->QueueLoad(false);
    ASSERT_TRUE(Eventually([&] { return broken->GetLoadState() == TAsset::kFailed; }));
    broken->WaitUntilLoaded();
    EXPECT_EQ(broken->loads.load(), 1);
}

TEST_F(LoaderTest, RequeueFlagSendsFinishedLoadsBackUntilTheNextQueue)
{
    TLoader* loader = GetLoader();
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    bool abandoned = false;
    auto record = gated->onLoad;
    gated->onLoad = [&, record](TTestFileAsset& self)
    {
        record(self);
        abandoned = GetLoader()->IsAbandonedLoad();
    };
    gated->QueueLoad(false);
    gate.WaitEntered();
    loader->SetRequeue(true);
    EXPECT_FALSE(loader->IsAbandonedLoad()); // only the loader thread's loads are abandoned
    gate.Open();
    std::weak_ptr<TAsset> weak = gated;
    gated.reset();
    // Back in the queue, not in the completed list: the loader keeps it alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_manager->Update();
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(abandoned);
    // A new queue clears the flag; the requeued pass finds it loaded and completes it.
    Make("next.png")->QueueLoad(false);
    EXPECT_TRUE(Eventually([&] { return weak.expired(); }));
}

TEST_F(LoaderTest, ANewLoadAskedForAsTheLastOneEndsIsNotLost)
{
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    gated->QueueLoad(false);
    gate.WaitEntered();
    TLoader* loader = GetLoader();
    {
        // The load has ended but the loader has not handed the asset on: it is still the current one.
        TMutexLock hold(loader->GetMutex());
        gate.Open();
        ASSERT_TRUE(Eventually([&] { return gated->GetLoadState() == TAsset::kLoaded; }));
        gated->QueueLoad(true);
        EXPECT_EQ(gated->GetLoadState(), TAsset::kNotLoaded);
    }
    gated->WaitUntilLoaded();
    EXPECT_EQ(gated->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(gated->loads.load(), 2);
}

TEST_F(LoaderTest, AssetsSentBackByADeviceResetStillHaveTheirWakeUps)
{
    TLoader* loader = GetLoader();
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    gated->QueueLoad(false);
    gate.WaitEntered();
    loader->SetRequeue(true);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return gated->IsLoaded() && !loader->IsCurrent(gated.get()); }));
    // One queue clears the flag; the requeued asset and the new one each get a pass.
    auto next = Make("next.png");
    next->QueueLoad(false);
    EXPECT_TRUE(Eventually([&] { return next->IsLoaded(); })) << "the last queued asset waited for a wake-up";
    EXPECT_TRUE(Eventually([&] { return loader->IsIdle(); }));
}

TEST_F(LoaderTest, AWaitEndsWhenTheLoaderStopsBeforeItsAsset)
{
    TGate& gate = NewGate();
    auto gated = MakeGated(gate);
    gated->QueueLoad(false);
    gate.WaitEntered();
    auto queued = Make("queued.png");
    queued->QueueLoad(false);
    std::thread waiter([&] { queued->WaitUntilLoaded(); });
    GetLoader()->Stop();
    gate.Open();
    waiter.join();
    EXPECT_EQ(queued->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(queued->loads.load(), 1);
}

TEST_F(LoaderTest, AfterShutdownQueuedAssetsStayUnloadedAndWaitsLoadInline)
{
    auto asset = Make("late.png");
    m_manager->ShutdownLoader();
    asset->QueueLoad(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
    asset->WaitUntilLoaded();
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
}

TEST_F(LoaderTest, DeferredReleaseDropsOnTheNextUpdate)
{
    auto asset = Make("held.png");
    std::weak_ptr<TAsset> weak = asset;
    m_manager->DeferRelease(asset);
    asset.reset();
    EXPECT_FALSE(weak.expired());
    m_manager->Update();
    EXPECT_TRUE(weak.expired());
}
} // namespace
} // namespace TS50
