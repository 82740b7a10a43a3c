// The speech bubble's background window.
#include "characters/speechbubblebackground.h"

#include "characters/speechbubble.h"
#include "core/render/renderer.h"
#include "world/world.h"

using namespace TS50;

void TSpeechBubbleBackground::Draw()
{
    TWorld* world = TWorld::Get();
    TSpeechBubble* bubble = world ? world->GetSpeechBubble() : nullptr;
    TRenderer* renderer = GetFrontRenderer();
    if (!bubble || !renderer)
        return;
    TRender2dScope scope(renderer);
    bubble->DrawBackground();
}
