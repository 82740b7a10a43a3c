// The hiscore client against the local test server and the test module: requests, replies, documents, file.
#include "core/base/buildsecrets.h"
#include "core/base/cipher.h"
#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/online/vthiscores.h"
#include "support/hiscorefile.h"
#include "support/httpstub.h"
#include "support/logcapture.h"
#include "support/programfolder.h"
#include "support/testfolders.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace TS50;
using namespace TS50::testsupport;

namespace
{
// The space before the closing mark counts, since documents are compared byte for byte.
const char kDeclaration[] = "<?xml version=\"1.0\" ?>\n";

// With encrypt false it turns the bytes back. With asText the enciphered side is Base64 text, as
// it travels in a form field.
std::string Cipher(const std::string& bytes, bool encrypt, bool asText)
{
    return HiscoreCipher(bytes, encrypt, asText);
}

std::string MakeSavedFile(const std::string& text)
{
    return MakeHiscoreFile(text);
}

std::string ReadSavedText(const std::string& bytes)
{
    return ReadHiscoreFile(bytes);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Ann has two unsent rows, g1 and g2, and Bob has g3. Of Ann's medals m1 counts per game and is
// unsent, while m2 counts per type, belongs to the second mode and is already marked as sent. The
// tests rely on each of these differences.
const char kSavedState[] =
    "<?xml version=\"1.0\" ?>\n"
    "<user player=\"Ann\" name=\"ann_acc\" pass=\"pw1\" />\n"
    "<score name=\"tessera_gamemode1\">\n"
    "    <row rank=\"1\" score=\"120\" submit=\"0\" guid=\"g1\" name=\"Ann\" gameData=\"d1\" "
    "version=\"1.0.0.1\" />\n"
    "    <row rank=\"2\" score=\"90\" submit=\"0\" guid=\"g2\" name=\"Ann\" />\n"
    "    <row rank=\"3\" score=\"50\" submit=\"0\" guid=\"g3\" name=\"Bob\" />\n"
    "</score>\n"
    "<medals user=\"Ann\">\n"
    "    <medal medalname=\"m1\" type=\"game\" mode=\"tessera_gamemode1\" gameData=\"\" "
    "submit=\"0\" />\n"
    "    <medal medalname=\"m2\" type=\"type\" mode=\"tessera_gamemode2\" gameData=\"x\" "
    "submit=\"1\" />\n"
    "</medals>\n";

class HiscoresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_stub.IsRunning());
        m_folder.Enter();
        // The file index is shared by the whole process and could still name files of an earlier
        // test's folder.
        ClearFileIndex();
        std::filesystem::create_directories(m_folder.Path("user"));
        SetFolderRoots(m_folder.Path("user").c_str(), m_folder.Path("common").c_str(),
                       m_folder.Path("desktop").c_str());
        m_cwd = std::filesystem::current_path();
        // The client finds hiscoreserver.txt in the current folder, so this has to happen before a
        // client is made.
        std::filesystem::current_path(m_folder.Path("run"));
        // The CR LF ending makes every test depend on the line end being cut from the address.
        PointAtStub("\r\n");
        SetConfig("encryptionkey", BuildSecrets::kGameEncryptionKey);
        SetConfig("vtgamehandle", "thistledown");
        SetConfig("version", "1.0.0.1");
    }
    void TearDown() override
    {
        // Leaves the program folder before the m_folder member is destroyed.
        std::filesystem::current_path(m_cwd);
        SetFolderRoots("", "", "");
        ClearFileIndex();
        // Settings outlive a test, so those that only single tests set are cleared here too.
        for (const char* key : {"vtgamehandle", "version", "hiscoreverbose", "programdir", "hiscorehost"})
            SetConfig(key, "");
    }

    // Only the first line is the address; the second is there to be ignored.
    void PointAtStub(const std::string& lineEnd)
    {
        std::ofstream(m_folder.Path("run/hiscoreserver.txt"), std::ios::binary)
            << m_stub.Url("/go/hiscore") << lineEnd << "second line\n";
    }
    // Call this before Make, because the saved file is read while the client is being made.
    void WriteSaved(const std::string& text)
    {
        std::ofstream(m_folder.Path("user/hiscore.dat"), std::ios::binary) << MakeSavedFile(text);
    }
    std::string SavedText() { return ReadSavedText(ReadFile(m_folder.Path("user/hiscore.dat"))); }

    std::unique_ptr<TVtHiscores> Make(const char* player = "Ann")
    {
        // Parameter 1 is the player and 2 the game mode; parameter 0, the language, keeps its
        // default. Each call gives a new client, so it also shows what was really saved.
        auto hiscores = std::make_unique<TVtHiscores>(true);
        hiscores->SetParameter(1, player);
        hiscores->SetParameter(2, "tessera_gamemode1");
        return hiscores;
    }
    static int Poll(TVtHiscores& hiscores, TSharedString* error = nullptr, bool* qualified = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int result = 1;
        // Update gives 1 while the request is under way, 0 when it succeeded and 2 when it failed.
        // If time runs out, 1 is returned and the caller's check fails.
        while ((result = hiscores.Update(error, qualified)) == 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return result;
    }
    THttpStubRequest LastRequest()
    {
        const auto requests = m_stub.Requests();
        // Without any request an empty one is returned, since back() on an empty vector is
        // undefined.
        return requests.empty() ? THttpStubRequest() : requests.back();
    }

    THttpStub m_stub;
    TProgramFolder m_folder;
    std::filesystem::path m_cwd;
};

using Names = std::vector<std::string>;
} // namespace

TEST_F(HiscoresTest, TablesAndScoresGoInTheirParameterOrders)
{
    auto hiscores = Make();
    m_stub.QueueReply("<hiscore><tables><table table=\"t1\" name=\"All time\"/>"
                      "<table table=\"t2\" name=\"This week\"/></tables></hiscore>");
    hiscores->RequestCategories();
    ASSERT_EQ(Poll(*hiscores), 0);
    THttpStubRequest request = LastRequest();
    EXPECT_EQ(request.path, "/go/hiscore");
    // The body is compared whole, so the order of the parameters counts as well as their values.
    EXPECT_EQ(request.body, "lang=en&ver=1.0&action=tables&game=thistledown");
    ASSERT_EQ(hiscores->GetCategoryCount(), 2);
    TSharedString name;
    // Categories are counted from zero: with two tables, 1 is the last and 2 is refused.
    EXPECT_TRUE(hiscores->GetCategoryName(1, &name));
    EXPECT_STREQ(name.CStr(), "This week");
    EXPECT_FALSE(hiscores->GetCategoryName(2, &name));

    // A stray element between the rows is no row, so the account row's index names the right row.
    m_stub.QueueReply(
        "<hiscore><scores>"
        "<score rank=\"1\" score=\"500\" name=\"Zed\" data=\"z\" ver=\"2\" guid=\"q\" anonymous=\"true\"/>"
        "<other/>"
        "<score rank=\"2\" score=\"400\" name=\"ann_acc\" account=\"true\"/>"
        "<score rank=\"3\" score=\"300\" name=\"Bob\"/>"
        "</scores></hiscore>");
    // The argument is an index into the tables received before, so 1 sends table=t2. Without a
    // finished RequestCategories there is nothing to look it up in.
    hiscores->RequestScores(1);
    ASSERT_EQ(Poll(*hiscores), 0);
    EXPECT_EQ(LastRequest().body,
              "lang=en&ver=1.0&action=get&game=thistledown&type=tessera_gamemode1&table=t2&numScores=500");
    ASSERT_EQ(hiscores->GetScoreCount(false), 3);
    int rank = -1, score = -1;
    bool anonymous = false;
    TSharedString data;
    ASSERT_TRUE(hiscores->GetScoreEntry(false, 0, &rank, &name, &anonymous, &score, &data));
    EXPECT_EQ(rank, 1);
    EXPECT_EQ(score, 500);
    EXPECT_STREQ(name.CStr(), "Zed");
    EXPECT_TRUE(anonymous);
    EXPECT_STREQ(data.CStr(), "z");
    // A caller may pass null for a value it does not want.
    ASSERT_TRUE(hiscores->GetScoreEntry(false, 1, &rank, &name, &anonymous, &score, nullptr));
    EXPECT_EQ(rank, 2);
    EXPECT_STREQ(name.CStr(), "ann_acc");
    EXPECT_FALSE(anonymous);
    // This finds the row marked with account="true", index 1 among the score rows. Were the stray
    // element counted, the index would be 2 and give Bob's 300.
    ASSERT_TRUE(hiscores->GetPlayerScore(1, &score, &rank, nullptr));
    EXPECT_EQ(score, 400);
    EXPECT_EQ(rank, 2);

    // Index outside the tables: no "table" parameter. The same reply parses again on each Update.
    m_stub.QueueReply("<hiscore><scores/></hiscore>");
    hiscores->RequestScores(5);
    ASSERT_EQ(Poll(*hiscores), 0);
    EXPECT_EQ(LastRequest().body,
              "lang=en&ver=1.0&action=get&game=thistledown&type=tessera_gamemode1&numScores=500");
    // Parsing again replaces the rows and does not add to them.
    EXPECT_EQ(hiscores->Update(nullptr, nullptr), 0);
    EXPECT_EQ(hiscores->GetScoreCount(false), 0);
}

TEST_F(HiscoresTest, ScoreSubmissionSendsTheEncipheredDocumentAndMarksTheRows)
{
    WriteSaved(kSavedState);
    auto hiscores = Make();
    EXPECT_TRUE(hiscores->GetPlayerScore(0, nullptr, nullptr, nullptr));
    m_stub.QueueReply("<hiscore><score/></hiscore>");
    // The third argument asks for the account to be remembered. The last is a set of bits: 1 sends
    // the score, 2 the medals, 3 both.
    ASSERT_TRUE(hiscores->Submit("ann_acc", "p\"w+", true, 3));
    bool qualified = false;
    ASSERT_EQ(Poll(*hiscores, nullptr, &qualified), 0);
    // The score element in the reply means the score qualified; the next test's reply has none and
    // gives false.
    EXPECT_TRUE(qualified);

    const THttpStubRequest request = LastRequest();
    EXPECT_EQ(request.FormNames(), (Names{"lang", "ver", "game", "action", "score"}));
    EXPECT_EQ(request.Form("action"), "submit");
    // Taken from the raw body, because Form undoes the percent encoding that is checked here. The
    // 6 skips the name and the equals sign.
    const std::string encoded = request.body.substr(request.body.find("score=") + 6);
    EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos); // Base64's three travel as %2B, %2F, %3D
    const std::string document = Cipher(request.Form("score"), false, true);
    // Only the best row, g1 with 120, is sent, under the account name and not as Ann. The password
    // holds a double quote, so its attribute stands in single quotes with the quote escaped. Both
    // medals go along, even m2 that was marked as sent, and without their mode.
    EXPECT_EQ(document,
              std::string(kDeclaration) +
                  "<score guid=\"g1\" name=\"ann_acc\" password='p&quot;w+' type=\"tessera_gamemode1\" "
                  "game=\"thistledown\" score=\"120\" data=\"d1\" ver=\"1.0.0.1\">\n"
                  "    <medal name=\"m1\" per=\"game\" />\n"
                  "    <medal name=\"m2\" per=\"type\" />\n"
                  "</score>\n");

    // Every row of the player is submitted, the medals too; the file holds it all.
    EXPECT_FALSE(hiscores->GetPlayerScore(0, nullptr, nullptr, nullptr));
    // 0 asks for an unsent local row and finds none now, while 2 still finds one after it was
    // sent.
    EXPECT_TRUE(hiscores->GetPlayerScore(2, nullptr, nullptr, nullptr));
    EXPECT_EQ(hiscores->GetUnsubmittedMedalCount(), 0);
    const std::string saved = SavedText();
    EXPECT_NE(saved.find("guid=\"g2\" name=\"Ann\""), std::string::npos);
    // Both searches must stop at the same place: the first unsent mark in the file is on Bob's g3,
    // so Ann's g1 and g2 before it are marked as sent.
    EXPECT_EQ(saved.find("submit=\"0\""), saved.find("submit=\"0\" guid=\"g3\""));
    TSharedString account, password;
    // A new client reads the account back from the file, so this proves that it was saved and
    // survives the quote in the password.
    ASSERT_TRUE(Make()->GetRememberedAccount(&account, &password));
    EXPECT_STREQ(account.CStr(), "ann_acc");
    EXPECT_STREQ(password.CStr(), "p\"w+");

    // A later get names the account.
    hiscores->RequestScores(0);
    // No reply is queued and the result is not looked at; only the request that was sent matters.
    Poll(*hiscores);
    EXPECT_EQ(LastRequest().Form("username"), "ann_acc");
}

TEST_F(HiscoresTest, AnonymousSubmissionCarriesNoPasswordAndNoMedals)
{
    WriteSaved(kSavedState);
    auto hiscores = Make();
    m_stub.QueueReply("<hiscore/>");
    // An empty password makes the submission anonymous. The medals stay out although 3 asks for
    // them, and the element closes itself.
    ASSERT_TRUE(hiscores->Submit("typed name", "", false, 3));
    // Starts as true, so the false below must have been written by Update.
    bool qualified = true;
    ASSERT_EQ(Poll(*hiscores, nullptr, &qualified), 0);
    EXPECT_FALSE(qualified);
    EXPECT_EQ(Cipher(LastRequest().Form("score"), false, true),
              std::string(kDeclaration) +
                  "<score guid=\"g1\" name=\"typed name\" type=\"tessera_gamemode1\" "
                  "game=\"thistledown\" score=\"120\" data=\"d1\" ver=\"1.0.0.1\" />\n");
    EXPECT_FALSE(Make()->GetRememberedAccount(nullptr, nullptr)); // not remembered: the record goes
    hiscores->RequestScores(0);
    Poll(*hiscores);
    EXPECT_EQ(LastRequest().Form("username"), "");
    // Form gives an empty string for a missing field too, so only the raw body shows that the
    // parameter was left out.
    EXPECT_EQ(LastRequest().body.find("username"), std::string::npos);
}

TEST_F(HiscoresTest, MedalsGoAloneWithTheirTypes)
{
    WriteSaved(kSavedState);
    auto hiscores = Make();
    m_stub.QueueReply("<hiscore><medals/><score/></hiscore>");
    ASSERT_TRUE(hiscores->Submit("ann_acc", "pw", true, 2));
    bool qualified = true;
    ASSERT_EQ(Poll(*hiscores, nullptr, &qualified), 0);
    // The reply does hold a score element, but only medals were sent, so nothing can have
    // qualified.
    EXPECT_FALSE(qualified);
    EXPECT_EQ(LastRequest().FormNames(), (Names{"lang", "ver", "game", "action", "medals"}));
    // A medal that counts per type names its mode, because this document, unlike that of a score,
    // has no mode of its own. One that counts per game needs none.
    EXPECT_EQ(Cipher(LastRequest().Form("medals"), false, true),
              std::string(kDeclaration) +
                  "<medals name=\"ann_acc\" password=\"pw\" game=\"thistledown\">\n"
                  "    <medal name=\"m1\" per=\"game\" />\n"
                  "    <medal name=\"m2\" per=\"type\" type=\"tessera_gamemode2\" />\n"
                  "</medals>\n");
    EXPECT_EQ(hiscores->GetUnsubmittedMedalCount(), 0);
    EXPECT_TRUE(hiscores->GetPlayerScore(0, nullptr, nullptr, nullptr)); // the score stays unsent

    // Without a local row, options 3 send the medals; a player without medals sends nothing.
    auto bob = Make("Carl");
    // Drops the requests recorded so far, or the check for no request below would fail.
    m_stub.Clear();
    EXPECT_FALSE(bob->Submit("x", "y", false, 3));
    EXPECT_TRUE(m_stub.Requests().empty());
    // Ann has no row in this mode, so the call falls back to the medals, and these go again
    // although they were just marked as sent.
    hiscores->SetParameter(2, "tessera_gamemode2");
    m_stub.QueueReply("<hiscore><medals/></hiscore>");
    EXPECT_TRUE(hiscores->Submit("ann_acc", "pw", false, 3));
    ASSERT_EQ(Poll(*hiscores), 0);
    EXPECT_EQ(LastRequest().Form("action"), "medals");
}

TEST_F(HiscoresTest, FailuresGiveThePlayersText)
{
    TLogCapture log;
    WriteSaved(kSavedState);
    auto hiscores = Make();
    TSharedString error;
    // No case may succeed with tables: the texts about missing category information hold only
    // while this client has never received any.
    const struct
    {
        const char* reply;
        int kind; // 0 submit, 1 get without tables, 2 tables
        const char* text;
        const char* logLine;
    } cases[] = {
        {"<hiscore><message>Server closed</message></hiscore>", 2, "Server closed",
         "HiScore User Message: Server closed"},
        {"<hiscore><protocolError>bad</protocolError></hiscore>", 2,
         "Unable to connect to server. Please try again later.", "HiScore Protocol Error: bad"},
        {"not xml", 2, "Unable to connect to server. Please try again later.", "HiScore XML parsing error!"},
        {"<hiscore><message>Missing required parameter: type</message></hiscore>", 1,
         "Score request failed because game mode is not valid", nullptr},
        {"<hiscore><message>T</message></hiscore>", 1,
         "Score request failed because no category information has been received yet", nullptr},
        {"<hiscore/>", 1, "Score request failed because no category information has been received yet",
         "HiScores parsed incorrectly"},
        {"<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>", 0,
         "hiscore.error.invalidUsernameOrPassword", nullptr},
    };
    for (const auto& c : cases)
    {
        m_stub.QueueReply(c.reply);
        if (c.kind == 0)
            ASSERT_TRUE(hiscores->Submit("ann_acc", "pw", true, 1));
        else if (c.kind == 1)
            hiscores->RequestScores(0);
        else
            hiscores->RequestCategories();
        // The error text is replaced each time, so one string serves all cases.
        EXPECT_EQ(Poll(*hiscores, &error), 2) << c.reply;
        EXPECT_STREQ(error.CStr(), c.text) << c.reply;
        if (c.logLine)
        {
            EXPECT_TRUE(log.Has(c.logLine)) << c.reply;
        }
    }
    // The rejected account is forgotten; the rows stay unsubmitted.
    EXPECT_FALSE(hiscores->GetRememberedAccount(nullptr, nullptr));
    // The row stays available, so the player can submit it again after correcting the password.
    EXPECT_TRUE(hiscores->GetPlayerScore(0, nullptr, nullptr, nullptr));

    // A verbose protocol error reaches the player; the transport's failure gives the fixed text.
    SetConfig("hiscoreverbose", "1");
    // By default the same reply gives the fixed text, as in the table of cases above.
    m_stub.QueueReply("<hiscore><protocolError>bad</protocolError></hiscore>");
    hiscores->RequestCategories();
    EXPECT_EQ(Poll(*hiscores, &error), 2);
    EXPECT_STREQ(error.CStr(), "bad");
    // SetEndpoint replaces the address read from the file; nothing is expected to listen on port
    // 1, so the connection fails.
    hiscores->SetEndpoint("http://127.0.0.1:1/go/hiscore");
    hiscores->RequestCategories();
    EXPECT_EQ(Poll(*hiscores, &error), 2);
    EXPECT_STREQ(error.CStr(), "Unable to connect to server. Please try again later.");

    // A stall times out as a failure too.
    SetConfig("httpstalltimeout", "1");
    // The client has to point at the test server again, or the refused connection would hide the
    // stall.
    hiscores->SetEndpoint(m_stub.Url("/go/hiscore").c_str());
    m_stub.QueueStall(3);
    hiscores->RequestCategories();
    EXPECT_EQ(Poll(*hiscores, &error), 2);
    SetConfig("httpstalltimeout", "");

    // A name that is not ASCII sends nothing.
    m_stub.Clear();
    EXPECT_FALSE(hiscores->Submit("J\xC3\xB6rg", "pw", false, 3));
    EXPECT_TRUE(log.Has("ERROR -------- ERROR -------- Invalid User name J\xC3\xB6rg"));
    EXPECT_TRUE(m_stub.Requests().empty());
    // The password in the saved file must not have reached the log in any of the steps above.
    EXPECT_FALSE(log.Has("pw1"));
}

TEST_F(HiscoresTest, SavedFileIsEOneThenETwoAndATamperedOneIsReplaced)
{
    {
        auto hiscores = Make();
        // With false a medal counts once per game, with true once per game mode. The five calls
        // leave three entries: m1, m2 in the second mode and m2 in the first.
        hiscores->AddMedal("m1", false, "");
        hiscores->SetParameter(2, "tessera_gamemode2");
        hiscores->AddMedal("m1", false, "again"); // per game: one entry whatever the mode
        hiscores->AddMedal("m2", true, "");
        hiscores->SetParameter(2, "tessera_gamemode1");
        hiscores->AddMedal("m2", true, ""); // per type: a second entry in another mode
        hiscores->AddMedal("m2", true, "");
        EXPECT_EQ(hiscores->GetEntryCount(), 3);
    }
    const std::string bytes = ReadFile(m_folder.Path("user/hiscore.dat"));
    // The first call for a medal wins: m1 keeps the first mode and empty data, and "again" appears
    // nowhere. Entries stand in the order in which they were added.
    const std::string text =
        std::string(kDeclaration) +
        "<medals user=\"Ann\">\n"
        "    <medal medalname=\"m1\" type=\"game\" mode=\"tessera_gamemode1\" gameData=\"\" "
        "submit=\"0\" />\n"
        "    <medal medalname=\"m2\" type=\"type\" mode=\"tessera_gamemode2\" gameData=\"\" "
        "submit=\"0\" />\n"
        "    <medal medalname=\"m2\" type=\"type\" mode=\"tessera_gamemode1\" gameData=\"\" "
        "submit=\"0\" />\n"
        "</medals>\n";
    EXPECT_EQ(bytes, MakeSavedFile(text));
    EXPECT_EQ(Make()->GetEntryCount(), 3);

    TLogCapture log;
    std::string damaged = bytes;
    // One flipped bit in the last byte is enough to break the checksum, and then the whole file is
    // ignored, not just the damaged part.
    damaged.back() = char(damaged.back() ^ 1);
    std::ofstream(m_folder.Path("user/hiscore.dat"), std::ios::binary) << damaged;
    auto hiscores = Make();
    EXPECT_TRUE(log.Has("HiScores: Checksum did not match! Ignoring saved score data."));
    EXPECT_EQ(hiscores->GetEntryCount(), 0);
    hiscores->AddMedal("m3", false, "");
    // The next save starts from the empty state, so the medals of the rejected file do not come
    // back.
    EXPECT_EQ(ReadSavedText(ReadFile(m_folder.Path("user/hiscore.dat"))).find("m1"), std::string::npos);
    EXPECT_EQ(Make()->GetEntryCount(), 1);

    // Too short, empty, and long enough but meaningless: each loads as no entries.
    for (const std::string& junk : {std::string("12345678"), std::string(), std::string(40, 'x')})
    {
        std::ofstream(m_folder.Path("user/hiscore.dat"), std::ios::binary) << junk;
        EXPECT_EQ(Make()->GetEntryCount(), 0);
    }
}

TEST_F(HiscoresTest, TheSavedFileIsTheOwnersAlone)
{
    // The remembered passwords are enciphered with the built-in key only; an older file open to all is
    // closed at the next save.
    WriteSaved(kSavedState);
    const std::string path = m_folder.Path("user/hiscore.dat");
    chmod(path.c_str(), 0644);
    // Adding a medal saves the file at once; no separate call is needed.
    Make()->AddMedal("m9", false, "");
    // The word struct is needed because a function has the same name.
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask removes the file type bits, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(SavedText().find("m9"), std::string::npos);
    // A file created from nothing must get the same rights as one that was there before.
    std::filesystem::remove(path);
    Make()->AddMedal("m9", false, "");
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HiscoresTest, EndpointComesFromTheServerFileOrTheHostSetting)
{
    EXPECT_STREQ(Make()->GetEndpoint().CStr(), m_stub.Url("/go/hiscore").c_str()); // CR LF dropped
    std::filesystem::remove(m_folder.Path("run/hiscoreserver.txt"));
    // The setting holds just the host; the client adds https and the path.
    SetConfig("hiscorehost", "scores.test");
    EXPECT_STREQ(Make()->GetEndpoint().CStr(), "https://scores.test/go/hiscore");
}

TEST_F(HiscoresTest, WithoutAServiceNothingIsSentAndEveryRequestSaysSo)
{
    TLogCapture log;
    WriteSaved(kSavedState);
    // The host setting is empty too, so no source of an address is left.
    std::filesystem::remove(m_folder.Path("run/hiscoreserver.txt"));
    auto hiscores = Make();
    // No host of the game's own stands in.
    EXPECT_STREQ(hiscores->GetEndpoint().CStr(), "");
    EXPECT_FALSE(hiscores->HasService());
    EXPECT_TRUE(log.Has("HiScores: no hiscore service is configured"));
    TSharedString error;
    // A request without a service still reports through Update, with 2 and a text, so a caller's
    // usual polling needs no special case. Submit returns false at once instead, and GetNotSent
    // gives the reason.
    hiscores->RequestCategories();
    EXPECT_EQ(Poll(*hiscores, &error), 2);
    EXPECT_STREQ(error.CStr(), "No hiscore service is configured.");
    hiscores->RequestScores(0);
    EXPECT_EQ(Poll(*hiscores, &error), 2);
    EXPECT_FALSE(hiscores->Submit("ann_acc", "pw", true, 3));
    EXPECT_EQ(hiscores->GetNotSent(), TVtHiscores::TNotSent::NoService);
    EXPECT_STREQ(hiscores->GetDefaultError().CStr(), "No hiscore service is configured.");
    EXPECT_TRUE(m_stub.Requests().empty());
    // The refusal comes before the HTTP client is used, so no failed connection is logged.
    EXPECT_FALSE(log.Has("Error creating connection"));
}

TEST_F(HiscoresTest, SubmitSaysWhyItSentNothing)
{
    WriteSaved(kSavedState);
    auto hiscores = Make();
    // The literal is split because the letter e is a hex digit and would be read as part of the
    // escape before it.
    EXPECT_FALSE(hiscores->Submit("Ren\xC3\xA9"
                                  "e",
                                  "pw", true, 3));
    EXPECT_EQ(hiscores->GetNotSent(), TVtHiscores::TNotSent::BadName);
    // Medals only, for a player without medals; then neither bit.
    auto other = Make("Nobody");
    EXPECT_FALSE(other->Submit("acc", "pw", false, 2));
    EXPECT_EQ(other->GetNotSent(), TVtHiscores::TNotSent::Nothing);
    // With neither bit set there is nothing to send, which counts as the same reason and not as a
    // bad name.
    EXPECT_FALSE(other->Submit("acc", "pw", false, 0));
    EXPECT_EQ(other->GetNotSent(), TVtHiscores::TNotSent::Nothing);
    m_stub.QueueReply("<hiscore><score/></hiscore>");
    EXPECT_TRUE(hiscores->Submit("acc", "pw", false, 1));
    // The reason is renewed by each call: this client answered BadName before.
    EXPECT_EQ(hiscores->GetNotSent(), TVtHiscores::TNotSent::Sent);
    EXPECT_EQ(Poll(*hiscores), 0);
}

TEST_F(HiscoresTest, SettingsFileLocksTheLanguageAndNamesTheDefaultError)
{
    static const char settings[] = "<settings><hiscorelanguage>fr</hiscorelanguage>"
                                   "<hiscoredefaulterror>Service away</hiscoredefaulterror></settings>";
    // The size leaves out the literal's terminating zero, which is not part of the XML.
    RegisterMemoryFile("settings.xml", settings, sizeof settings - 1);
    auto hiscores = Make();
    // The language in the settings file wins over a later SetParameter, so the request says fr.
    hiscores->SetParameter(0, "de");
    m_stub.QueueReply("<hiscore><protocolError>x</protocolError></hiscore>");
    hiscores->RequestCategories();
    TSharedString error;
    EXPECT_EQ(Poll(*hiscores, &error), 2);
    // The text from the settings file takes the place of the fixed one about the server.
    EXPECT_STREQ(error.CStr(), "Service away");
    EXPECT_EQ(LastRequest().Form("lang"), "fr");
    RegisterMemoryFile("settings.xml", nullptr, 0);
}

TEST_F(HiscoresTest, LocalModuleFromTheProgramFolderTakesTheRequests)
{
    WriteSaved(kSavedState);
    // The program folder must be set before Make, since the module is looked for while the client
    // is being made.
    SetConfig("programdir", TS50::testsupport::HiscoreModuleDir());
    SetConfig("vtgamemodename1", "tessera_gamemode1");
    SetConfig("vtgamemodename2", "tessera_gamemode2");
    auto hiscores = Make();
    // Without the module every request below would go to the test server, so the test stops here
    // if it is missing.
    ASSERT_TRUE(hiscores->HasLocalModule());
    hiscores->RequestCategories();
    ASSERT_EQ(Poll(*hiscores), 0);
    hiscores->RequestScores(0);
    ASSERT_EQ(Poll(*hiscores), 0);
    int score = 0;
    EXPECT_TRUE(hiscores->GetPlayerScore(1, &score, nullptr, nullptr));
    // This score comes from the module; the saved file has no 999.
    EXPECT_EQ(score, 999);
    ASSERT_TRUE(hiscores->Submit("ann_acc", "pw", false, 3));
    ASSERT_EQ(Poll(*hiscores), 0);
    EXPECT_TRUE(m_stub.Requests().empty());

    // Opening a library that is already loaded gives the same instance, so the calls recorded for
    // the client can be read here.
    void* module =
        dlopen((std::string(TS50::testsupport::HiscoreModuleDir()) + "vtservlet_stub.so").c_str(), RTLD_NOW);
    ASSERT_NE(module, nullptr);
    auto calls = reinterpret_cast<const char* (*)()>(dlsym(module, "HiscoreServerTest_Calls"));
    // The text lies in the module's memory, so it is copied and compared before dlclose. The score
    // arrives as separate plain values, with only the medals as XML, and not as the enciphered
    // document that goes to a server.
    EXPECT_EQ(
        std::string(calls()),
        "SetServerInfo 'thistledown' key=12 mode='tessera_gamemode1' mode='tessera_gamemode2' nomedals\n"
        "RequestCategoryInformation 'thistledown'\n"
        "RequestScores 'thistledown' 'tessera_gamemode1' 'm1' null\n"
        "SubmitScore 'thistledown' 'tessera_gamemode1' 'ann_acc' 'pw' 'g1' '1.0.0.1' 'd1' 120 12 "
        "'<medal name=\"m1\" per=\"game\"/><medal name=\"m2\" per=\"type\"/>'\n");
    dlclose(module);
    // TearDown does not clear these two names, so the test does it itself.
    SetConfig("vtgamemodename1", "");
    SetConfig("vtgamemodename2", "");

    // A relative program folder loads nothing.
    SetConfig("programdir", "hiscoremodule/");
    EXPECT_FALSE(Make()->HasLocalModule());
}
