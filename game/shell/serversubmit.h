// Stand-in for the score-submission window: a plain window and its registration, until the real one lands.
#pragma once

#include "shell/plainwindow.h"

namespace TS50
{
class TWindowManager;
}

class TServerSubmit : public TPlainWindow<TServerSubmit>
{
public:
    static constexpr const char* kClassName = "TServerSubmit";
    // Registers "SubmitWindow" and the Lua global "GetLuaServerSubmitSetupVars" (which sets nothing yet).
    static void Register(TS50::TWindowManager* manager);
};
