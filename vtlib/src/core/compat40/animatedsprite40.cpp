// The engine-4.0 animated sprite: its script and animation thread, frame sync, pause, play and stop.
#include "core/compat40/animatedsprite40.h"

#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/base/task.h"
#include "core/base/tasklist.h"
#include "core/script/luabind.h"
#include "core/script/script.h"

namespace TS40
{
using TS50::LogMessage;
using TS50::TLuaThread;
using TS50::TScript;

namespace
{
// The application's task list owns the entry, the sprite owns the script behind it. An unhooked entry
// finishes at its next run and the list deletes it; an entry the list deletes first tells the sprite.
class TSpriteTaskEntry : public TS50::TTask
{
public:
    // link is the address of the sprite's slot for this entry. The slot has to stay at that
    // address while the entry is hooked, and it does, as a field of the sprite's heap-allocated
    // data.
    TSpriteTaskEntry(TS50::TAnimTask* target, TSpriteTaskEntry** link, TAnimatedSprite40* owner)
        : m_target(target), m_link(link), m_owner(owner)
    {
    }
    ~TSpriteTaskEntry() override
    {
        // Clears the sprite's slot, so a later Unhook finds null instead of a deleted entry.
        if (m_link)
            *m_link = nullptr;
    }
    bool ShouldRun(int mode) override;
    bool Run() override;
    void Unhook()
    {
        m_target = nullptr;
        m_owner = nullptr;
        if (m_link)
            *m_link = nullptr;
        // Without the link the destructor leaves the slot alone; by then it may hold a newer
        // entry, or the sprite may be gone.
        m_link = nullptr;
    }

private:
    TS50::TAnimTask* m_target;
    TSpriteTaskEntry** m_link;
    TAnimatedSprite40* m_owner;
};
} // namespace

// The script and thread pointers are owned and deleted by hand in Stop and NewAnimationThread. A
// thread runs in its script's Lua state, so it is deleted before the script.
struct TAnimatedSprite40Data
{
    int32_t currentFrame = 0;
    // Set by SetTexture or Load. After Load it can differ from the texture the base class draws.
    TAnimatedTexture40Ptr animationTexture;
    TClockPtr clock;
    TScript* mainScript = nullptr;
    TLuaThread* animationThread = nullptr;
    TSharedString name;
    // Taken out of service, deleted by the next stop or play, never while they may be running.
    TScript* retiredScript = nullptr;
    TLuaThread* retiredThread = nullptr;
    // Not owned: the task list deletes the entries, and an entry that goes first sets its slot
    // back to null.
    TSpriteTaskEntry* scriptEntry = nullptr;
    TSpriteTaskEntry* threadEntry = nullptr;
    // Set by "RemoveSprite": a sprite that leaves its parent from inside its own animation lives until
    // the animation has returned to native code.
    std::shared_ptr<TSprite> keepAlive;
};

namespace
{
// Without an application the slot stays null and no list runs the task. Unhook accepts such a
// slot.
void Hook(TS50::TAnimTask* task, TSpriteTaskEntry*& slot, TAnimatedSprite40* owner)
{
    if (TS50::IApplication* app = TS50::GetApplication())
    {
        slot = new TSpriteTaskEntry(task, &slot, owner);
        app->AddTask(slot);
    }
}

void Unhook(TSpriteTaskEntry*& slot)
{
    if (slot)
        slot->Unhook();
    slot = nullptr;
}
} // namespace

bool TSpriteTaskEntry::ShouldRun(int mode)
{
    // The list asks between runs, outside every animation: a sprite its own script removed from its
    // parent (from any state of it) may go now, which unhooks this entry.
    if (m_owner)
        m_owner->ReleaseKeepAlive();
    // m_target is read after the release above, which may have cleared it. An unhooked entry
    // answers true so that its Run is called and can return false, which ends it.
    return !m_target || m_target->ShouldRun(mode);
}

bool TSpriteTaskEntry::Run()
{
    if (!m_target)
        return false;
    // The script may call "Die" during the run, which unhooks this entry and clears m_owner. The
    // copy lets the check below tell whether the entry still belongs to the same sprite.
    TAnimatedSprite40* owner = m_owner;
    const bool result = m_target->Run();
    // Releasing may destroy the sprite, which unhooks this entry: nothing of it is touched after.
    if (owner && m_owner == owner)
        owner->ReleaseKeepAlive();
    return result;
}

// The address of this function is the class's identity, which IsKindOf compares.
void TAnimatedSprite40::ClassId() {}

TAnimatedSprite40Ptr TAnimatedSprite40::Create(int32_t layer)
{
    return std::make_shared<TAnimatedSprite40>(layer);
}

TAnimatedSprite40::TAnimatedSprite40(int32_t layer) : TSprite(layer), m_data(new TAnimatedSprite40Data) {}

TAnimatedSprite40::~TAnimatedSprite40()
{
    TS50::ReleaseLuaBindings(this);
    // The first Stop retires the running script and thread, the second deletes them. With a single
    // call both would leak.
    Stop();
    Stop();
}

void TAnimatedSprite40::SyncFrame()
{
    // The sprite's frame can lie past the table, since SetCurrentFrame keeps such values. The
    // texture then stays on the frame it had.
    const TAnimatedTexture40Ptr& texture = m_data->animationTexture;
    if (texture && m_data->currentFrame >= -1 && m_data->currentFrame < texture->GetFrameCount())
        texture->SetCurrentFrame(m_data->currentFrame);
}

void TAnimatedSprite40::Draw(const TDrawParams& parentParams, int32_t depth)
{
    SyncFrame();
    TSprite::Draw(parentParams, depth);
}

// Measures with the frame's registration point when the sprite has none of its own. The point is
// lent to the sprite's draw parameters for the base class call and its flag is taken back
// afterwards.
TRect TAnimatedSprite40::GetRect(const TDrawParams& parentParams, int32_t depth)
{
    TDrawParams& own = GetDrawParams();
    bool placed = false;
    const TAnimatedTexture40Ptr& texture = m_data->animationTexture;
    const TFrame40* frame = texture ? texture->GetFrame(m_data->currentFrame) : nullptr;
    if (!(own.flags & TS50::kDrawRegistration) && frame)
    {
        own.flags |= TS50::kDrawRegistration;
        placed = true;
        TVec2 registration(float(frame->registrationX), float(frame->registrationY));
        // Flipping mirrors the point: with a width of 40, a registration of 10 becomes 30.
        if (own.flags & TS50::kDrawFlipX)
            registration.x = float(texture->GetWidth()) - registration.x;
        if (own.flags & TS50::kDrawFlipY)
            registration.y = float(texture->GetHeight()) - registration.y;
        own.registration = registration;
    }
    SyncFrame();
    const TRect rect = TSprite::GetRect(parentParams, depth);
    // Cleared only if it was set here. Left on, it would make this frame's point count as the
    // sprite's own in later draws.
    if (placed)
        own.flags &= ~uint32_t(TS50::kDrawRegistration);
    return rect;
}

bool TAnimatedSprite40::HitTest(const TPoint& point, const TDrawParams& parentParams, int32_t alphaThreshold,
                                int32_t depth)
{
    SyncFrame();
    return TSprite::HitTest(point, parentParams, alphaThreshold, depth);
}

void TAnimatedSprite40::SetTexture(const TTexturePtr& texture)
{
    // A script already made goes on running. The new texture's script is run when a later Play
    // finds no main script.
    TSprite::SetTexture(texture);
    m_data->animationTexture = TS50::AssetCast<TAnimatedTexture40>(texture);
}

void TAnimatedSprite40::StartScript()
{
    Stop();
    TScript* script = new TScript();
    m_data->mainScript = script;
    script->SetClock(m_data->clock);
    Hook(script, m_data->scriptEntry, this);

    // The order matters: the library and the sprite functions must be in the state before the
    // texture's script, whose top-level code may use them.
    script->RunLibrary(kAnimationScriptSource, "ganimationscript");
    RegisterFunctions(script->GetState());

    if (const TAnimatedTexture40Ptr& texture = m_data->animationTexture)
    {
        const TSharedString folder = texture->GetFolder();
        // For the folder "anim/" the last two patterns become "anim/?" and "anim/?.lua", so files
        // beside the definition are searched last.
        script->SetSearchPath(
            TS50::FormatString("?;?.lua;scripts/?;scripts/?.lua;%s?;%s?.lua", folder, folder));
        const TSharedString text = texture->GetScript();
        script->DoLuaString(text.CStr(), text.ByteLength());
    }
}

// Needs a main script, which Play makes sure of. The current coroutine is stopped and retired, and
// the one retired before it is deleted.
void TAnimatedSprite40::NewAnimationThread()
{
    TAnimatedSprite40Data& d = *m_data;
    delete d.retiredThread;
    d.retiredThread = nullptr;
    if (d.animationThread)
    {
        Unhook(d.threadEntry);
        d.retiredThread = d.animationThread;
        d.retiredThread->Stop();
    }
    d.animationThread = d.mainScript->NewThread(-1);
    if (d.clock)
        d.animationThread->SetClock(d.clock);
    // Scheduled before Play starts the function, so that a wait inside the function decides when
    // the next run comes.
    d.animationThread->Schedule(0, TS50::kScheduleFromRunTime);
    Hook(d.animationThread, d.threadEntry, this);
}

void TAnimatedSprite40::Play(const TSharedString& name)
{
    TAnimatedSprite40Data& d = *m_data;
    if (!d.mainScript)
    {
        if (!d.animationTexture)
            return;
        StartScript();
    }
    NewAnimationThread();
    // An empty name still ends the previous animation: the new coroutine has replaced it, with no
    // function started on it.
    if (name.IsEmpty())
        return;

    // Runs the function up to its first wait before returning, so a frame it sets at the start is
    // already current when Play ends.
    StartAnimation(name, d.name);
    // Released last: a sprite removed from inside its animation may end here.
    std::shared_ptr<TSprite> hold = std::move(d.keepAlive);
}

void TAnimatedSprite40::Stop()
{
    TAnimatedSprite40Data& d = *m_data;
    // What an earlier call retired goes first, then the current pair takes its place. Freeing a
    // running animation completely therefore takes two calls.
    delete d.retiredThread;
    d.retiredThread = nullptr;
    if (d.animationThread)
    {
        Unhook(d.threadEntry);
        d.retiredThread = d.animationThread;
        d.retiredThread->Stop();
        d.animationThread = nullptr;
    }
    delete d.retiredScript;
    d.retiredScript = nullptr;
    if (d.mainScript)
    {
        Unhook(d.scriptEntry);
        d.retiredScript = d.mainScript;
        d.retiredScript->Stop();
        // A null main script is what makes the next Play build a new one.
        d.mainScript = nullptr;
    }
}

void TAnimatedSprite40::SetCurrentFrame(int32_t frame)
{
    if (frame < -1)
        return;
    m_data->currentFrame = frame;
    // With 10 frames, frame 12 is remembered but not passed on. If Load then brings a texture of
    // 20 frames, SyncFrame applies 12 at the next draw.
    if (m_data->animationTexture && frame < m_data->animationTexture->GetFrameCount())
        m_data->animationTexture->SetCurrentFrame(frame);
}

int32_t TAnimatedSprite40::GetCurrentFrame() const
{
    return m_data->currentFrame;
}

void TAnimatedSprite40::SetClock(const TClockPtr& clock)
{
    m_data->clock = clock;
    // The main script is not told; it receives the clock in StartScript.
    if (m_data->animationThread)
        m_data->animationThread->SetClock(clock);
}

TClockPtr TAnimatedSprite40::GetClock() const
{
    return m_data->clock;
}

void TAnimatedSprite40::Pause(bool paused, int32_t depth)
{
    // Without an animation here the call ends, and the children are not reached either.
    if (!m_data->animationThread)
        return;
    if (m_data->mainScript)
    {
        if (paused)
            m_data->animationThread->Stop();
        else
            m_data->animationThread->Schedule(1, TS50::kScheduleFromRunTime);
    }
    // Depth 1 reaches the children, which get 0 and stop there. A start of -1 counts down to -2,
    // -3 and so on, and so does not meet 0.
    if (depth == 0)
        return;
    TS50::TVtList<TSpritePtr>::Iterator it, end;
    GetChildren().Begin(it.Out());
    GetChildren().End(end.Out());
    // A child of another class is skipped together with whatever lies below it.
    for (; it != end; ++it)
        if (auto child = AsAnimatedSprite40(*it))
            child->Pause(paused, depth - 1);
}

bool TAnimatedSprite40::IsPlaying(int32_t depth)
{
    if (m_data->animationThread && m_data->animationThread->IsSuspended())
        return true;
    // Unlike Pause, this goes on to the children when the sprite has no animation of its own.
    if (depth == 0)
        return false;
    TS50::TVtList<TSpritePtr>::Iterator it, end;
    GetChildren().Begin(it.Out());
    GetChildren().End(end.Out());
    for (; it != end; ++it)
        if (auto child = AsAnimatedSprite40(*it))
            if (child->IsPlaying(depth - 1))
                return true;
    return false;
}

bool TAnimatedSprite40::Load(const TSharedString& definitionName, const TSharedString& imageName,
                             const TSharedString& maskName)
{
    // A failed load leaves the sprite without an animation texture, not with the previous one. The
    // current frame number is kept.
    m_data->animationTexture = TAnimatedTexture40::Get(definitionName, imageName, maskName);
    return m_data->animationTexture != nullptr;
}

TSharedString TAnimatedSprite40::GetScript()
{
    return m_data->animationTexture ? m_data->animationTexture->GetScript() : TSharedString("");
}

void TAnimatedSprite40::RemoveSprite()
{
    TSprite* parent = GetParent();
    if (!parent)
        return;
    // Works only while a shared_ptr owns the sprite, as it does after Create.
    std::shared_ptr<TSprite> self = shared_from_this();
    // Called from the sprite's own animation: the last reference may be the parent's, so the sprite
    // stays until the animation is back in native code.
    m_data->keepAlive = self;
    parent->RemoveChild(self);
}

void TAnimatedSprite40::ReleaseKeepAlive()
{
    // keepAlive makes the sprite own itself until it is emptied. Moving it to a local empties the
    // field first, so the sprite is destroyed when the local ends and not in the middle of
    // changing its own member.
    std::shared_ptr<TSprite> hold = std::move(m_data->keepAlive);
}

void TAnimatedSprite40::SetName(const TSharedString& name)
{
    m_data->name = name;
}

const TAnimatedTexture40Ptr& TAnimatedSprite40::GetAnimationTexture() const
{
    return m_data->animationTexture;
}

TScript* TAnimatedSprite40::GetMainScript() const
{
    return m_data->mainScript;
}

TLuaThread* TAnimatedSprite40::GetAnimationThread() const
{
    return m_data->animationThread;
}

std::shared_ptr<TAnimatedSprite40> AsAnimatedSprite40(const TSpritePtr& sprite)
{
    // IsKindOf has confirmed the class, so the static cast needs no further check.
    if (sprite && sprite->IsKindOf(&TAnimatedSprite40::ClassId))
        return std::static_pointer_cast<TAnimatedSprite40>(sprite);
    return nullptr;
}
} // namespace TS40
