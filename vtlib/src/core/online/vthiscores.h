// TVtHiscores: the hiscore client with its local score tables, medal lists, accounts and saved file.
#pragma once

#include "core/base/sharedstring.h"
#include "core/online/simplehttp.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

namespace TS50
{
class TStringCipher;

// Main thread only; a request runs in the HTTP client's worker (or inside the local hiscore module) and
// is polled with Update. Everything is loaded from "user:hiscore.dat" at construction and saved after a
// medal is added and after a successful submission; the destructor saves nothing.
class TVtHiscores
{
public:
    struct TScoreRow
    {
        int rank = 0;
        int score = 0;
        TSharedString name, gameData, version;
        bool anonymous = false;
        bool submitted = false;
        TSharedString guid;
    };
    using TScoreTable = std::vector<TScoreRow>;
    struct TMedalEntry
    {
        TSharedString name, per, mode, gameData;
        bool submitted = false;
    };
    using TMedalList = std::vector<TMedalEntry>;
    struct TAccount
    {
        TSharedString player, name, password;
    };
    struct TTable
    {
        TSharedString id, name;
    };

    explicit TVtHiscores(bool saveLocally);
    ~TVtHiscores();
    TVtHiscores(const TVtHiscores&) = delete;
    TVtHiscores& operator=(const TVtHiscores&) = delete;

    // Kinds: 0 language (ignored when "settings.xml" names one), 1 player name (also forgets the last
    // account name), 2 game mode; other kinds are ignored.
    void SetParameter(int kind, const TSharedString& value);
    const TSharedString& GetPlayerName() const { return m_playerName; }
    const TSharedString& GetGameMode() const { return m_gameMode; }

    void RequestCategories();
    // The "table" parameter goes only for 0 <= tableIndex < the table count.
    void RequestScores(int tableIndex);
    int GetCategoryCount() const { return int(m_tables.size()); }
    bool GetCategoryName(int index, TSharedString* name) const;
    // 0 done, 1 running, 2 failed (errorText then says why). Each call re-reads and re-parses the reply.
    int Update(TSharedString* errorText, bool* qualified);

    int GetScoreCount(bool local) const;
    bool GetScoreEntry(bool local, int index, int* rank, TSharedString* name, bool* anonymous, int* score,
                       TSharedString* gameData) const;
    // Kind 0 the player's unsubmitted local row, 1 the player's row in the received table, 2 the player's
    // local row submitted or not.
    bool GetPlayerScore(int kind, int* score, int* rank, TSharedString* gameData) const;

    void AddMedal(const TSharedString& name, bool perType, const TSharedString& gameData);
    int GetEntryCount() const;
    int GetUnsubmittedMedalCount() const;
    bool GetEntry(int index, TSharedString* name, int* perType, TSharedString* mode,
                  TSharedString* gameData) const;
    bool GetRememberedAccount(TSharedString* name, TSharedString* password) const;
    // The text a failure without a message of the service shows: "hiscoredefaulterror", else the fixed one.
    TSharedString GetDefaultError() const { return ErrorText(TSharedString()); }

    // Why the last Submit sent nothing (Sent when it did).
    enum class TNotSent
    {
        Sent,
        NoService, // neither a service address nor the local module
        BadName,   // a name with bytes beyond ASCII
        Nothing,   // no unsubmitted score row and no medals to go
    };

    // Options bit 0 the player's score, bit 1 the medals. True when a request was started; else
    // GetNotSent says why not.
    bool Submit(const TSharedString& name, const TSharedString& password, bool remember, int options);
    bool SubmitScore(const TSharedString& name, const TSharedString& password, bool remember,
                     bool withMedals);
    bool SubmitMedals(const TSharedString& medalText, const TSharedString& name,
                      const TSharedString& password, bool remember);

    // Protocol pieces, public for the tests and the fuzz targets.
    bool CheckReply(const char* replyText);
    bool ParseTables(const char* replyText);
    bool ParseScores(const char* replyText);
    // The declaration line, a line feed and TinyXML's print of the element.
    static std::string PrintDocument(const TiXmlElement& element);
    // The saved file's bytes for the current state, and its reading (false, logged, for a bad checksum).
    std::string SaveToBytes();
    bool LoadFromBytes(const std::string& bytes);
    const TSharedString& GetEndpoint() const { return m_endpoint; }
    void SetEndpoint(const TSharedString& endpoint) { m_endpoint = endpoint; }
    bool HasLocalModule() const { return m_localModule != nullptr; }

    bool SavesLocally() const { return m_saveLocally; }
    // False without an address to send to and without the local module: nothing is ever sent, and every
    // request fails with the no-service text.
    bool HasService() const { return m_localModule || m_endpoint.NotEmpty(); }
    TNotSent GetNotSent() const { return m_notSent; }

private:
    struct TModule;

    void Load();
    void Save();
    void LoadModule();
    void PrepareRequest();
    void StartRequest(int pendingKind);
    TScoreTable* LocalTable();
    const TScoreTable* LocalTable() const;
    TMedalList* PlayerMedals();
    const TMedalList* PlayerMedals() const;
    std::string MedalText(const TMedalList& list, bool withTypes) const;
    TSharedString EncipherDocument(const TiXmlElement& element);
    void RememberAccount(const TSharedString& name, const TSharedString& password, bool remember);
    TSharedString ErrorText(const TSharedString& userMessage) const;

    TSharedString m_gameHandle, m_key, m_language, m_version, m_playerName, m_gameMode;
    int m_pendingKind = 0;
    TSimpleHttp m_http;
    std::vector<TTable> m_tables;
    TSharedString m_endpoint, m_userMessage, m_replyText, m_lastAccountName;
    TScoreTable m_receivedTable;
    int m_accountRow = -1;
    std::map<TSharedString, TScoreTable> m_localTables;
    std::map<TSharedString, TMedalList> m_medalLists;
    std::map<TSharedString, TAccount> m_accounts;
    TSharedString m_submittingTable;  // game-mode id of the table being submitted, empty for none
    TSharedString m_submittingMedals; // player whose medal list is being submitted, empty for none
    bool m_submittingHasTable = false;
    bool m_submittingHasMedals = false;
    bool m_languageLocked = false;
    TNotSent m_notSent = TNotSent::Sent;
    TSharedString m_defaultError;
    std::unique_ptr<TStringCipher> m_cipher;
    bool m_saveLocally;
    std::unique_ptr<TModule> m_module;
    void* m_localModule = nullptr;
    void* m_localServer = nullptr;
};
} // namespace TS50
