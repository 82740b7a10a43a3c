// The hiscore client: requests and replies of the hiscore protocol, local tables, medals and the saved file.
#include "core/online/vthiscores.h"

#include "core/base/cipher.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/system.h"
#include "core/files/file.h"
#include "core/files/tinyxmlfile.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

namespace TS50
{
namespace
{
// Keeps the players' local scores, medals and remembered accounts, and exchanges them with a
// hiscore service. A request or submission fills the one shared form request, and StartRequest
// notes its kind; the caller then polls Update, which reads the reply according to that kind.
// Since request and kind are shared, a new request replaces an unfinished one. When a local module
// is loaded, it receives the calls and answers the polls in place of the network. The same cipher
// serves the submitted documents and the saved file, which the constructor reads back.
const char kConnectError[] = "Unable to connect to server. Please try again later.";
const char kNoServiceError[] = "No hiscore service is configured.";
const char kHiscoreFile[] = "user:hiscore.dat";
const char kModuleName[] = "vtservlet_stub.so";

// A missing element, a missing attribute and an empty attribute all read as empty text, so callers
// need no null checks but cannot tell the three apart.
TSharedString Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return TSharedString(value ? value : "");
}

int IntAttribute(const TiXmlElement* element, const char* name)
{
    return Attribute(element, name).ToInt(0);
}

// TinyXML's GetText gives null when the element does not begin with text, for example when it is
// empty; that too becomes empty text here.
TSharedString ElementText(const TiXmlElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return TSharedString(text ? text : "");
}

// For module arguments where null means "not given". The pointer leads into the given string, so
// that string must outlive its use.
const char* OrNull(const TSharedString& text)
{
    return text.IsEmpty() ? nullptr : text.CStr();
}

// The checksum of the saved file: byte k is the exclusive-or of every byte at a position p with p mod 4 = k.
void Checksum(const uint8_t* bytes, size_t length, uint8_t out[4])
{
    // The bytes 1, 2, 3, 4, 5 give 4, 2, 3, 4: the fifth byte, at position 4, falls on k = 0
    // again, and 1 xor 5 is 4.
    out[0] = out[1] = out[2] = out[3] = 0;
    for (size_t p = 0; p < length; ++p)
        out[p % 4] ^= bytes[p];
}

// Works in two passes: a call without an output buffer asks for the size needed, and a second call
// fills a buffer of that size. A size of 0 or less gives an empty vector, which callers must take
// as failure.
std::vector<uint8_t> RunCipher(TStringCipher& cipher, const void* data, int length, bool encrypt)
{
    const int size = encrypt ? cipher.EncryptBuffer(data, length, nullptr, 0, false)
                             : cipher.DecryptBuffer(data, length, nullptr, 0, false);
    std::vector<uint8_t> out(size_t(size > 0 ? size : 0));
    if (size <= 0)
        return out;
    if (encrypt)
        cipher.EncryptBuffer(data, length, out.data(), size, false);
    else
        cipher.DecryptBuffer(data, length, out.data(), size, false);
    // The cipher's final length may be below the size asked for, so the buffer is cut to what was
    // really produced.
    out.resize(size_t(cipher.GetOutputLength()));
    return out;
}
} // namespace

// The optional local hiscore module's entries.
struct TVtHiscores::TModule
{
    void* (*createLocalServer)() = nullptr;
    void (*setServerInfo)(void*, const char*, const char*, const char**, int, const char**, int) = nullptr;
    // The one entry LoadModule does not insist on, so it has to be tested before each call.
    void (*loadServerDefFile)(void*) = nullptr;
    void (*requestCategoryInformation)(void*, const char*) = nullptr;
    void (*requestScores)(void*, const char*, const char*, const char*, const char*) = nullptr;
    void (*submitScore)(void*, const char*, const char*, const char*, const char*, const char*, const char*,
                        const char*, int, const char*, const char*) = nullptr;
    void (*submitMedals)(void*, const char*, const char*, const char*, const char*, const char*,
                         const char*) = nullptr;
    // Update reads this like the HTTP status: 0 is still running, 1 is done and anything else has
    // failed.
    int (*getStatus)(void*) = nullptr;
    const char* (*getContents)(void*) = nullptr;
    void (*freeLocalServer)(void*) = nullptr;
};

TVtHiscores::TVtHiscores(bool saveLocally) : m_saveLocally(saveLocally)
{
    m_key = GetConfig("encryptionkey", "");
    if (m_key.IsEmpty())
        LogMessage("ERROR: No encryption key set before TVtHiscores construction!");
    m_language = "en";
    // Must exist before Load, which deciphers the saved file with it. A file written under another
    // key fails its checksum there and is ignored.
    m_cipher = std::make_unique<TStringCipher>(m_key);
    // No host of the game's own: players' accounts go only where the setting or the server file sends them.
    const TSharedString host = GetConfig("hiscorehost", "");
    // The setting holds the bare host; the scheme and the path are added here.
    if (host.NotEmpty())
        m_endpoint = FormatString("https://%s/go/hiscore", host);
    // The game name stands in for a missing handle. LoadModule asks for the handle setting again
    // itself, because m_gameHandle no longer shows which of the two was given.
    m_gameHandle = GetConfig("vtgamehandle", "");
    if (m_gameHandle.IsEmpty())
        m_gameHandle = GetConfig("gamename", "");
    m_version = GetConfig("version", "");
    Load();
    // Comes after the key and the game handle are set, since both are passed on to the module.
    LoadModule();

    TiXmlDocument settings;
    if (LoadTinyXmlFile("settings.xml", settings))
        if (const TiXmlElement* root = settings.FirstChildElement("settings"))
        {
            if (const TiXmlElement* language = root->FirstChildElement("hiscorelanguage"))
            {
                // A language from the settings file is final: the lock makes SetParameter ignore
                // later language changes.
                m_language = ElementText(language);
                m_languageLocked = true;
            }
            if (const TiXmlElement* error = root->FirstChildElement("hiscoredefaulterror"))
                m_defaultError = ElementText(error);
        }

    // A plain file in the current folder, not a virtual name: a tester's pointer to another service.
    if (FILE* file = std::fopen("hiscoreserver.txt", "rb"))
    {
        // Only the first line counts, up to 511 characters, and it replaces an address built from
        // the setting. Unlike the setting it is used whole, so it must hold the scheme and the
        // path as well.
        char line[512] = {};
        if (std::fgets(line, sizeof line, file))
        {
            size_t length = std::strlen(line);
            // Strips "\n" as well as "\r\n" endings; blanks are kept and become part of the
            // address.
            while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
                line[--length] = 0;
            m_endpoint = line;
        }
        std::fclose(file);
    }
    if (!HasService())
        LogMessage("HiScores: no hiscore service is configured (the setting \"hiscorehost\" or a "
                   "\"hiscoreserver.txt\" names one)");
}

TVtHiscores::~TVtHiscores()
{
    // The local server is freed while the module is still open, because the code that frees it
    // lives in the module.
    if (m_localModule)
    {
        if (m_localServer && m_module->freeLocalServer)
            m_module->freeLocalServer(m_localServer);
        GetSystem().CloseModule(m_localModule);
    }
}

void TVtHiscores::LoadModule()
{
    // Only the program's own folder, by absolute path: the library search never picks this code.
    const TSharedString folder = GetConfig("programdir", "");
    if (folder.IsEmpty() || folder.CStr()[0] != '/')
        return;
    // No separator is put in between, so the program folder setting must end with "/".
    const std::string path = std::string(folder.CStr()) + kModuleName;
    // The module is optional. Trying to open the file first lets its ordinary absence end quietly
    // here.
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe)
        return;
    std::fclose(probe);
    void* module = GetSystem().OpenModule(path);
    if (!module)
        return;
    auto entries = std::make_unique<TModule>();
    ISystem& system = GetSystem();
    // Casts each symbol to the type of the field it fills. Nothing checks that the module's
    // function really has that signature, so the declarations in TModule must match the module
    // exactly.
    const auto find = [&](auto& entry, const char* name)
    {
        entry =
            reinterpret_cast<std::remove_reference_t<decltype(entry)>>(system.FindModuleSymbol(module, name));
    };
    find(entries->createLocalServer, "HiscoreServer_CreateLocalServer");
    find(entries->setServerInfo, "HiscoreServer_SetServerInfo");
    find(entries->loadServerDefFile, "HiscoreServer_LoadServerDefFile");
    find(entries->requestCategoryInformation, "HiscoreServer_RequestCategoryInformation");
    find(entries->requestScores, "HiscoreServer_RequestScores");
    find(entries->submitScore, "HiscoreServer_SubmitScore");
    find(entries->submitMedals, "HiscoreServer_SubmitMedals");
    find(entries->getStatus, "HiscoreServer_GetStatus");
    find(entries->getContents, "HiscoreServer_GetContents");
    find(entries->freeLocalServer, "HiscoreServer_FreeLocalServer");
    // The other methods call these entries without testing them, so one missing entry rejects the
    // whole module. loadServerDefFile is left out as it is tested where it is used.
    if (!entries->createLocalServer || !entries->setServerInfo || !entries->requestCategoryInformation ||
        !entries->requestScores || !entries->submitScore || !entries->submitMedals || !entries->getStatus ||
        !entries->getContents || !entries->freeLocalServer)
    {
        LogMessage("HiScores: the local hiscore module %s lacks entries and is not used", path.c_str());
        system.CloseModule(module);
        return;
    }
    // Set only after the check above: a non-null m_localModule therefore means that m_module
    // exists with its required entries, and the rest of the class relies on that.
    m_localModule = module;
    m_module = std::move(entries);
    m_localServer = m_module->createLocalServer();

    // With a handle configured, the mode and medal lists come from the settings; otherwise the
    // module is asked to load its own definition file.
    if (GetConfig("vtgamehandle", "").NotEmpty())
    {
        std::vector<TSharedString> modes, medals;
        // Names are numbered from 1 and the first gap ends the list: with 1, 2 and 4 set, number 4
        // is never read.
        for (int i = 1;; ++i)
        {
            const TSharedString id = GetConfig(FormatString("%s%d", "vtgamemodename", i), "");
            if (id.IsEmpty())
                break;
            modes.push_back(id);
        }
        for (int i = 1;; ++i)
        {
            const TSharedString id = GetConfig(FormatString("%s%d", "vtgamemedalname", i), "");
            if (id.IsEmpty())
                break;
            medals.push_back(id);
        }
        // Without at least one mode the module is told nothing; medals alone are not enough.
        if (!modes.empty())
        {
            // These pointers lead into the strings of modes and medals, so they are collected only
            // once both vectors have stopped growing, and neither may change before the call
            // returns.
            std::vector<const char*> modeTexts, medalTexts;
            for (const TSharedString& id : modes)
                modeTexts.push_back(id.CStr());
            for (const TSharedString& id : medals)
                medalTexts.push_back(id.CStr());
            m_module->setServerInfo(m_localServer, m_gameHandle.CStr(), m_key.CStr(), modeTexts.data(),
                                    int(modeTexts.size()), medalTexts.empty() ? nullptr : medalTexts.data(),
                                    int(medalTexts.size()));
        }
    }
    else if (m_module->loadServerDefFile)
        m_module->loadServerDefFile(m_localServer);
}

// Kind 0 sets the language, 1 the player and 2 the game mode; other kinds are ignored. Player and
// mode also select which local table, medal list and account the other methods work on.
void TVtHiscores::SetParameter(int kind, const TSharedString& value)
{
    if (kind == 0)
    {
        if (!m_languageLocked)
            m_language = value;
    }
    else if (kind == 1)
    {
        // The last account belonged to the previous player. Without clearing it, RequestScores
        // would send that name as the new player's.
        m_playerName = value;
        m_lastAccountName = TSharedString();
    }
    else if (kind == 2)
        m_gameMode = value;
}

// ---- requests

void TVtHiscores::PrepareRequest()
{
    // Reset also detaches the worker of an earlier request, so a reply still under way is lost.
    // The parameters common to all requests go in first, and callers add their own after this.
    m_http.Reset(m_endpoint, true);
    m_http.AddParameter("lang", m_language);
    m_http.AddParameter("ver", "1.0");
}

void TVtHiscores::StartRequest(int pendingKind)
{
    // Without a service nothing goes out and the poll fails with the no-service text.
    if (!m_localModule && m_endpoint.NotEmpty())
        m_http.Start(1);
    // Tells Update how to read the reply: 0 is a submission, 1 scores and 2 the table list. It is
    // set even if nothing was sent, so the next poll belongs to this request.
    m_pendingKind = pendingKind;
}

void TVtHiscores::RequestCategories()
{
    // The form is filled in even when a module takes the request; StartRequest then just does not
    // send it.
    PrepareRequest();
    m_http.AddParameter("action", "tables");
    m_http.AddParameter("game", m_gameHandle);
    if (m_localModule)
        m_module->requestCategoryInformation(m_localServer, m_gameHandle.CStr());
    StartRequest(2);
}

void TVtHiscores::RequestScores(int tableIndex)
{
    // An index outside the known tables is no error; the request merely names no table. With three
    // tables, 2 is the last that counts, and -1 or 3 leaves the table out.
    const bool withTable = tableIndex >= 0 && tableIndex < int(m_tables.size());
    PrepareRequest();
    m_http.AddParameter("action", "get");
    m_http.AddParameter("game", m_gameHandle);
    m_http.AddParameter("type", m_gameMode);
    if (withTable)
        m_http.AddParameter("table", m_tables[size_t(tableIndex)].id);
    m_http.AddParameter("numScores", 500);
    if (m_lastAccountName.NotEmpty())
        m_http.AddParameter("username", m_lastAccountName);
    // The module gets null for a table or account that is not given, where the form simply omits
    // the parameter.
    if (m_localModule)
        m_module->requestScores(m_localServer, m_gameHandle.CStr(), m_gameMode.CStr(),
                                withTable ? m_tables[size_t(tableIndex)].id.CStr() : nullptr,
                                OrNull(m_lastAccountName));
    StartRequest(1);
}

// The index is the one RequestScores takes: the position in the last table list received. A null
// name just tests whether the index exists.
bool TVtHiscores::GetCategoryName(int index, TSharedString* name) const
{
    if (index < 0 || index >= int(m_tables.size()))
        return false;
    if (name)
        *name = m_tables[size_t(index)].name;
    return true;
}

// The first reason that applies wins: no service configured, then the service's own message, then
// the default text from the settings file, and last the built-in text.
TSharedString TVtHiscores::ErrorText(const TSharedString& userMessage) const
{
    if (!HasService())
        return kNoServiceError;
    if (userMessage.NotEmpty())
        return userMessage;
    if (m_defaultError.NotEmpty())
        return m_defaultError;
    return kConnectError;
}

// Returns 1 while the request runs, 0 on success and 2 on failure, with errorText filled only for
// 2. It is meant to be polled; calling it again after the end reads the same reply anew.
int TVtHiscores::Update(TSharedString* errorText, bool* qualified)
{
    const int status = m_localModule ? m_module->getStatus(m_localServer) : m_http.GetStatus();
    if (status == 0)
        return 1;
    // No text has come in, so only the general error texts apply; this also covers a poll with no
    // request started.
    if (status != 1)
    {
        if (errorText)
            *errorText = ErrorText(TSharedString());
        return 2;
    }
    const char* contents = m_localModule ? m_module->getContents(m_localServer) : m_http.GetData();
    // Copied into a member so that the parsing below does not depend on how long the worker or
    // module keeps its buffer.
    m_replyText = contents ? contents : "";
    const char* reply = m_replyText.CStr();
    if (m_pendingKind == 1)
    {
        if (ParseScores(reply))
            return 0;
        // These two known causes replace whatever message CheckReply left; in other cases that
        // message stays and is shown.
        if (std::strstr(reply, "Missing required parameter: type"))
            m_userMessage = "Score request failed because game mode is not valid";
        else if (m_tables.empty())
            m_userMessage = "Score request failed because no category information has been received yet";
        if (errorText)
            *errorText = ErrorText(m_userMessage);
        return 2;
    }
    if (m_pendingKind == 2)
    {
        if (ParseTables(reply))
            return 0;
        if (errorText)
            *errorText = ErrorText(m_userMessage);
        return 2;
    }
    if (m_pendingKind != 0)
        return 0;

    // From here on the reply is to a submission. CheckReply only judges the text and keeps its
    // message, so the document is parsed once more to reach the root.
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (CheckReply(reply) && ParseTinyXml(m_replyText.CStr(), document))
        root = document.FirstChildElement("hiscore");
    if (!root)
    {
        if (errorText)
            *errorText = ErrorText(m_userMessage);
        // The service refused the login, so the remembered account is dropped and will not be
        // offered again for this player.
        if (std::strstr(reply, "hiscore.error.invalidUsernameOrPassword"))
            m_accounts.erase(m_playerName);
        return 2;
    }
    // A reply without a "medals" element answers a score submission, and only such a reply can
    // mark scores as submitted or report a qualification.
    if (!root->FirstChildElement("medals"))
    {
        if (m_submittingHasTable)
        {
            // Looks up the mode noted at submission, as the current mode may have changed since.
            // All rows of the player in that table are marked, not just the one sent, so
            // GetPlayerScore with kind 0 passes over them from now on.
            auto found = m_localTables.find(m_submittingTable);
            if (found != m_localTables.end())
                for (TScoreRow& row : found->second)
                    if (row.name == m_playerName)
                        row.submitted = true;
        }
        Save();
        // The service shows that the score qualified by returning a "score" element.
        if (qualified)
            *qualified = root->FirstChildElement("score") != nullptr;
    }
    else if (qualified)
        *qualified = false;
    // Applies to medals sent alone and to medals sent along with a score. Clearing the flag keeps
    // a repeated poll from marking and saving again.
    if (m_submittingHasMedals)
    {
        auto found = m_medalLists.find(m_submittingMedals);
        if (found != m_medalLists.end())
            for (TMedalEntry& entry : found->second)
                entry.submitted = true;
        m_submittingHasMedals = false;
        Save();
    }
    return 0;
}

// ---- replies

bool TVtHiscores::CheckReply(const char* replyText)
{
    // Cleared first, so a message from an earlier reply cannot appear with this one.
    m_userMessage = TSharedString();
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (ParseTinyXml(replyText ? replyText : "", document))
        root = document.FirstChildElement("hiscore");
    if (!root)
    {
        LogMessage("HiScore XML parsing error!\n");
        return false;
    }
    // A user message means failure even if the reply holds other data, and it is looked at before
    // a protocol error.
    if (const TiXmlElement* message = root->FirstChildElement("message"))
    {
        m_userMessage = ElementText(message);
        LogMessage("HiScore User Message: %s\n", m_userMessage);
        return false;
    }
    if (const TiXmlElement* error = root->FirstChildElement("protocolError"))
    {
        const TSharedString text = ElementText(error);
        LogMessage("HiScore Protocol Error: %s\n", text);
        // Protocol errors are always logged but reach the player only when the verbose setting is
        // "1"; otherwise ErrorText falls back to a general text.
        if (GetConfig("hiscoreverbose", "") == "1" && text.NotEmpty())
            m_userMessage = text;
        return false;
    }
    return true;
}

bool TVtHiscores::ParseTables(const char* replyText)
{
    // The old list goes before the reply is judged, so after a failure there are no tables and
    // RequestScores names none.
    m_tables.clear();
    if (!CheckReply(replyText))
        return false;
    TiXmlDocument document;
    // The result needs no test: CheckReply has just parsed the same text and found its "hiscore"
    // root, which is also why the chained call below cannot meet a null.
    ParseTinyXml(replyText, document);
    const TiXmlElement* tables = document.FirstChildElement("hiscore")->FirstChildElement("tables");
    if (!tables)
        return false;
    for (const TiXmlElement* table = tables->FirstChildElement("table"); table;
         table = table->NextSiblingElement("table"))
        m_tables.push_back({Attribute(table, "table"), Attribute(table, "name")});
    return true;
}

bool TVtHiscores::ParseScores(const char* replyText)
{
    // A failed reply leaves an empty table and no account row, never rows of an earlier request.
    m_receivedTable.clear();
    m_accountRow = -1;
    if (!CheckReply(replyText))
        return false;
    TiXmlDocument document;
    ParseTinyXml(replyText, document);
    const TiXmlElement* scores = document.FirstChildElement("hiscore")->FirstChildElement("scores");
    if (!scores)
    {
        LogMessage("HiScores parsed incorrectly\n");
        return false;
    }
    // Only "score" elements are rows, so that the account row's index and the rows agree.
    for (const TiXmlElement* element = scores->FirstChildElement("score"); element;
         element = element->NextSiblingElement("score"))
    {
        TScoreRow row;
        row.rank = IntAttribute(element, "rank");
        row.score = IntAttribute(element, "score");
        row.name = Attribute(element, "name");
        row.gameData = Attribute(element, "data");
        row.version = Attribute(element, "ver");
        row.guid = Attribute(element, "guid");
        row.anonymous = Attribute(element, "anonymous") == "true";
        m_receivedTable.push_back(row);
    }
    // Finds the first row the service marks as the account's own. If the third "score" element
    // carries the mark, the index is 2, which is also its position in m_receivedTable.
    int index = 0;
    for (const TiXmlElement* score = scores->FirstChildElement("score"); score;
         score = score->NextSiblingElement("score"), ++index)
        if (Attribute(score, "account") == "true")
        {
            m_accountRow = index;
            break;
        }
    return true;
}

// ---- scores

TVtHiscores::TScoreTable* TVtHiscores::LocalTable()
{
    // Uses find, not the subscript, so that asking about a mode without scores does not create an
    // empty table that would then be saved.
    auto found = m_localTables.find(m_gameMode);
    return found == m_localTables.end() ? nullptr : &found->second;
}

const TVtHiscores::TScoreTable* TVtHiscores::LocalTable() const
{
    auto found = m_localTables.find(m_gameMode);
    return found == m_localTables.end() ? nullptr : &found->second;
}

int TVtHiscores::GetScoreCount(bool local) const
{
    if (!local)
        return int(m_receivedTable.size());
    const TScoreTable* table = LocalTable();
    return table ? int(table->size()) : 0;
}

bool TVtHiscores::GetScoreEntry(bool local, int index, int* rank, TSharedString* name, bool* anonymous,
                                int* score, TSharedString* gameData) const
{
    // The local table is that of the current mode, and null if it has none. Every output pointer
    // may be null, and none is written when the index is out of range.
    const TScoreTable* table = local ? LocalTable() : &m_receivedTable;
    if (!table || index < 0 || index >= int(table->size()))
        return false;
    const TScoreRow& row = (*table)[size_t(index)];
    if (rank)
        *rank = row.rank;
    if (name)
        *name = row.name;
    if (anonymous)
        *anonymous = row.anonymous;
    if (score)
        *score = row.score;
    if (gameData)
        *gameData = row.gameData;
    return true;
}

// Kind 0 finds the player's first local row not yet submitted, kind 2 the first local row in any
// state, and kind 1 the player's row in the received table. An unknown kind or no match returns
// false and leaves the outputs alone.
bool TVtHiscores::GetPlayerScore(int kind, int* score, int* rank, TSharedString* gameData) const
{
    const TScoreRow* answer = nullptr;
    const TScoreTable* local = LocalTable();
    if (kind == 0 || kind == 2)
    {
        if (local)
            for (const TScoreRow& row : *local)
                if (row.name == m_playerName && (kind == 2 || !row.submitted))
                {
                    answer = &row;
                    break;
                }
    }
    else if (kind == 1)
    {
        // The row marked by the service itself is preferred; the search by name below runs only
        // without one.
        if (m_accountRow >= 0 && m_accountRow < int(m_receivedTable.size()))
            answer = &m_receivedTable[size_t(m_accountRow)];
        else
        {
            // The received table holds account names, which may differ from the player's. The
            // remembered account comes first, then the one last used, and the player name only if
            // neither is known.
            TSharedString lookFor = m_playerName;
            auto account = m_accounts.find(m_playerName);
            if (account != m_accounts.end())
                lookFor = account->second.name;
            else if (m_lastAccountName.NotEmpty())
                lookFor = m_lastAccountName;
            for (const TScoreRow& received : m_receivedTable)
            {
                if (answer)
                    break;
                // A matching name is not enough, as the row must also be found among the local
                // ones by its guid. Without a local table nothing can match.
                if (received.name != lookFor || !local)
                    continue;
                for (const TScoreRow& row : *local)
                {
                    if (row.guid == received.guid)
                    {
                        answer = &received;
                        break;
                    }
                    // Relies on local rows being in falling score order. For a received 900
                    // against local 1000, 900 and 800, the search ends at 800, because no later
                    // row could be the same score.
                    if (row.score < received.score)
                        break;
                }
            }
        }
    }
    if (!answer)
        return false;
    if (score)
        *score = answer->score;
    if (rank)
        *rank = answer->rank;
    if (gameData)
        *gameData = answer->gameData;
    return true;
}

// ---- medals and accounts

TVtHiscores::TMedalList* TVtHiscores::PlayerMedals()
{
    // Null means the player has no list yet; as with LocalTable, looking does not create one.
    auto found = m_medalLists.find(m_playerName);
    return found == m_medalLists.end() ? nullptr : &found->second;
}

const TVtHiscores::TMedalList* TVtHiscores::PlayerMedals() const
{
    auto found = m_medalLists.find(m_playerName);
    return found == m_medalLists.end() ? nullptr : &found->second;
}

void TVtHiscores::AddMedal(const TSharedString& name, bool perType, const TSharedString& gameData)
{
    // A medal per "type" can be earned once in each game mode, one per "game" once altogether.
    // Earned in modes A and B, the first kind makes two entries, while the second keeps only the
    // entry from A.
    const TSharedString per = perType ? "type" : "game";
    TMedalList& list = m_medalLists[m_playerName];
    for (const TMedalEntry& entry : list)
        if (entry.name == name && entry.per == per && (per == "game" || entry.mode == m_gameMode))
            return;
    // The mode is stored for both kinds, though it only matters for telling "type" medals apart.
    // The list is saved at once, so an earned medal does not wait for a submission.
    list.push_back({name, per, m_gameMode, gameData, false});
    Save();
}

int TVtHiscores::GetEntryCount() const
{
    const TMedalList* list = PlayerMedals();
    return list ? int(list->size()) : 0;
}

int TVtHiscores::GetUnsubmittedMedalCount() const
{
    const TMedalList* list = PlayerMedals();
    int count = 0;
    // Entries stay in the list after submission, so this can be lower than GetEntryCount.
    if (list)
        for (const TMedalEntry& entry : *list)
            count += entry.submitted ? 0 : 1;
    return count;
}

bool TVtHiscores::GetEntry(int index, TSharedString* name, int* perType, TSharedString* mode,
                           TSharedString* gameData) const
{
    const TMedalList* list = PlayerMedals();
    if (!list || index < 0 || index >= int(list->size()))
        return false;
    const TMedalEntry& entry = (*list)[size_t(index)];
    if (name)
        *name = entry.name;
    // Any text other than "game", even an empty one from a saved file, is reported as 1.
    if (perType)
        *perType = entry.per == "game" ? 0 : 1;
    if (mode)
        *mode = entry.mode;
    if (gameData)
        *gameData = entry.gameData;
    return true;
}

bool TVtHiscores::GetRememberedAccount(TSharedString* name, TSharedString* password) const
{
    // Accounts are filed under the local player name; the account's own name is in the record and
    // may differ.
    auto found = m_accounts.find(m_playerName);
    if (found == m_accounts.end())
        return false;
    if (name)
        *name = found->second.name;
    if (password)
        *password = found->second.password;
    return true;
}

void TVtHiscores::RememberAccount(const TSharedString& name, const TSharedString& password, bool remember)
{
    // Declining to be remembered also removes an account stored earlier. Only memory changes here;
    // the file follows with the next Save.
    if (remember)
        m_accounts[m_playerName] = {m_playerName, name, password};
    else
        m_accounts.erase(m_playerName);
}

// ---- submissions

std::string TVtHiscores::MedalText(const TMedalList& list, bool withTypes) const
{
    std::string text;
    for (const TMedalEntry& entry : list)
    {
        text += "<medal name=\"";
        text += entry.name.CStr();
        text += "\" per=\"";
        text += entry.per.CStr();
        text += "\"";
        if (withTypes && entry.per == "type")
        {
            text += " type=\"";
            text += entry.mode.CStr();
            text += "\"";
        }
        text += "/>";
    }
    return text;
}

std::string TVtHiscores::PrintDocument(const TiXmlElement& element)
{
    TiXmlDocument document;
    // TinyXML inserts copies, so the caller's element is left as it was and remains the caller's.
    document.InsertEndChild(TiXmlDeclaration("1.0", "", ""));
    document.InsertEndChild(element);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

TSharedString TVtHiscores::EncipherDocument(const TiXmlElement& element)
{
    const std::string text = PrintDocument(element);
    // Same two passes as RunCipher, but with the last argument true, as the result is sent as a
    // text parameter. The buffer has one byte more than asked for, so the string made from it
    // always ends.
    const int size = m_cipher->EncryptBuffer(text.data(), int(text.size()), nullptr, 0, true);
    if (size <= 0)
        return TSharedString();
    std::vector<char> out(size_t(size) + 1, 0);
    m_cipher->EncryptBuffer(text.data(), int(text.size()), out.data(), size, true);
    return TSharedString(out.data());
}

namespace
{
// Adds the elements of a medal text to the element.
void AddMedalElements(TiXmlElement& parent, const std::string& medalText)
{
    // The text from MedalText has several top-level elements, which TinyXML accepts. Each is
    // copied into the parent, so nothing refers to the local document afterwards.
    TiXmlDocument medals;
    if (medalText.empty() || !ParseTinyXml(medalText, medals))
        return;
    for (const TiXmlElement* medal = medals.FirstChildElement(); medal; medal = medal->NextSiblingElement())
        parent.InsertEndChild(*medal);
}
} // namespace

// Bit 0 of options sends the score and bit 1 the medals: 1 is the score alone, 2 the medals alone
// and 3 both. The result only says whether a request was made, and m_notSent gives the reason if
// not; the outcome comes from Update.
bool TVtHiscores::Submit(const TSharedString& name, const TSharedString& password, bool remember, int options)
{
    // Stays like this when the service and the name are fine but there is no score row or medal to
    // send.
    m_notSent = TNotSent::Nothing;
    if (!HasService())
    {
        m_notSent = TNotSent::NoService;
        return false;
    }
    if (!name.IsAscii())
    {
        LogMessage("ERROR -------- ERROR -------- Invalid User name %s", name);
        m_notSent = TNotSent::BadName;
        return false;
    }
    bool sent = false;
    const TMedalList* list = PlayerMedals();
    if (options & 1)
        sent = SubmitScore(name, password, remember, (options & 2) != 0);
    else if ((options & 2) && list && !list->empty())
    {
        // Records whose medals go out, so that Update marks the right list even if the player is
        // changed meanwhile.
        m_submittingMedals = m_playerName;
        m_submittingHasMedals = true;
        sent = SubmitMedals(MedalText(*list, true).c_str(), name, password, remember);
    }
    if (sent)
        m_notSent = TNotSent::Sent;
    return sent;
}

bool TVtHiscores::SubmitScore(const TSharedString& name, const TSharedString& password, bool remember,
                              bool withMedals)
{
    // Clears what an earlier submission left, or its medals could be marked by the reply to this
    // one.
    m_submittingHasMedals = false;
    TScoreTable* table = LocalTable();
    m_submittingHasTable = table != nullptr;
    m_submittingTable = m_gameMode;
    // The first row under the player's name is the one sent; with the table in falling score order
    // that is the best score.
    const TScoreRow* row = nullptr;
    if (table)
        for (const TScoreRow& candidate : *table)
            if (candidate.name == m_playerName)
            {
                row = &candidate;
                break;
            }
    const TMedalList* list = PlayerMedals();
    if (!row)
    {
        // Without a score the medals can still go out alone, if they were asked for and there are
        // some. This time they carry their modes, as no score document gives one.
        if (!withMedals || !list || list->empty())
            return false;
        m_submittingMedals = m_playerName;
        m_submittingHasMedals = true;
        return SubmitMedals(MedalText(*list, true).c_str(), name, password, remember);
    }

    TiXmlElement score("score");
    score.SetAttribute("guid", row->guid.CStr());
    score.SetAttribute("name", name.CStr());
    if (password.NotEmpty())
        score.SetAttribute("password", password.CStr());
    score.SetAttribute("type", m_gameMode.CStr());
    if (m_gameHandle.NotEmpty())
        score.SetAttribute("game", m_gameHandle.CStr());
    score.SetAttribute("score", row->score);
    if (row->gameData.NotEmpty())
        score.SetAttribute("data", row->gameData.CStr());
    if (row->version.NotEmpty())
        score.SetAttribute("ver", row->version.CStr());
    // Only a submission with a password belongs to an account. Clearing the name otherwise makes
    // later score requests go out without a username.
    m_lastAccountName = password.NotEmpty() ? name : TSharedString();
    std::string medalText;
    // Medals join a score only when a password is given. Without one they stay unsubmitted, as the
    // flag that lets Update mark them is not set.
    if (withMedals && password.NotEmpty() && list)
    {
        medalText = MedalText(*list, false);
        AddMedalElements(score, medalText);
        m_submittingMedals = m_playerName;
        m_submittingHasMedals = true;
    }

    PrepareRequest();
    m_http.AddParameter("game", m_gameHandle);
    m_http.AddParameter("action", "submit");
    // The whole score document travels enciphered in a single parameter; the game and the action
    // stay readable beside it.
    m_http.AddParameter("score", EncipherDocument(score));
    // The module gets the plain values and the key instead of the enciphered document. The medal
    // text is empty unless medals are part of this submission.
    if (m_localModule)
        m_module->submitScore(m_localServer, m_gameHandle.CStr(), m_gameMode.CStr(), name.CStr(),
                              password.CStr(), row->guid.CStr(), row->version.CStr(), row->gameData.CStr(),
                              row->score, m_key.CStr(), m_submittingHasMedals ? medalText.c_str() : "");
    StartRequest(0);
    RememberAccount(name, password, remember);
    return true;
}

// Sends a medal text made by MedalText as a document of its own. It does not note whose medals
// these are; the callers set that before, since Update needs it to mark them.
bool TVtHiscores::SubmitMedals(const TSharedString& medalText, const TSharedString& name,
                               const TSharedString& password, bool remember)
{
    if (!name.IsAscii())
    {
        LogMessage("ERROR -------- ERROR -------- Invalid User name %s", name);
        return false;
    }
    TiXmlElement medals("medals");
    medals.SetAttribute("name", name.CStr());
    medals.SetAttribute("password", password.CStr());
    if (m_gameHandle.NotEmpty())
        medals.SetAttribute("game", m_gameHandle.CStr());
    // Medals always go to a named account, so the name is kept whether or not there is a password,
    // unlike in SubmitScore.
    m_lastAccountName = name;
    AddMedalElements(medals, medalText.CStr());

    PrepareRequest();
    m_http.AddParameter("game", m_gameHandle);
    m_http.AddParameter("action", "medals");
    m_http.AddParameter("medals", EncipherDocument(medals));
    if (m_localModule)
        m_module->submitMedals(m_localServer, m_gameHandle.CStr(), m_gameMode.CStr(), name.CStr(),
                               password.CStr(), medalText.CStr(), m_key.CStr());
    StartRequest(0);
    RememberAccount(name, password, remember);
    return true;
}

// ---- the saved file

std::string TVtHiscores::SaveToBytes()
{
    // The text has no single root: accounts, score tables and medal lists follow each other as
    // top-level elements, and LoadFromBytes looks for each kind at that level.
    std::string text = "<?xml version=\"1.0\" ?>\n";
    const auto print = [&text](const TiXmlElement& element)
    {
        TiXmlPrinter printer;
        element.Accept(&printer);
        text += printer.Str();
    };
    for (const auto& [player, account] : m_accounts)
    {
        TiXmlElement user("user");
        user.SetAttribute("player", player.CStr());
        user.SetAttribute("name", account.name.CStr());
        user.SetAttribute("pass", account.password.CStr());
        print(user);
    }
    for (const auto& [mode, table] : m_localTables)
    {
        TiXmlElement score("score");
        score.SetAttribute("name", mode.CStr());
        for (const TScoreRow& row : table)
        {
            TiXmlElement element("row");
            element.SetAttribute("rank", row.rank);
            element.SetAttribute("score", row.score);
            element.SetAttribute("submit", row.submitted ? 1 : 0);
            // Empty texts are left out to keep rows short. Loading reads a missing attribute as
            // empty, so nothing is lost.
            const std::pair<const char*, const TSharedString*> optional[] = {{"guid", &row.guid},
                                                                             {"name", &row.name},
                                                                             {"gameData", &row.gameData},
                                                                             {"version", &row.version}};
            for (const auto& [key, value] : optional)
                if (value->NotEmpty())
                    element.SetAttribute(key, value->CStr());
            score.InsertEndChild(element);
        }
        print(score);
    }
    for (const auto& [player, list] : m_medalLists)
    {
        TiXmlElement medals("medals");
        medals.SetAttribute("user", player.CStr());
        for (const TMedalEntry& entry : list)
        {
            TiXmlElement medal("medal");
            medal.SetAttribute("medalname", entry.name.CStr());
            medal.SetAttribute("type", entry.per.CStr());
            medal.SetAttribute("mode", entry.mode.CStr());
            medal.SetAttribute("gameData", entry.gameData.CStr());
            medal.SetAttribute("submit", entry.submitted ? 1 : 0);
            medals.InsertEndChild(medal);
        }
        print(medals);
    }
    // The extra byte is the closing 0. It is enciphered too, so loading can find where the text
    // ends even if deciphered data has filler after it.
    const std::vector<uint8_t> e1 = RunCipher(*m_cipher, text.c_str(), int(text.size()) + 1, true);
    uint8_t checksum[4];
    // Taken over the enciphered bytes, so loading can reject a damaged file before it deciphers or
    // parses the contents.
    Checksum(e1.data(), e1.size(), checksum);
    // Enciphered separately and put at the end. LoadFromBytes takes exactly the last 8 bytes for
    // it, so a cipher giving another length here would make the file unreadable.
    const std::vector<uint8_t> e2 = RunCipher(*m_cipher, checksum, 4, true);
    std::string bytes(e1.begin(), e1.end());
    bytes.append(e2.begin(), e2.end());
    return bytes;
}

void TVtHiscores::Save()
{
    // This switch stops only the writing; the constructor reads an existing file either way.
    if (!m_saveLocally)
        return;
    TFile* file = OpenFile(kHiscoreFile, kFileWrite);
    if (!file)
        return;
    // Before the bytes go in: the remembered passwords are enciphered with the built-in key only.
    KeepFilePrivate(kHiscoreFile);
    const std::string bytes = SaveToBytes();
    FileWrite(file, bytes.data(), long(bytes.size()));
    FileClose(file);
}

bool TVtHiscores::LoadFromBytes(const std::string& bytes)
{
    // The last 8 bytes are the checksum, so a file of 8 bytes or fewer has no contents.
    if (bytes.size() <= 8)
        return false;
    // For a file of 1032 bytes n is 1024: bytes 0 to 1023 are the contents and 1024 to 1031 the
    // checksum.
    const size_t n = bytes.size() - 8;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    uint8_t checksum[4];
    Checksum(data, n, checksum);
    const std::vector<uint8_t> stored = RunCipher(*m_cipher, data + n, 8, false);
    // Deciphering may give more than the 4 bytes put in, so only the first 4 are compared. Nothing
    // has been loaded at this point, so a mismatch leaves the tables as they were.
    if (stored.size() < 4 || std::memcmp(stored.data(), checksum, 4) != 0)
    {
        LogMessage("HiScores: Checksum did not match! Ignoring saved score data.\n");
        return false;
    }
    const std::vector<uint8_t> plain = RunCipher(*m_cipher, data, int(n), false);
    // Ends the text at the stored 0, or at the end of the data if there is none, so the read
    // cannot run past the buffer.
    const std::string text(reinterpret_cast<const char*>(plain.data()),
                           strnlen(reinterpret_cast<const char*>(plain.data()), plain.size()));
    TiXmlDocument document;
    if (!ParseTinyXml(text, document))
        return false;
    for (const TiXmlElement* user = document.FirstChildElement("user"); user;
         user = user->NextSiblingElement("user"))
    {
        const TSharedString player = Attribute(user, "player");
        // Entries are put in by key: one from the file replaces an entry of the same player, and
        // others already held stay. Tables and medal lists below work alike.
        m_accounts[player] = {player, Attribute(user, "name"), Attribute(user, "pass")};
    }
    for (const TiXmlElement* score = document.FirstChildElement("score"); score;
         score = score->NextSiblingElement("score"))
    {
        // A mode without rows gets no table, so LocalTable keeps answering null for it.
        if (!score->FirstChildElement("row"))
            continue;
        TScoreTable table;
        for (const TiXmlElement* element = score->FirstChildElement("row"); element;
             element = element->NextSiblingElement("row"))
        {
            TScoreRow row;
            row.rank = IntAttribute(element, "rank");
            row.score = IntAttribute(element, "score");
            row.submitted = IntAttribute(element, "submit") >= 1;
            row.guid = Attribute(element, "guid");
            row.name = Attribute(element, "name");
            row.gameData = Attribute(element, "gameData");
            row.version = Attribute(element, "version");
            // The file does not store this, so every loaded row counts as anonymous whatever it
            // was before.
            row.anonymous = true;
            table.push_back(row);
        }
        m_localTables[Attribute(score, "name")] = table;
    }
    for (const TiXmlElement* medals = document.FirstChildElement("medals"); medals;
         medals = medals->NextSiblingElement("medals"))
    {
        const TSharedString player = Attribute(medals, "user");
        // A list without a player could not be reached through a player name, so it is skipped.
        if (player.IsEmpty())
            continue;
        TMedalList list;
        for (const TiXmlElement* medal = medals->FirstChildElement("medal"); medal;
             medal = medal->NextSiblingElement("medal"))
            list.push_back({Attribute(medal, "medalname"), Attribute(medal, "type"), Attribute(medal, "mode"),
                            Attribute(medal, "gameData"), IntAttribute(medal, "submit") > 0});
        m_medalLists[player] = list;
    }
    return true;
}

void TVtHiscores::Load()
{
    std::string bytes;
    // Takes a file of at most 64 MB. The result is not needed: with a missing or rejected file the
    // client simply starts with empty tables.
    if (ReadWholeFile(kHiscoreFile, bytes, 64 << 20))
        LoadFromBytes(bytes);
}
} // namespace TS50
