// The include boundaries of the tree: core stays free of the platform and the system, the game sees the
// engine only through core, the game's common floor includes nothing above it, and the game's areas reach
// each other only through the start-up files, and the game's Lua glue keeps to its binding files.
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
    const fs::path root(VT_SOURCE_DIR);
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

// The start-up files: the entry point, the game's callbacks, the table of window types and the
// loading-step lists. Only they include every area.
bool IsStartupFile(const std::string& file)
{
    static const std::set<std::string> startup = {
        "game/shell/main.cpp",        "game/shell/gamecallbacks.cpp", "game/shell/gamecallbacks.h",
        "game/shell/windowtypes.cpp", "game/shell/loadingsteps.cpp",  "game/shell/loadingsteps.h",
    };
    return startup.count(file) != 0;
}

// The menus of the quests and animals, which show their things through the economy's icon window.
bool IsMenuWindow(const std::string& file)
{
    for (const char* name : {"quests/questticker", "quests/questtracker", "quests/rewardwindow", "animals/pethud",
                             "animals/eggmenu", "animals/stablemenu", "animals/stablebuilding"})
        for (const char* ext : {".h", ".cpp"})
            if (file == std::string("game/") + name + ext)
                return true;
    return false;
}

// The system headers that belong behind core/base/system.h, on the platform side.
bool IsSystemHeader(const std::string& path)
{
    static const std::regex system(R"(^(unistd|pthread|semaphore|dirent|dlfcn|fcntl|sched|poll)\.h$)"
                                   R"(|^(netdb|ifaddrs)\.h$|^(sys|arpa|netinet|net|linux)/)");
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
                                               "game/quests/questcommands.cpp", "game/common/scriptstate.cpp"};
    const std::string suffix = "lua.cpp";
    return glue.count(file) != 0 ||
           (file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0);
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
        {"vtlib/src/core/render/x.cpp", "#include \"core/app/engineapp.h\"", true},
        {"vtlib/src/core/base/x.cpp", "    void* m = dlopen(name, 0);", true},
        {"vtlib/src/core/base/x.h", "    pthread_t m_id;", true},
        {"vtlib/src/core/app/x.cpp", "#include \"core/app/engineapp.h\"", false},
        {"vtlib/src/core/base/x.cpp", "#include \"core/base/system.h\"", false},
        {"vtlib/src/core/base/x.cpp", "#include <thread>", false},
        {"vtlib/src/core/base/x.cpp", "// no dlopen( here, only a comment", false},
        {"vtlib/src/core/base/x.cpp", "#include <system_error>", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CoreCrossings({{c.file, 1, c.text}}).size(), c.crossing ? 1u : 0u)
            << c.file << ": " << c.text;
}

TEST(IncludeBoundaryTest, GameSeesTheEngineOnlyThroughCoreAndAreasMeetOnlyAtStartUp)
{
    std::vector<std::string> crossings;
    for (const TLine& line : ReadSources("game"))
    {
        const std::string path = IncludedPath(line.text);
        if (path.empty())
            continue;
        if (StartsWith(path, "platform/"))
        {
            crossings.push_back(Where(line));
            continue;
        }
        if (IsStartupFile(line.file))
            continue;
        const std::string included = AreaOf("game/" + path);
        const std::string own = AreaOf(line.file);
        if (included.empty() || included == own)
            continue;
        // The shell sits above the areas: its game window ticks their HUD windows and its console drives
        // each of them.
        if (StartsWith(line.file, "game/shell/"))
            continue;
        // The world is where the areas meet: every area may reach it, and it owns and drives every object
        // of the level, so it reaches them all. The player owns his pet. The other areas come in through
        // the start-up files.
        if (included == "world" || own == "world" || (own == "characters" && included == "animals"))
            continue;
        // The item and recipe table builds on the avatar library (clothing textures) and owns the collars'
        // stat modifiers.
        if (own == "economy" && (included == "characters" || included == "animals"))
            continue;
        // The villagers' rewards and the friendship points of gifts are looked up in the item and recipe table.
        if (own == "characters" && path == "economy/economy.h")
            continue;
        // Quests pay and show the villagers' shared reward record.
        if (own == "quests" && path == "characters/rewardentry.h")
            continue;
        if ((own == "quests" || own == "animals") && IsMenuWindow(line.file) &&
            (included == "economy" || included == "characters"))
            continue;
        // Every area posts tutorial events and offers tutorial targets through the manager's hooks.
        if (included == "quests" && (path == "quests/tutorialhooks.h" || path == "common/tutorialtarget.h" ||
                                     path == "quests/tutorialmanager.h" || path == "quests/questservices.h"))
            continue;
        // The tutorial watches the whole game: its script functions query every area.
        if (own == "quests" && StartsWith(line.file, "game/quests/tutorial"))
            continue;
        // The villagers ask the quests that involve them about deliveries and talks, and queue their
        // friendship rewards on the reward scene.
        if (own == "characters" && (path == "quests/questscript.h" || path == "quests/questmanager.h" ||
                                    path == "quests/rewardscene.h"))
            continue;
        // The player crafts from the economy's recipes into the inventory; animals are animated
        // characters like the humans.
        if ((own == "characters" && included == "economy") || (own == "animals" && included == "characters"))
            continue;
        // Animals eat, wear and drop the economy's items, and a quest may choose a befriended animal's loot.
        if (own == "animals" && (included == "economy" || path == "quests/questmanager.h"))
            continue;
        crossings.push_back(Where(line));
    }
    EXPECT_TRUE(crossings.empty()) << "game includes across its boundaries:\n"
                                   << testing::PrintToString(crossings);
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
        {"game/common/x.h", "#include \"world/world.h\"", true},
        {"game/common/x.cpp", "#include \"characters/player.h\"", true},
        {"game/common/x.cpp", "  #  include \"animals/pet.h\"", true},
        {"game/common/x.cpp", "#include \"economy/economy.h\"", true},
        {"game/common/x.cpp", "#include \"quests/questmanager.h\"", true},
        {"game/common/x.cpp", "#include \"common/dialogparts.h\"", false},
        {"game/common/x.cpp", "#include \"core/window/window.h\"", false},
        {"game/common/x.cpp", "#include \"lua.h\"", false},
        {"game/common/x.cpp", "#include <string>", false},
        {"game/common/x.cpp", "// the world/world.h of the level is handed in", false},
        {"game/shell/x.cpp", "#include \"world/world.h\"", false},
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
        EXPECT_EQ(LuaCrossings({{c.file, 1, c.text}}).size(), c.crossing ? 1u : 0u) << c.file << ": " << c.text;
}
