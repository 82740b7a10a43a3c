// Stand-in of the villagers' talk sequences until the villagers land.
#pragma once

#include "characters/charactersfake.h"

// A villager's talk sequence waiting on a speech bubble.
class TNPCTalk
{
public:
    virtual ~TNPCTalk() = default;
    // The bubble it waited on closed.
    virtual void Continue() {}
};
