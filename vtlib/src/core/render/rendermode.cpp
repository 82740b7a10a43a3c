// Render modes of the default 2D effect: which colour and alpha writes they select.
#include "core/render/rendermode.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/render/renderer.h"

namespace TS50
{
// Looks a mode up in two seven-entry tables and stores the resulting colour and alpha switches on
// the renderer's default 2D effect; the wrapper below does this before it asks the renderer to
// begin a target.
void SetRenderMode(TRenderer* renderer, int32_t mode)
{
    static const bool kColour[7] = {true, true, true, true, false, true, true};
    static const bool kAlpha[7] = {true, true, false, true, true, false, false};
    bool colour = true, alpha = true;
    // Keeps the index inside both tables: mode 7 or -1 is logged and leaves both switches true.
    if (mode >= 0 && mode <= 6)
    {
        colour = kColour[mode];
        alpha = kAlpha[mode];
    }
    else
        LogMessage(FormatString("Unknown TRenderer mode %x", mode));
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    effect->SetColorWrite(colour);
    effect->SetAlphaWrite(alpha);
}

bool TRenderer_BeginRenderTarget(TRenderer* renderer, int32_t mode, const TTexturePtr& texture)
{
    // The effect keeps the new switches even when the target is then refused.
    SetRenderMode(renderer, mode);
    const bool begun = renderer->BeginRenderTarget(texture);
    if (!begun)
        LogMessage("TRenderer_BeginRenderTarget failed");
    return begun;
}
} // namespace TS50
