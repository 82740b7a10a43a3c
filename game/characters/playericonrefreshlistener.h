// The player portrait's refresh listener: draws the world player's portrait again after a device reset.
#pragma once

#include "core/base/task.h"

class TPlayerIconRefreshListener : public TS50::TTask
{
public:
    bool ShouldRun(int) override { return true; }
    bool Run() override;
};
