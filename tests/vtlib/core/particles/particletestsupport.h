// Fixtures for the particle tests: a log folder, the shared-state setting reset, and scripts run in systems.
#pragma once

#include "core/base/config.h"
#include "core/particles/luaparticlesystem.h"
#include "core/script/script.h"
#include "lua.h"
#include "vtlib/core/script/scripttestsupport.h"

#include <string>
#include <vector>

namespace TS50
{
// A log folder, a clean "lpsonescript" setting and helpers that run scripts in particle systems.
class TParticleTestBase : public TScriptTestBase
{
protected:
    void SetUp() override
    {
        TScriptTestBase::SetUp();
        SetConfig("lpsonescript", "0");
    }
    void TearDown() override
    {
        SetConfig("lpsonescript", "0");
        TScriptTestBase::TearDown();
    }

    // Script lines that collect every alert in gAlerts, joined by "|".
    static std::string CollectAlerts()
    {
        return "gAlerts = '' _ALERT = function(m) gAlerts = gAlerts .. tostring(m) .. '|' end\n";
    }

    // The four floats of a channel pOut (offset 10) of one new particle after the statements ran; a
    // statement that fails leaves the sentinel -7.
    std::vector<float> InitValue(const std::string& expression)
    {
        TLuaParticleSystem system;
        const std::string text = "pOut = Allocate(4); SetNumParticles(1); pOut:Init(Color(-7, -7, -7, -7))\n"
                                 "pOut:Init(" +
                                 expression + ")\n";
        EXPECT_TRUE(system.Load(text.c_str())) << expression;
        system.CreateParticles(1);
        if (system.GetParticleCount() != 1)
            return {};
        const float* p = system.GetCollection().GetLive().front();
        return std::vector<float>(p + 10, p + 14);
    }

    static std::string Global(TLuaParticleSystem& system, const char* name)
    {
        return TScriptTestBase::Global(system.GetScript()->GetState(), name);
    }
};
} // namespace TS50
