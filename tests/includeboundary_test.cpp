// The include boundaries of the tree: core stays free of the platform and the system, the game sees the
// engine only through core, the game's common floor includes nothing above it, and the game's areas reach
// each other only through the start-up files, and the Lua glue of the game and of the engine keeps to its
// binding files.
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct TLine
{
    std::string file; // relative to the source root
    int number;
    std::string text;
};

// Every line of every source file under a folder of the source root.
std::vector<TLine> ReadSources(const std::string& folder)
{
    std::vector<TLine> lines;
    const fs::path root(TS50::testsupport::SourceDir());
    if (!fs::exists(root / folder))
        return lines;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder))
    {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string text;
        int number = 0;
        const std::string file = fs::relative(entry.path(), root).generic_string();
        while (std::getline(in, text))
            lines.push_back({file, ++number, text});
    }
    return lines;
}

// The project path an include line names ("core/app/engineapp.h"), empty for other lines.
std::string IncludedPath(const std::string& line)
{
    static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    std::smatch match;
    return std::regex_search(line, match, include) ? match[1].str() : std::string();
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Where(const TLine& line)
{
    return line.file + ":" + std::to_string(line.number) + ": " + line.text;
}

// The game's areas; each keeps its own folder.
const std::vector<std::string> kAreas = {"world", "characters", "animals", "economy", "quests"};

// The system headers that belong behind core/base/system.h, on the platform side: the POSIX and Linux
// ones, which the C and C++ standard libraries do not have (<strings.h> beside the standard <string.h>).
bool IsSystemHeader(const std::string& path)
{
    static const std::regex system(R"(^(unistd|pthread|semaphore|dirent|dlfcn|fcntl|sched|poll)\.h$)"
                                   R"(|^(netdb|ifaddrs)\.h$|^(sys|arpa|netinet|net|linux)/)"
                                   R"(|^(strings|libgen|glob|fnmatch|ftw|pwd|grp|termios|syslog|spawn)\.h$)"
                                   R"(|^(wordexp|utime|langinfo|iconv|nl_types|aio|mqueue|regex|err)\.h$)");
    return std::regex_search(path, system);
}

// The lines of core that reach out of its layer: an include of the platform, of a POSIX header, or of the
// application's headers from below the application; a call that starts code or programs; a thread type in
// a header.
std::vector<std::string> CoreCrossings(const std::vector<TLine>& lines)
{
    static const std::regex call(
        R"(\b(dlopen|dlsym|fork|vfork|exec[lv]p?e?|posix_spawnp?|system|popen)\s*\()");
    static const std::regex threadType(R"(\bpthread_\w+)");
    std::vector<std::string> crossings;
    for (const TLine& line : lines)
    {
        const std::string path = IncludedPath(line.text);
        const bool application = StartsWith(line.file, "vtlib/src/core/app/");
        if (StartsWith(path, "platform/") || StartsWith(path, "app/") || IsSystemHeader(path) ||
            (!application && StartsWith(path, "core/app/")))
        {
            crossings.push_back(Where(line));
            continue;
        }
        const std::string code = line.text.substr(0, line.text.find("//"));
        const bool header = line.file.size() > 2 && line.file.compare(line.file.size() - 2, 2, ".h") == 0;
        if (std::regex_search(code, call) || (header && std::regex_search(code, threadType)))
            crossings.push_back(Where(line));
    }
    return crossings;
}

std::string AreaOf(const std::string& path)
{
    for (const std::string& area : kAreas)
        if (StartsWith(path, "game/" + area + "/"))
            return area;
    return std::string();
}

// The lines of game/common that include something above the floor: the shell or any of the game's areas.
// The floor stands on the engine's face, the standard library and the system's libraries only.
std::vector<std::string> FloorCrossings(const std::vector<TLine>& lines)
{
    std::vector<std::string> crossings;
    for (const TLine& line : lines)
    {
        if (!StartsWith(line.file, "game/common/"))
            continue;
        const std::string path = IncludedPath(line.text);
        if (path.empty())
            continue;
        if (StartsWith(path, "shell/") || !AreaOf("game/" + path).empty())
            crossings.push_back(Where(line));
    }
    return crossings;
}
// The game's layers, lowest first: a file may include its own layer's files and those of the layers before
// it; what it needs from above is handed in through a link of its own (economy/gardenlink.h).
const std::vector<std::string> kLayers = {"common",  "world",  "characters", "economy",
                                          "animals", "quests", "shell"};

int LayerOf(const std::string& path)
{
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (StartsWith(path, kLayers[i] + "/"))
            return static_cast<int>(i);
    return -1;
}

// The lines of the game that include the platform, or a layer above their own.
std::vector<std::string> LayerCrossings(const std::vector<TLine>& lines)
{
    std::vector<std::string> crossings;
    for (const TLine& line : lines)
    {
        const std::string path = IncludedPath(line.text);
        if (path.empty())
            continue;
        const int own = StartsWith(line.file, "game/") ? LayerOf(line.file.substr(5)) : -1;
        const int included = LayerOf(path);
        if (StartsWith(path, "platform/") || (own >= 0 && included > own))
            crossings.push_back(Where(line));
    }
    return crossings;
}

// Lua's own headers, under any folder they are installed in.
bool IsLuaHeader(const std::string& path)
{
    static const std::regex lua(R"((^|/)(lua|lualib|lauxlib|luaconf|luajit)\.h(pp)?$)");
    return std::regex_search(path, lua);
}

// Where the game's Lua glue may live: a binding file ("<thing>lua.cpp", or one of the older glue files
// named for what they bind) and the game's access to the window script.
bool IsLuaGlueFile(const std::string& file)
{
    static const std::set<std::string> glue = {"game/shell/gameglobals.cpp", "game/quests/tutorialapi.cpp",
                                               "game/quests/questcommands.cpp",
                                               "game/common/scriptstate.cpp"};
    const std::string suffix = "lua.cpp";
    return glue.count(file) != 0 || (file.size() >= suffix.size() &&
                                     file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// The lines of the game that reach Lua around core/script: an include of Lua's own headers anywhere, or a
// call of the Lua C API outside the glue files.
std::vector<std::string> LuaCrossings(const std::vector<TLine>& lines)
{
    static const std::regex call(R"(\b(lua|luaL)_[a-z]\w*\s*\()");
    std::vector<std::string> crossings;
    for (const TLine& line : lines)
    {
        if (IsLuaHeader(IncludedPath(line.text)))
        {
            crossings.push_back(Where(line));
            continue;
        }
        const std::string code = line.text.substr(0, line.text.find("//"));
        if (!IsLuaGlueFile(line.file) && std::regex_search(code, call))
            crossings.push_back(Where(line));
    }
    return crossings;
}

// The engine's Lua glue outside core/script, file by file: the binding files, and the pieces that are a Lua
// face as a whole (the window script and its globals, the message values scripts carry, the style table
// reader, the particle system that compiles its effect scripts' tables). A new file reaches Lua through
// core/script, or joins this list as a binding file.
const std::set<std::string> kEngineLuaGlue = {
    "vtlib/src/core/asset/assetloaderlua.cpp",
    "vtlib/src/core/compat40/animatedsprite40globals.cpp",
    "vtlib/src/core/online/facebookinterfacelua.cpp",
    "vtlib/src/core/particles/fxspritelua.cpp",
    "vtlib/src/core/particles/luaparticlesystem.cpp",
    "vtlib/src/core/particles/luaparticlesystemglobals.cpp",
    "vtlib/src/core/particles/luaparticlesystemglobals.h",
    "vtlib/src/core/window/customcursorlua.cpp",
    "vtlib/src/core/window/luamessage.cpp",
    "vtlib/src/core/window/windowscript.cpp",
    "vtlib/src/core/window/windowscriptglobals.cpp",
    "vtlib/src/core/window/windowstyle.cpp",
};

// The lines of the engine that reach Lua around core/script: an include of Lua's own headers or a call of
// the Lua C API, outside core/script and the glue files.
std::vector<std::string> EngineLuaCrossings(const std::vector<TLine>& lines)
{
    static const std::regex call(R"(\b(lua|luaL)_[a-z]\w*\s*\()");
    std::vector<std::string> crossings;
    for (const TLine& line : lines)
    {
        if (StartsWith(line.file, "vtlib/src/core/script/") || kEngineLuaGlue.count(line.file) != 0)
            continue;
        const std::string code = line.text.substr(0, line.text.find("//"));
        if (IsLuaHeader(IncludedPath(line.text)) || std::regex_search(code, call))
            crossings.push_back(Where(line));
    }
    return crossings;
}
} // namespace

TEST(IncludeBoundaryTest, CoreIncludesNothingOfThePlatformOrTheSystemAndStartsNoCode)
{
    const std::vector<std::string> crossings = CoreCrossings(ReadSources("vtlib/src/core"));
    EXPECT_TRUE(crossings.empty()) << "core reaches out of its layer (system calls belong behind "
                                      "core/base/system.h):\n"
                                   << testing::PrintToString(crossings);
}

TEST(IncludeBoundaryTest, TheCoreCheckerFailsOnEachKindOfCrossing)
{
    struct TCase
    {
        const char* file;
        const char* text;
        bool crossing;
    };
    const TCase cases[] = {
        {"vtlib/src/core/base/x.cpp", "#include \"platform/platformdata.h\"", true},
        {"vtlib/src/core/app/x.cpp", "#include \"platform/platformmain.h\"", true},
        {"vtlib/src/core/base/x.cpp", "#include \"app/engineapp.cpp\"", true},
        {"vtlib/src/core/files/x.h", "#include <dirent.h>", true},
        {"vtlib/src/core/files/x.cpp", "  #  include <sys/stat.h>", true},
        {"vtlib/src/core/base/x.cpp", "#include <unistd.h>", true},
        {"vtlib/src/core/online/x.cpp", "#include <strings.h>", true},
        {"vtlib/src/core/files/x.cpp", "#include <libgen.h>", true},
        {"vtlib/src/core/files/x.cpp", "#include <fnmatch.h>", true},
        {"vtlib/src/core/render/x.cpp", "#include \"core/app/engineapp.h\"", true},
        {"vtlib/src/core/base/x.cpp", "    void* m = dlopen(name, 0);", true},
        {"vtlib/src/core/base/x.h", "    pthread_t m_id;", true},
        {"vtlib/src/core/app/x.cpp", "#include \"core/app/engineapp.h\"", false},
        {"vtlib/src/core/base/x.cpp", "#include \"core/base/system.h\"", false},
        {"vtlib/src/core/base/x.cpp", "#include <thread>", false},
        {"vtlib/src/core/base/x.cpp", "// no dlopen( here, only a comment", false},
        {"vtlib/src/core/base/x.cpp", "#include <system_error>", false},
        {"vtlib/src/core/base/x.cpp", "#include <cstring>", false},
        {"vtlib/src/core/base/x.cpp", "#include <string.h>", false},
        {"vtlib/src/core/base/x.cpp", "#include <regex>", false},
        {"vtlib/src/core/base/x.cpp", "#include \"core/files/strings.h\"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CoreCrossings({{c.file, 1, c.text}}).size(), c.crossing ? 1u : 0u)
            << c.file << ": " << c.text;
}

TEST(IncludeBoundaryTest, GameSeesTheEngineOnlyThroughCoreAndItsAreasStandInLayers)
{
    const std::vector<std::string> crossings = LayerCrossings(ReadSources("game"));
    EXPECT_TRUE(crossings.empty()) << "game includes against its layers (reach up through a link instead):\n"
                                   << testing::PrintToString(crossings);
}

TEST(IncludeBoundaryTest, TheLayerCheckerFailsOnEachIncludeRunningUp)
{
    struct TCase
    {
        const char* file;
        const char* text;
        bool crossing;
    };
    const TCase cases[] = {
        {"game/world/x.cpp", "#include \"characters/player.h\"", true},
        {"game/characters/x.h", "#include \"economy/inventory.h\"", true},
        {"game/economy/x.cpp", "#include \"animals/pet.h\"", true},
        {"game/animals/x.cpp", "#include \"quests/questmanager.h\"", true},
        {"game/quests/x.cpp", "#include \"shell/game.h\"", true},
        {"game/common/x.cpp", "  #  include \"world/tileengine.h\"", true},
        {"game/world/x.cpp", "#include \"shell/world.h\"", true},
        {"game/shell/x.cpp", "#include \"platform/platformdata.h\"", true},
        {"game/quests/x.cpp", "#include \"animals/pet.h\"", false},
        {"game/animals/x.cpp", "#include \"economy/inventory.h\"", false},
        {"game/economy/x.cpp", "#include \"characters/player.h\"", false},
        {"game/characters/x.cpp", "#include \"world/tileengine.h\"", false},
        {"game/world/x.cpp", "#include \"common/usersettings.h\"", false},
        {"game/shell/x.cpp", "#include \"quests/questmanager.h\"", false},
        {"game/economy/x.cpp", "#include \"core/window/window.h\"", false},
        {"game/economy/x.cpp", "// animals/pet.h hands its food in through the link", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LayerCrossings({{c.file, 1, c.text}}).size(), c.crossing ? 1u : 0u)
            << c.file << ": " << c.text;
}

TEST(IncludeBoundaryTest, TheCommonFloorIncludesNothingAboveIt)
{
    const std::vector<std::string> crossings = FloorCrossings(ReadSources("game/common"));
    EXPECT_TRUE(crossings.empty()) << "game/common includes a piece above the floor (hand it in through an "
                                      "interface instead):\n"
                                   << testing::PrintToString(crossings);
}

TEST(IncludeBoundaryTest, TheFloorCheckerFailsOnEachCrossingUpward)
{
    struct TCase
    {
        const char* file;
        const char* text;
        bool crossing;
    };
    const TCase cases[] = {
        {"game/common/x.cpp", "#include \"shell/game.h\"", true},
        {"game/common/x.h", "#include \"world/tileengine.h\"", true},
        {"game/common/x.cpp", "#include \"characters/player.h\"", true},
        {"game/common/x.cpp", "  #  include \"animals/pet.h\"", true},
        {"game/common/x.cpp", "#include \"economy/economy.h\"", true},
        {"game/common/x.cpp", "#include \"quests/questmanager.h\"", true},
        {"game/common/x.cpp", "#include \"common/dialogparts.h\"", false},
        {"game/common/x.cpp", "#include \"core/window/window.h\"", false},
        {"game/common/x.cpp", "#include \"lua.h\"", false},
        {"game/common/x.cpp", "#include <string>", false},
        {"game/common/x.cpp", "// the world/tileengine.h of the level is handed in", false},
        {"game/shell/x.cpp", "#include \"world/tileengine.h\"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FloorCrossings({{c.file, 1, c.text}}).size(), c.crossing ? 1u : 0u)
            << c.file << ": " << c.text;
}

TEST(IncludeBoundaryTest, TheGameReachesLuaOnlyThroughCoreScriptAndItsBindingFiles)
{
    const std::vector<std::string> crossings = LuaCrossings(ReadSources("game"));
    EXPECT_TRUE(crossings.empty()) << "game reaches Lua around core/script (include core/script headers, and "
                                      "keep Lua calls in the <thing>lua.cpp binding files):\n"
                                   << testing::PrintToString(crossings);
}

TEST(IncludeBoundaryTest, TheLuaCheckerFailsOnLuaHeadersAndOnCallsOutsideTheGlue)
{
    struct TCase
    {
        const char* file;
        const char* text;
        bool crossing;
    };
    const TCase cases[] = {
        {"game/shell/x.cpp", "#include \"lua.h\"", true},
        {"game/shell/xlua.cpp", "#include \"lualib.h\"", true},
        {"game/characters/x.h", "  #  include <lauxlib.h>", true},
        {"game/common/x.cpp", "#include <luajit-2.1/lua.h>", true},
        {"game/economy/x.cpp", "    lua_pushnil(L);", true},
        {"game/animals/x.cpp", "    luaL_checkinteger(L, 1);", true},
        {"game/economy/xlua.cpp", "    lua_pushnil(L);", false},
        {"game/quests/tutorialapi.cpp", "    lua_pushnumber(L, 1);", false},
        {"game/economy/x.cpp", "#include \"core/script/luabind.h\"", false},
        {"game/economy/x.cpp", "    lua_State* L = GetWindowScriptState();", false},
        {"game/economy/x.cpp", "// lua_pushnil( is a call of the glue only", false},
        {"game/shell/x.cpp", "    m_text = LookUp(\"lua_crash\");", false},
        {"game/shell/x.cpp", "#include \"shell/fxmanagerlua.h\"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LuaCrossings({{c.file, 1, c.text}}).size(), c.crossing ? 1u : 0u)
            << c.file << ": " << c.text;
}

TEST(IncludeBoundaryTest, TheEngineReachesLuaOnlyThroughCoreScriptAndItsGlueFiles)
{
    const std::vector<std::string> crossings = EngineLuaCrossings(ReadSources("vtlib/src"));
    EXPECT_TRUE(crossings.empty()) << "the engine reaches Lua around core/script (call core/script, or keep "
                                      "the Lua calls in a binding file of the listed glue):\n"
                                   << testing::PrintToString(crossings);
    // A glue file that is gone leaves the list.
    const std::string root = TS50::testsupport::SourceDir();
    for (const std::string& file : kEngineLuaGlue)
        EXPECT_TRUE(fs::exists(fs::path(root) / file)) << file << " is gone: take it off the glue list";
}

TEST(IncludeBoundaryTest, TheEngineLuaCheckerAdmitsOnlyCoreScriptAndTheListedGlue)
{
    struct TCase
    {
        const char* file;
        const char* text;
        bool crossing;
    };
    const TCase cases[] = {
        {"vtlib/src/core/window/button.cpp", "#include \"lua.h\"", true},
        {"vtlib/src/core/window/windowstyle.h", "#include \"lua.h\"", true},
        {"vtlib/src/core/online/x.cpp", "  #  include <lauxlib.h>", true},
        {"vtlib/src/platform/x.cpp", "#include <luajit-2.1/lualib.h>", true},
        {"vtlib/src/core/asset/assetloader.cpp", "    lua_pcall(L, 0, 0, 0);", true},
        {"vtlib/src/core/window/x.cpp", "    luaL_checkstring(L, 1);", true},
        // A binding file is admitted by name, never by the look of its name.
        {"vtlib/src/core/window/buttonlua.cpp", "    lua_pushnil(L);", true},
        {"vtlib/src/core/script/x.cpp", "#include \"lua.h\"", false},
        {"vtlib/src/core/script/x.cpp", "    lua_pushnil(L);", false},
        {"vtlib/src/core/window/customcursorlua.cpp", "    luaL_optinteger(L, 2, 0);", false},
        {"vtlib/src/core/particles/luaparticlesystemglobals.h", "#include \"lua.h\"", false},
        {"vtlib/src/core/window/button.cpp", "#include \"core/script/luastate.h\"", false},
        {"vtlib/src/core/window/x.h", "    int LuaGetField(lua_State* L);", false},
        {"vtlib/src/core/window/x.cpp", "// lua_setglobal( belongs to the glue", false},
        {"vtlib/src/core/window/x.cpp", "    BindLuaGlobal(L, \"SetTopModalOnly\", this, &T::F);", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EngineLuaCrossings({{c.file, 1, c.text}}).size(), c.crossing ? 1u : 0u)
            << c.file << ": " << c.text;
}
