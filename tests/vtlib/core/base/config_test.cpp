/*
 * Exercises the global key and value settings, the XML file that fills them and the developer
 * switch derived from them. Storing a cheat code or an encryption key recomputes that switch, and
 * loading a file stores its elements and then runs the same check. The settings, the change hook
 * and the current folder are shared by the whole process, so the fixtures reset or restore them.
 * File tests run inside a temporary folder that takes the place of the program folder.
 */
#include "core/base/config.h"

#include "core/base/cipher.h"
#include "core/base/sharedstring.h"
#include "core/base/thread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace TS50;
namespace fs = std::filesystem;

namespace
{
// Passed as the default on each lookup, so a missing key can be told apart from one stored with an
// empty value.
const char kAbsent[] = "<absent>";

std::string Get(const char* key)
{
    return GetConfig(key, kAbsent).CStr();
}

// Global because the hook is a plain function with no object to write into; SetUp empties it for
// each test.
std::vector<std::pair<std::string, std::string>> g_hookCalls;

void RecordHook(const TSharedString& key, const TSharedString& value)
{
    g_hookCalls.emplace_back(key.CStr(), value.CStr());
}

class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearConfig();
        g_hookCalls.clear();
    }
    void TearDown() override
    {
        // The hook is removed before the settings are cleared, so it hears nothing of the cleanup
        // and does not stay installed for later tests.
        SetConfigChangedHook(nullptr);
        ClearConfig();
    }
};

// A temporary program folder that is the current folder while the test runs.
class SettingsFileTest : public ConfigTest
{
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        m_oldFolder = fs::current_path();
        // mkdtemp writes the generated name over the X characters, so the pattern must be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/vt_settings_XXXXXX";
        m_folder = mkdtemp(pattern);
        fs::create_directories(m_folder / "assets");
        // Paths starting with "::" are looked up from here, so the tests read the file written
        // below and no real settings.
        fs::current_path(m_folder);
    }
    void TearDown() override
    {
        // Leaves the folder before deleting it, so the process does not go on with a current
        // folder that is gone.
        fs::current_path(m_oldFolder);
        std::error_code error;
        // The error argument keeps a failed removal from throwing out of TearDown.
        fs::remove_all(m_folder, error);
        ConfigTest::TearDown();
    }
    void WriteSettings(const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test loads it.
        std::ofstream(m_folder / "assets" / "settings.xml", std::ios::binary) << text;
    }

    fs::path m_oldFolder;
    fs::path m_folder;
};
} // namespace

TEST_F(ConfigTest, GetConfigAnswersTheDefaultAndNeverInserts)
{
    EXPECT_STREQ(GetConfig("windowtitle", "Tessera Application").CStr(), "Tessera Application");
    // The lookup above returned its own default; had it stored that value, this one would find it.
    EXPECT_EQ(Get("windowtitle"), kAbsent);
    SetConfig("windowtitle", "Glen");
    SetConfig("windowtitle", "Glen 2");
    EXPECT_EQ(Get("windowtitle"), "Glen 2");
    SetConfig("empty", "");
    EXPECT_EQ(Get("empty"), ""); // stored, though empty
}

// The value is read as a number that may have leading blanks and trailing text, and anything but
// zero is on. So "7up" is on through its 7 and "-1" is on too, while "yes" has no number and
// counts as 0.
TEST_F(ConfigTest, IsEnabledReadsTheLeadingInteger)
{
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"2", true},    {"-1", true}, {" 1", true},  {"7up", true},
        {"0", false}, {"yes", false}, {"", false},  {"00", false}, {"-", false},
    };
    for (const auto& c : cases)
    {
        SetConfig("switch", c.first);
        EXPECT_EQ(IsEnabled("switch"), c.second) << '"' << c.first << '"';
    }
    EXPECT_FALSE(IsEnabled("neverstored"));
    EXPECT_EQ(Get("neverstored"), kAbsent);
}

// The mode is "1" only if the cheat code, deciphered with the encryption key, gives the computer
// id. Storing the code or the key triggers the check, so whichever of them comes last settles it.
TEST_F(ConfigTest, CheatModeFollowsCodeKeyAndComputerInEitherOrder)
{
    const char key[] = "Pk7wQn2xRt5y";
    TStringCipher cipher(key);
    const TSharedString code = cipher.EncryptString("PC-4711");

    SetConfig("computerid", "PC-4711");
    SetConfig("cheatcode", code);
    // The code is already right, but without its key it cannot decipher to the computer id.
    EXPECT_EQ(Get("cheatmode"), "0"); // no key yet
    SetConfig("encryptionkey", key);
    EXPECT_EQ(Get("cheatmode"), "1");

    ClearConfig();
    SetConfig("computerid", "PC-4711");
    SetConfig("encryptionkey", key);
    EXPECT_EQ(Get("cheatmode"), "0");
    SetConfig("cheatcode", code);
    EXPECT_EQ(Get("cheatmode"), "1");

    // Another key, or a code made for another computer, locks developer mode again.
    SetConfig("encryptionkey", "Zz0aBb1cCc2d");
    EXPECT_EQ(Get("cheatmode"), "0");
    SetConfig("encryptionkey", key);
    SetConfig("cheatcode", cipher.EncryptString("PC-0815"));
    EXPECT_EQ(Get("cheatmode"), "0");
    // A damaged code is simply wrong.
    SetConfig("cheatcode", "not base64 at all!");
    EXPECT_EQ(Get("cheatmode"), "0");
}

TEST_F(ConfigTest, CheatModeIsNotRecomputedForTheComputerId)
{
    const char key[] = "Pk7wQn2xRt5y";
    SetConfig("encryptionkey", key);
    SetConfig("cheatcode", TStringCipher(key).EncryptString("PC-1"));
    // The code deciphers to PC-1, but no computer id is stored yet to match it.
    EXPECT_EQ(Get("cheatmode"), "0");
    SetConfig("computerid", "PC-1");
    // Storing the id does not trigger the check, so the mode keeps its old value until the code or
    // key is stored again or UpdateCheatMode is called. Code that sets the id last has to make
    // that call.
    EXPECT_EQ(Get("cheatmode"), "0");
    UpdateCheatMode();
    EXPECT_EQ(Get("cheatmode"), "1");
}

// An empty code with an empty key does not unlock the mode, even though there is no computer id to
// contradict it.
TEST_F(ConfigTest, UpdateCheatModeCreatesItsKeysEmpty)
{
    UpdateCheatMode();
    EXPECT_EQ(Get("cheatcode"), "");
    EXPECT_EQ(Get("encryptionkey"), "");
    EXPECT_EQ(Get("cheatmode"), "0");
}

// Storing the encryption key also writes the cheat mode, yet the hook hears only of the two direct
// stores. The last check shows that the mode was written all the same.
TEST_F(ConfigTest, HookHearsEveryStoreButNotCheatMode)
{
    SetConfigChangedHook(RecordHook);
    SetConfig("memorymax", "100000000");
    SetConfig("encryptionkey", "Pk7wQn2xRt5y");
    const std::vector<std::pair<std::string, std::string>> expected = {{"memorymax", "100000000"},
                                                                       {"encryptionkey", "Pk7wQn2xRt5y"}};
    EXPECT_EQ(g_hookCalls, expected);
    EXPECT_EQ(Get("cheatmode"), "0");
}

TEST_F(SettingsFileTest, ChildrenOfTheRootBecomeSettings)
{
    WriteSettings("<?xml version=\"1.0\"?>\n"
                  "<settings version=\"3\">\n"
                  "  <windowtitle>Thistle Test</windowtitle>\n"
                  "  <nojit>1</nojit>\n"
                  "  <publisher>First</publisher>\n"
                  "  <publisher>Second</publisher>\n"
                  "  <gfxnull/>\n"
                  "  <internalname mode=\"x\">Inner<deeper>below</deeper></internalname>\n"
                  "</settings>\n");
    LoadSettingsFile("::assets/settings.xml");
    EXPECT_EQ(Get("windowtitle"), "Thistle Test");
    EXPECT_TRUE(IsEnabled("nojit"));
    // Elements are stored in file order, so the later of two with the same name wins.
    EXPECT_EQ(Get("publisher"), "Second");
    EXPECT_EQ(Get("gfxnull"), "");
    // Only the text directly inside the child counts. Nested elements, attributes and the name of
    // the root do not become settings.
    EXPECT_EQ(Get("internalname"), "Inner");
    EXPECT_EQ(Get("deeper"), kAbsent);
    EXPECT_EQ(Get("settings"), kAbsent);
    EXPECT_EQ(Get("version"), kAbsent);
    EXPECT_EQ(Get("mode"), kAbsent);
    // The cheat-mode check ran, creating its keys empty.
    EXPECT_STREQ(GetConfig("cheatcode", "anything").CStr(), "");
    EXPECT_EQ(Get("cheatmode"), "0");
}

TEST_F(SettingsFileTest, EmptyElementLeavesTheSwitchOff)
{
    WriteSettings("<settings><nojit></nojit></settings>");
    LoadSettingsFile("::assets/settings.xml");
    // An empty element is stored as an empty value, so the key exists but reads as off.
    EXPECT_EQ(Get("nojit"), "");
    EXPECT_FALSE(IsEnabled("nojit"));
    SetConfig("nojit", "1"); // the game's fixed settings win over the file
    EXPECT_TRUE(IsEnabled("nojit"));
}

TEST_F(SettingsFileTest, FileCanUnlockCheatMode)
{
    const char key[] = "Pk7wQn2xRt5y";
    // Has to be stored before loading, because a later store of the id would not run the check
    // again.
    SetConfig("computerid", "PC-9");
    WriteSettings(std::string("<settings><cheatcode>") + TStringCipher(key).EncryptString("PC-9").CStr() +
                  "</cheatcode><encryptionkey>" + key + "</encryptionkey></settings>");
    LoadSettingsFile("::assets/settings.xml");
    EXPECT_EQ(Get("cheatmode"), "1");
}

TEST_F(SettingsFileTest, DeeplyNestedFileIsRefusedWithAReasonForTheLog)
{
    // TinyXML would overflow the stack on this before the log exists.
    std::string deep = "<settings><windowtitle>x</windowtitle>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    WriteSettings(deep);
    // Empties any message left by an earlier load, so the text below can only come from this one.
    TakeSettingsFileProblem();
    LoadSettingsFile("::assets/settings.xml");
    // The title stands before the deep nesting, yet it is not stored: a refused file contributes
    // nothing.
    EXPECT_EQ(Get("windowtitle"), kAbsent);
    EXPECT_EQ(std::string(TakeSettingsFileProblem().CStr()),
              "Settings file ::assets/settings.xml could not be read: elements nested more than 256 deep");
    EXPECT_TRUE(TakeSettingsFileProblem().IsEmpty()); // taken once

    WriteSettings("<settings><windowtitle>x</settings>");
    LoadSettingsFile("::assets/settings.xml");
    // The rest of the message describes the syntax fault, so only the fixed beginning is compared.
    EXPECT_NE(std::string(TakeSettingsFileProblem().CStr()).find("settings.xml could not be read: "),
              std::string::npos);
    LoadSettingsFile("::assets/missing.xml"); // an absent file is no fault
    EXPECT_TRUE(TakeSettingsFileProblem().IsEmpty());
}

// A file is stored completely or not at all. A missing end tag, plain text and an empty file each
// leave the settings as they were, without the keys that a successful load creates.
TEST_F(SettingsFileTest, BadFilesStoreNothing)
{
    const char* bad[] = {"<settings><windowtitle>x</settings>", "not xml at all", "", "<settings>"};
    for (const char* text : bad)
    {
        // Needed in each round, since a value stored by one bad file would otherwise be blamed on
        // the next.
        ClearConfig();
        WriteSettings(text);
        LoadSettingsFile("::assets/settings.xml");
        EXPECT_EQ(Get("windowtitle"), kAbsent) << text;
        EXPECT_EQ(Get("cheatcode"), kAbsent) << text; // not even the cheat-mode check ran
    }
    ClearConfig();
    LoadSettingsFile("::assets/missing.xml");
    EXPECT_EQ(Get("cheatmode"), kAbsent);

    // A root without children stores only what the cheat-mode check creates.
    WriteSettings("<settings/>");
    LoadSettingsFile("::assets/settings.xml");
    EXPECT_EQ(Get("cheatmode"), "0");
    EXPECT_EQ(Get("windowtitle"), kAbsent);
}

TEST_F(SettingsFileTest, LoadEngineSettingsSetsTheProgramPaths)
{
    // Taken before the call below, which changes the current folder.
    const std::string startFolder = fs::current_path().string();
    WriteSettings("<settings><windowtitle>From the start folder</windowtitle></settings>");
    // LoadEngineSettings registers the calling thread; the test thread keeps its engine number afterwards.
    void* const threadNumber = GetThreadNumberSlot().GetValue();
    LoadEngineSettings();
    // Puts the saved number back, so later tests in this process see the thread as it was.
    GetThreadNumberSlot().SetValue(threadNumber);
    const std::string exePath = Get("exepath");
    const std::string programDir = Get("programdir");
    // On Linux this link names the running executable, which gives an answer independent of the
    // code under test.
    EXPECT_EQ(exePath, fs::read_symlink("/proc/self/exe").string());
    // The next line reads the last character, which an empty string does not have.
    ASSERT_FALSE(programDir.empty());
    EXPECT_EQ(programDir.back(), '/');
    EXPECT_EQ(exePath.compare(0, programDir.size(), programDir), 0);
    // With the check above, this proves that the program folder is the one directly holding the
    // executable: /a/b/run must give /a/b/, not /a/.
    EXPECT_EQ(exePath.find('/', programDir.size()), std::string::npos);
    // The folder the process started in is recorded even though the current folder then moves to
    // the program folder.
    EXPECT_EQ(Get("startupdir"), startFolder);
    EXPECT_EQ(fs::current_path().string() + "/", programDir);
    // The settings file is read from the program folder, not from the folder the process started in.
    EXPECT_EQ(Get("windowtitle"), kAbsent);
}
