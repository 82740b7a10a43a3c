/*
 * Tests the preferences store at two levels: TPrefsDB, which reads and writes typed values per
 * player row, and TPrefsStorage, driven directly so that its pending changes can be counted. The
 * fixtures build on one another, from a temporary program folder through fixed configuration keys
 * to a short busy time-out and a log file, so log text and bytes on disk can be checked along with
 * the values. A store is usually written in an inner scope and opened again afterwards, because
 * its destruction commits. Locks come from a second SQLite connection in the same process. Other
 * tests feed in old preferences files built byte by byte, or rows damaged through raw SQL.
 */
#include "core/files/prefsdb.h"

#include "core/base/cipher.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/prefs.h"
#include "core/files/xmlnode.h"
#include "filetestfolder.h"

#include <sqlite3.h>

namespace TS50
{
namespace
{
class PrefsDBTest : public TFileTestFolder
{
protected:
    void SetUp() override
    {
        // The base call comes first because it sets the folder roots under which the store's file
        // is found. Sealed and PrefsStorageTest repeat the encryption key below as a literal, so
        // changing it here alone would leave the old files of OldPrefsTest sealed with another key
        // than the configured one.
        TFileTestFolder::SetUp();
        SetConfig(TSharedString("encryptionkey"), TSharedString("abcdefghiDEE"));
        SetConfig(TSharedString("installkey"), TSharedString("Glen-1"));
    }

    // The user argument is a row from 0 up, -1 for the globals or -2 for the current user. An
    // absent value comes back as "-", so no test can tell a stored "-" from a missing one.
    std::string Get(TPrefsDB& db, const char* key, int user)
    {
        return db.GetString(TSharedString(key), TSharedString("-"), user).CStr();
    }
    // Without the commit flag the value is readable at once through the same store but reaches the
    // file only at a later commit or when the store is destroyed.
    void Set(TPrefsDB& db, const char* key, const char* value, int user, bool commit = false)
    {
        db.SetString(TSharedString(key), TSharedString(value), user, commit);
    }
};

TEST_F(PrefsDBTest, GlobalsUsersAndTheCurrentUser)
{
    TPrefsDB db(true);
    EXPECT_EQ(db.GetNumUsers(), 0);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    Set(db, "volume", "7", -2); // no current user: the globals
    EXPECT_EQ(Get(db, "volume", -1), "7");
    // Reading does not mirror the write above: with no current user, -2 writes to the globals but
    // reads nothing, so the default comes back.
    EXPECT_EQ(Get(db, "volume", -2), "-");

    Set(db, "name", "Wren", 3); // rows 0 to 3 appear
    EXPECT_EQ(db.GetNumUsers(), 4);
    EXPECT_EQ(Get(db, "name", 3), "Wren");
    EXPECT_EQ(Get(db, "name", 2), "-");
    EXPECT_EQ(Get(db, "name", 9), "-");
    EXPECT_EQ(db.GetNumUsers(), 4); // reads create nothing

    // The current user is itself an ordinary global value named "curuser". Once it is 3, -2 means
    // row 3, which is why "coins" written with -2 is read back below from user 3.
    db.SetInt(TSharedString("curuser"), 3, -1, false);
    EXPECT_EQ(db.GetCurrentUser(), 3);
    EXPECT_EQ(Get(db, "name", -2), "Wren");
    Set(db, "coins", "12", -2);
    EXPECT_EQ(db.GetInt(TSharedString("coins"), 0, 3), 12);
    Set(db, "word", "twelve", 3);
    // The default of 5 is for an absent key only. A value that is there but does not convert gives
    // 0.
    EXPECT_EQ(db.GetInt(TSharedString("word"), 5, 3), 0); // not a number
    EXPECT_EQ(db.GetInt(TSharedString("absent"), 5, 3), 5);
    // Any negative number stored here could be mistaken for one of the special user arguments; -2
    // is reported as -1, no current user.
    db.SetInt(TSharedString("curuser"), -2, -1, false);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    // -3 is neither a row, the globals nor the current user. The write is dropped, so the value
    // turns up neither in the globals nor under -3.
    Set(db, "bad", "x", -3);
    EXPECT_EQ(Get(db, "bad", -1), "-");
    EXPECT_EQ(Get(db, "bad", -3), "-");
}

TEST_F(PrefsDBTest, BinaryValuesAndTheSizeProtocol)
{
    TPrefsDB db(true);
    // The zero bytes inside the data show that the length of 5 is used: handled as C text, the
    // value would end after its first byte.
    const char bytes[] = {1, 0, 2, 0, 3};
    db.SetBinary(TSharedString("blob"), bytes, 5, 0, true);
    // GetBinary answers with the size needed when the buffer is missing or too small, with 0 when
    // the value was copied, and with -1 when there is no such value. Here 5 bytes are needed, so a
    // buffer of 4 gets the answer 5 and one of exactly 5 gets 0.
    EXPECT_EQ(db.GetBinary(TSharedString("blob"), nullptr, 0, 0), 5);
    char small[4];
    EXPECT_EQ(db.GetBinary(TSharedString("blob"), small, 4, 0), 5);
    char exact[5] = {};
    EXPECT_EQ(db.GetBinary(TSharedString("blob"), exact, 5, 0), 0);
    EXPECT_EQ(memcmp(exact, bytes, 5), 0);
    EXPECT_EQ(db.GetBinary(TSharedString("none"), exact, 5, 0), -1);
    EXPECT_EQ(db.GetBinary(TSharedString("blob"), exact, 5, 1), -1);
    db.SetBinary(TSharedString("empty"), nullptr, 0, -1, false);
    // An empty value that exists gives 0, which keeps it apart from the -1 of an absent key.
    EXPECT_EQ(db.GetBinary(TSharedString("empty"), nullptr, 0, -1), 0);
}

TEST_F(PrefsDBTest, DeletingAUserShiftsTheLaterRows)
{
    TPrefsDB db(true);
    Set(db, "name", "first", 0);
    Set(db, "name", "second", 1);
    Set(db, "name", "third", 2);
    // There are rows 0 to 2, so deleting row 5 changes nothing.
    db.DeleteUser(5);
    EXPECT_EQ(db.GetNumUsers(), 3);
    // Rows 1 and 2 move down to 0 and 1, so "second" and "third" are now found one index lower.
    db.DeleteUser(0);
    EXPECT_EQ(db.GetNumUsers(), 2);
    EXPECT_EQ(Get(db, "name", 0), "second");
    EXPECT_EQ(Get(db, "name", 1), "third");
    db.DeleteUser(1);
    // Row 1 was "third" and has just been deleted, so this write makes a fresh row 1. Its name
    // must read as absent, which shows that the values went away with the old row.
    Set(db, "other", "new", 1); // a new row has no values of the deleted one
    EXPECT_EQ(Get(db, "name", 1), "-");
}

TEST_F(PrefsDBTest, ValuesAreEncipheredAndCommitsReachTheFile)
{
    {
        TPrefsDB db(true);
        Set(db, "secret", "PLAINTEXTVALUE", -1, true);
        Set(db, "later", "uncommitted", -1, false);
    } // destruction commits
    {
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "secret", -1), "PLAINTEXTVALUE");
        EXPECT_EQ(Get(db, "later", -1), "uncommitted");
    }
    // The file is examined only after both stores are closed, when the values have been committed.
    // A SQLite database begins with this 15-character text, so the file as a whole is a plain
    // database and only the values in it are enciphered.
    std::string file = ReadDiskFile("user/prefsdb.dat");
    EXPECT_EQ(file.compare(0, 15, "SQLite format 3"), 0);
    EXPECT_EQ(file.find("PLAINTEXTVALUE"), std::string::npos);
    {
        TPrefsDB db(false); // never writes
        // Neither the commit flag nor the explicit Commit may reach the file through a store
        // opened with false. The check is made with a new store, so it sees the file and not this
        // object's memory.
        Set(db, "secret", "changed", -1, true);
        db.Commit();
    }
    TPrefsDB db(true);
    EXPECT_EQ(Get(db, "secret", -1), "PLAINTEXTVALUE");
}

TEST_F(PrefsDBTest, InstallationsShareOneFile)
{
    {
        TPrefsDB db(true);
        Set(db, "k", "one", -1, true);
    }
    SetConfig(TSharedString("installkey"), TSharedString("GLEN-1")); // keys are compared in lower case
    {
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "k", -1), "one");
    }
    // Another installation key selects a separate set of values in the same file, so "k" is absent
    // until this installation writes its own.
    SetConfig(TSharedString("installkey"), TSharedString("other"));
    {
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "k", -1), "-");
        Set(db, "k", "two", -1, true);
    }
    WriteFile("assets/install.txt", ""); // empty: the last run's key
    // SetUp emptied the file index and "install.txt" has only now been written, so the index is
    // built before the store opens. The last run was that of "other", whose "k" is "two"; "one"
    // belongs to "glen-1".
    BuildFileIndex();
    TPrefsDB db(true);
    EXPECT_EQ(Get(db, "k", -1), "two");
}

TEST_F(PrefsDBTest, DamagedOrForeignDatabaseIsSetAside)
{
    // 4096 letters have no SQLite header, so the file cannot be read as a database. It is renamed
    // with its bytes unchanged and a new store takes its place, which the second opening below
    // reads normally.
    WriteFile("user/prefsdb.dat", std::string(4096, 'x'));
    {
        TPrefsDB db(true);
        Set(db, "k", "fresh", -1, true);
    }
    EXPECT_EQ(ReadDiskFile("user/prefsdb.dat.damaged"), std::string(4096, 'x'));
    {
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "k", -1), "fresh");
    }
    std::filesystem::remove(Path("user/prefsdb.dat"));
    sqlite3* foreign = nullptr;
    // sqlite3_open makes a new file here, since the old one was just removed. The result is a
    // sound SQLite database that merely has someone else's table, and it must be set aside like a
    // damaged one.
    ASSERT_EQ(sqlite3_open(Path("user/prefsdb.dat").c_str(), &foreign), SQLITE_OK);
    sqlite3_exec(foreign, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    {
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "k", -1), "-");
    }
    // The name ending in ".damaged" is still taken by the first file, so this one gets a 1 added
    // and the earlier copy is not overwritten.
    EXPECT_TRUE(std::filesystem::exists(Path("user/prefsdb.dat.damaged1")));
}

TEST_F(PrefsDBTest, SettingADamagedStoreAsideIsLoggedEvenBeforeTheLogOpens)
{
    // With no log folder the message about the damaged file cannot be written when it arises. It
    // must be held back until SetLogFolder names a folder further down, and then appear in the log
    // file.
    SetLogFolder(static_cast<const char*>(nullptr));
    WriteFile("user/prefsdb.dat", std::string(4096, 'x'));
    {
        TPrefsDB db(true);
    }
    ASSERT_TRUE(std::filesystem::exists(Path("user/prefsdb.dat.damaged")));
    SetLogFolder(Path("log").c_str());
    const std::string log = ReadDiskFile("log/logfile.txt");
    // The folder is taken away again before the checks, so the log does not go on pointing into
    // this test's temporary folder once the test ends.
    SetLogFolder(static_cast<const char*>(nullptr));
    EXPECT_NE(log.find("could not be read: set aside as "), std::string::npos) << log;
    EXPECT_NE(log.find("prefsdb.dat.damaged, starting a new one"), std::string::npos) << log;
}

// Another program's connection to the store's file, holding a lock while it lives.
class TLockHolder
{
public:
    // The begin statement chooses the kind of lock. In SQLite, "BEGIN IMMEDIATE" takes the write
    // lock at once and still lets others read, "BEGIN EXCLUSIVE" keeps readers out too unless the
    // database uses a write-ahead log, and plain "BEGIN" is a reader's transaction here.
    TLockHolder(const std::string& path, const char* begin)
    {
        sqlite3_open(path.c_str(), &m_db);
        m_ok = sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
        // A plain "BEGIN" takes no lock until the first statement that touches the database. This
        // query makes the connection read, and the open transaction then keeps the shared lock
        // until the rollback.
        if (m_ok && std::string(begin) == "BEGIN")
            m_ok = sqlite3_exec(m_db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                   SQLITE_OK;
    }
    ~TLockHolder()
    {
        // If the begin statement failed there is no transaction to end, and this only returns an
        // error that is ignored.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    // Tests assert this before going on, because without the lock they would exercise the ordinary
    // unlocked path.
    bool Ok() const { return m_ok; }

private:
    sqlite3* m_db = nullptr;
    bool m_ok = false;
};

class PrefsDBLockTest : public PrefsDBTest
{
protected:
    void SetUp() override
    {
        PrefsDBTest::SetUp();
        // The time-out and the log folder are not part of any store object, so they outlast the
        // test; TearDown sets them back before the temporary folder goes.
        SetPrefsBusyTimeout(20);
        SetLogFolder(Path("log").c_str());
    }
    void TearDown() override
    {
        SetLogFolder(static_cast<const char*>(nullptr));
        SetPrefsBusyTimeout(2000);
        PrefsDBTest::TearDown();
    }
    std::string Log() { return ReadDiskFile("log/logfile.txt"); }
};

TEST_F(PrefsDBLockTest, StoreLockedByAnotherProgramIsLeftAlone)
{
    {
        TPrefsDB db(true);
        for (int i = 0; i < 100; ++i)
            Set(db, ("saved" + std::to_string(i)).c_str(), "kept", 0, true);
    }
    const std::string before = ReadDiskFile("user/prefsdb.dat");
    {
        // An exclusive lock keeps the store from even reading its file. That must not be taken for
        // damage: the store runs from memory, where "saved7" is missing and a new value can still
        // be written and read.
        TLockHolder other(Path("user/prefsdb.dat"), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Ok());
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "saved7", 0), "-"); // from memory for this run
        Set(db, "new", "value", -1, true);
        EXPECT_EQ(Get(db, "new", -1), "value");
    }
    EXPECT_FALSE(std::filesystem::exists(Path("user/prefsdb.dat.damaged")));
    // The comparison waits until the lock has ended, so that the file can be read as a whole and
    // any late write by the closed store would show.
    EXPECT_EQ(ReadDiskFile("user/prefsdb.dat"), before);
    EXPECT_NE(Log().find("is locked by another program: this run's values are kept in memory and the file is "
                         "left as it is"),
              std::string::npos);
    TPrefsDB db(true);
    EXPECT_EQ(Get(db, "saved99", 0), "kept");
}

TEST_F(PrefsDBLockTest, FailedCommitsKeepTheChangesForTheNextCommit)
{
    TPrefsDB db(true);
    // Anything that opening the store left to be written goes in now, so the failure below
    // concerns only the change made there.
    db.Commit();
    {
        // A reader keeps the commit from taking the file: the changes wait in the open transaction.
        Set(db, "first", "1", -1, false);
        // The change was made before this lock, so it is already inside the store's own
        // transaction. A reader's shared lock does not undo that; it only blocks the last step of
        // the commit, which needs the file alone.
        TLockHolder reader(Path("user/prefsdb.dat"), "BEGIN");
        ASSERT_TRUE(reader.Ok());
        db.Commit();
        EXPECT_NE(Log().find("could not be written (database is locked): the changes are kept for the next "
                             "commit"),
                  std::string::npos);
        EXPECT_EQ(Get(db, "first", -1), "1");
    }
    db.Commit();
    EXPECT_NE(Log().find("written again after 1 failed commits"), std::string::npos);
    db.Commit();
    {
        // A writer holds the file before the changes: they fail and are made again at the next commit.
        TLockHolder writer(Path("user/prefsdb.dat"), "BEGIN IMMEDIATE");
        // This time the lock comes first, so the statements themselves fail and no transaction of
        // the store holds them. They must be remembered and run again by the commit after the lock
        // ends.
        ASSERT_TRUE(writer.Ok());
        Set(db, "second", "2", 1, false);
        Set(db, "third", "3", -1, true);
    }
    db.Commit();
    TPrefsDB reopened(true);
    EXPECT_EQ(Get(reopened, "first", -1), "1");
    EXPECT_EQ(Get(reopened, "third", -1), "3");
    // Writing "second" to user 1 of an empty store needs rows 0 and 1. Both must be made again
    // along with the value, hence 2 users.
    EXPECT_EQ(reopened.GetNumUsers(), 2);
    EXPECT_EQ(Get(reopened, "second", 1), "2");
}

TEST_F(PrefsDBLockTest, UnderAnotherProgramsWriteLockNothingWaitsAndReadsSeeTheNewestValues)
{
    // A long busy time-out: any wait at all would be counted many times over.
    SetPrefsBusyTimeout(60000);
    {
        TPrefsDB db(true);
        db.SetInt(TSharedString("k"), 11, -1, true);
        Set(db, "name", "Ash", 0);
        Set(db, "name", "Birch", 1);
        Set(db, "name", "Cedar", 2, true);
        // The count of waits runs on across stores and tests, so only the difference from this
        // starting value means anything.
        const int waitsBefore = GetPrefsBusyWaits();
        {
            TLockHolder writer(Path("user/prefsdb.dat"), "BEGIN IMMEDIATE");
            ASSERT_TRUE(writer.Ok());
            db.SetInt(TSharedString("k"), 22, -1, true);
            db.Commit();
            EXPECT_EQ(db.GetInt(TSharedString("k"), 0, -1), 22) << "a value just written reads back";
            // "Birch" is row 1 at this moment. The value has to travel with the player when row 0
            // is deleted, so it is expected at row 0 below, and "Cedar", who takes over index 1,
            // must not inherit it.
            Set(db, "coins", "5", 1);
            db.DeleteUser(0); // "Birch" is row 0 now, "Cedar" row 1
            EXPECT_EQ(db.GetNumUsers(), 2);
            EXPECT_EQ(Get(db, "name", 0), "Birch");
            EXPECT_EQ(Get(db, "coins", 0), "5");
            EXPECT_EQ(Get(db, "name", 1), "Cedar");
            EXPECT_EQ(Get(db, "coins", 1), "-");
            Set(db, "name", "Dogwood", 2, true); // a new row behind the renumbered ones
            EXPECT_EQ(db.GetNumUsers(), 3);
            EXPECT_EQ(Get(db, "name", 2), "Dogwood");
            // Sixty commits in a row, as if one were asked for in each frame, all fail against the
            // lock. Each must return without waiting, and the newest value, 59, must still read
            // back.
            for (int frame = 0; frame < 60; ++frame)
                db.SetInt(TSharedString("frame"), frame, -1, true);
            EXPECT_EQ(db.GetInt(TSharedString("frame"), -1, -1), 59);
            EXPECT_EQ(GetPrefsBusyWaits(), waitsBefore) << "no commit or write waited for the lock";
        }
        // The lock has ended: the next commit writes everything that waited.
        db.Commit();
        EXPECT_NE(Log().find("written again after"), std::string::npos);
    }
    // A new store sees only what the file holds, so these checks show that the waiting changes
    // were made again in their order: "coins" for old row 1, the deletion, then the new row 2.
    TPrefsDB reopened(true);
    EXPECT_EQ(reopened.GetInt(TSharedString("k"), 0, -1), 22);
    EXPECT_EQ(reopened.GetInt(TSharedString("frame"), -1, -1), 59);
    EXPECT_EQ(reopened.GetNumUsers(), 3);
    EXPECT_EQ(Get(reopened, "name", 0), "Birch");
    EXPECT_EQ(Get(reopened, "coins", 0), "5");
    EXPECT_EQ(Get(reopened, "name", 1), "Cedar");
    EXPECT_EQ(Get(reopened, "name", 2), "Dogwood");
}

TEST_F(PrefsDBLockTest, ClosingUnderALockWaitsOnceAndNamesWhatCouldNotBeWritten)
{
    {
        TPrefsDB db(true);
        Set(db, "kept", "old", -1, true);
    }
    const std::string before = ReadDiskFile("user/prefsdb.dat");
    {
        // The write lock still lets the store read, so it opens normally and does not fall back to
        // memory; only its writes have to wait.
        TLockHolder writer(Path("user/prefsdb.dat"), "BEGIN IMMEDIATE");
        ASSERT_TRUE(writer.Ok());
        const int waitsBefore = GetPrefsBusyWaits();
        {
            TPrefsDB db(true);
            for (int i = 0; i < 30; ++i)
                Set(db, ("key" + std::to_string(i)).c_str(), "new", 0, true);
            // This is the 31st change, after 30 different keys for user 0. The row made for that
            // user is not counted separately in the logged number.
            Set(db, "kept", "new", -1, true);
        }
        // One bounded wait at the close (20 one-millisecond tries here), however many changes wait.
        const int waits = GetPrefsBusyWaits() - waitsBefore;
        EXPECT_GT(waits, 0);
        EXPECT_LE(waits, 20);
        EXPECT_NE(
            Log().find("is still locked by another program: 31 changes of this run could not be written"),
            std::string::npos)
            << Log();
    }
    EXPECT_EQ(ReadDiskFile("user/prefsdb.dat"), before);
    TPrefsDB db(true);
    EXPECT_EQ(Get(db, "kept", -1), "old");
}

// The storage on its own: values are kept as given, so pending changes can be counted and read back.
class PrefsStorageTest : public PrefsDBLockTest
{
protected:
    void SetUp() override
    {
        PrefsDBLockTest::SetUp();
        m_cipher = std::make_unique<TStringCipher>(TSharedString("abcdefghiDEE"));
    }
    std::unique_ptr<TPrefsStorage> OpenStorage()
    {
        // The storage gets a plain pointer to the fixture's cipher, so the cipher must outlive it.
        // It does, because each test keeps its storage in a local variable, which is gone before
        // the fixture's members.
        auto storage = std::make_unique<TPrefsStorage>(true, m_cipher.get());
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(storage->Open(Path("user/store.dat")));
        storage->SelectInstall("glen");
        // Opening and selecting the installation may leave changes of their own. Committing them
        // here lets the tests count pending changes from 0.
        EXPECT_TRUE(storage->Commit());
        return storage;
    }
    static std::string Value(TPrefsStorage& storage, int user, const char* key)
    {
        std::string value;
        return storage.GetValue(user, key, value) ? value : "-";
    }

    std::unique_ptr<TStringCipher> m_cipher;
};

TEST_F(PrefsStorageTest, RepeatedWritesOfAKeyKeepOnePendingChange)
{
    auto storage = OpenStorage();
    ASSERT_EQ(storage->GetNumPendingChanges(), 0u);
    for (int tick = 0; tick < 300; ++tick)
    {
        storage->SetValue(0, "timer", std::to_string(tick));
        storage->SetValue(0, "state", "growing");
        storage->SetValue(-1, "timer", std::to_string(tick * 2)); // the globals are a key space of their own
        storage->SetMetaGlobal("lastkey", std::to_string(tick));
    }
    // 1200 writes leave one change for each distinct target: "timer" and "state" of user 0,
    // "timer" of the globals, and the separate meta value. Each keeps its last value, so tick 299
    // gives "299" and 299 * 2 gives "598".
    EXPECT_EQ(storage->GetNumPendingChanges(), 4u);
    EXPECT_EQ(Value(*storage, 0, "timer"), "299");
    EXPECT_EQ(Value(*storage, -1, "timer"), "598");
    std::string meta;
    EXPECT_TRUE(storage->GetMetaGlobal("lastkey", meta));
    EXPECT_EQ(meta, "299");
    ASSERT_TRUE(storage->Commit());
    EXPECT_EQ(storage->GetNumPendingChanges(), 0u);

    // Writing what a key already holds changes nothing; a new value still counts.
    storage->SetValue(0, "state", "growing");
    storage->SetMetaGlobal("lastkey", "299");
    EXPECT_EQ(storage->GetNumPendingChanges(), 0u);
    // The two writes share one pending change. It is not dropped when the value returns to the
    // committed one, so the count stays 1.
    storage->SetValue(0, "state", "ripe");
    storage->SetValue(0, "state", "growing"); // back to the committed value: still pending, and read back
    EXPECT_EQ(storage->GetNumPendingChanges(), 1u);
    EXPECT_EQ(Value(*storage, 0, "state"), "growing");
    storage->SetValue(1, "state", "growing"); // same bytes, another user with no row yet
    EXPECT_EQ(storage->GetNumPendingChanges(), 2u);
    EXPECT_EQ(storage->GetNumUsers(), 2);
    // The old storage is closed before the next line because an assignment alone would open the
    // new one first, while the old one still had uncommitted changes.
    storage.reset(); // closing commits
    storage = OpenStorage();
    EXPECT_EQ(Value(*storage, 0, "timer"), "299");
    EXPECT_EQ(Value(*storage, 0, "state"), "growing");
    EXPECT_EQ(Value(*storage, 1, "state"), "growing");
}

TEST_F(PrefsStorageTest, ReplayAfterFailedWritesRestoresEveryLatestValueAroundADeletion)
{
    auto storage = OpenStorage();
    storage->SetValue(0, "name", "first");
    storage->SetValue(1, "name", "second");
    storage->SetValue(2, "name", "third");
    ASSERT_TRUE(storage->Commit());
    {
        // Another program holds the file for writing: every change fails now and must be made again.
        TLockHolder writer(Path("user/store.dat"), "BEGIN IMMEDIATE");
        ASSERT_TRUE(writer.Ok());
        storage->SetValue(0, "timer", "x");
        // "a" is replaced by "b" in the same pending change. After the deletion below, though,
        // index 1 means another player, so later writes may not be merged with changes from before
        // it.
        storage->SetValue(1, "timer", "a");
        storage->SetValue(1, "timer", "b");
        storage->DeleteUser(0);             // "second" is row 0 now, "third" row 1
        storage->SetValue(0, "timer", "e"); // "second", not the deleted row's pending value
        storage->SetValue(1, "timer", "c"); // "third", not "second"'s earlier value
    }
    // The file is free again: these go in, and the commit still makes every change again in order.
    storage->SetValue(1, "name", "third!");
    storage->SetValue(1, "timer", "d");
    // The six are "x", "b", the deletion, "e", "d" and "third!". "d" replaced "c" because both
    // came after the deletion for the same row, while "b" and "e" stay separate although both
    // belong to "second".
    EXPECT_EQ(storage->GetNumPendingChanges(), 6u);
    EXPECT_TRUE(storage->Commit());
    EXPECT_EQ(storage->GetNumPendingChanges(), 0u);
    storage.reset();

    // In file order, "b" goes to "second" at row 1, the deletion moves that player to row 0, and
    // "e" then overwrites it there. Making the changes in another order would give a value to the
    // wrong player.
    storage = OpenStorage();
    EXPECT_EQ(storage->GetNumUsers(), 2);
    EXPECT_EQ(Value(*storage, 0, "name"), "second");
    EXPECT_EQ(Value(*storage, 0, "timer"), "e");
    EXPECT_EQ(Value(*storage, 1, "name"), "third!");
    EXPECT_EQ(Value(*storage, 1, "timer"), "d");
}

TEST_F(PrefsStorageTest, AnUnchangedWriteAfterAFailedOneIsStillMade)
{
    auto storage = OpenStorage();
    storage->SetValue(0, "timer", "1");
    ASSERT_TRUE(storage->Commit());
    {
        TLockHolder writer(Path("user/store.dat"), "BEGIN IMMEDIATE");
        ASSERT_TRUE(writer.Ok());
        // This write fails against the lock, so the newest known value is "2" while the file still
        // has "1". Comparing the next write with the newest value alone would find nothing to do.
        storage->SetValue(0, "timer", "2");
    }
    // The value is pending but not in the file: writing it again must not be skipped.
    storage->SetValue(0, "timer", "2");
    EXPECT_EQ(Value(*storage, 0, "timer"), "2");
    EXPECT_TRUE(storage->Commit());
    storage.reset();
    storage = OpenStorage();
    EXPECT_EQ(Value(*storage, 0, "timer"), "2");
}

// ---- the old preferences file ----

std::string Le(uint32_t value, int bytes)
{
    // The lowest byte goes first and anything above the requested width is dropped. Le(2000, 2) is
    // 0x07D0 and gives the bytes D0 07.
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

class OldPrefsTest : public PrefsDBTest
{
protected:
    std::string Sealed(const std::string& plain)
    {
        TStringCipher cipher(TSharedString("abcdefghiDEE"));
        // The first call has no buffer and only returns the size needed; the second fills a string
        // of that size.
        int size = cipher.EncryptBuffer(plain.data(), int(plain.size()), nullptr, 0, false);
        std::string out(size_t(size), '\0');
        cipher.EncryptBuffer(plain.data(), int(plain.size()), &out[0], size, false);
        return out;
    }
    // A record is an 8-byte header and its payload: the type letter, three zero bytes and the
    // payload length in 4 bytes, lowest first. Slot(3) gives 'U' 00 00 00, 02 00 00 00, 03 00.
    std::string Record(char type, const std::string& payload)
    {
        return std::string(1, type) + std::string(3, '\0') + Le(uint32_t(payload.size()), 4) + payload;
    }
    std::string Install(const std::string& key) { return Record('I', Sealed(key)); }
    std::string Slot(int n) { return Record('U', Le(uint32_t(n), 2)); }
    // Only the name has a stored length; the value is whatever remains. "volume" with "9" is 06 00
    // followed by "volume9", 9 bytes before sealing. The record's length field counts the sealed
    // bytes.
    std::string Value(const std::string& name, const std::string& value)
    {
        return Record('K', Sealed(Le(uint32_t(name.size()), 2) + name + value));
    }
};

TEST_F(OldPrefsTest, RecordFormMigratesEveryInstallationOnce)
{
    WriteFile("user/prefs.dat", Install("Alpha") + Slot(0) + Value("volume", "9") + Slot(3) +
                                    Value("name", "Moss") + Install("beta") + Slot(0) + Value("volume", "2") +
                                    Record('X', "junk") + Install("gamma"));
    BuildFileIndex();
    {
        // The copy takes in every installation of the old file, not just the running one, so the
        // others are found below once their keys are set.
        std::unique_ptr<TPrefsDB> db(CreatePrefsDB(true));
        EXPECT_EQ(Get(*db, "volume", -1), "-"); // the running installation is "glen-1"
    }
    for (const char* key : {"alpha", "beta"})
    {
        SetConfig(TSharedString("installkey"), TSharedString(key));
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "volume", -1), key[0] == 'a' ? "9" : "2") << key;
        // Slot 0 holds the globals and slot n holds player n - 1. Slot 3 of "alpha" is therefore
        // row 2, which makes 3 rows, while "beta" has only globals and so 0 rows.
        EXPECT_EQ(db.GetNumUsers(), key[0] == 'a' ? 3 : 0) << key;
    }
    SetConfig(TSharedString("installkey"), TSharedString("alpha"));
    {
        TPrefsDB db(true);
        EXPECT_EQ(Get(db, "name", 2), "Moss");
        // The changed value tells the two cases apart: another copy of the old file would bring
        // back "9".
        Set(db, "volume", "1", -1, true);
    }
    std::unique_ptr<TPrefsDB> again(CreatePrefsDB(true)); // the store exists: no second copy
    EXPECT_EQ(Get(*again, "volume", -1), "1");
}

TEST_F(OldPrefsTest, InstallTextPutsEveryInstallationIntoOneRow)
{
    WriteFile("user/prefs.dat",
              Install("a") + Slot(0) + Value("x", "1") + Install("b") + Slot(0) + Value("y", "2"));
    // A text in "install.txt" names one row for everybody, so the globals of "a" and "b" end up
    // together.
    WriteFile("assets/install.txt", "Shop-42");
    BuildFileIndex();
    std::unique_ptr<TPrefsDB> db(CreatePrefsDB(true));
    EXPECT_EQ(Get(*db, "x", -1), "1");
    EXPECT_EQ(Get(*db, "y", -1), "2");
}

TEST_F(OldPrefsTest, DamagedRecordsKeepWhatCameBefore)
{
    const std::string good = Install("alpha") + Slot(1) + Value("kept", "yes");
    // Each tail is followed by a well-formed "lost" record. Reading must stop at the bad one, so
    // "lost" is not taken even where the next record could still be found.
    const std::string tails[] = {
        Record('K', Sealed("\x05")),                   // name length beyond the payload
        Record('U', Le(2000, 2)),                      // slot above 1024
        std::string("K\0\0\0", 4) + Le(5000000, 4),    // length above 4 MiB
        std::string("K\0\0\0", 4) + Le(100, 4) + "ab", // payload cut short
        Record('K', std::string(8, '\x01')),           // does not decipher
    };
    for (const std::string& tail : tails)
    {
        WriteFile("user/prefs.dat", good + tail + Value("lost", "no"));
        BuildFileIndex();
        TPrefs old;
        // The count and size checks use ASSERT because the lookups after them would throw or run
        // past the end if the entry were missing.
        ASSERT_EQ(old.GetInstallations().count("alpha"), 1u);
        const TPrefs::TInstallation& install = old.GetInstallations().at("alpha");
        ASSERT_GE(install.size(), 2u);
        EXPECT_EQ(install[1].at("kept"), "yes");
        EXPECT_EQ(install[1].count("lost"), 0u);
    }
    // A slot before any installation belongs to nothing, and reading ends there: not even the
    // "alpha" that follows is taken.
    WriteFile("user/prefs.dat", Slot(0) + Install("alpha"));
    TPrefs notFirst;
    EXPECT_TRUE(notFirst.GetInstallations().empty());
}

TEST_F(OldPrefsTest, XmlFormPlainAndEnciphered)
{
    const std::string document = "<>\n<install vtinstallkey=\"Old-Key\">"
                                 "<globals volume=\"4\"></globals><user name=\"Fern\"></user></install></>";
    TSharedString key("abcdefghiDEE");
    {
        TStringCipher cipher(key);
        std::string sealed = cipher.EncryptString(TSharedString(document.c_str())).CStr();
        // The enciphered form wraps the whole document: "data1" holds it sealed, and "data2" holds
        // a check word in decimal, computed from the plain text.
        WriteFile("user/prefs.dat", "<>\n<data1 data=\"" + sealed + "\"></data1><data2 data=\"" +
                                        std::to_string(OldPrefsCheckWord(document)) + "\"></data2></>");
    }
    WriteFile("assets/install.txt", ""); // empty: the key comes from the old file
    BuildFileIndex();
    {
        TPrefs old;
        EXPECT_EQ(old.GetInstallKey(), "old-key");
        ASSERT_EQ(old.GetInstallations().count("old-key"), 1u);
        const TPrefs::TInstallation& install = old.GetInstallations().at("old-key");
        // Index 0 is for the globals and index 1 for the first player, so the document's one user
        // makes 2 entries.
        ASSERT_EQ(install.size(), 2u);
        EXPECT_EQ(install[1].at("name"), std::string("Fern", 5)); // stored with its zero byte
    }
    // The store's row comes from the empty "install.txt" too: the last run's key, here none ("unknown").
    std::unique_ptr<TPrefsDB> db(CreatePrefsDB(true));
    EXPECT_EQ(Get(*db, "volume", -1), "4");
    // The zero byte kept in the old form is not part of the text read from the store, and index 1
    // has become player row 0.
    EXPECT_EQ(Get(*db, "name", 0), "Fern");

    // A wrong check word, or a file without the two children while a key is set, gives nothing.
    for (const std::string& bad :
         {std::string("<>\n<data1 data=\"x\"></data1><data2 data=\"1\"></data2></>"), document})
    {
        WriteFile("user/prefs.dat", bad);
        TPrefs old;
        EXPECT_TRUE(old.GetInstallations().empty());
    }
}
} // namespace
} // namespace TS50

namespace TS50
{
namespace
{
// The search goes on one character after each hit, so overlapping hits count too: "aaa" contains
// "aa" twice.
int Count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// Hand-edited or damaged numbers: each reads as the conversion gives it and is named once, by its key.
TEST_F(PrefsDBLockTest, NumbersThatAreNotNumbersAreNamedOnceByTheirKey)
{
    TPrefsDB db(true);
    // More than a million digits. The value reads as the largest int, and the log may quote only
    // its beginning, followed by dots.
    const std::string huge(1 << 20, '7');
    const struct
    {
        const char* key;
        std::string stored;
        int read;
        const char* logged;
    } cases[] = {
        {"word", "twelve", 0, "Saved word = 'twelve' is not a number: read as 0"},
        {"nothing", "", 0, "Saved nothing = '' is not a number: read as 0"},
        {"junk", "12abc", 12, "Saved junk = '12abc' is not a number: read as 12"},
        {"spaced", " 5", 5, "Saved spaced = ' 5' is not a number: read as 5"},
        {"huge", huge, 2147483647,
         "Saved huge = '7777777777777777777777777777777777777777...' is not a number"},
        {"beyond", "2147483648", 2147483647, "Saved beyond = '2147483648' is not a number"},
    };
    for (const auto& c : cases)
    {
        db.SetString(TSharedString(c.key), TSharedString(c.stored.c_str()), 0, false);
        // The default of 9 must not appear, since the key exists. Three reads with one log line
        // between them show that a bad value is not reported again at each read.
        for (int read = 0; read < 3; ++read)
            EXPECT_EQ(db.GetInt(TSharedString(c.key), 9, 0), c.read) << c.key;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.logged << "\n" << Log();
        EXPECT_EQ(Count(Log(), std::string("Saved ") + c.key + " = "), 1) << c.key;
    }
    // Whole numbers, the ends of int among them, and leading zeros are read without a word.
    for (const char* number : {"0", "-1", "007", "2147483647", "-2147483648"})
    {
        // All five numbers use the same key, so the single search for it after the loop covers
        // every one of them. "007" reads as 7 and is still a whole number, unlike " 5" above.
        db.SetString(TSharedString("fine"), TSharedString(number), 0, false);
        EXPECT_EQ(db.GetInt(TSharedString("fine"), 9, 0), TSharedString(number).ToInt());
    }
    EXPECT_EQ(Log().find("Saved fine"), std::string::npos) << Log();
}

// A damaged current user must not make the store add player rows one by one up to it.
TEST_F(PrefsDBLockTest, AWriteFarBeyondThePlayerRowsIsRefusedAndNamed)
{
    TPrefsDB db(true);
    Set(db, "name", "Ann", 0);
    // With this current user, a write to -2 aims at row 2147483647. It must be refused outright,
    // leaving the one existing row.
    db.SetInt(TSharedString("curuser"), 2147483647, -1, false);
    for (int tick = 0; tick < 3; ++tick)
        Set(db, "coins", "5", -2);
    // Rows run from 0 to kMaxUserRows - 1, so this is the first index that is too high. It is the
    // fourth refusal, yet the log has just one line about it.
    Set(db, "coins", "5", TPrefsDB::kMaxUserRows);
    EXPECT_EQ(db.GetNumUsers(), 1);
    EXPECT_EQ(Count(Log(), "a store holds at most 4096 players"), 1) << Log();
    // The last row a store holds is still made.
    Set(db, "name", "Last", TPrefsDB::kMaxUserRows - 1);
    EXPECT_EQ(db.GetNumUsers(), TPrefsDB::kMaxUserRows);
}

// Player rows whose stored positions have gaps, repeats or negative numbers (a damaged or hand-edited file)
// are numbered 0 to count - 1 again in their stored order when the store opens, and the mend is named.
TEST_F(PrefsDBLockTest, PlayerRowsWithGapsOrNegativePositionsAreAllReachableAgain)
{
    // The expected names follow from sorting by stored position. In the first case Ann is at 0, Cy
    // at 2 and Bo at 5; in the second Cy is at -3, Ann at 0 and Bo at 4. Where all positions are
    // 0, the players keep the order in which they were added.
    const struct
    {
        const char* damage;
        std::vector<std::string> names; // by index after the mend
    } cases[] = {
        {"UPDATE users SET position = 5 WHERE position = 1", {"Ann", "Cy", "Bo"}},
        {"UPDATE users SET position = -3 WHERE position = 2; UPDATE users SET position = 4 WHERE position = "
         "1",
         {"Cy", "Ann", "Bo"}},
        {"UPDATE users SET position = 0", {"Ann", "Bo", "Cy"}},
        {"UPDATE users SET position = position + 7", {"Ann", "Bo", "Cy"}},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a new file, so the damage of the one before it cannot show
        // through.
        std::filesystem::remove(Path("user/prefsdb.dat"));
        {
            TPrefsDB db(true);
            Set(db, "name", "Ann", 0);
            Set(db, "name", "Bo", 1);
            Set(db, "name", "Cy", 2, true);
        }
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(Path("user/prefsdb.dat").c_str(), &file), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(file, c.damage, nullptr, nullptr, nullptr), SQLITE_OK) << c.damage;
        sqlite3_close(file);
        // The log grows through all the cases, so only the part written after this point is
        // searched for this opening's message.
        size_t from = Log().size();
        {
            TPrefsDB db(true);
            ASSERT_EQ(db.GetNumUsers(), 3) << c.damage;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Get(db, "name", i), c.names[size_t(i)]) << c.damage << " row " << i;
            EXPECT_EQ(Count(Log().substr(from),
                            "player rows had gaps, repeats or negative positions: numbered 0 to 2 again"),
                      1)
                << c.damage << "\n"
                << Log();
            // A new player goes after the others, and a deletion moves the later ones down.
            Set(db, "name", "Dee", 3);
            // Dee was added as row 3 and moves to row 2. The old row 1 becomes row 0, which is why
            // the reopened store below is expected to start with the second name of the list.
            db.DeleteUser(0);
            EXPECT_EQ(Get(db, "name", 2), "Dee") << c.damage;
        }
        // Mended once: the next start finds nothing to mend.
        from = Log().size();
        TPrefsDB again(true);
        EXPECT_EQ(again.GetNumUsers(), 3);
        EXPECT_EQ(Get(again, "name", 0), c.names[1]) << c.damage;
        EXPECT_EQ(Log().substr(from).find("player rows"), std::string::npos) << Log();
    }
}
} // namespace
} // namespace TS50

namespace TS50
{
namespace
{
// While another program keeps the file, the renumbering waits with the other changes: reads reach every
// player all the same, and the next commit writes it.
TEST_F(PrefsDBLockTest, PlayerRowsRenumberedUnderALockAreReadInStoredOrderUntilWritten)
{
    {
        TPrefsDB db(true);
        Set(db, "name", "Ann", 0);
        Set(db, "name", "Bo", 1);
        Set(db, "name", "Cy", 2, true);
    }
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(Path("user/prefsdb.dat").c_str(), &file), SQLITE_OK);
    // Ann moves from position 0 to 9, behind Bo at 1 and Cy at 2. The mended order is therefore
    // Bo, Cy, Ann.
    ASSERT_EQ(
        sqlite3_exec(file, "UPDATE users SET position = 9 WHERE position = 0", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(file);
    // The store is declared outside the locked scope because it has to outlive the lock while
    // still holding the renumbering it could not write.
    std::unique_ptr<TPrefsDB> db;
    {
        TLockHolder reader(Path("user/prefsdb.dat"), "BEGIN");
        ASSERT_TRUE(reader.Ok());
        db = std::make_unique<TPrefsDB>(true);
        EXPECT_NE(Log().find("could not be written"), std::string::npos) << Log();
        ASSERT_EQ(db->GetNumUsers(), 3);
        EXPECT_EQ(Get(*db, "name", 0), "Bo");
        EXPECT_EQ(Get(*db, "name", 1), "Cy");
        EXPECT_EQ(Get(*db, "name", 2), "Ann");
    }
    // Now that the reader is gone the new positions reach the file. The store is then closed, and
    // the next opening finds 0 to 2 already in place and logs no mend.
    db->Commit();
    db.reset();
    const size_t from = Log().size();
    TPrefsDB reopened(true);
    EXPECT_EQ(Get(reopened, "name", 0), "Bo");
    EXPECT_EQ(Get(reopened, "name", 2), "Ann");
    EXPECT_EQ(Log().substr(from).find("player rows"), std::string::npos) << Log();
}
} // namespace
} // namespace TS50
