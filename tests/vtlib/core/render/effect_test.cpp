// Render effects: change marks, chains, clones, 3D defaults, passes, and saving to and loading from messages.
#include "core/render/effect.h"

#include "../p3d/p3dtestbytes.h"
#include "core/asset/assetmanager.h"
#include "core/p3d/effect.pb.h"
#include "core/render/effect3d.h"
#include "rendertestsupport.h"
#include "sizedtexture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace TS50;
using namespace TS50::rendertest;
using namespace TS50::p3dtest;

namespace
{
// A texture known by a file name, as the effects save it.
class TNamedTexture : public texturetest::TSizedTexture
{
public:
    explicit TNamedTexture(const char* name) : TSizedTexture(4, 4), m_name(name) {}
    // Saving takes the texture's name from here, and it is the only thing about the texture that
    // reaches the message.
    TSharedString GetFileName() const override { return m_name; }

private:
    TSharedString m_name;
};

// Draws its pass itself and remembers what it was given.
class TSelfDrawingEffect : public TEffect
{
public:
    // Returning false tells the renderer not to send the primitives through the draw cache but to
    // call DrawPass. The base call still hands over the states, as for a link that is drawn
    // normally.
    bool Apply(TRendererImpl* backEnd, TRendererState* state) override
    {
        TEffect::Apply(backEnd, state);
        return false;
    }
    // Only records the call and draws nothing, so passes of this effect add no draws to the
    // device's record.
    void DrawPass(TRendererState*, int32_t primitive, const TVertexSet& vertices, const uint16_t* indices,
                  int32_t indexCount) override
    {
        passes.push_back({primitive, vertices.GetCount(), indices, indexCount});
    }
    struct TPass
    {
        int32_t primitive, vertices;
        // The pointer as it was handed in, not a copy: it can be compared with the caller's array
        // but is valid only as long as that array. Null, with a count of 0, for a draw without
        // indices.
        const uint16_t* indices;
        int32_t indexCount;
    };
    std::vector<TPass> passes;
};

// Gives the serialized bytes as hex, so a comparison also covers the order of the fields and which
// of them are written at all, not just their values.
std::string Saved(const TEffect& effect)
{
    TsProtoBuf::Effect message;
    effect.Save(&message);
    return Hex(message.SerializeAsString());
}

// The context is the path of the model the effect belongs to; texture names are looked up beside
// it. Bytes that do not parse fail the test but do not stop it, and the result may be null, so
// callers check it before use.
TEffectPtr Loaded(const std::string& hex, const TSharedString& context = "models/tree")
{
    TsProtoBuf::Effect message;
    EXPECT_TRUE(message.ParseFromString(Bytes(hex))) << hex;
    return TEffect::CreateFromMessage(context, message);
}
} // namespace

TEST(EffectTest, ClassesAnswerTheirNamesAndKinds)
{
    struct TCase
    {
        TEffectPtr effect;
        const char* name;
        bool basic, twoD, threeD, toon, inking;
    };
    // The toon effect stands apart: it is neither a basic nor a 3D effect. The inking effect is a
    // kind of 3D effect and therefore of basic effect too, which is why its row has three marks.
    const TCase cases[] = {
        {std::make_shared<TEffect>(), "TEffect", false, false, false, false, false},
        {std::make_shared<TBasicEffect>(), "TBasicEffect", true, false, false, false, false},
        {T2dEffect::Create(), "T2dEffect", true, true, false, false, false},
        {T3dEffect::Create(), "T3dEffect", true, false, true, false, false},
        {std::make_shared<TToonShadingEffect>(), "TToonShadingEffect", false, false, false, true, false},
        {std::make_shared<TInkingEffect>(), "TInkingEffect", true, false, true, false, true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, c.effect->GetClassName());
        EXPECT_TRUE(c.effect->IsKindOf(&TEffect::ClassId));
        EXPECT_EQ(c.basic, c.effect->IsKindOf(&TBasicEffect::ClassId));
        EXPECT_EQ(c.twoD, c.effect->IsKindOf(&T2dEffect::ClassId));
        EXPECT_EQ(c.threeD, c.effect->IsKindOf(&T3dEffect::ClassId));
        EXPECT_EQ(c.toon, c.effect->IsInstanceOf(&TToonShadingEffect::ClassId));
        EXPECT_EQ(c.inking, c.effect->IsInstanceOf(&TInkingEffect::ClassId));
        // The cast has to agree with IsKindOf: it gives null for an effect of another branch
        // instead of a wrongly typed pointer.
        EXPECT_EQ(c.basic, EffectCast<TBasicEffect>(c.effect) != nullptr);
        // A clone is of the same class.
        EXPECT_STREQ(c.name, c.effect->Clone()->GetClassName());
    }
}

TEST(EffectTest, SettersMarkAChangeOnlyWhenTheValueDiffers)
{
    auto effect = std::make_shared<TBasicEffect>();
    // TakeChanged returns the mark and clears it in one step, so the second call finds nothing.
    // This also leaves the effect unmarked for the table below.
    EXPECT_TRUE(effect->TakeChanged()) << "a new effect flushes once";
    EXPECT_FALSE(effect->TakeChanged());
    struct TCase
    {
        const char* what;
        std::function<void(int)> set; // 0 sets the default value, 1 another one
    };
    const TEffectPtr other = std::make_shared<TEffect>();
    // TakeChanged looks along the chain. If this effect kept the mark it was created with, the
    // "again" step of the "next" row would find it and report a change that the setter did not
    // make.
    other->TakeChanged();
    // The value set for 0 has to be the one a new basic effect starts with, or the first step of
    // the loop would see a change. Colour and alpha write start switched on, hence the negation in
    // their rows.
    const TCase cases[] = {
        {"blend", [&](int v) { effect->SetBlendMode(v ? 2 : 0); }},
        {"cull", [&](int v) { effect->SetCullMode(v ? 3 : 1); }},
        {"colour write", [&](int v) { effect->SetColorWrite(!v); }},
        {"alpha write", [&](int v) { effect->SetAlphaWrite(!v); }},
        {"depth test", [&](int v) { effect->SetDepthTest(v != 0); }},
        {"depth write", [&](int v) { effect->SetDepthWrite(v != 0); }},
        {"filter", [&](int v) { effect->SetFilter(v ? 0 : 1); }},
        {"address u", [&](int v) { effect->SetAddressU(v ? 2 : 0); }},
        {"address v", [&](int v) { effect->SetAddressV(v ? 1 : 0); }},
        {"next", [&](int v) { effect->SetNext(v ? other : nullptr); }},
    };
    // Four steps for each setter: the value it already has, another one, that one again, and back.
    // The last step restores the default and takes the mark, so the rows do not influence each
    // other.
    for (const TCase& c : cases)
    {
        c.set(0);
        EXPECT_FALSE(effect->TakeChanged()) << c.what << ": same value";
        c.set(1);
        EXPECT_TRUE(effect->TakeChanged()) << c.what;
        c.set(1);
        EXPECT_FALSE(effect->TakeChanged()) << c.what << ": again";
        c.set(0);
        EXPECT_TRUE(effect->TakeChanged()) << c.what << ": back";
    }
    effect->SetTexture(std::make_shared<TNamedTexture>("a.png"));
    EXPECT_FALSE(effect->TakeChanged()) << "the renderer notices textures itself";
}

TEST(EffectTest, TakeChangedStopsAtTheFirstChangedLink)
{
    auto first = std::make_shared<TEffect>();
    auto second = std::make_shared<TEffect>();
    first->SetNext(second);
    // The call clears the first link's mark and stops there, so the second link needs a call of
    // its own before the chain is unmarked.
    first->TakeChanged();
    second->TakeChanged();
    ASSERT_FALSE(first->TakeChanged());

    second->SetBlendMode(4);
    // The first link has no mark now, so the call goes on to the second, reports its change and
    // clears it. That is why both checks after it find nothing.
    EXPECT_TRUE(first->TakeChanged());
    EXPECT_FALSE(first->TakeChanged());
    EXPECT_FALSE(second->TakeChanged());

    // Both changed: each call clears one, first link first.
    first->SetBlendMode(1);
    second->SetBlendMode(1);
    // Only the first link's mark is used up here. A caller that wants the whole chain clean has to
    // call until it gets false.
    EXPECT_TRUE(first->TakeChanged());
    EXPECT_TRUE(second->TakeChanged()) << "the later link kept its mark";
    EXPECT_FALSE(first->TakeChanged());
}

TEST(EffectTest, ClonesCopyTheFieldsAndShareTheNextLink)
{
    auto next = std::make_shared<TEffect>();
    auto effect = std::make_shared<T2dEffect>();
    const TTexturePtr texture = std::make_shared<TNamedTexture>("a.png");
    effect->SetTexture(texture);
    effect->SetBlendMode(3);
    effect->SetAddressU(2);
    effect->SetNext(next);
    // Clone returns the base pointer; the static cast relies on the clone having the class of its
    // original.
    const auto clone = std::static_pointer_cast<T2dEffect>(effect->Clone());
    EXPECT_NE(clone, effect);
    EXPECT_EQ(3, clone->GetBlendMode());
    EXPECT_EQ(2, clone->GetAddressU());
    EXPECT_EQ(texture, clone->GetTexture());
    EXPECT_EQ(next, clone->GetNext());
    // Nobody has taken the original's mark yet, so the clone starts marked as well.
    EXPECT_TRUE(clone->TakeChanged()) << "the changed mark is copied";
    // The next link is shared, not cloned: a setting changed through the clone's chain shows up in
    // the original's.
    clone->GetNext()->SetDepthTest(true);
    EXPECT_TRUE(effect->GetNext()->GetDepthTest());
    // The clone is its own object: its settings are not the original's.
    clone->SetBlendMode(0);
    EXPECT_EQ(3, effect->GetBlendMode());
    // The clone needs an owner link of its own. One copied from the original would make
    // shared_from_this return the wrong object.
    EXPECT_EQ(clone, clone->shared_from_this());
}

TEST(EffectTest, ThreeDDefaults)
{
    TEffect plain;
    plain.TakeChanged();
    // Unlike the setters, this writes the fields without marking a change, even though culling and
    // both depth settings get new values.
    plain.Set3dDefaults();
    EXPECT_EQ(3, plain.GetCullMode());
    EXPECT_TRUE(plain.GetDepthTest());
    EXPECT_TRUE(plain.GetDepthWrite());
    EXPECT_FALSE(plain.TakeChanged()) << "the 3D defaults are no change";

    TBasicEffect basic;
    basic.Set3dDefaults();
    // The basic level adds its part to the defaults: addressing goes from 0 to 1 in both
    // directions, and the settings of the plain level still apply.
    EXPECT_EQ(1, basic.GetAddressU());
    EXPECT_EQ(1, basic.GetAddressV());
    EXPECT_EQ(3, basic.GetCullMode());

    // 3D effects start with them; the 2D effect with the plain defaults.
    const auto threeD = T3dEffect::Create();
    EXPECT_EQ(1, threeD->GetAddressU());
    EXPECT_EQ(3, threeD->GetCullMode());
    EXPECT_TRUE(threeD->GetDepthWrite());
    // Mode 2 is the Gouraud shading that the loading test below gets from message value 3.
    EXPECT_EQ(2, threeD->GetShadeMode());
    TToonShadingEffect toon;
    EXPECT_EQ(3, toon.GetCullMode());
    EXPECT_TRUE(toon.GetDepthTest());
    const auto twoD = T2dEffect::Create();
    EXPECT_EQ(0, twoD->GetBlendMode());
    EXPECT_EQ(1, twoD->GetCullMode());
    EXPECT_EQ(1, twoD->GetFilter());
    EXPECT_EQ(0, twoD->GetAddressU());
    EXPECT_TRUE(twoD->GetColorWrite() && twoD->GetAlphaWrite());
    // With depth test and write off, 2D drawing relies on the order of the draws alone.
    EXPECT_FALSE(twoD->GetDepthTest() || twoD->GetDepthWrite());
}

TEST(EffectTest, ApplyHandsItsStatesToTheBackEnd)
{
    TRenderFixture f;
    TBasicEffect effect;
    // Each value differs from the one a new effect has, so a state that Apply failed to pass on
    // could not go unnoticed.
    effect.SetBlendMode(3);
    effect.SetCullMode(2);
    effect.SetColorWrite(false);
    effect.SetAlphaWrite(false);
    effect.SetDepthTest(true);
    effect.SetDepthWrite(true);
    effect.SetFilter(0);
    effect.SetAddressU(2);
    effect.SetAddressV(1);
    // True leaves the drawing to the renderer, in contrast to TSelfDrawingEffect above.
    EXPECT_TRUE(effect.Apply(f.impl(), f.renderer->GetState()));
    // A reference to the back end's live state, so it also shows what the second effect applies
    // further down.
    const TRenderState& s = f.impl()->GetRequestedState();
    EXPECT_EQ(3, s.blendMode);
    EXPECT_EQ(2, s.cullMode);
    EXPECT_EQ(0, s.colorWrite);
    EXPECT_EQ(0, s.alphaWrite);
    EXPECT_EQ(1, s.depthTest);
    EXPECT_EQ(1, s.depthWrite);
    EXPECT_EQ(0, s.filter);
    // The second index picks the direction: 0 for u, 1 for v.
    EXPECT_EQ(2, s.address[0][0]);
    EXPECT_EQ(1, s.address[0][1]);

    T3dEffect threeD;
    TMaterial material;
    material.power = 5;
    threeD.SetMaterial(material);
    threeD.SetShadeMode(1);
    EXPECT_TRUE(threeD.Apply(f.impl(), f.renderer->GetState()));
    EXPECT_EQ(1, s.shadeMode);
    EXPECT_EQ(5.0f, s.material.power);
    // Never set in this test: it comes from the defaults a 3D effect is built with and replaces
    // the 2 left by the effect before.
    EXPECT_EQ(3, s.cullMode);
}

TEST(EffectTest, AChainDrawsOnePassPerLink)
{
    TRenderFixture f;
    auto first = std::make_shared<TBasicEffect>();
    auto second = std::make_shared<TEffect>();
    auto third = std::make_shared<TSelfDrawingEffect>();
    // Only the first link gets a texture, so a binding that outlived its own pass would show in
    // the check on the back end's texture.
    const TTexturePtr texture = TDeviceTexture::Create(4, 4, false);
    first->SetTexture(texture);
    first->SetCullMode(1);
    second->SetCullMode(1);
    second->SetBlendMode(2);
    first->SetNext(second);
    second->SetNext(third);

    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin3d());
    f.renderer->SetEffect(first);
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Clears the record after the frame is open, so the counts below are those of the chain's
    // passes alone.
    f.device->Reset();
    // The same primitives run through all three links. The first two passes go into the draw
    // cache, and each is out on the device by the time the link after it has its turn, so two
    // draws are recorded without waiting for the end of the frame.
    f.renderer->DrawIndexedVertices(kPrimTriangleList, TVertexSet(quad, 4), indices, 6);
    // The last link's primitives are drawn by itself: nothing of them is left in the cache.
    EXPECT_EQ(2u, f.device->draws.size()) << "one device draw for each cached pass";
    EXPECT_EQ(nullptr, f.impl()->GetTexture()) << "the last link binds its own (no) texture";
    ASSERT_EQ(1u, third->passes.size());
    EXPECT_EQ(kPrimTriangleList, third->passes[0].primitive);
    EXPECT_EQ(4, third->passes[0].vertices);
    // Comparing pointers shows that a self-drawing effect gets the caller's indices themselves,
    // neither copied nor shifted for a batch.
    EXPECT_EQ(indices, third->passes[0].indices);
    EXPECT_EQ(6, third->passes[0].indexCount);

    // The same chain without indices: the self-drawing link has to cope with a null index pointer.
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    ASSERT_EQ(2u, third->passes.size());
    EXPECT_EQ(nullptr, third->passes[1].indices);
    EXPECT_EQ(0, third->passes[1].indexCount);
    f.renderer->End3d();
    f.renderer->EndDraw();
    // Two cached passes for each of the two calls. Ending the frame adds nothing, so no pass was
    // left pending.
    EXPECT_EQ(4u, f.device->draws.size());
}

TEST(EffectTest, SavesWriteEveryLevelOfTheClassAndTheChain)
{
    TEffect plain;
    plain.SetBlendMode(2);
    EXPECT_EQ("0A 0A 08 00 10 00 18 01 20 04 28 02", Saved(plain));

    // Blend modes without a message value save as unset; alpha write is not saved.
    struct TCase
    {
        int32_t blend, cull;
        const char* abstractHex;
    };
    // The last two rows expect the same bytes for 6 with 0 as for -1 with -1: values the message
    // cannot express are no longer distinguishable once saved.
    const TCase cases[] = {
        {0, 1, "08 00 10 00 18 01 20 02 28 02"},   {4, 3, "08 00 10 00 18 01 20 06 28 04"},
        {5, 2, "08 00 10 00 18 01 20 01 28 03"},   {6, 0, "08 00 10 00 18 01 20 01 28 01"},
        {-1, -1, "08 00 10 00 18 01 20 01 28 01"},
    };
    for (const TCase& c : cases)
    {
        TEffect e;
        e.SetBlendMode(c.blend);
        e.SetCullMode(c.cull);
        e.SetAlphaWrite(false);
        EXPECT_EQ(std::string("0A 0A ") + c.abstractHex, Saved(e)) << c.blend;
    }

    // A 2D effect with a texture over a plain effect: abstract, basic, the 2D marker, then the next link.
    auto twoD = T2dEffect::Create();
    twoD->SetTexture(std::make_shared<TNamedTexture>("a.png"));
    twoD->SetFilter(0);
    twoD->SetAddressU(2);
    twoD->SetAddressV(7);
    twoD->SetDepthWrite(true);
    auto next = std::make_shared<TEffect>();
    next->SetColorWrite(false);
    // The next link is saved as a complete message nested in this one, with levels of its own, so
    // a chain of any length needs no separate list.
    twoD->SetNext(next);
    EXPECT_EQ("0A 0A 08 01 10 00 18 01 20 02 28 02 "
              "12 0D 08 02 10 04 18 01 22 05 61 2E 70 6E 67 "
              "1A 00 "
              "3A 0C 0A 0A 08 00 10 00 18 00 20 02 28 02",
              Saved(*twoD));

    // Without a texture no name is written; a 3D effect writes its basic level with the 3D defaults and
    // its 3D level: shading, ambient and the material in field order.
    auto threeD = T3dEffect::Create();
    TMaterial material;
    material.diffuse = TColor(1, 0, 0, 1);
    material.power = 2;
    threeD->SetMaterial(material);
    threeD->SetAmbient(TColor(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ("0A 0A 08 01 10 01 18 01 20 02 28 04 12 06 08 03 10 03 18 03 "
              "22 27 10 03 1A 06 08 FF FE FD FB 0F 20 00 "
              "2A 19 0A 02 08 00 12 02 08 00 1A 06 08 80 80 FC FF 0F 22 02 08 00 2D 00 00 00 40",
              Saved(*threeD));
    threeD->SetShadeMode(1);
    threeD->SetAmbientEnabled(true);
    // Searches for the beginning of the 3D level only. The two setters do not touch the other
    // levels or the material, which the full comparison above has covered.
    EXPECT_NE(std::string::npos, Saved(*threeD).find("22 27 10 02 1A 06 08 FF FE FD FB 0F 20 01"));
}

TEST(EffectTest, LoadingReadsEachLevelOrItsDefaults)
{
    // Has to be in place before the first load, because a later check wants the log empty up to
    // that point.
    TLogCapture log;
    // Zero length: no effect and no message.
    EXPECT_EQ(nullptr, Loaded(""));

    // Only an empty 2D marker: a 2D effect with the message defaults, alpha write as constructed.
    const auto twoD = EffectCast<T2dEffect>(Loaded("1A 00"));
    ASSERT_NE(nullptr, twoD);
    // Loading overwrites the constructor's values even where a level is absent: a new 2D effect
    // writes colour, this one does not. Alpha write is no part of the message and so keeps its
    // constructed value.
    EXPECT_FALSE(twoD->GetColorWrite());
    EXPECT_FALSE(twoD->GetDepthTest() || twoD->GetDepthWrite());
    EXPECT_TRUE(twoD->GetAlphaWrite());
    // -1 is what a mode loads as when the message has no usable value for it; it is not one of the
    // defaults a new effect has.
    EXPECT_EQ(-1, twoD->GetBlendMode());
    EXPECT_EQ(-1, twoD->GetCullMode());
    EXPECT_EQ(-1, twoD->GetFilter());
    EXPECT_EQ(-1, twoD->GetAddressU());
    EXPECT_EQ(-1, twoD->GetAddressV());
    EXPECT_EQ(nullptr, twoD->GetNext());

    // Every message value and the engine value it loads as; 0 and 7 are dropped by the parser.
    struct TCase
    {
        const char* abstractHex;
        int32_t blend, cull;
        bool depthWrite, depthTest, colorWrite;
    };
    // The rows without the three switches load them as false. In the last row the blend field
    // comes twice; the parser drops the second, unknown value, so the first one stands and loads
    // as 2.
    const TCase cases[] = {
        {"08 01 10 01 18 01 20 02 28 02", 0, 1, true, true, true},
        {"20 03 28 03", 1, 2, false, false, false},
        {"20 06 28 04", 4, 3, false, false, false},
        {"20 01 28 01", -1, -1, false, false, false},
        {"20 07 28 00", -1, -1, false, false, false},
        {"20 00 28 05", -1, -1, false, false, false},
        {"20 04 20 07", 2, -1, false, false, false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.abstractHex);
        const std::string level = Bytes(c.abstractHex);
        // The length byte is worked out from the row, so rows may differ in size. A single byte is
        // enough only for levels shorter than 128 bytes.
        const TEffectPtr e = Loaded("0A " + Hex(std::string(1, char(level.size())) + level));
        ASSERT_NE(nullptr, e);
        EXPECT_STREQ("TEffect", e->GetClassName());
        EXPECT_EQ(c.blend, e->GetBlendMode());
        EXPECT_EQ(c.cull, e->GetCullMode());
        EXPECT_EQ(c.depthWrite, e->GetDepthWrite());
        EXPECT_EQ(c.depthTest, e->GetDepthTest());
        EXPECT_EQ(c.colorWrite, e->GetColorWrite());
    }

    // Filter and addressing, with an unknown field under the 2D marker skipped.
    const auto basic = EffectCast<TBasicEffect>(Loaded("12 06 08 02 10 04 18 03 1A 02 08 01"));
    ASSERT_NE(nullptr, basic);
    EXPECT_EQ(0, basic->GetFilter());
    EXPECT_EQ(2, basic->GetAddressU());
    EXPECT_EQ(1, basic->GetAddressV());
    // None of the loads so far may log anything: absent levels, dropped values and unknown fields
    // are all accepted silently.
    EXPECT_EQ("", log.Text());

    // The 3D level: shading 2 and 3 load as flat and Gouraud, others as -1; a material with only power.
    const int32_t shades[][2] = {{2, 1}, {3, 2}, {1, -1}};
    for (const auto& shade : shades)
    {
        // The value is pasted in as a single digit, and the length in front of the level is fixed
        // at 0F, or 15 bytes. A change to this text that alters its size needs a new length there.
        const std::string level =
            "10 0" + std::to_string(shade[0]) + " 1A 02 08 7F 20 01 2A 05 2D 00 00 40 40";
        const auto threeD = EffectCast<T3dEffect>(Loaded("22 0F " + level));
        ASSERT_NE(nullptr, threeD);
        EXPECT_EQ(shade[1], threeD->GetShadeMode());
        EXPECT_TRUE(threeD->GetAmbientEnabled());
        // The ambient colour is stored as one packed number with blue in its lowest byte, so 127
        // gives a blue of 127 / 255, about 0.498.
        EXPECT_FLOAT_EQ(127.0f / 255.0f, threeD->GetAmbient().b);
        EXPECT_EQ(3.0f, threeD->GetMaterial().power);
        // Parts of the material that the message leaves out keep the values of a new material.
        EXPECT_EQ(TColor(), threeD->GetMaterial().diffuse);
        EXPECT_EQ(-1, threeD->GetCullMode()) << "the abstract level's defaults";
    }

    // Only the basic level: no effect, one line.
    EXPECT_EQ(nullptr, Loaded("0A 00 12 00"));
    // The log was empty until now, so this line comes from the load just above, and it is written
    // once.
    EXPECT_EQ(1,
              log.Count("An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects cannot be "
                        "instantiated."));
}

TEST(EffectTest, TheFactoryChoosesTheMostDerivedLevelPresent)
{
    struct TCase
    {
        const char* hex;
        const char* name; // null: no effect
    };
    // The choice goes by rank and not by position in the message: inking before toon, then 3D,
    // then 2D, and the plain effect when only the abstract level is there. A message with nothing
    // but a next link makes no effect, even though that link could make one.
    const TCase cases[] = {
        {"0A 00 12 00 1A 00 22 00 2A 00 32 00", "TInkingEffect"},
        {"0A 00 12 00 1A 00 22 00 2A 00", "TToonShadingEffect"},
        {"2A 00 32 00", "TInkingEffect"},
        {"22 00 1A 00", "T3dEffect"},
        {"22 02 08 01", "T3dEffect"},
        {"1A 00 12 00", "T2dEffect"},
        {"0A 00", "TEffect"},
        {"3A 02 0A 00", nullptr},
    };
    for (const TCase& c : cases)
    {
        const TEffectPtr e = Loaded(c.hex);
        // Null becomes "none" on both sides, so a missing effect is compared and reported like a
        // class name.
        EXPECT_STREQ(c.name ? c.name : "none", e ? e->GetClassName() : "none") << c.hex;
    }

    // A chain loads link by link; a next link that makes no effect ends the chain there.
    const TEffectPtr chain = Loaded("1A 00 3A 08 22 00 3A 04 3A 02 12 00");
    ASSERT_NE(nullptr, chain);
    ASSERT_NE(nullptr, chain->GetNext());
    EXPECT_STREQ("T3dEffect", chain->GetNext()->GetClassName());
    EXPECT_EQ(nullptr, chain->GetNext()->GetNext());

    // Saved and loaded back, a 2D effect chain keeps its classes and settings.
    auto twoD = T2dEffect::Create();
    twoD->SetBlendMode(2);
    twoD->SetFilter(0);
    auto threeD = T3dEffect::Create();
    twoD->SetNext(threeD);
    // The message is handed over as an object, without going through bytes, so this covers Save
    // and the factory but not the parser.
    TsProtoBuf::Effect message;
    twoD->Save(&message);
    const auto back = EffectCast<T2dEffect>(TEffect::CreateFromMessage("x", message));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(2, back->GetBlendMode());
    EXPECT_EQ(0, back->GetFilter());
    EXPECT_EQ(1, back->GetCullMode());
    ASSERT_NE(nullptr, EffectCast<T3dEffect>(back->GetNext()));
    // The 3D default survives because Save wrote it out; an absent abstract level would have
    // loaded as -1.
    EXPECT_EQ(3, back->GetNext()->GetCullMode());
    EXPECT_TRUE(back->GetNext()->GetDepthWrite());
}

TEST(EffectTest, TexturesAreLookedUpBesideTheFileFirst)
{
    // Not passed to any of the loads below, which still find its textures, so it has to stay alive
    // while they run.
    TAssetManager manager;
    const TTexturePtr beside = std::make_shared<TNamedTexture>("models/skin.png");
    const TTexturePtr bare = std::make_shared<TNamedTexture>("skin.png");
    const TTexturePtr rooted = std::make_shared<TNamedTexture>("/skin.png");
    const std::string message = "1A 00 12 0A 22 08 73 6B 69 6E 2E 70 6E 67"; // a 2D effect, texture skin.png

    manager.CacheAsset("models/skin.png", beside);
    manager.CacheAsset("skin.png", bare);
    // The folder is taken from the context: "models/tree" leads to models/skin.png. For
    // "other/tree" there is no other/skin.png in the cache, so the bare name is tried next.
    EXPECT_EQ(beside, EffectCast<T2dEffect>(Loaded(message, "models/tree"))->GetTexture());
    EXPECT_EQ(bare, EffectCast<T2dEffect>(Loaded(message, "other/tree"))->GetTexture());
    // A context without a folder asks for /skin.png first. That is not cached yet, so the bare
    // name answers here, and the rooted texture takes over once it is added below.
    EXPECT_EQ(bare, EffectCast<T2dEffect>(Loaded(message, "tree"))->GetTexture());
    manager.CacheAsset("/skin.png", rooted);
    EXPECT_EQ(rooted, EffectCast<T2dEffect>(Loaded(message, "tree"))->GetTexture()) << "no folder: /skin.png";
    manager.RemoveAsset("skin.png");
    // With the bare name gone, neither lookup succeeds. The effect is still created, only without
    // a texture.
    EXPECT_EQ(nullptr, EffectCast<T2dEffect>(Loaded(message, "elsewhere/tree"))->GetTexture());

    // Without a texture name the effect keeps the texture it had.
    auto effect = T2dEffect::Create();
    effect->SetTexture(bare);
    TsProtoBuf::Effect empty;
    empty.mutable_effect2d();
    // Load is called on an existing effect here, since one made by the factory would have no
    // earlier texture to keep. Creating the empty 2D marker leaves the message without a basic
    // level and so without a name.
    effect->Load("models/tree", empty);
    EXPECT_EQ(bare, effect->GetTexture());
}
