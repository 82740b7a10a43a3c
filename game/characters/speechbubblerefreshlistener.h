// The speech bubble's refresh listener: prepares its pieces again after the device is reset.
#pragma once

#include "core/base/task.h"

class TSpeechBubble;

class TSpeechBubbleRefreshListener : public TS50::TTask
{
public:
    explicit TSpeechBubbleRefreshListener(TSpeechBubble* bubble) : m_bubble(bubble) {}
    bool Run() override;

private:
    TSpeechBubble* m_bubble;
};
