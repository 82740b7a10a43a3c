// The half the effect windows share: one effect made from the window's style, stepped on the modal window's
// clock.
#pragma once

#include "core/particles/fxsprite.h"
#include "core/window/window.h"

namespace TS50
{
class TFxWindowBase : public TWindow
{
public:
    ~TFxWindowBase() override;

    // Steps the effect by the modal clock's time since the last tick (nothing on the first) and asks for a
    // redraw.
    bool OnTimer() override;

    const TFxSpritePtr& GetEffect() const { return m_effect; }
    int GetLastTime() const { return m_lastTime; }

protected:
    // Style "fx": the effect file; "posx", "posy": its position. Starts the tick.
    void StartEffect(TWindowStyle& style, TFxCounters* counters);
    void StartTicking();

    TFxSpritePtr m_effect;

private:
    int m_lastTime = 0;
};
} // namespace TS50
