// The effect sprite and its emitter operators.
#include "core/particles/fxsprite.h"

#include "core/script/luabind.h"

#include <cmath>
#include <set>

namespace TS50
{

namespace
{
// Addresses of the sprites now alive, entered by the constructor and removed by the destructor.
// The set is built on first use, so it exists whenever the first sprite is made.
std::set<const void*>& LiveSprites()
{
    static std::set<const void*> live;
    return live;
}
} // namespace

TParticleFunctionPtr TEmitterLocus::Create()
{
    return std::make_shared<TEmitterLocus>();
}

bool TEmitterLocus::IsKindOf(TParticleFactory id) const
{
    // A factory's address doubles as the type's identity, so the check needs no separate id.
    return id == &TEmitterLocus::Create || TParticleFunction::IsKindOf(id);
}

bool TEmitterLocus::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    stack.PushVec2(m_value.x, m_value.y);
    return true;
}

TParticleFunctionPtr TEmitterUp::Create()
{
    return std::make_shared<TEmitterUp>();
}

bool TEmitterUp::IsKindOf(TParticleFactory id) const
{
    return id == &TEmitterUp::Create || TParticleFunction::IsKindOf(id);
}

bool TEmitterUp::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    stack.PushVec2(m_value.x, m_value.y);
    return true;
}

TParticleFunctionPtr TEmitterFrame::Create()
{
    return std::make_shared<TEmitterFrame>();
}

bool TEmitterFrame::IsKindOf(TParticleFactory id) const
{
    return id == &TEmitterFrame::Create || TParticleFunction::IsKindOf(id);
}

bool TEmitterFrame::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    stack.PushFloat(m_value);
    return true;
}

TParticleFunctionPtr FMod::Create()
{
    return std::make_shared<FMod>();
}

bool FMod::IsKindOf(TParticleFactory id) const
{
    return id == &FMod::Create || TParticleFunction::IsKindOf(id);
}

float FMod::Apply(float a, float m)
{
    // Subtracting a modulus of 0 or below would never bring a under it.
    if (!(m > 0.0f) || !(a > m))
        return a;
    // The truncated quotient fits an int for the values scripts use; beyond that (or when rounding left
    // a above m) the exact remainder is taken, so the work never grows with the size of a.
    const float quotient = std::trunc(a / m);
    // For a = 7.5 and m = 2 the quotient is 3 and 1.5 remains. An exact multiple such as 6 gives
    // 0, while a equal to m has already returned unchanged.
    if (quotient < 2147483648.0f)
        a -= quotient * m;
    if (!(a <= m))
        a = std::fmod(a, m);
    return a;
}

bool FMod::Evaluate(TParticleValueStore&, TParticleStack& stack)
{
    if (stack.GetArgCount() != 2)
        return false;
    const float a = *stack.Arg(0);
    const float m = *stack.Arg(1);
    stack.PushFloat(Apply(a, m));
    return true;
}

// Only the address of this function matters: IsKindOf compares it as the class's identity.
void TFxSprite::ClassId() {}

TFxCounters& TFxSprite::Counters()
{
    static TFxCounters counters;
    return counters;
}

bool TFxSprite::IsLive(const void* sprite)
{
    // The pointer is looked up and not dereferenced, so a stale address from a script can be
    // passed.
    return sprite && LiveSprites().count(sprite) != 0;
}

// The counters are borrowed, not owned, and must outlive the sprite.
TFxSprite::TFxSprite(int32_t layer, float lifetime, TFxCounters* counters)
    : TSprite(layer), m_system(std::make_unique<TLuaParticleSystem>()), m_clock(std::make_shared<TClock>()),
      m_lifetime(lifetime), m_counters(counters)
{
    LiveSprites().insert(this);
}

TFxSprite::~TFxSprite()
{
    LiveSprites().erase(this);
    // The shared script state outlives this sprite: its bound globals turn into no-ops, and "gParent" is
    // cleared when it still names this sprite.
    ReleaseLuaBindings(this);
    ForgetScriptParent();
}

bool TFxSprite::Init(const TSharedString& file, bool reinit)
{
    // Setting the system up again clears its members and may replace its script, so this must come
    // before the bindings and registrations below.
    if (reinit)
        m_system->Init();
    BindPlayAnimation();
    m_system->RegisterFunction("fMod", &FMod::Create);
    // Without a file the sprite still has "PlayAnimation" and "fMod", but no emitter members, and
    // m_file keeps its value.
    if (file.IsEmpty())
        return true;
    // The system stores bare pointers to these three operators. They are declared before m_system
    // and so are destroyed after it. They are registered before the load because the file's top
    // level may already use their names.
    m_system->RegisterMember("dLocus", &m_locus);
    m_system->RegisterMember("dUp", &m_up);
    m_system->RegisterMember("dFrame", &m_frame);
    if (!m_system->Load(file))
        return false;
    m_file = file;
    return true;
}

void TFxSprite::SetPosition(const TVec3& position)
{
    m_offset = position;
    for (const TFxSpritePtr& child : m_effectChildren)
        child->SetPosition(position);
}

void TFxSprite::SetEmitterFrom(const TMat3& transform)
{
    // Row 2 of the transform is the translation and row 1 the y axis, negated in y: the identity
    // gives an up vector of (0, -1), the same as the default.
    m_locus.m_value = TVec2(transform[2].x, transform[2].y);
    m_up.m_value = TVec2(transform[1].x, -transform[1].y);
}

void TFxSprite::UpdateEmitterFromTransform(const TDrawParams& parentParams)
{
    if (m_emitterFixed)
        return;
    const TDrawParams composed = GetDrawParams().Concat(parentParams);
    SetEmitterFrom(composed.transform);
}

void TFxSprite::SetEmitterTransform(const TDrawParams& params)
{
    // From now on UpdateEmitterFromTransform leaves the emitter alone, and Draw adds the
    // transform's translation to the particles instead.
    m_emitterFixed = true;
    SetEmitterFrom(params.transform);
    for (const TFxSpritePtr& child : m_effectChildren)
        child->SetEmitterTransform(params);
}

bool TFxSprite::IsDone() const
{
    // Once there are child effects, the sprite's own system is no longer stepped, so only the
    // children's systems count.
    if (m_effectChildren.empty())
        return m_system->IsDone();
    for (const TFxSpritePtr& child : m_effectChildren)
        if (!child->m_system->IsDone())
            return false;
    return true;
}

bool TFxSprite::IsOffScreen(const TVec2& p) const
{
    if (!m_cull)
        return false;
    // The limits themselves count as outside: x = 999 is still on screen, x = 1000 is not.
    return p.x >= 1000.0f || p.x <= -200.0f || p.y >= 750.0f || p.y <= -150.0f;
}

void TFxSprite::Update(unsigned dt, const TVec2& reference)
{
    // The clock advances before the checks, so an animation running on it keeps time while the
    // particles are skipped.
    m_clock->SetTime(m_clock->GetTime() + static_cast<int>(dt));
    // Nothing is stepped until a Draw has run to its end, which also means the emitter has been
    // placed by then.
    if (!m_drawn || !IsVisible())
    {
        ++m_counters->skipped;
        return;
    }
    // The position is tested relative to the caller's reference, and children receive this point
    // as theirs: a child at (520, 310) under a parent at (500, 300) is tested as (20, 10).
    const TVec2 here(m_offset.x + m_locus.m_value.x, m_offset.y + m_locus.m_value.y);
    if (!m_center && IsOffScreen(TVec2(here.x - reference.x, here.y - reference.y)))
    {
        ++m_counters->skipped;
        return;
    }
    if (m_effectChildren.empty())
        m_system->Update(static_cast<int32_t>(dt));
    for (const TFxSpritePtr& child : m_effectChildren)
        child->Update(dt, here);
    ++m_counters->updated;
}

void TFxSprite::Draw(const TDrawParams& parentParams, int32_t depth)
{
    if (!IsVisible())
    {
        ++m_counters->culled;
        return;
    }
    UpdateEmitterFromTransform(parentParams);
    const TDrawParams composed = GetDrawParams().Concat(parentParams);
    // At depth 0 the iterators stay untouched and no child is drawn. A negative depth does not
    // reach 0 on the way down, so it draws the whole tree.
    TVtList<TSpritePtr>::Iterator it, end;
    if (depth != 0)
    {
        GetChildren().Begin(it.Out());
        GetChildren().End(end.Out());
        // Children with negative layers go behind the sprite's own texture. The loop stops at the
        // first other layer, so it relies on the list being sorted, and the loop near the end
        // resumes from the same iterator.
        for (; it != end && (*it)->GetLayer() < 0; ++it)
            (*it)->Draw(composed, depth - 1);
    }
    if (GetTexture())
        GetTexture()->Draw(composed);
    // Scripts see this frame through "dFrame" when the system next evaluates its programs.
    if (m_animation)
        m_frame.m_value = static_cast<float>(m_animation->GetCurrentFrame());
    const TVec3& row = composed.transform[2];
    // A fixed emitter is kept in the parent's coordinates, so the composed translation has to be
    // added here. Otherwise m_locus already contains it and the offset alone is passed.
    if (m_emitterFixed)
    {
        const TVec2 p(row.x + m_offset.x + m_locus.m_value.x, row.y + m_offset.y + m_locus.m_value.y);
        if (IsOffScreen(p))
        {
            ++m_counters->culled;
            return;
        }
        if (m_effectChildren.empty())
            m_system->Draw(TVec3(row.x + m_offset.x, row.y + m_offset.y, row.z + m_offset.z));
    }
    else if (m_effectChildren.empty())
    {
        m_system->Draw(m_offset);
    }
    if (depth != 0)
        for (; it != end; ++it)
            (*it)->Draw(composed, depth - 1);
    m_drawn = true;
    ++m_counters->drawn;
}

TFxSpritePtr CreateFxSprite(int32_t layer, const TSharedString& file, bool hooks, float lifetime,
                            TFxCounters* counters)
{
    // The lifetime and hooks are bound before the file loads, so its top level can call them. The
    // result of Init is not passed on: a failed load still returns a sprite, one without a file
    // name.
    auto sprite = std::make_shared<TFxSprite>(layer, lifetime, counters);
    if (lifetime > 0.0f)
        sprite->BindLifetime();
    else
        sprite->ClearLifetime();
    if (hooks)
        sprite->BindHooks();
    if (!file.IsEmpty())
        sprite->Init(file, false);
    return sprite;
}

} // namespace TS50
