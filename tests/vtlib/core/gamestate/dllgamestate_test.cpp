/*
 * Checks how game-state modules, shared libraries written in C, are found, loaded, asked and
 * unloaded. The tests compile small sources with the system's cc into a temporary program folder,
 * load them through TDllGameState and attach them to the TGameState chain. Modules report what
 * happens to them by appending words to a trace file, which stays readable after they are
 * unmapped, and dlopen tells whether a library is still in the process. Without a compiler the
 * tests that need modules are skipped.
 */
#include "core/gamestate/dllgamestate.h"
#include "support/testfolders.h"

#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/gamestate/gamestate.h"
#include "vtlib/core/files/filetestfolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace TS50;

namespace
{
// Modules append what happens to them to the file named by VT_MODULE_TRACE, which outlives them.
#define MODULE_PRELUDE                                                                                       \
    "#include \"core/gamestate/vtmodule.h\"\n"                                                               \
    "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"                                         \
    "static void Trace(const char* what) { FILE* f = fopen(getenv(\"VT_MODULE_TRACE\"), \"a\");\n"           \
    "  if (f) { fputs(what, f); fputc(' ', f); fclose(f); } }\n"

// Takes "secret", answers "module" for reads of "who", asks for a restart and says it is paused.
const char* const kGoodModule = MODULE_PRELUDE R"(
static int Set(vtGameStateModuleHandler* self, const char* key, const char* value)
{ (void)self; (void)value; Trace("set"); return strcmp(key, "secret") == 0; }
static const char* Get(vtGameStateModuleHandler* self, const char* key, const char* value)
{ (void)self; (void)value; return strcmp(key, "who") == 0 ? "module" : 0; }
static int Yes(vtGameStateModuleHandler* self) { (void)self; return 1; }
static const vtGameStateHandlerTable kTable = {0, Set, Get, Yes, 0, 0, Yes, 0};
vtGameStateModuleHandler* CreateHandler(void)
{ vtGameStateModuleHandler* h = malloc(sizeof *h); h->table = &kTable; Trace("created"); return h; }
void DestroyHandler(vtGameStateModuleHandler* h) { Trace("destroyed"); free(h); }
)";
// Its CreateHandler would leave "created" in the trace, so an empty trace proves that it was not
// called.
const char* const kNoDestroyModule = MODULE_PRELUDE R"(
vtGameStateModuleHandler* CreateHandler(void) { Trace("created"); return 0; }
)";
// Has both entry points but hands back no handler. A "destroyed" in the trace would mean that the
// null was passed on to DestroyHandler.
const char* const kNullModule = MODULE_PRELUDE R"(
vtGameStateModuleHandler* CreateHandler(void) { Trace("created"); return 0; }
void DestroyHandler(vtGameStateModuleHandler* h) { (void)h; Trace("destroyed"); }
)";

// Gives each test its own program folder, with the log and the module trace redirected into it.
class DllGameStateTest : public TFileTestFolder
{
protected:
    void SetUp() override
    {
        // The base class goes first because m_root and Path, used below, depend on its folder.
        TFileTestFolder::SetUp();
        SetLogFolder(m_root.c_str());
        setenv("VT_MODULE_TRACE", Path("trace.txt").c_str(), 1);
    }
    void TearDown() override
    {
        // The order matters: destroying the state can run a module's DestroyHandler, which opens
        // the file named by VT_MODULE_TRACE. The variable and the folder therefore have to outlast
        // the handlers.
        TGameState::Destroy();
        unsetenv("VT_MODULE_TRACE");
        SetLogFolder(static_cast<const char*>(nullptr));
        TFileTestFolder::TearDown();
    }

    // Builds a module from C source into the program folder; false when no compiler is at hand.
    bool BuildModule(const std::string& relative, const char* source)
    {
        const std::string c = Path("src.c");
        // The temporary stream is closed at the end of this statement, so the compiler started
        // below sees the complete source. One src.c serves all builds, as each overwrites it.
        std::ofstream(c) << source;
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        // Compiled as C99 with warnings as errors, so a construct in the module header that C does
        // not accept shows up as a failed build. The quotes keep paths with spaces whole.
        const std::string command = "cc -std=c99 -Wall -Werror -shared -fPIC -I'" +
                                    std::string(TS50::testsupport::SourceDir()) + "/vtlib/src' -o '" +
                                    Path(relative) + "' '" + c + "'";
        return std::system(command.c_str()) == 0;
    }
    // What the modules did, in order, and a fresh start.
    std::string TakeTrace()
    {
        // Reads as "" when no module wrote anything, and remove does not throw for a file that is
        // not there, so an empty trace needs no special case.
        const std::string text = ReadDiskFile("trace.txt");
        std::filesystem::remove(Path("trace.txt"));
        return text;
    }
    bool IsMapped(const std::string& relative)
    {
        // RTLD_NOLOAD yields a handle only for a library that is already mapped and does not load
        // it. A successful call still raises the reference count; without the dlclose below, this
        // check would itself keep the module mapped.
        void* handle = dlopen(Path(relative).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }
    std::string ReadLog()
    {
        std::ifstream in(Path("logfile.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

bool HaveCompiler()
{
    // The shell's lookup exits with 0 when cc exists, and its output is discarded.
    return std::system("command -v cc >/dev/null 2>&1") == 0;
}

// Skips without a compiler; a module that does not build is a failure (the header must stay plain C).
#define REQUIRE_MODULE(relative, source)                                                                     \
    if (!HaveCompiler())                                                                                     \
        GTEST_SKIP() << "no C compiler";                                                                     \
    ASSERT_TRUE(BuildModule(relative, source))

TEST_F(DllGameStateTest, ModuleHandlerTakesPartInTheChain)
{
    REQUIRE_MODULE("assets/portal.vtmod", kGoodModule);
    // The empty prefix makes the module known as "portal.vtmod", without the folder.
    IndexFolder("assets", "");
    TGameState* state = new TGameState();
    auto* module = new TDllGameState();
    ASSERT_TRUE(module->Load("portal.vtmod"));
    // From here the chain owns the module, which is why nothing in this test deletes it; Destroy
    // does so below.
    state->AddHandler(module);

    state->SetState("secret", "1");
    state->SetState("plain", "2");
    EXPECT_STREQ(state->GetState("who").CStr(), "module");
    EXPECT_STREQ(state->GetState("plain").CStr(), "2"); // a null answer leaves the value
    EXPECT_TRUE(state->QueryRestartMode());
    EXPECT_FALSE(state->QueryJumpToMenu()); // a null entry answers false
    EXPECT_TRUE(module->QueryPaused());
    // One "set" for each of the two writes: the module is told of "plain" too, although it takes
    // just "secret". Reads and queries leave no trace.
    EXPECT_EQ(TakeTrace(), "created set set ");

    TGameState::Destroy();
    // DestroyHandler is code inside the library, so it has to run before the library is unmapped.
    // The trace shows that it ran, and the next check that the mapping is gone.
    EXPECT_EQ(TakeTrace(), "destroyed ");
    EXPECT_FALSE(IsMapped("assets/portal.vtmod"));
}

TEST_F(DllGameStateTest, ModuleWithoutEntryPointsIsUnloaded)
{
    REQUIRE_MODULE("assets/nodestroy.vtmod", kNoDestroyModule);
    // Direct builds will do from here on, since the macro above has already left the test if there
    // is no compiler.
    ASSERT_TRUE(BuildModule("assets/null.vtmod", kNullModule));
    ASSERT_TRUE(BuildModule("assets/empty.vtmod", "int nothing = 0;"));
    IndexFolder("assets", "");

    // "CreateHandler" is never called when "DestroyHandler" is missing; a null handler is not destroyed.
    struct
    {
        const char* name;
        const char* trace;
    } cases[] = {{"nodestroy.vtmod", ""}, {"null.vtmod", "created "}, {"empty.vtmod", ""}};
    for (const auto& c : cases)
    {
        auto module = std::make_unique<TDllGameState>();
        EXPECT_FALSE(module->Load(c.name)) << c.name;
        // A failed Load does not unload at once. The library stays mapped until the TDllGameState
        // object is deleted, as the check after reset() confirms.
        EXPECT_TRUE(IsMapped(std::string("assets/") + c.name)) << c.name;
        module.reset();
        EXPECT_FALSE(IsMapped(std::string("assets/") + c.name)) << c.name;
        EXPECT_EQ(TakeTrace(), c.trace) << c.name;
    }
}

TEST_F(DllGameStateTest, OnlyLooseModulesAtTheTopOfTheAssetsFolderAreLoadable)
{
    WriteFile("assets/top.vtmod", "x");
    WriteFile("assets/Mixed.VtMod", "x");
    WriteFile("assets/backup.vtmod.bak", "x");
    WriteFile("assets/sub/deep.vtmod", "x");
    WriteFile("user/mine.vtmod", "x");
    WriteFile("outside.vtmod", "x");
    // A folder with a module's name, to show that the name alone is not enough.
    std::filesystem::create_directories(Path("assets/folder.vtmod"));
    BuildFileIndex();
    static const char bytes[] = "x";
    RegisterMemoryFile("memory.vtmod", bytes, 1);
    struct
    {
        const char* name;
        // The request may differ in case, as "TOP.VTMOD" finds top.vtmod, but the file on disk may
        // not: Mixed.VtMod is refused even when asked for in lower case. The other refusals are a
        // wrong ending, a subfolder, the user folder, paths outside assets, a memory file, a
        // missing file and a folder.
        bool loadable;
    } cases[] = {{"top.vtmod", true},         {"TOP.VTMOD", true},         {"mixed.vtmod", false},
                 {"backup.vtmod.bak", false}, {"sub/deep.vtmod", false},   {"user:mine.vtmod", false},
                 {"::outside.vtmod", false},  {"../outside.vtmod", false}, {"memory.vtmod", false},
                 {"absent.vtmod", false},     {"folder.vtmod", false}};
    for (const auto& c : cases)
        EXPECT_EQ(!GetGameStateModulePath(c.name).empty(), c.loadable) << c.name;
    // The answer is a full path with links resolved, not the virtual name.
    EXPECT_EQ(GetGameStateModulePath("top.vtmod"),
              std::filesystem::canonical(Path("assets/top.vtmod")).string());
    RegisterMemoryFile("memory.vtmod", nullptr, 0);
}

TEST_F(DllGameStateTest, StartUpInstallsModulesInNameOrderAndLogsThem)
{
    // Built before "a", so the order found in the log further down comes from sorting and not from
    // the order of creation.
    REQUIRE_MODULE("assets/b.vtmod", kGoodModule);
    ASSERT_TRUE(BuildModule("assets/a.vtmod", kGoodModule));
    ASSERT_TRUE(BuildModule("assets/c.vtmod", kNoDestroyModule));
    ASSERT_TRUE(BuildModule("assets/d.vtmod.bak", kGoodModule));
    ASSERT_TRUE(BuildModule("user/u.vtmod", kGoodModule));
    BuildFileIndex();
    TGameState* state = new TGameState();
    // Stands in for a handler that is already installed. It takes no writes, and it accounts for
    // one of the three handlers counted below.
    struct TFirst : TGameStateHandler
    {
        bool SetState(const char*, const char*) override { return false; }
    };
    state->AddHandler(new TFirst());

    // Just a and b count: c lacks DestroyHandler, d has the wrong ending and u lies in the user
    // folder.
    EXPECT_EQ(InstallGameStateModules(), 2);
    EXPECT_EQ(state->GetHandlerCount(), 3);
    const std::string log = ReadLog();
    const size_t a = log.find("Loaded game-state module a.vtmod");
    const size_t b = log.find("Loaded game-state module b.vtmod");
    // Both positions are checked first because npos is the largest size_t: a missing "b" line
    // would otherwise pass the order check.
    EXPECT_NE(a, std::string::npos);
    EXPECT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_EQ(log.find("c.vtmod"), std::string::npos);
    // This text is also the start of "d.vtmod.bak", so the backup must not be logged under its
    // full name either.
    EXPECT_EQ(log.find("d.vtmod"), std::string::npos);
    EXPECT_EQ(log.find("u.vtmod"), std::string::npos);
    // The library was opened to look for its entry points, so this shows that the failed one was
    // let go again during start-up.
    EXPECT_FALSE(IsMapped("assets/c.vtmod"));
    EXPECT_FALSE(IsMapped("assets/d.vtmod.bak"));
    EXPECT_FALSE(IsMapped("user/u.vtmod"));
    EXPECT_STREQ(state->GetState("who").CStr(), "module");

    TGameState::Destroy();
    EXPECT_FALSE(IsMapped("assets/a.vtmod"));
    EXPECT_FALSE(IsMapped("assets/b.vtmod"));
}
} // namespace
