// The engine-4.0 animated sprite: a sprite whose frames a Lua animation script of its own steps through.
#pragma once

#include "core/base/clock.h"
#include "core/compat40/animatedtexture40.h"
#include "core/render/sprite.h"

#include <memory>

struct lua_State;

namespace TS50
{
class TLuaThread;
class TScript;
} // namespace TS50

namespace TS40
{
using TS50::TClockPtr;
using TS50::TSprite;
using TS50::TSpritePtr;

struct TAnimatedSprite40Data;

// Keeps content made for engine 4.0 playing: the sprite owns a Lua state prepared with the animation
// library "ganimationscript", the sprite functions and its texture's script; Play starts one of the
// script's functions as a coroutine that sets frames and waits between them, run by the application's
// task list on the sprite's clock. Sprites sharing one animated texture each keep their own frame and
// write it into the texture before every draw, measure and hit test. Main thread only.
class TAnimatedSprite40 : public TSprite
{
public:
    static void ClassId();
    TSharedString GetClassName() const override { return "TAnimatedSprite40"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TAnimatedSprite40::ClassId || TSprite::IsKindOf(id);
    }

    static std::shared_ptr<TAnimatedSprite40> Create(int32_t layer);
    explicit TAnimatedSprite40(int32_t layer);
    ~TAnimatedSprite40() override;

    void Draw(const TDrawParams& parentParams, int32_t depth) override;
    TRect GetRect(const TDrawParams& parentParams, int32_t depth) override;
    bool HitTest(const TPoint& point, const TDrawParams& parentParams, int32_t alphaThreshold,
                 int32_t depth) override;
    // An engine-4.0 animated texture also becomes the animation texture.
    void SetTexture(const TTexturePtr& texture) override;

    // Starts the named function of the script as the animation; the first play makes the script.
    void Play(const TSharedString& name);
    // Lua "Die": the animation and the script stop; the next play makes a fresh script.
    void Stop();
    // -1 shows no frame; values below are ignored. A frame past the texture's table is kept but not shown.
    void SetCurrentFrame(int32_t frame);
    int32_t GetCurrentFrame() const;
    void SetClock(const TClockPtr& clock);
    TClockPtr GetClock() const;
    // Stops (paused) or restarts 1 ms later (not paused) the animation; depth levels of animated children
    // follow (-1 all of them).
    void Pause(bool paused, int32_t depth);
    // True while the animation waits, here or within depth levels of animated children.
    bool IsPlaying(int32_t depth);
    // The animation texture of a definition; the drawn texture stays as it is.
    bool Load(const TSharedString& definitionName, const TSharedString& imageName,
              const TSharedString& maskName);
    TSharedString GetScript();
    void RemoveSprite();
    // A number from a to b - 1; a when b is not above a.
    static int Random(int a, int b);

    // Native code calls this once an animation has returned: a sprite "RemoveSprite" took out of its
    // parent from inside its own animation may be destroyed here.
    void ReleaseKeepAlive();

    void SetName(const TSharedString& name);
    const TAnimatedTexture40Ptr& GetAnimationTexture() const;
    TS50::TScript* GetMainScript() const;
    TS50::TLuaThread* GetAnimationThread() const;

private:
    void SyncFrame();
    void StartScript();
    void NewAnimationThread();
    void RegisterFunctions(lua_State* L);
    // Starts the script's function on the animation coroutine; an error is logged under the sprite's name.
    void StartAnimation(const TSharedString& function, const TSharedString& logName);

    // Lua bindings.
    int LuaWaitLuaNextFrame(lua_State* L);
    void LuaSetAlpha(float alpha);
    void LuaSetLayer(int layer, bool noSort);
    void LuaDie();
    void LuaSetCurrentFrame(int frame);
    void LuaPause(bool paused, int depth);
    bool LuaIsPlaying(int depth);

    std::unique_ptr<TAnimatedSprite40Data> m_data;
};

using TAnimatedSprite40Ptr = std::shared_ptr<TAnimatedSprite40>;

// The sprite as an engine-4.0 animated sprite when it is one, else empty.
TAnimatedSprite40Ptr AsAnimatedSprite40(const TS50::TSpritePtr& sprite);

// The Lua text of the animation library every engine-4.0 sprite runs.
extern const char* const kAnimationScriptSource;
} // namespace TS40
