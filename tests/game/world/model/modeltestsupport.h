// The game model tests' helpers: vt3d fixtures written by vt3dtool from descriptions under data/.
#pragma once

#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace modeltest
{
// The bytes vt3dtool writes from tests/game/world/model/data/<name>.txt.
inline std::string Vt3dFixture(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vt_vt3d_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string out = (folder / (name + ".p3d")).string();
    const std::string command = std::string(TS50::testsupport::BuildDir()) + "/tools/vt3dtool/vt3dtool " +
                                TS50::testsupport::SourceDir() + "/tests/game/world/model/data/" + name +
                                ".txt " + out;
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(out, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes.str();
}
} // namespace modeltest
