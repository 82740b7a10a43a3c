// The storage behind the preferences store: one SQLite database.
#pragma once

#include "core/base/cipher.h"
#include "core/base/sharedstring.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct sqlite3;

namespace TS50
{
// The storage behind the preferences store: one SQLite database holding the "metaglobals" values and, per
// installation, its globals and its user rows with their values. Everything between two commits lives in
// one open transaction, so a crash leaves the last committed state.
class TPrefsStorage
{
public:
    TPrefsStorage(bool commitsEnabled, TStringCipher* cipher);
    ~TPrefsStorage();
    TPrefsStorage(const TPrefsStorage&) = delete;
    TPrefsStorage& operator=(const TPrefsStorage&) = delete;

    // Opens (or creates) the database file; a damaged or foreign file is set aside and a fresh one begun.
    // A file another program keeps locked, or one that cannot be opened, is left alone: the store then
    // works from memory for this run. False when it works from memory.
    bool Open(const std::string& path);
    // Writes the changes since the last commit without waiting for another program's lock. A failure is
    // logged and the changes stay pending (and readable), so a later commit writes them.
    bool Commit();
    // The same, waiting up to waitMs for another program's lock (the store's closing commit).
    bool Commit(int waitMs);

    bool GetMetaGlobal(const std::string& key, std::string& value);
    void SetMetaGlobal(const std::string& key, const std::string& value);
    // Finds or adds this installation's row; answers whether it was added.
    bool SelectInstall(const std::string& installKey);
    std::string GetInstallKey();

    // user -1: the installation's globals; 0 or more: that user row (no row: false).
    bool GetValue(int user, const std::string& key, std::string& value);
    void SetValue(int user, const std::string& key, const std::string& value);
    int GetNumUsers();
    bool EnsureUser(int user);
    void DeleteUser(int user);
    // Numbers the user rows 0 to count - 1 again, in their stored order, when their positions have gaps,
    // repeats or negative numbers (a damaged or hand-edited file), so that every row stays reachable.
    // Answers how many rows moved; the change waits for the next commit like any other.
    int MendUserPositions();
    // How many changes wait for the next commit (one per changed value at most, plus deletions and rows).
    size_t GetNumPendingChanges() const { return m_changes.size(); }

private:
    // A change since the last commit, kept so that it can be made again when the transaction it went into
    // was lost.
    struct TChange
    {
        enum TKind
        {
            kMeta,
            kValue,
            kDeleteUser,
            kInstall,
            kRenumberUsers
        } kind;
        int user;
        std::string key;
        std::string value;
    };
    enum class TOpenResult
    {
        kOpen,
        kDamaged,
        kBusy,
        kFailed
    };

    TOpenResult TryOpen(const char* file);
    void Close();
    // SQLite's busy handler: sleeps a millisecond a try while the running statement may still wait.
    static int OnBusy(void* storage, int attempt);
    void SetWait(int milliseconds);
    // Gives the open transaction up after a change could not be made: the file keeps the last commit,
    // the kept changes wait for the next commit and reads answer from them.
    void Detach();
    bool ReadValue(int user, const std::string& key, std::string& value);
    bool ReadRowValue(long long id, const std::string& key, std::string& value);
    // The user row at this place in the stored order (positions as the file holds them), or -1.
    long long UserIdAtRank(int rank);
    // The ids of this installation's user rows with their stored positions, in stored order.
    std::vector<std::pair<long long, long long>> UserRows();
    bool Prepare();
    bool Exec(const char* sql);
    long long UserId(int user);
    void Begin();
    // Makes a change, keeping it for replay while commits can write it. A later value of a key already
    // pending takes the earlier one's place; a value the key already holds is not written again.
    bool Record(TChange change);
    // The pending change of this value since the last deletion or new row, or null.
    TChange* FindPending(const TChange& change);
    bool Apply(const TChange& change);
    std::string ErrorText() const;

    std::string m_path;
    std::vector<TChange> m_changes;
    // Where each pending value sits in m_changes, per user (-1 the globals, kMetaSlot the meta values).
    // Only changes after the last user deletion or new installation row are listed: those renumber the
    // users or change the installation, so a value before one must be replayed before it.
    std::unordered_map<int, std::unordered_map<std::string, size_t>> m_pending;
    // True while the file holds only the last commit and every change since is kept in m_changes alone.
    bool m_detached = false;
    int m_failedCommits = 0;
    int m_waitMs = 0;

    bool m_commitsEnabled;
    TStringCipher* m_cipher;
    sqlite3* m_db = nullptr;
    long long m_install = -1;
    long long m_committedInstall = -1;
    bool m_inTransaction = false;
    struct TStatements;
    std::unique_ptr<TStatements> m_statements;
};

// Every value that must survive a run: install-wide values and the values of each user row, enciphered.
// User arguments: -1 the installation's globals, -2 the current user ("curuser"), 0 or more a user row.
class TPrefsDB
{
public:
    explicit TPrefsDB(bool commitsEnabled);
    ~TPrefsDB();
    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;

    TSharedString GetString(const TSharedString& key, const TSharedString& defaultValue, int user);
    int GetInt(const TSharedString& key, int defaultValue, int user);
    void SetString(const TSharedString& key, const TSharedString& value, int user, bool commit);
    void SetInt(const TSharedString& key, int value, int user, bool commit);
    // -1 when absent; 0 when copied; the value's size when the buffer is null or too small.
    int GetBinary(const TSharedString& key, void* buffer, int capacity, int user);
    void SetBinary(const TSharedString& key, const void* data, int size, int user, bool commit);
    void Commit();
    // Whether values were set since the last commit that the next one writes.
    bool HasUncommittedChanges() const;
    void DeleteUser(int user);
    int GetNumUsers();
    int GetCurrentUser();
    // True the first time in this store's life that this damaged saved value (its key and text, or any
    // text naming one refusal) is reported, so each is named in the log once however often it is read.
    bool FirstReport(const TSharedString& what);
    // The start of a saved text as a log line shows it: at most 40 bytes, control and non-ASCII bytes as
    // "?", and "..." when there was more.
    static TSharedString ShownValue(const TSharedString& text);
    // Whether the text is a whole decimal number within int (an optional minus sign and digits, nothing
    // else); value is what the text reads as either way (TSharedString::ToInt).
    static bool ParseInt(const TSharedString& text, int& value);
    // The most user rows a store holds: a write to a row at or beyond it is refused (a damaged current
    // user would otherwise add rows one by one up to it).
    static constexpr int kMaxUserRows = 4096;

private:
    // The user row a read goes to, or -3 for none; -1 the globals.
    int ReadTarget(int user);
    bool GetRaw(const TSharedString& key, int user, std::string& bytes);

    std::unique_ptr<TStringCipher> m_cipher;
    TSharedString m_keyText;
    bool m_commitsEnabled;
    std::unique_ptr<TPrefsStorage> m_storage;
    TSharedString m_currentUserKey;
    int m_currentUser = -2;
    std::unordered_set<std::string> m_reported;
};

// How long a store waits for a lock another program holds on its file before an open, a read or its
// closing commit gives up (2000 ms); writes and commits during play never wait. Tests shorten it.
void SetPrefsBusyTimeout(int milliseconds);
// How many times, in this process, a store has slept waiting for another program's lock.
int GetPrefsBusyWaits();

// Migrates an old "user:prefs.dat" once (while "user:prefsdb.dat" does not exist), then opens the store.
TPrefsDB* CreatePrefsDB(bool commitsEnabled);
} // namespace TS50
