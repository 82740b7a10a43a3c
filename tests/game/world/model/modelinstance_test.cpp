// Model instances and their sprites: mesh ids, the animation clock, posing from it, hidden meshes, and the
// sprite's draw among 2D sprites with its states restored.
#include "../worldtestsupport.h"
#include "modeltestsupport.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/camerasettings.h"
#include "world/model/modelcache.h"
#include "world/model/modelinstance.h"

#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
class ModelInstanceTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        // "dog" holds a skeleton of two bones, two meshes and a two-frame animation "wave".
        WriteAsset("3d/dog.p3d", modeltest::Vt3dFixture("full"));
        StartGame();
    }
    void TearDown() override
    {
        ModelDrawingEnabled = true;
        TModelCache::Destroy();
        TWorldTest::TearDown();
    }
};

// Counts its draws, to see which children a model sprite draws.
class TCountingSprite : public TSprite
{
public:
    explicit TCountingSprite(int layer) : TSprite(layer) {}
    void DrawSelf(const TDrawParams&) override { ++draws; }
    int draws = 0;
};
} // namespace

TEST_F(ModelInstanceTest, MeshIdsCountFromOneAcrossSkeletonsAndEndingsAreDropped)
{
    TModelInstance instance("3d/dog");
    EXPECT_EQ(instance.AddMesh("3d/dog.p3d", nullptr, nullptr, 0), 1);
    EXPECT_EQ(instance.AddMesh("3d/dog", nullptr, nullptr, 0), 2);
    EXPECT_EQ(instance.GetMesh(0)->mesh, instance.GetMesh(1)->mesh);
    EXPECT_EQ(instance.GetMeshName(0), TSharedString("3d/dog"));
    EXPECT_TRUE(instance.GetMeshName(2).IsEmpty());
    EXPECT_TRUE(instance.GetMeshName(-1).IsEmpty());
    instance.PlayAnimation("3d/dog", 10.0f);
    instance.SetSkeleton("3d/cat");
    EXPECT_EQ(instance.GetMeshCount(), 0);
    EXPECT_TRUE(instance.GetAnimationName().IsEmpty());
    EXPECT_EQ(instance.AddMesh("3d/dog", nullptr, nullptr, 0), 3);
}

TEST_F(ModelInstanceTest, TheClockLoopsByThePeriodOfTheFramesAtTheSpeed)
{
    TModelInstance instance("3d/dog");
    EXPECT_FALSE(instance.AdvanceAnimation(1.0f));
    instance.PlayAnimation("3d/dog", 4.0f);
    EXPECT_EQ(instance.GetAnimationName(), TSharedString("wave"));
    // Two frames at 4 a second: a period of 0.5 s.
    EXPECT_FALSE(instance.AdvanceAnimation(0.3f));
    EXPECT_TRUE(instance.AdvanceAnimation(1.0f));
    EXPECT_NEAR(instance.GetTime(), 0.3f, 1e-5f);
    // Held, the clock stands still until the next animation starts.
    instance.SetHold(true);
    EXPECT_FALSE(instance.AdvanceAnimation(5.0f));
    EXPECT_NEAR(instance.GetTime(), 0.3f, 1e-5f);
    instance.StoreAnimation();
    instance.PlayAnimation("3d/dog", 0.0f);
    EXPECT_FALSE(instance.IsHeld());
    EXPECT_TRUE(instance.AdvanceAnimation(0.01f));
    instance.RestoreAnimation();
    EXPECT_FLOAT_EQ(instance.GetSpeed(), 4.0f);
    EXPECT_NEAR(instance.GetTime(), 0.3f, 1e-5f);
    // An animation without frames reports a loop on every call.
    instance.PlayAnimation("3d/none", 30.0f);
    EXPECT_TRUE(instance.AdvanceAnimation(0.01f));
}

TEST_F(ModelInstanceTest, PosingFollowsTheClockAndTheLastFrameHoldsAtThePeriod)
{
    TModelInstance instance("3d/dog");
    instance.AddMesh("3d/dog", nullptr, nullptr, 0);
    TModelBone* arm = instance.GetSkeleton()->FindBone("arm");
    ASSERT_NE(arm, nullptr);
    instance.Pose();
    EXPECT_NEAR(arm->m_localTranslation.y, 1.0f, 1e-6f);

    instance.PlayAnimation("3d/dog", 4.0f);
    instance.AdvanceAnimation(0.125f);
    instance.Pose();
    // A quarter of the period: halfway from frame 0 (y 1) to frame 1 (y 2).
    EXPECT_NEAR(arm->m_localTranslation.y, 1.5f, 1e-5f);

    // Another instance of the same skeleton poses the shared bones its own way.
    TModelInstance other("3d/dog");
    other.PlayAnimation("3d/dog", 0.0f);
    other.Pose();
    EXPECT_NEAR(arm->m_localTranslation.y, 1.0f, 1e-5f);
    instance.Pose();
    EXPECT_NEAR(arm->m_localTranslation.y, 1.5f, 1e-5f);
}

TEST_F(ModelInstanceTest, HiddenMeshesAreNeitherSkinnedNorDrawnButStillCount)
{
    WritePicture("3d/skin.png", 4, 4, [](int, int) { return 0xFF808080u; });
    BuildFileIndex();
    TModelInstance instance("3d/dog");
    const TSharedString layer = "3d/skin.png";
    const int body = instance.AddMesh("3d/dog", &layer, nullptr, 1);
    ASSERT_EQ(instance.GetMesh(0)->mesh->GetCount(), 2);
    TVec3 min, max;
    instance.GetBounds(min, max);
    EXPECT_EQ(max.y, 3.0f);
    std::vector<TTexturePtr> textures;
    instance.GetTextures(textures);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_NE(textures[0], nullptr);

    TModelMesh* mesh = instance.GetMesh(0)->mesh->GetMesh(0);
    instance.SetMeshVisible(body, false);
    instance.SetMeshVisible(99, true);
    instance.PlayAnimation("3d/dog", 4.0f);
    instance.AdvanceAnimation(0.25f);
    ModelTrianglesDrawn = 0;
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(Begin3d());
    instance.Draw();
    // Hidden: the shared vertices keep the rest pose and nothing is drawn.
    EXPECT_NEAR(mesh->GetVertices()[2].position.x, 0.0f, 1e-6f);
    EXPECT_EQ(ModelTrianglesDrawn, 0);
    instance.SetMeshVisible(body, true);
    instance.Draw();
    EXPECT_NEAR(mesh->GetVertices()[2].position.x, 1.0f, 1e-5f);
    EXPECT_EQ(ModelTrianglesDrawn, 1);
    ModelDrawingEnabled = false;
    instance.Draw();
    EXPECT_EQ(ModelTrianglesDrawn, 1);
    End3d();
    m_renderer->EndDraw();
    instance.GetBounds(min, max);
    EXPECT_EQ(min.x, -1.0f);
}

TEST_F(ModelInstanceTest, TheSpriteDrawsItsModelBetweenItsChildrenAndRestoresTheRenderState)
{
    auto sprite = TAnimatedModelSprite::Create(3, "3d/dog");
    sprite->GetModel()->AddMesh("3d/dog", nullptr, nullptr, 0);
    auto behind = std::make_shared<TCountingSprite>(-1);
    auto front = std::make_shared<TCountingSprite>(2);
    sprite->AddChild(behind);
    sprite->AddChild(front);
    EXPECT_EQ(sprite->GetLayer(), 3);

    ModelTrianglesDrawn = 0;
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    sprite->Draw(TDrawParams(), -1);
    EXPECT_TRUE(m_renderer->IsIn2d());
    EXPECT_FALSE(m_renderer->IsIn3d());
    EXPECT_EQ(GetDefault3dEffect()->GetCullMode(), 2);
    EXPECT_EQ(behind->draws, 1);
    EXPECT_EQ(front->draws, 1);
    EXPECT_EQ(ModelTrianglesDrawn, 1);
    // Depth 0 draws only the model.
    sprite->Draw(TDrawParams(), 0);
    EXPECT_EQ(front->draws, 1);
    EXPECT_EQ(ModelTrianglesDrawn, 2);
    m_renderer->End2d();

    // Already in 3D, the sprite stays there.
    ASSERT_TRUE(Begin3d());
    sprite->Draw(TDrawParams(), -1);
    EXPECT_TRUE(m_renderer->IsIn3d());
    End3d();
    // With the 3D switch off nothing draws, children neither.
    ModelDrawingEnabled = false;
    ASSERT_TRUE(m_renderer->Begin2d());
    sprite->Draw(TDrawParams(), -1);
    m_renderer->End2d();
    m_renderer->EndDraw();
    EXPECT_EQ(behind->draws, 2);
    EXPECT_EQ(ModelTrianglesDrawn, 3);
    EXPECT_FLOAT_EQ(sprite->GetScalar(), 0.0f);
}

TEST_F(ModelInstanceTest, TheScreenRectangleSurroundsTheModelAroundItsAnchor)
{
    WriteAsset("config/camera.xml", "<camera><z>10</z><fov>45</fov><near>5.729578</near><far>5729.578</far>"
                                    "</camera>");
    BuildFileIndex();
    TCameraSettings camera;
    camera.Load("config/camera.xml");
    auto sprite = TAnimatedModelSprite::Create(0, "3d/dog");
    sprite->SetCamera(&camera);
    sprite->GetModel()->AddMesh("3d/dog", nullptr, nullptr, 0);
    TRect rect;
    sprite->GetScreenRect(rect, 200, 200);
    // The box (-1, 0, 0)-(1, 3, 0.5) seen from 10 in front: wider to the right than to the left, all above.
    EXPECT_LT(rect.left, 0);
    EXPECT_GT(rect.right, 0);
    EXPECT_LT(rect.top, rect.bottom);
    EXPECT_LE(rect.bottom, 0);
    EXPECT_GT(rect.right - rect.left, 10);
}
