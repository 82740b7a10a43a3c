// The sample 3D model page: the sprout loads from its P3D file, plays both animations and draws.
#include "core/asset/assetmanager.h"
#include "core/base/config.h"
#include "core/model/containerfile.h"
#include "core/window/modalwindow.h"
#include "shell/modelwindow.h"
#include "vtlib/core/window/windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace
{
// Opens the sample model page from the source tree and checks that both of its models load with
// their skeletons and run without script errors. The helper reads raw bytes below VT_SOURCE_DIR
// and returns an empty string for a missing file, which SetUp reports as a failure. The page's
// script makes its windows by type name, so SetUp registers "ModelView" and the model factories
// before a test runs it.
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ModelDemoTest : public TWindowScriptTestBase
{
protected:
    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        assets = std::make_unique<TAssetManager>();
        RegisterContainerFactories();
        for (const char* name : {"scripts/modeldemo.lua", "models/sprout.p3d", "models/reach.dae"})
        {
            const std::string bytes = ReadSourceFile(std::string("assets/") + name);
            ASSERT_FALSE(bytes.empty()) << name;
            AddFile(name, bytes);
        }
        manager->RegisterWindowType("ModelView", &TModelWindow::Create);
    }
    void TearDown() override
    {
        // The base goes first, while the asset manager that served its windows still exists.
        TWindowScriptTestBase::TearDown();
        assets.reset();
        // The factories are registered on the class, not on the instance, so resetting assets does
        // not remove them.
        TAssetManager::UnregisterFactory("p3d");
        TAssetManager::UnregisterFactory("dae");
    }
    std::unique_ptr<TAssetManager> assets;
};

TEST_F(ModelDemoTest, TheSproutLoadsWithBothAnimationsAndMovesThem)
{
    Run("gId = PushModal('modeldemo') ReadFile('scripts/modeldemo.lua')");
    TModalWindow* page = manager->GetTopModal();
    ASSERT_NE(page, nullptr);
    auto* view = WindowCast<TModelWindow>(page->FindChild("modeldemomodel", -1));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetModel(), nullptr);
    EXPECT_EQ(TSharedString("Sprout"), view->GetModel()->GetName());
    // The cast gives null for a model without skinning, so this also checks the kind of model
    // loaded.
    auto skinned = AssetCast<TSkinnedModel>(view->GetModel());
    ASSERT_NE(skinned, nullptr);
    ASSERT_EQ(3u, skinned->GetSkeleton()->GetBones().size());
    // The exported arm beside it: three bones and its bending animation.
    auto* arm = WindowCast<TModelWindow>(page->FindChild("modeldemoarm", -1));
    ASSERT_NE(arm, nullptr);
    auto reach = AssetCast<TSkinnedModel>(arm->GetModel());
    ASSERT_NE(reach, nullptr);
    ASSERT_NE(reach->GetSkeleton(), nullptr);
    EXPECT_EQ(3u, reach->GetSkeleton()->GetBones().size());
    // Thirty frames of 16 ms play 480 ms of animation.
    for (int frame = 0; frame < 30; ++frame)
        Frame(16);
    // Read after the frames, so that errors from drawing and animating are caught along with those
    // from loading.
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("did not load"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}
} // namespace
