// The 3D test fixtures: text descriptions under data/, written into P3D files by the p3dwrite tool.
#pragma once

#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TS50
{
namespace p3dtest
{
// The bytes p3dwrite makes of a description file (a path below the source folder).
inline std::string WriteP3d(const std::string& description)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vt_p3d_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string out = (folder / "written.p3d").string();
    const std::string command = std::string(TS50::testsupport::BuildDir()) + "/tools/p3dwrite/p3dwrite " +
                                TS50::testsupport::SourceDir() + "/" + description + " " + out;
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(out, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return bytes.str();
}

// The bytes of the fixture written from tests/vtlib/core/p3d/data/<name>.txt.
inline std::string P3dFixture(const std::string& name)
{
    return WriteP3d("tests/vtlib/core/p3d/data/" + name + ".txt");
}
} // namespace p3dtest
} // namespace TS50
