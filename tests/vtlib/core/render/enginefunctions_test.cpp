#include "core/render/enginefunctions.h"

#include "core/files/fileindex.h"
#include "core/sound/sound.h"
#include "core/text/shapecommands.h"
#include "core/text/textlayout.h"
#include "core/text/vectorfont.h"
#include "core/text/vectorfontwriter.h"
#include "core/text/vtminivecdraw.h"
#include "core/window/button.h"
#include "core/window/modalwindow.h"

#include "../window/windowscripttestsupport.h"
#include "texturetestfixture.h"
#include "vtlib/core/text/squarefont.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace TS50;
using namespace TS50::texturetest;

namespace
{
// The engine settings the facade writes are process-wide: each test gets them back as they were.
class TFacadeSettings
{
public:
    TFacadeSettings()
    {
        for (const char* key : kKeys)
            m_saved.push_back(GetConfig(key, ""));
    }
    ~TFacadeSettings()
    {
        for (size_t i = 0; i < m_saved.size(); ++i)
            SetConfig(kKeys[i], m_saved[i]);
    }

private:
    static constexpr const char* kKeys[] = {"autoslow", "windowtitle", "warnondeadsound"};
    std::vector<TSharedString> m_saved;
};

// The renderer over the software device with an asset manager; the default 3D effect is released after
// every test so that none sees another's.
class EngineFunctionsTest : public TTextureTest
{
protected:
    void TearDown() override
    {
        ShutdownFacade();
        TTextureTest::TearDown();
    }
    TFacadeSettings settings;
};

// An effect that is not the default 3D effect, to tell whether Begin3d replaced it.
class TOtherEffect : public TBasicEffect
{
};
} // namespace

TEST_F(EngineFunctionsTest, Begin3dSelectsTheDefault3dEffectOnlyWhenTheBlockBegins)
{
    const std::shared_ptr<T3dEffect> effect = GetDefault3dEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(GetDefault3dEffect(), effect);

    // Outside a frame the block is refused and the current effect stays.
    EXPECT_FALSE(Begin3d());
    EXPECT_NE(renderer->GetCurrentEffect(), effect);
    EXPECT_NE(Log().find("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"),
              std::string::npos);

    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(Begin3d());
    EXPECT_TRUE(renderer->IsIn3d());
    EXPECT_EQ(renderer->GetCurrentEffect(), effect);

    // A second Begin3d is refused by the renderer and must not select the default effect again.
    const TEffectPtr other = std::make_shared<TOtherEffect>();
    renderer->SetEffect(other);
    EXPECT_FALSE(Begin3d());
    EXPECT_EQ(renderer->GetCurrentEffect(), other);
    EXPECT_NE(Log().find("Begin3d called when already in Begin3d state"), std::string::npos);

    End3d();
    EXPECT_FALSE(renderer->IsIn3d());
    renderer->EndDraw();
    EXPECT_EQ(Log().find("End3d called when not in Begin3d state"), std::string::npos);
}

TEST_F(EngineFunctionsTest, The3dBlockDrawsWithTheDefaultSettings)
{
    // A quad over the whole of clip space, under the identity transforms Begin3d sets, wound clockwise on
    // screen so that the 3D effect's counter-clockwise culling keeps it.
    auto drawQuad = [this](uint32_t argb)
    {
        TColoredVertex v[4] = {{-1, -1, 0.5f, argb, 0, 0},
                               {-1, 1, 0.5f, argb, 0, 1},
                               {1, 1, 0.5f, argb, 1, 1},
                               {1, -1, 0.5f, argb, 1, 0}};
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(Begin3d());
        renderer->DrawVertices(kPrimTriangleFan, TVertexSet(v, 4));
        End3d();
        renderer->EndDraw();
    };
    ClearTarget(0xFF000000);
    drawQuad(0xFF00FF00);
    EXPECT_EQ(Pixel(32, 24), 0xFF00FF00u);
    // With colour write off the second quad leaves the first one's colour.
    SetDefaultColourWrite(false);
    drawQuad(0xFFFF0000);
    EXPECT_EQ(Pixel(32, 24), 0xFF00FF00u);
    SetDefaultColourWrite(true);
    drawQuad(0xFFFF0000);
    EXPECT_EQ(Pixel(32, 24), 0xFFFF0000u);
}

TEST_F(EngineFunctionsTest, RenderTargetsBeginWithTheRenderModesWrites)
{
    const std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    const TTexturePtr target = CreateTexture(8, 8, true, 1);
    struct TCase
    {
        int mode;
        bool colour, alpha, logged;
    };
    const TCase cases[] = {{4, false, true, false}, {2, true, false, false}, {9, true, true, true}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(TRenderer_BeginRenderTarget(c.mode, target));
        EXPECT_EQ(effect->GetColorWrite(), c.colour);
        EXPECT_EQ(effect->GetAlphaWrite(), c.alpha);
        renderer->EndRenderTarget();
        EXPECT_EQ(Log().find("Unknown TRenderer mode " + std::to_string(c.mode)) != std::string::npos,
                  c.logged);
    }
    EXPECT_EQ(Log().find("TRenderer_BeginRenderTarget failed"), std::string::npos);

    // A target is refused inside a frame, and a texture that is no render target always.
    ASSERT_TRUE(renderer->BeginDraw());
    EXPECT_FALSE(TRenderer_BeginRenderTarget(0, target));
    renderer->EndDraw();
    EXPECT_FALSE(TRenderer_BeginRenderTarget(0, CreateTexture(8, 8, true, 0)));
    EXPECT_FALSE(renderer->IsDrawing());
    size_t failures = 0;
    const std::string log = Log();
    for (size_t at = log.find("TRenderer_BeginRenderTarget failed"); at != std::string::npos;
         at = log.find("TRenderer_BeginRenderTarget failed", at + 1))
        ++failures;
    EXPECT_EQ(failures, 2u);
}

TEST_F(EngineFunctionsTest, ShutdownReleasesTheDefault3dEffectAndClearsTheDeadSoundWarning)
{
    std::weak_ptr<T3dEffect> first = GetDefault3dEffect();
    SetConfig("warnondeadsound", "1");
    ShutdownFacade();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(GetConfig("warnondeadsound", "unset"), TSharedString(""));
    // Asked again, a new effect is made.
    EXPECT_NE(GetDefault3dEffect(), nullptr);
}

TEST_F(EngineFunctionsTest, DefaultSettersWriteBothEffectsAndMarkThemChangedOnlyOnChange)
{
    const std::shared_ptr<T2dEffect> twoD = renderer->GetDefault2dEffect();
    const std::shared_ptr<T3dEffect> threeD = GetDefault3dEffect();
    // The 3D effect starts with the 3D defaults; it takes the 2D effect's values first.
    threeD->SetDepthTest(false);
    threeD->SetCullMode(1);
    twoD->TakeChanged();
    threeD->TakeChanged();

    struct TCase
    {
        const char* what;
        std::function<void()> set;
        std::function<bool(const TBasicEffect&)> holds;
    };
    const TCase cases[] = {
        {"depth test on", [] { SetDefaultDepthTest(true); },
         [](const TBasicEffect& e) { return e.GetDepthTest(); }},
        {"colour write off", [] { SetDefaultColourWrite(false); },
         [](const TBasicEffect& e) { return !e.GetColorWrite(); }},
        {"cull mode 3", [] { SetDefaultCullMode(3); },
         [](const TBasicEffect& e) { return e.GetCullMode() == 3; }},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_TRUE(c.holds(*twoD));
        EXPECT_TRUE(c.holds(*threeD));
        EXPECT_TRUE(twoD->TakeChanged());
        EXPECT_TRUE(threeD->TakeChanged());
        // The same value again is no change, so the renderer need not apply the effects again.
        c.set();
        EXPECT_FALSE(twoD->TakeChanged());
        EXPECT_FALSE(threeD->TakeChanged());
    }

    const TTexturePtr texture = CreateTexture(4, 4, true, 0);
    SetDefaultEffectTexture(texture);
    EXPECT_EQ(twoD->GetTexture(), texture);
    EXPECT_EQ(threeD->GetTexture(), texture);
    SetDefaultEffectTexture(nullptr);
    EXPECT_EQ(twoD->GetTexture(), nullptr);
    EXPECT_EQ(threeD->GetTexture(), nullptr);
}

TEST_F(EngineFunctionsTest, GroupSoundsAreAskedForWithTheGroupOption)
{
    WriteFile("assets/sounds/click.ogg", "not decoded before it is played");
    BuildFileIndex();
    struct TCase
    {
        const char* name;
        int group;
        const char* request;
        bool inMemory;
    };
    const TCase cases[] = {
        {"sounds/click.ogg", 2, "sounds/click.ogg?group=2", false},
        {"sounds/click.ogg?inmemory", 1, "sounds/click.ogg?inmemory,group=1", true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TSound> sound = LoadGroupSound(c.name, c.group, false);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetGroup(), c.group);
        EXPECT_EQ(sound->IsInMemory(), c.inMemory);
        EXPECT_EQ(manager->FindAsset(c.request), sound);
    }
    EXPECT_EQ(LoadGroupSound("sounds/missing.ogg", 2, false), nullptr);
}

TEST_F(EngineFunctionsTest, WindowTitleAndWindowCallsWithoutAWindowManager)
{
    SetWindowTitle("Glen at dusk");
    EXPECT_EQ(GetConfig("windowtitle", ""), TSharedString("Glen at dusk"));

    ASSERT_EQ(GetWindowManager(), nullptr);
    TWindow window;
    AttachToTopModal(&window);
    DetachFromTopModal(&window);
    EXPECT_FALSE(SetWindowVisible("anything", true));
    InitFacade(); // no window script to register in; the settings are still made
    EXPECT_EQ(GetConfig("autoslow", ""), TSharedString("1"));
}

namespace
{
const char* kFace = "fonts/squares.mvec";

// Text layouts over a font in memory; the rasteriser's spans are recorded instead of drawn.
class TextLayoutFunctionsTest : public ::testing::Test
{
protected:
    using TSpan = std::tuple<int, int, int, uint32_t>;

    void SetUp() override
    {
        m_font = texttest::MakeSquareFont(U" abcdW");
        RegisterMemoryFile(kFace, m_font.data(), static_cast<uint32_t>(m_font.size()));
        TFontCache::Get().Clear();
        TVtMiniVecDraw::Get().SetSpanObserver([this](int x0, int x1, int y, TColor32 c, int)
                                              { m_spans.emplace_back(x0, x1, y, c.argb); });
    }
    void TearDown() override
    {
        TVtMiniVecDraw::Get().SetSpanObserver(nullptr);
        TFontCache::Get().Clear();
        RegisterMemoryFile(kFace, nullptr, 0);
    }
    std::vector<TSpan> Take()
    {
        std::vector<TSpan> out;
        out.swap(m_spans);
        return out;
    }

    std::vector<uint8_t> m_font;
    std::vector<TSpan> m_spans;
};
} // namespace

TEST_F(TextLayoutFunctionsTest, LayoutsAreDrawnAtTheRectangleWithItsHeightAsLimit)
{
    // Two words that wrap onto two lines in a 30-pixel box; drawn at scale 2 the lines end 20 and 40
    // pixels down.
    TTextLayout layout("ab cd", 30, 100, 0, kFace, 10, TColor(0, 0, 1, 1));
    ASSERT_EQ(layout.GetLineCount(), 2);

    struct TCase
    {
        const char* what;
        TRect rect;
    };
    const TCase cases[] = {
        {"both lines", TRect(5, 7, 40, 107)},
        {"the first line only", TRect(5, 7, 40, 37)},
        {"elsewhere", TRect(12, 30, 13, 130)},
    };
    std::vector<size_t> counts;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        layout.Draw(float(c.rect.left), float(c.rect.top), c.rect.Height(), 2.0f, 0.5f);
        const std::vector<TSpan> expected = Take();
        ASSERT_FALSE(expected.empty());
        DrawTextLayout(&layout, c.rect, 2.0f, 0.5f);
        EXPECT_EQ(Take(), expected);
        counts.push_back(expected.size());
    }
    // The short rectangle leaves the second line out.
    EXPECT_LT(counts[1], counts[0]);

    layout.Draw(3.5f, 4.25f, 15, 1.0f, 1.0f);
    const std::vector<TSpan> expected = Take();
    ASSERT_FALSE(expected.empty());
    DrawTextLayoutAt(&layout, TVec2(3.5f, 4.25f), 15, 1.0f, 1.0f);
    EXPECT_EQ(Take(), expected);

    // No layout draws nothing and deletes nothing.
    DrawTextLayout(nullptr, TRect(0, 0, 10, 10), 1.0f, 1.0f);
    DrawTextLayoutAt(nullptr, TVec2(0, 0), 10, 1.0f, 1.0f);
    EXPECT_TRUE(Take().empty());
    DeleteTextLayout(nullptr);
    DeleteTextLayout(new TTextLayout("ab", 30, 100, 0, kFace, 10, TColor(0, 0, 1, 1)));
}

namespace
{
// The window manager with its screen and the real window script.
class FacadeWindowTest : public TWindowScriptTestBase
{
protected:
    void TearDown() override
    {
        ShutdownFacade();
        TWindowScriptTestBase::TearDown();
        DestroyFrontRenderer();
    }
    TFacadeSettings settings;
    const uint32_t kShown = kWinEnabled | kWinVisible;
};
} // namespace

TEST_F(FacadeWindowTest, InitFacadeRegistersItsSetWindowVisibleAndTheSettings)
{
    Run("Window{ name='base', w=100, h=40 }()");
    TWindow* base = screen->FindChild("base", 1);
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->GetFlags() & kShown, kShown);

    InitFacade();
    EXPECT_EQ(GetConfig("autoslow", ""), TSharedString("1"));
    // The facade's version hides by taking both the enabled and the visible flag away.
    Run("hidden = SetWindowVisible('base', false); missing = SetWindowVisible('nobody', true)");
    EXPECT_EQ(G("hidden"), "true");
    EXPECT_EQ(G("missing"), "false");
    EXPECT_EQ(base->GetFlags() & kShown, 0u);
    Run("shown = SetWindowVisible('base', true)");
    EXPECT_EQ(G("shown"), "true");
    EXPECT_EQ(base->GetFlags() & kShown, kShown);
}

TEST_F(FacadeWindowTest, SetWindowVisibleSearchesFromTheTopModalUpThroughItsParents)
{
    Run("Window{ name='base', w=100, h=40 }(); Button{ name='ok', w=20, h=20 }(); PushModal('dlg'); "
        "Window{ name='inner', w=10, h=10 }()");
    TWindow* base = screen->FindChild("base", 1);
    TButton* ok = WindowCast<TButton>(screen->FindChild("ok", 1));
    TModalWindow* dialog = manager->GetTopModal();
    ASSERT_NE(base, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(dialog, screen);

    // A window below the root is found from the dialog on top of it.
    manager->Draw();
    ASSERT_FALSE(manager->IsRedrawNeeded());
    EXPECT_TRUE(SetWindowVisible("base", false));
    EXPECT_EQ(base->GetFlags() & kShown, 0u);
    EXPECT_TRUE(manager->IsRedrawNeeded());
    EXPECT_TRUE(SetWindowVisible("inner", false));
    EXPECT_EQ(dialog->FindChild("inner")->GetFlags() & kShown, 0u);

    // A hidden button loses its hover look.
    ok->OnMouseMove(TPoint(5, 5));
    ASSERT_EQ(ok->GetLook(), TButton::kLookRollover);
    EXPECT_TRUE(SetWindowVisible("ok", false));
    EXPECT_EQ(ok->GetLook(), TButton::kLookNormal);

    // A modal window off the chain (an overlay) is not searched.
    TModalWindow* overlay = new TModalWindow();
    TWindow* aside = new TWindow();
    aside->SetName("aside");
    overlay->AddChild(aside, false);
    manager->AddOverlayWindow(overlay);
    const uint32_t before = aside->GetFlags();
    manager->Draw();
    EXPECT_FALSE(SetWindowVisible("aside", false));
    EXPECT_EQ(aside->GetFlags(), before);
    EXPECT_FALSE(manager->IsRedrawNeeded());
}

TEST_F(FacadeWindowTest, WindowsAttachToAndDetachFromTheTopModal)
{
    Run("Window{ name='base', w=100, h=40 }(); PushModal('dlg')");
    TWindow* base = screen->FindChild("base", 1);
    TModalWindow* dialog = manager->GetTopModal();
    ASSERT_NE(base, nullptr);
    AttachToTopModal(base);
    EXPECT_TRUE(dialog->IsCaptured(base));
    EXPECT_FALSE(screen->IsCaptured(base));
    AttachToTopModal(base); // once only
    DetachFromTopModal(base);
    EXPECT_FALSE(dialog->IsCaptured(base));
    EXPECT_TRUE(dialog->GetCaptured().IsEmpty());
}
