// The clipping sprite: a depth-only quad over its bounds, its texture coordinates and its children.
#include "../shell/shelltestsupport.h"

#include "common/clippingsprite.h"
#include "core/render/enginefunctions.h"

#include <vector>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// Names in draw order, shared by the padded textures of a test. The list outlives a single test,
// so SetUp empties it.
std::vector<std::string> g_drawn;

// Records draws; its storage is padded to 64 x 64.
class TPaddedTexture : public TTexture
{
public:
    explicit TPaddedTexture(std::string name) : m_name(std::move(name)) {}
    int32_t GetWidth() const override { return 40; }
    int32_t GetHeight() const override { return 30; }
    // The storage is larger than the 40 x 30 image, so texture coordinates must end before 1: at
    // 40 / 64 = 0.625 across and 30 / 64 = 0.469 down.
    void GetDeviceSize(int32_t* width, int32_t* height) const override
    {
        *width = 64;
        *height = 64;
    }
    void Draw(const TDrawParams&) override { g_drawn.push_back(m_name); }

private:
    std::string m_name;
};

class ClippingSpriteTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        StartGame();
        g_drawn.clear();
    }
    // Draws the sprite into a filled target inside a 2D block; answers the target.
    TTexturePtr DrawInto(const TSpritePtr& sprite, int depth)
    {
        TTexturePtr target = CreateTexture(32, 32, true, 1);
        // Opaque green first, so that any colour the sprite wrote would show against it.
        FillRenderTarget(target, TColor(0.0f, 1.0f, 0.0f, 1.0f));
        EXPECT_TRUE(m_renderer->BeginRenderTarget(target));
        EXPECT_TRUE(m_renderer->Begin2d());
        sprite->Draw(TDrawParams(TVec2(16, 16)), depth);
        // The quad is drawn with the 3D effect, but the caller's 2D block has to be open again
        // afterwards, or the End2d below would have nothing to close.
        EXPECT_TRUE(m_renderer->IsIn2d()) << "the 2D block is resumed";
        EXPECT_FALSE(m_renderer->IsIn3d());
        m_renderer->End2d();
        m_renderer->EndRenderTarget();
        return target;
    }
};
} // namespace

TEST_F(ClippingSpriteTest, WritesNoColourAndRestoresTheColourWrite)
{
    TTexturePtr white = CreateTexture(32, 32, true, 0);
    FillTextureRect(TRect(0, 0, 32, 32), TColor(1.0f, 1.0f, 1.0f, 1.0f), white);
    TSpritePtr sprite = CreateClippingSprite(0, white);
    TTexturePtr target = DrawInto(sprite, -1);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(target->Lock(&pixels, &pitch, 1));
    // The row is multiplied by the pitch on a uint32_t pointer, so the pitch counts pixels, not
    // bytes. The value is copied out before Unlock, after which the pointer must not be used.
    const uint32_t centre = pixels[16 * pitch + 16];
    target->Unlock();
    EXPECT_EQ(centre, 0xFF00FF00u) << "only depth was written";
    // Both default effects are shared with later drawing: a colour write left off in either would
    // make whatever follows invisible.
    EXPECT_TRUE(m_renderer->GetDefault2dEffect()->GetColorWrite());
    EXPECT_TRUE(GetDefault3dEffect()->GetColorWrite());

    // Its quad covers the sprite's bounds.
    auto* clipping = static_cast<TClippingSprite*>(sprite.get());
    EXPECT_FLOAT_EQ(clipping->GetVertices()[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(clipping->GetVertices()[2].position.x, 32.0f);
    EXPECT_FLOAT_EQ(clipping->GetVertices()[2].position.y, 32.0f);
}

TEST_F(ClippingSpriteTest, TextureCoordinatesFollowTheStorageSize)
{
    auto padded = std::make_shared<TPaddedTexture>("self");
    auto sprite = std::static_pointer_cast<TClippingSprite>(CreateClippingSprite(2, padded));
    EXPECT_EQ(sprite->GetLayer(), 2);
    const TClippingSprite::TVertex* v = sprite->GetVertices();
    // The corners run round the quad from the top left: u reaches its end at corner 1, v at corner
    // 2, and u is back at 0 at corner 3.
    EXPECT_FLOAT_EQ(v[0].uv.x, 0.0f);
    EXPECT_FLOAT_EQ(v[1].uv.x, 40.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[2].uv.y, 30.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[3].uv.x, 0.0f);
    EXPECT_EQ(v[0].color.argb, 0xFFFFFFFFu);
    // With no texture there is no storage size to divide by, so the coordinates stay 0.
    auto bare = std::static_pointer_cast<TClippingSprite>(CreateClippingSprite(0, nullptr));
    EXPECT_FLOAT_EQ(bare->GetVertices()[2].uv.x, 0.0f);
    EXPECT_FLOAT_EQ(bare->GetVertices()[2].uv.y, 0.0f);
}

TEST_F(ClippingSpriteTest, ChildrenDrawAroundTheQuadUnlessTheDepthIsZero)
{
    TSpritePtr sprite = CreateClippingSprite(0, nullptr);
    sprite->AddChild(TSprite::Create(-1, std::make_shared<TPaddedTexture>("behind")));
    sprite->AddChild(TSprite::Create(1, std::make_shared<TPaddedTexture>("front")));
    DrawInto(sprite, -1);
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"behind", "front"}))
        << "without a texture only the children";
    g_drawn.clear();
    // Depth 0 stops at the sprite itself, while -1 above reached the children on both layers.
    DrawInto(sprite, 0);
    EXPECT_TRUE(g_drawn.empty());
    // Hiding the sprite hides its children too, even at depth -1.
    sprite->SetVisible(false);
    DrawInto(sprite, -1);
    EXPECT_TRUE(g_drawn.empty());
}
