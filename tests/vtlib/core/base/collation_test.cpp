/*
 * Covers text comparison through an optional shared module that can take over from the built-in
 * byte order. One group of tests compiles small C modules into a scratch folder and checks where
 * the loader looks and what it accepts. The other installs a handler directly and follows a
 * comparison through the string class and the free function. The installed handler is global, so
 * the test that swaps it must put the earlier one back.
 */
#include "core/base/collation.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;

namespace
{
namespace fs = std::filesystem;

// A scratch program folder; modules are compiled into it from a few lines of C.
class CollationModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process number and the test name make the folder unique, so tests running side by
        // side do not delete each other's modules.
        m_folder =
            fs::temp_directory_path() / ("vt_collation_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder / "assets");
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Builds a shared object from C source; false when no compiler is at hand.
    bool BuildModule(const fs::path& target, const std::string& source)
    {
        const fs::path c = m_folder / "module.c";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the compiler reads it.
        std::ofstream(c) << source;
        const std::string command =
            "cc -shared -fPIC -o '" + target.string() + "' '" + c.string() + "' > /dev/null 2>&1";
        // Output is discarded and a missing compiler only gives a nonzero status, which lets the
        // caller skip its test instead of failing it.
        return std::system(command.c_str()) == 0 && fs::exists(target);
    }

    // Load joins the folder and the module name as they stand, so the closing slash has to be
    // supplied here.
    std::string Folder() const { return m_folder.string() + "/"; }

    fs::path m_folder;
};

// Reverses byte order, so that a module's answer is told apart from the built-in comparison.
const char* kReversingModule = "#include <string.h>\n"
                               "int vtCollate(const char* a, const char* b) { return strcmp(b, a); }\n";

// Counts how often the installed handler is asked; a test must reset it before it counts.
int gCalls = 0;
int ConstantCollate(const char*, const char*)
{
    ++gCalls;
    return -5;
}
} // namespace

TEST_F(CollationModule, MissingModuleLoadsNothing)
{
    EXPECT_EQ(nullptr, TDllCollateHandler::Load(Folder().c_str()));
    // A null folder is accepted and simply finds nothing.
    EXPECT_EQ(nullptr, TDllCollateHandler::Load(nullptr));
}

TEST_F(CollationModule, ModuleInTheAssetsSubfolderIsFoundAndUsed)
{
    if (!BuildModule(m_folder / "assets" / kCollateModuleName, kReversingModule))
        GTEST_SKIP() << "no C compiler to build a test module";
    auto handler = TDllCollateHandler::Load(Folder().c_str());
    // The handler is dereferenced below, so the test has to end here if loading failed.
    ASSERT_NE(nullptr, handler);
    EXPECT_TRUE(handler->HoldsModule());
    EXPECT_GT(handler->Compare("a", "b"), 0);

    // Moving hands the module over: the old handler holds none and calls every pair equal, while
    // the new one still answers in reversed order.
    TDllCollateHandler moved(std::move(*handler));
    EXPECT_FALSE(handler->HoldsModule());
    EXPECT_EQ(0, handler->Compare("a", "b"));
    EXPECT_LT(moved.Compare("b", "a"), 0);
}

TEST_F(CollationModule, OnlyAbsoluteFoldersAreSearched)
{
    if (!BuildModule(m_folder / kCollateModuleName, kReversingModule))
        GTEST_SKIP() << "no C compiler to build a test module";
    EXPECT_NE(nullptr, TDllCollateHandler::Load(Folder().c_str()));
    const fs::path before = fs::current_path();
    // Makes the folder with the module the current one, so "./" and the empty name would find it
    // if relative folders were searched. The earlier folder is restored before TearDown deletes
    // this one.
    fs::current_path(m_folder);
    EXPECT_EQ(nullptr, TDllCollateHandler::Load("./"));
    EXPECT_EQ(nullptr, TDllCollateHandler::Load(""));
    fs::current_path(before);
    // Without the closing slash the name would run into the folder's.
    EXPECT_EQ(nullptr, TDllCollateHandler::Load(m_folder.string().c_str()));
}

// The file loads as a shared object but lacks the function that compares, so Load gives no handler
// instead of one that cannot answer.
TEST_F(CollationModule, ModuleWithoutTheEntryIsRefused)
{
    if (!BuildModule(m_folder / kCollateModuleName, "int somethingElse(void) { return 1; }\n"))
        GTEST_SKIP() << "no C compiler to build a test module";
    EXPECT_EQ(nullptr, TDllCollateHandler::Load(Folder().c_str()));
}

TEST(Collation, ProgramFolderIsAbsoluteAndEndsInASlash)
{
    const std::string folder = GetProgramFolder().CStr();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.front());
    EXPECT_EQ('/', folder.back());
}

TEST(Collation, HandlerDecidesEveryComparisonWhateverTheCaseFlag)
{
    // No module ships with the program: byte order.
    EXPECT_LT(TSharedString("B").Compare("a"), 0);
    // The handler gets a function and no module, so no file is needed. The previous handler is
    // kept to be put back at the end.
    auto previous = ReplaceCollateHandler(std::make_unique<TDllCollateHandler>(nullptr, &ConstantCollate));
    gCalls = 0;
    // The string class reduces the handler's -5 to its sign, while CompareText below passes the
    // number on unchanged.
    EXPECT_EQ(-1, TSharedString("B").Compare("a"));
    // Even equal texts go to the handler, whose answer stands; an equality shortcut would return 0
    // and lower the call count.
    EXPECT_EQ(-1, TSharedString("a").Compare("a", kFindIgnoreCase));
    EXPECT_EQ(-5, CompareText("z", "a", true));
    EXPECT_EQ(3, gCalls);
    ReplaceCollateHandler(std::move(previous));
    // With the earlier handler back, case is ignored again, so "B" sorts after "a", while in byte
    // order it comes before it.
    EXPECT_GT(TSharedString("B").Compare("a", kFindIgnoreCase), 0);
}
