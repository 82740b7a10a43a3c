/*
 * Checks how a sprite tree orders its draws, combines parameters, bounds and hit-tests itself, and
 * keeps parent links. Most trees here are built by TTree, whose recording textures append their
 * names to a shared log, so draw order can be compared as one string. The last test uses real
 * image files instead, because it depends on the alpha of single pixels.
 */
#include "core/render/sprite.h"

#include "texturetestfixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
// Records its draws by name, with the alpha and flips it was drawn with.
class TRecordingTexture : public TTexture
{
public:
    // The log is borrowed, not owned, and has to outlive every draw of this texture.
    TRecordingTexture(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log)
    {
    }
    int32_t GetWidth() const override { return 10; }
    int32_t GetHeight() const override { return 10; }
    void Draw(const TDrawParams& params) override
    {
        m_log->push_back(m_name);
        lastAlpha = params.alpha;
        lastFlags = params.flags;
        // Element 2 of the transform holds the translation, so this is the final x position.
        lastX = params.transform[2].x;
    }
    float lastAlpha = 0, lastX = 0;
    uint32_t lastFlags = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Textures keep a pointer to log, so a tree must not be copied or moved once Make has been called.
struct TTree
{
    std::vector<std::string> log;
    TSpritePtr Make(const std::string& name, int32_t layer)
    {
        return TSprite::Create(layer, std::make_shared<TRecordingTexture>(name, &log));
    }
    // Joins the names drawn since the last call and empties the log, so each expectation sees only
    // its own draw.
    std::string Drawn()
    {
        std::string s;
        for (const std::string& n : log)
            s += n + " ";
        log.clear();
        return s;
    }
};
} // namespace

// The last argument of Draw limits depth: -1 draws the whole tree, 0 the root alone, 1 the root
// and its direct children. Layers count only among siblings: gc at -3 comes just before its parent
// a, yet after root.
TEST(SpriteTest, DrawsNegativeLayersBehindAndEqualLayersInAddingOrder)
{
    TTree t;
    TSpritePtr root = t.Make("root", 0);
    TSpritePtr a = t.Make("a", 0), b = t.Make("b", 0), back = t.Make("back", -1), top = t.Make("top", 5);
    root->AddChild(top);
    root->AddChild(a);
    root->AddChild(back);
    root->AddChild(b);
    TSpritePtr grandchild = t.Make("gc", -3);
    a->AddChild(grandchild);
    root->Draw(TDrawParams(), -1);
    EXPECT_EQ(t.Drawn(), "back root gc a b top ");
    root->Draw(TDrawParams(), 0);
    EXPECT_EQ(t.Drawn(), "root ");
    root->Draw(TDrawParams(), 1);
    EXPECT_EQ(t.Drawn(), "back root a b top ");

    b->SetLayer(-2);
    root->Draw(TDrawParams(), 1);
    EXPECT_EQ(t.Drawn(), "b back root a top ") << "a layer change re-sorts the parent";
    // The second argument skips the re-sort, so top stays last in the child list despite its layer
    // of -5.
    top->SetLayer(-5, true);
    root->Draw(TDrawParams(), 1);
    EXPECT_EQ(t.Drawn(), "b back root a top ")
        << "unsorted, a negative layer after a positive one is in front";

    a->SetVisible(false);
    root->Draw(TDrawParams(), -1);
    EXPECT_EQ(t.Drawn(), "b back root top ") << "an invisible sprite hides its subtree";
}

// Alpha multiplies, 0.5 * 0.5 = 0.25, and offsets add, 100 + 10 = 110. FlipX is set on both
// sprites and cancels out, which leaves the child's own FlipY.
TEST(SpriteTest, ChildrenComposeTheirParentsParams)
{
    TTree t;
    TSpritePtr root = t.Make("root", 0), child = t.Make("child", 0);
    root->AddChild(child);
    root->GetDrawParams() = TDrawParams(TVec2(100, 0), 0.5f, 1.0f, kDrawFlipX | kDrawRegistration);
    root->GetDrawParams().blendMode = 2;
    child->GetDrawParams() = TDrawParams(TVec2(10, 0), 0.5f, 1.0f, kDrawFlipX | kDrawFlipY);
    root->Draw(TDrawParams(), -1);
    auto* drawn = static_cast<TRecordingTexture*>(child->GetTexture().get());
    EXPECT_FLOAT_EQ(drawn->lastAlpha, 0.25f);
    EXPECT_EQ(drawn->lastFlags, uint32_t(kDrawFlipY)) << "flips toggle; other flags do not pass down";
    EXPECT_FLOAT_EQ(drawn->lastX, 110.0f);
}

TEST(SpriteTest, RectanglesUnionTheSubtreeAndTheSentinelChangesNothing)
{
    TTree t;
    TSpritePtr empty = TSprite::Create(0);
    // A sprite without a texture returns an inverted rectangle, left beyond right. Taking minimums
    // and maximums with it leaves the other rectangle as it was.
    EXPECT_EQ(empty->GetRect(TDrawParams(), -1), TRect(10000000, 10000000, -10000000, -10000000));
    TSpritePtr root = t.Make("root", 0);
    root->AddChild(empty);
    EXPECT_EQ(root->GetRect(TDrawParams(), -1), TRect(-5, -5, 5, 5));
    TSpritePtr far = t.Make("far", 0);
    // A 10 x 10 texture is centred on its position, so far covers (15, 25) to (25, 35) and
    // stretches the union to 25 and 35.
    far->GetDrawParams() = TDrawParams(TVec2(20, 30));
    far->SetVisible(false);
    root->AddChild(far);
    EXPECT_EQ(root->GetRect(TDrawParams(), -1), TRect(-5, -5, 25, 35)) << "invisible sprites still count";
    EXPECT_EQ(root->GetRect(TDrawParams(), 0), TRect(-5, -5, 5, 5));

    EXPECT_TRUE(root->HitTest(TPoint(-5, -5), TDrawParams(), -1, 0));
    EXPECT_FALSE(root->HitTest(TPoint(5, 0), TDrawParams(), -1, 0)) << "right edge is outside";
    EXPECT_FALSE(root->HitTest(TPoint(0, 5), TDrawParams(), -1, 0)) << "bottom edge is outside";
    root->SetVisible(false);
    EXPECT_FALSE(root->HitTest(TPoint(0, 0), TDrawParams(), -1, 0));
}

TEST(SpriteTest, ChildListKeepsOneEntryAndParentLinks)
{
    TSpritePtr a = TSprite::Create(0), b = TSprite::Create(0), child = TSprite::Create(0);
    a->AddChild(child);
    a->AddChild(child);
    EXPECT_EQ(a->GetChildren().Size(), 1);
    // Adding a child to a second parent takes it out of the first one's list.
    b->AddChild(child);
    EXPECT_EQ(a->GetChildren().Size(), 0);
    EXPECT_EQ(child->GetParent(), b.get());
    EXPECT_FALSE(a->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), b.get()) << "a failed removal leaves the link";
    EXPECT_TRUE(b->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);

    // The count covers all living sprites, including a, b and child, so the checks are relative to
    // this value.
    const int32_t before = TSprite::GetSpriteCount();
    {
        TSpritePtr temp = TSprite::Create(0);
        // Only temp's child list holds this sprite, so it dies with temp at the end of the block.
        temp->AddChild(TSprite::Create(1));
        EXPECT_EQ(TSprite::GetSpriteCount(), before + 2);
        EXPECT_EQ(GetConfig("current_sprite_count", ""), std::to_string(before + 2).c_str());
    }
    EXPECT_EQ(TSprite::GetSpriteCount(), before) << "a parent's list owns its children";
    EXPECT_EQ(GetConfig("current_sprite_count", ""), std::to_string(before).c_str());
    b->AddChild(child);
    b.reset();
    EXPECT_EQ(child->GetParent(), nullptr) << "a destroyed parent clears the links of surviving children";
}

class SpriteHitTest : public TTextureTest
{
};

// The 4 x 4 image is centred on (10, 10) and covers 8 to 12. Point (8, 9) falls in column 0 with
// alpha 255, while (11, 9) falls in column 3 with alpha 0, so a threshold of 128 separates them.
TEST_F(SpriteHitTest, PixelTestsReadTheDrawnAlpha)
{
    // Left half opaque, right half transparent.
    std::vector<uint32_t> pixels(16);
    for (int i = 0; i < 16; ++i)
        pixels[size_t(i)] = (i % 4) < 2 ? 0xFFFFFFFF : 0x00FFFFFF;
    WritePng("half.png", 4, 4, pixels);
    TSpritePtr sprite = TSprite::Create(0, GetTexture("half.png"));
    sprite->GetDrawParams() = TDrawParams(TVec2(10, 10));
    EXPECT_TRUE(sprite->HitTest(TPoint(8, 9), TDrawParams(), 128, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(11, 9), TDrawParams(), 128, -1));
    EXPECT_TRUE(sprite->HitTest(TPoint(11, 9), TDrawParams(), 0, -1)) << "threshold 0 hits anywhere inside";
    EXPECT_TRUE(sprite->HitTest(TPoint(11, 9), TDrawParams(), -1, -1));

    ASSERT_TRUE(renderer->BeginDraw());
    EXPECT_FALSE(sprite->HitTest(TPoint(8, 9), TDrawParams(), 128, -1)) << "refused during a frame";
    renderer->EndDraw();
}
