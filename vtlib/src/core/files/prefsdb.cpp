// The storage behind the preferences store: one SQLite database.
#include "core/files/prefsdb.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/logkeep.h"
#include "core/base/system.h"
#include "core/files/file.h"
#include "core/files/fileindex.h"
#include "core/files/prefs.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace TS50
{
namespace
{
// Marks a database as this engine's preferences store; any other SQLite file is foreign.
const int kApplicationId = 0x56545046; // "VTPF"
const int kSchemaVersion = 1;

int g_busyTimeout = 2000;
std::atomic<int> g_busyWaits{0};

const char kSchema[] = "CREATE TABLE IF NOT EXISTS metaglobals(key TEXT PRIMARY KEY, value BLOB NOT NULL);"
                       "CREATE TABLE IF NOT EXISTS install(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);"
                       "CREATE TABLE IF NOT EXISTS globals(install INTEGER NOT NULL, key TEXT NOT NULL,"
                       " value BLOB NOT NULL, PRIMARY KEY(install, key));"
                       "CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, install INTEGER NOT NULL,"
                       " position INTEGER NOT NULL);"
                       "CREATE INDEX IF NOT EXISTS users_by_position ON users(install, position);"
                       "CREATE TABLE IF NOT EXISTS uservalues(user INTEGER NOT NULL, key TEXT NOT NULL,"
                       " value BLOB NOT NULL, PRIMARY KEY(user, key));";

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string Column(sqlite3_stmt* statement, int column)
{
    const void* bytes = sqlite3_column_blob(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    return bytes && size > 0 ? std::string(static_cast<const char*>(bytes), size_t(size)) : std::string();
}

// One value by its owner (an install or a player row) and key: a statement taking those two and answering
// the value.
bool ReadKeyed(sqlite3_stmt* s, long long owner, const std::string& key, std::string& value)
{
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, owner);
    sqlite3_bind_text(s, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found)
        value = Column(s, 0);
    sqlite3_reset(s);
    return found;
}
} // namespace

struct TPrefsStorage::TStatements
{
    sqlite3_stmt* getMeta = nullptr;
    sqlite3_stmt* setMeta = nullptr;
    sqlite3_stmt* getGlobal = nullptr;
    sqlite3_stmt* setGlobal = nullptr;
    sqlite3_stmt* getUserValue = nullptr;
    sqlite3_stmt* setUserValue = nullptr;
    sqlite3_stmt* userId = nullptr;
    sqlite3_stmt* countUsers = nullptr;
    sqlite3_stmt* addUser = nullptr;

    ~TStatements()
    {
        for (sqlite3_stmt* s : {getMeta, setMeta, getGlobal, setGlobal, getUserValue, setUserValue, userId,
                                countUsers, addUser})
            sqlite3_finalize(s);
    }
};

TPrefsStorage::TPrefsStorage(bool commitsEnabled, TStringCipher* cipher)
    : m_commitsEnabled(commitsEnabled), m_cipher(cipher)
{
}

TPrefsStorage::~TPrefsStorage()
{
    if (m_commitsEnabled && (m_inTransaction || m_detached))
    {
        // The last chance to write this run's changes: another program's lock is waited for once, for the
        // busy time-out at most, and what still cannot be written is named in the log.
        if (!Commit(g_busyTimeout) && !m_changes.empty())
            LogMessage(
                "Preferences store %s is still locked by another program: %d changes of this run could "
                "not be written",
                m_path.c_str(), int(m_changes.size()));
    }
    if (m_inTransaction)
        Exec("ROLLBACK");
    Close();
}

int TPrefsStorage::OnBusy(void* storage, int attempt)
{
    // One millisecond a try, up to the wait the running statement allows (none for writes between frames).
    if (attempt >= static_cast<TPrefsStorage*>(storage)->m_waitMs)
        return 0;
    g_busyWaits.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void TPrefsStorage::SetWait(int milliseconds)
{
    // Reads may wait for another program's commit to end; writes and commits between frames never do.
    m_waitMs = milliseconds;
}

void TPrefsStorage::Detach()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        Exec("ROLLBACK");
    m_inTransaction = false;
    m_detached = true;
    m_install = m_committedInstall;
}

void TPrefsStorage::Close()
{
    m_statements.reset();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_inTransaction = false;
}

bool TPrefsStorage::Exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string TPrefsStorage::ErrorText() const
{
    return m_db ? sqlite3_errmsg(m_db) : "no database";
}

void TPrefsStorage::Begin()
{
    if (!m_inTransaction && Exec("BEGIN"))
        m_inTransaction = true;
}

bool TPrefsStorage::Prepare()
{
    m_statements.reset(new TStatements);
    struct
    {
        sqlite3_stmt** statement;
        const char* sql;
    } list[] = {
        {&m_statements->getMeta, "SELECT value FROM metaglobals WHERE key = ?1"},
        {&m_statements->setMeta, "INSERT OR REPLACE INTO metaglobals(key, value) VALUES(?1, ?2)"},
        {&m_statements->getGlobal, "SELECT value FROM globals WHERE install = ?1 AND key = ?2"},
        {&m_statements->setGlobal, "INSERT OR REPLACE INTO globals(install, key, value) VALUES(?1, ?2, ?3)"},
        {&m_statements->getUserValue, "SELECT value FROM uservalues WHERE user = ?1 AND key = ?2"},
        {&m_statements->setUserValue,
         "INSERT OR REPLACE INTO uservalues(user, key, value) VALUES(?1, ?2, ?3)"},
        {&m_statements->userId, "SELECT id FROM users WHERE install = ?1 AND position = ?2"},
        {&m_statements->countUsers, "SELECT COUNT(*) FROM users WHERE install = ?1"},
        {&m_statements->addUser, "INSERT INTO users(install, position) VALUES(?1, ?2)"},
    };
    for (auto& item : list)
        if (sqlite3_prepare_v2(m_db, item.sql, -1, item.statement, nullptr) != SQLITE_OK)
            return false;
    return true;
}

TPrefsStorage::TOpenResult TPrefsStorage::TryOpen(const char* file)
{
    Close();
    // Never through a link: the store is written where the player's folder is, not where a link points.
    int rc = sqlite3_open_v2(file, &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    const auto failed = [&rc, file, this]
    {
        if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR;
        std::error_code error;
        if ((rc & 0xFF) == SQLITE_CANTOPEN && std::filesystem::is_symlink(file, error))
            return TOpenResult::kDamaged; // the link is set aside like a foreign file
        switch (rc & 0xFF)
        {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return TOpenResult::kDamaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return TOpenResult::kBusy;
        default:
            return TOpenResult::kFailed;
        }
    };
    if (rc != SQLITE_OK)
        return failed();
    SetWait(g_busyTimeout);
    sqlite3_busy_handler(m_db, &TPrefsStorage::OnBusy, this);
    int applicationId = -1, tables = -1;
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(m_db, "PRAGMA application_id", -1, &check, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW)
        applicationId = sqlite3_column_int(check, 0);
    sqlite3_finalize(check);
    if (applicationId == -1)
        return failed();
    check = nullptr;
    rc = sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM sqlite_master", -1, &check, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW)
        tables = sqlite3_column_int(check, 0);
    sqlite3_finalize(check);
    if (tables == -1)
        return failed();
    if (tables > 0 && applicationId != kApplicationId)
        return TOpenResult::kDamaged; // someone else's database
    if (tables == 0)
    {
        char pragma[96];
        snprintf(pragma, sizeof pragma, "PRAGMA application_id = %d; PRAGMA user_version = %d;",
                 kApplicationId, kSchemaVersion);
        if ((rc = sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return failed();
    }
    if ((rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK || !Prepare())
        return failed();
    return TOpenResult::kOpen;
}

bool TPrefsStorage::Open(const std::string& path)
{
    m_path = path;
    const char* file = path.empty() ? ":memory:" : path.c_str();
    bool setAside = false;
    // A lock held by another program is waited for (the busy time-out) a few times over.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const TOpenResult result = TryOpen(file);
        if (result == TOpenResult::kOpen)
        {
            m_committedInstall = m_install;
            Begin();
            return true;
        }
        const std::string error = ErrorText();
        Close();
        if (path.empty())
            break;
        if (result == TOpenResult::kBusy)
        {
            if (attempt < 2)
                continue;
            LogMessage("Preferences store %s is locked by another program: this run's values are kept in "
                       "memory and the file is left as it is",
                       path.c_str());
            break;
        }
        if (result == TOpenResult::kFailed || setAside)
        {
            LogMessage("Preferences store %s could not be opened (%s): this run's values are kept in memory",
                       path.c_str(), error.c_str());
            break;
        }
        // Damaged or foreign: set aside once, then begin a fresh file.
        std::string aside = path + ".damaged";
        for (int n = 1; GetSystem().CanAccess(aside, 0) && n < 1000; ++n)
            aside = path + ".damaged" + std::to_string(n);
        const bool moved = rename(path.c_str(), aside.c_str()) == 0;
        LogMessageOrKeep(
            TSharedString((moved ? "Preferences store " + path + " could not be read: set aside as " + aside +
                                       ", starting a new one"
                                 : "Preferences store " + path + " could not be read or set aside")
                              .c_str()));
        if (!moved)
            break;
        setAside = true;
        attempt = -1; // the fresh file gets its own attempts
    }
    // Nothing on disk can be used: keep the values of this run in memory so that the game still works.
    m_path.clear();
    sqlite3_open(":memory:", &m_db);
    Exec(kSchema);
    Prepare();
    Begin();
    return false;
}

namespace
{
// The slot of the meta values in the pending index; users are -1 or more.
const int kMetaSlot = -1000;
} // namespace

TPrefsStorage::TChange* TPrefsStorage::FindPending(const TChange& change)
{
    const auto user = m_pending.find(change.kind == TChange::kMeta ? kMetaSlot : change.user);
    if (user == m_pending.end())
        return nullptr;
    const auto key = user->second.find(change.key);
    return key == user->second.end() ? nullptr : &m_changes[key->second];
}

bool TPrefsStorage::Record(TChange change)
{
    // Only changes inside the open transaction can be lost with it; without one each went to the file.
    if (m_commitsEnabled && m_inTransaction && m_db && sqlite3_get_autocommit(m_db))
        Detach(); // the database gave the transaction up: the kept changes are all there is
    const bool kept = m_commitsEnabled && (m_inTransaction || m_detached);
    const bool keyed = change.kind == TChange::kMeta || change.kind == TChange::kValue;
    TChange* pending = kept && keyed ? FindPending(change) : nullptr;
    if (pending && pending->value == change.value)
        return true; // already made (or kept for the next commit) since the last commit
    if (!pending && keyed && m_db)
    {
        // Reads answer the committed state with the pending changes: a value the key already holds needs
        // neither a write nor a place in the replay.
        std::string stored;
        const bool found = change.kind == TChange::kMeta ? GetMetaGlobal(change.key, stored)
                                                         : GetValue(change.user, change.key, stored);
        if (found && stored == change.value)
            return true;
    }
    // While another program holds the file the changes only wait here; reads see them all the same.
    bool applied = true;
    if (!m_detached)
    {
        SetWait(0);
        applied = Apply(change);
        SetWait(g_busyTimeout);
        if (!applied && kept)
            Detach();
    }
    if (kept)
    {
        if (pending)
        {
            // Nothing between the two renumbers users or changes the installation, and values of other
            // keys do not depend on each other, so the earlier place replays the same state.
            pending->value = std::move(change.value);
        }
        else
        {
            if (!keyed)
                m_pending.clear();
            else
                m_pending[change.kind == TChange::kMeta ? kMetaSlot : change.user][change.key] =
                    m_changes.size();
            m_changes.push_back(std::move(change));
        }
    }
    return applied;
}

bool TPrefsStorage::Commit()
{
    return Commit(0);
}

bool TPrefsStorage::Commit(int waitMs)
{
    if (!m_commitsEnabled || !m_db)
        return true;
    if (!m_inTransaction && !m_detached)
    {
        Begin();
        return true;
    }
    if (m_inTransaction && sqlite3_get_autocommit(m_db))
        Detach();
    // Another program's lock is not waited for between frames: the commit then gives up at once and the
    // next one tries again.
    SetWait(waitMs);
    bool ok = true;
    if (m_detached)
    {
        // The file holds the last commit only: take it for writing and make every kept change again.
        ok = Exec("BEGIN IMMEDIATE");
        if (ok)
        {
            m_inTransaction = true;
            m_detached = false;
            for (const TChange& change : m_changes)
                ok = Apply(change) && ok;
        }
    }
    if (ok)
        ok = Exec("COMMIT");
    SetWait(g_busyTimeout);
    if (ok)
    {
        m_inTransaction = false;
        m_detached = false;
        m_changes.clear();
        m_pending.clear();
        m_committedInstall = m_install;
        if (m_failedCommits > 0)
            LogMessage("Preferences store %s written again after %d failed commits", m_path.c_str(),
                       m_failedCommits);
        m_failedCommits = 0;
        Begin();
        return true;
    }
    if (m_failedCommits++ == 0)
        LogMessage("Preferences store %s could not be written (%s): the changes are kept for the next commit",
                   m_path.c_str(), ErrorText().c_str());
    Detach();
    return false;
}

bool TPrefsStorage::GetMetaGlobal(const std::string& key, std::string& value)
{
    if (m_detached)
        for (size_t i = m_changes.size(); i-- > 0;)
            if (m_changes[i].kind == TChange::kMeta && m_changes[i].key == key)
            {
                value = m_changes[i].value;
                return true;
            }
    sqlite3_stmt* s = m_statements->getMeta;
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found)
        value = Column(s, 0);
    sqlite3_reset(s);
    return found;
}

void TPrefsStorage::SetMetaGlobal(const std::string& key, const std::string& value)
{
    Record({TChange::kMeta, 0, key, value});
}

std::string TPrefsStorage::GetInstallKey()
{
    if (TFile* file = OpenFile("install.txt", kFileRead))
    {
        std::string text(size_t(file->Size()), '\0');
        if (!text.empty())
            text.resize(size_t(file->Read(&text[0], long(text.size()))));
        FileClose(file);
        text = std::string(text.c_str()); // a text ends at its first zero byte
        if (text.empty())
        {
            std::string last;
            if (GetMetaGlobal("lastkey", last))
                return std::string(last.c_str());
            return "unknown";
        }
        return m_cipher->EncryptString(TSharedString(Lower(text).c_str())).CStr();
    }
    std::string key = Lower(GetConfig(TSharedString("installkey"), TSharedString()).CStr());
    if (key.empty())
        key = "unknown";
    return m_cipher->EncryptString(TSharedString(key.c_str())).CStr();
}

bool TPrefsStorage::SelectInstall(const std::string& installKey)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT id FROM install WHERE key = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, installKey.data(), int(installKey.size()), SQLITE_TRANSIENT);
    bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found)
        m_install = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    if (found)
    {
        bool pendingInstall = false;
        for (const TChange& change : m_changes)
            pendingInstall = pendingInstall || change.kind == TChange::kInstall;
        if (!pendingInstall)
            m_committedInstall = m_install;
        return false;
    }
    Record({TChange::kInstall, 0, installKey, std::string()});
    return true;
}

long long TPrefsStorage::UserId(int user)
{
    sqlite3_stmt* s = m_statements->userId;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, m_install);
    sqlite3_bind_int(s, 2, user);
    long long id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_reset(s);
    return id;
}
bool TPrefsStorage::GetValue(int user, const std::string& key, std::string& value)
{
    if (!m_detached)
        return ReadValue(user, key, value);
    // The file holds the last commit only: the newest kept change of the value answers, and a user row
    // is followed back through the deletions that renumbered it since.
    int position = user;
    for (size_t i = m_changes.size(); i-- > 0;)
    {
        const TChange& change = m_changes[i];
        if (change.kind == TChange::kValue && change.user == position && change.key == key)
        {
            value = change.value;
            return true;
        }
        if (change.kind == TChange::kInstall)
            return false; // a new installation row: nothing before it is this installation's
        if (change.kind == TChange::kDeleteUser && position >= 0 && position >= change.user)
            ++position;
        if (change.kind == TChange::kRenumberUsers && position >= 0)
        {
            // Before the renumbering the file numbers its rows as it stored them: the row is found by its
            // place in the stored order.
            const long long id = UserIdAtRank(position);
            return id >= 0 && ReadRowValue(id, key, value);
        }
    }
    return ReadValue(position, key, value);
}

bool TPrefsStorage::ReadValue(int user, const std::string& key, std::string& value)
{
    if (user != -1)
    {
        const long long id = UserId(user);
        return id >= 0 && ReadRowValue(id, key, value);
    }
    return ReadKeyed(m_statements->getGlobal, m_install, key, value);
}

bool TPrefsStorage::ReadRowValue(long long id, const std::string& key, std::string& value)
{
    return ReadKeyed(m_statements->getUserValue, id, key, value);
}

void TPrefsStorage::SetValue(int user, const std::string& key, const std::string& value)
{
    Record({TChange::kValue, user, key, value});
}

bool TPrefsStorage::Apply(const TChange& change)
{
    sqlite3_stmt* s = nullptr;
    switch (change.kind)
    {
    case TChange::kMeta:
        s = m_statements->setMeta;
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, change.key.data(), int(change.key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, change.value.data(), int(change.value.size()), SQLITE_TRANSIENT);
        break;
    case TChange::kValue:
        if (change.user == -1)
        {
            s = m_statements->setGlobal;
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, m_install);
        }
        else
        {
            if (!EnsureUser(change.user))
                return false;
            long long id = UserId(change.user);
            if (id < 0)
                return false;
            s = m_statements->setUserValue;
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, id);
        }
        sqlite3_bind_text(s, 2, change.key.data(), int(change.key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 3, change.value.data(), int(change.value.size()), SQLITE_TRANSIENT);
        break;
    case TChange::kDeleteUser:
    {
        long long id = UserId(change.user);
        if (id < 0)
            return true; // nothing to delete
        char sql[256];
        snprintf(sql, sizeof sql,
                 "DELETE FROM uservalues WHERE user = %lld; DELETE FROM users WHERE id = %lld;"
                 "UPDATE users SET position = position - 1 WHERE install = %lld AND position > %d;",
                 id, id, m_install, change.user);
        return Exec(sql);
    }
    case TChange::kRenumberUsers:
    {
        const auto rows = UserRows();
        for (size_t rank = 0; rank < rows.size(); ++rank)
        {
            if (rows[rank].second == static_cast<long long>(rank))
                continue;
            char sql[128];
            snprintf(sql, sizeof sql, "UPDATE users SET position = %lld WHERE id = %lld",
                     static_cast<long long>(rank), rows[rank].first);
            if (!Exec(sql))
                return false;
        }
        return true;
    }
    case TChange::kInstall:
    {
        sqlite3_prepare_v2(m_db, "INSERT INTO install(key) VALUES(?1)", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, change.key.data(), int(change.key.size()), SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_finalize(s);
        if (ok)
            m_install = sqlite3_last_insert_rowid(m_db);
        return ok;
    }
    }
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
}

int TPrefsStorage::GetNumUsers()
{
    sqlite3_stmt* s = m_statements->countUsers;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, m_install);
    int count = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_reset(s);
    if (m_detached)
        for (const TChange& change : m_changes)
        {
            if (change.kind == TChange::kInstall)
                count = 0;
            else if (change.kind == TChange::kValue && change.user >= count)
                count = change.user + 1;
            else if (change.kind == TChange::kDeleteUser && change.user < count)
                --count;
        }
    return count;
}

bool TPrefsStorage::EnsureUser(int user)
{
    for (int count = GetNumUsers(); count <= user; ++count)
    {
        sqlite3_stmt* s = m_statements->addUser;
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, m_install);
        sqlite3_bind_int(s, 2, count);
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        if (!ok)
            return false;
    }
    return true;
}

std::vector<std::pair<long long, long long>> TPrefsStorage::UserRows()
{
    std::vector<std::pair<long long, long long>> rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT id, position FROM users WHERE install = ?1 ORDER BY position, id",
                           -1, &s, nullptr) == SQLITE_OK)
    {
        sqlite3_bind_int64(s, 1, m_install);
        while (sqlite3_step(s) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    }
    sqlite3_finalize(s);
    return rows;
}

long long TPrefsStorage::UserIdAtRank(int rank)
{
    const auto rows = UserRows();
    return rank >= 0 && size_t(rank) < rows.size() ? rows[size_t(rank)].first : -1;
}

int TPrefsStorage::MendUserPositions()
{
    // Kept changes may already have renumbered the rows; only the file's own numbering is looked at.
    if (m_detached || !m_changes.empty())
        return 0;
    int moved = 0;
    const auto rows = UserRows();
    for (size_t rank = 0; rank < rows.size(); ++rank)
        moved += rows[rank].second == static_cast<long long>(rank) ? 0 : 1;
    if (moved > 0)
        Record({TChange::kRenumberUsers, 0, std::string(), std::string()});
    return moved;
}

void TPrefsStorage::DeleteUser(int user)
{
    // A row that does not exist renumbers nothing; kept, it would shift the rows that kept reads follow.
    if (user < 0 || user >= GetNumUsers())
        return;
    Record({TChange::kDeleteUser, user, std::string(), std::string()});
}

// ---- the store ----

TPrefsDB::TPrefsDB(bool commitsEnabled)
    : m_keyText(GetConfig(TSharedString("encryptionkey"), TSharedString())), m_commitsEnabled(commitsEnabled),
      m_currentUserKey("curuser")
{
    if (m_keyText.IsEmpty())
        LogMessage(TSharedString("ERROR: No encryption key set before TPrefsDB construction!"));
    m_cipher.reset(new TStringCipher(m_keyText));
    m_storage.reset(new TPrefsStorage(commitsEnabled, m_cipher.get()));
    m_storage->Open(ResolvePath(TSharedString("user:prefsdb.dat"), false).CStr());
    KeepFilePrivate("user:prefsdb.dat"); // it holds the social session, enciphered with the built-in key only
    std::string installKey = m_storage->GetInstallKey();
    m_storage->SetMetaGlobal("lastkey", std::string(installKey.c_str(), installKey.size() + 1));
    const bool added = m_storage->SelectInstall(installKey);
    // Rows numbered with gaps, repeats or negative positions would leave players no index reaches.
    const int moved = added ? 0 : m_storage->MendUserPositions();
    if (moved > 0)
        LogMessage("Preferences store %s: %d of %d player rows had gaps, repeats or negative positions: "
                   "numbered 0 to %d again in their stored order",
                   ResolvePath(TSharedString("user:prefsdb.dat"), false), moved, m_storage->GetNumUsers(),
                   m_storage->GetNumUsers() - 1);
    if (added || moved > 0)
        m_storage->Commit();
}

bool TPrefsDB::FirstReport(const TSharedString& what)
{
    // A bound on what is remembered, so a store read with ever new damaged values cannot grow without end;
    // past it nothing more is named.
    constexpr size_t kMaxReports = 10000;
    if (m_reported.size() >= kMaxReports)
        return false;
    return m_reported.insert(what.CStr()).second;
}

TSharedString TPrefsDB::ShownValue(const TSharedString& text)
{
    constexpr size_t kShown = 40;
    std::string shown = std::string(text.CStr()).substr(0, kShown);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    if (strlen(text.CStr()) > kShown)
        shown += "...";
    return TSharedString(shown.c_str());
}

bool TPrefsDB::ParseInt(const TSharedString& text, int& value)
{
    value = text.ToInt();
    const char* c = text.CStr();
    const bool negative = *c == '-';
    if (negative)
        ++c;
    while (*c == '0' && c[1] >= '0' && c[1] <= '9')
        ++c; // leading zeros ("007") still make a whole number
    long long magnitude = 0;
    int digits = 0;
    for (; *c >= '0' && *c <= '9'; ++c, ++digits)
        if (digits < 11)
            magnitude = magnitude * 10 + (*c - '0');
    if (digits == 0 || digits > 10 || *c != '\0')
        return false;
    const long long number = negative ? -magnitude : magnitude;
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

TPrefsDB::~TPrefsDB()
{
    Commit();
}

int TPrefsDB::GetCurrentUser()
{
    if (m_currentUser == -2)
    {
        m_currentUser = GetInt(m_currentUserKey, -1, -1);
        if (m_currentUser == -2)
            m_currentUser = -1;
    }
    return m_currentUser;
}

int TPrefsDB::ReadTarget(int user)
{
    if (user == -1)
        return -1;
    if (user == -2)
    {
        int current = GetCurrentUser();
        return current >= 0 ? current : -3;
    }
    return user >= 0 ? user : -3;
}

bool TPrefsDB::GetRaw(const TSharedString& key, int user, std::string& bytes)
{
    int target = ReadTarget(user);
    std::string stored;
    if (target == -3 || !m_storage->GetValue(target, key.CStr(), stored))
        return false;
    // One decryption: the plain text is never longer than what was stored; only a larger one asks again.
    std::vector<char> plain(stored.size() + 1);
    int result =
        m_cipher->DecryptBuffer(stored.data(), int(stored.size()), plain.data(), int(plain.size()), false);
    if (result > 0)
    {
        plain.resize(size_t(result));
        result = m_cipher->DecryptBuffer(stored.data(), int(stored.size()), plain.data(), result, false);
    }
    if (result != 0)
    {
        bytes.clear();
        return true;
    }
    bytes.assign(plain.data(), size_t(m_cipher->GetOutputLength()));
    return true;
}

TSharedString TPrefsDB::GetString(const TSharedString& key, const TSharedString& defaultValue, int user)
{
    std::string bytes;
    if (!GetRaw(key, user, bytes))
        return defaultValue;
    return TSharedString(std::string(bytes.c_str()).c_str());
}

int TPrefsDB::GetInt(const TSharedString& key, int defaultValue, int user)
{
    std::string bytes;
    if (!GetRaw(key, user, bytes))
        return defaultValue;
    const TSharedString text(std::string(bytes.c_str()).c_str());
    int value = 0;
    if (!ParseInt(text, value))
    {
        // Text, nothing, junk or a huge value where a number belongs: said once, with the start of it.
        const TSharedString shown = ShownValue(text);
        if (FirstReport(key + "=" + shown))
            LogMessage("Saved %s = '%s' is not a number: read as %d", key, shown, value);
    }
    return value;
}

int TPrefsDB::GetBinary(const TSharedString& key, void* buffer, int capacity, int user)
{
    std::string bytes;
    if (!GetRaw(key, user, bytes))
        return -1;
    if (!buffer || capacity < int(bytes.size()))
        return int(bytes.size());
    if (!bytes.empty())
        memcpy(buffer, bytes.data(), bytes.size());
    return 0;
}

void TPrefsDB::SetBinary(const TSharedString& key, const void* data, int size, int user, bool commit)
{
    if (user < -2 || size < 0 || (size > 0 && !data))
        return; // no such user argument: nothing is stored
    int target = user;
    if (user == -1)
        m_currentUser = -2;
    else if (user == -2)
        target = GetCurrentUser(); // no current user: the globals, the cache kept
    if (target >= kMaxUserRows)
    {
        if (FirstReport(TSharedString("\x01user rows")))
            LogMessage("Preferences store: a value of %s for player row %d is refused: a store holds at most "
                       "%d players",
                       key, target, kMaxUserRows);
        return;
    }
    // One encryption into a buffer with room for the cipher's padding; only a larger output asks again.
    std::vector<char> sealed(size_t(size) + 64);
    int needed = m_cipher->EncryptBuffer(data, size, sealed.data(), int(sealed.size()), false);
    if (needed > 0)
    {
        sealed.resize(size_t(needed));
        needed = m_cipher->EncryptBuffer(data, size, sealed.data(), needed, false);
    }
    if (needed != 0 || m_cipher->GetOutputLength() <= 0)
        return;
    m_storage->SetValue(target, key.CStr(), std::string(sealed.data(), size_t(m_cipher->GetOutputLength())));
    if (commit)
        Commit();
}

void TPrefsDB::SetString(const TSharedString& key, const TSharedString& value, int user, bool commit)
{
    SetBinary(key, value.CStr(), value.ByteLength(), user, commit);
}

void TPrefsDB::SetInt(const TSharedString& key, int value, int user, bool commit)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    SetString(key, TSharedString(text), user, commit);
}

bool TPrefsDB::HasUncommittedChanges() const
{
    return m_commitsEnabled && m_storage && m_storage->GetNumPendingChanges() > 0;
}

void TPrefsDB::Commit()
{
    if (m_commitsEnabled)
        m_storage->Commit();
}

void TPrefsDB::DeleteUser(int user)
{
    if (user < 0 || user >= GetNumUsers())
        return;
    m_storage->DeleteUser(user);
    Commit();
}

int TPrefsDB::GetNumUsers()
{
    return m_storage->GetNumUsers();
}

void SetPrefsBusyTimeout(int milliseconds)
{
    g_busyTimeout = milliseconds;
}

int GetPrefsBusyWaits()
{
    return g_busyWaits.load();
}

TPrefsDB* CreatePrefsDB(bool commitsEnabled)
{
    if (FileExists("user:prefs.dat") && !FileExists("user:prefsdb.dat"))
    {
        TPrefs old;
        old.CopyToPrefsDB();
    }
    return new TPrefsDB(commitsEnabled);
}
} // namespace TS50
