// The speech bubble's background window.
#include "characters/speechbubblebackground.h"

#include "characters/characterlink.h"
#include "characters/speechbubble.h"
#include "core/render/renderer.h"

using namespace TS50;

// Draws the world's open speech bubble, fetched anew through the character link at each draw,
// inside a 2D scope; without a bubble or renderer it draws nothing.
void TSpeechBubbleBackground::Draw()
{
    ICharacterLink* link = GetCharacterLink();
    TSpeechBubble* bubble = link ? link->GetSpeechBubble() : nullptr;
    TRenderer* renderer = GetFrontRenderer();
    if (!bubble || !renderer)
        return;
    TRender2dScope scope(renderer);
    bubble->DrawBackground();
}
