// The speech bubble's refresh listener.
#include "characters/speechbubblerefreshlistener.h"

#include "characters/speechbubble.h"

bool TSpeechBubbleRefreshListener::Run()
{
    if (m_bubble)
        m_bubble->PreparePieces();
    return true;
}
