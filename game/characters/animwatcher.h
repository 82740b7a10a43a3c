// The interface of objects told when the player's queued action for them has finished.
#pragma once

class IAnimWatcher
{
public:
    virtual ~IAnimWatcher() = default;
    virtual void OnAnimDone() = 0;
};
