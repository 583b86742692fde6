/*
 * Tests the SQLite wrapper against the SQLCipher library, from opening, binding and reading to
 * errors, locks, encryption and transactions. Tests of values and statements use a private
 * in-memory database, while those about files, locks and keys work under the test's home folder.
 * For encrypted databases the name given at opening selects a key in the keychain, so the tests
 * compare the file's bytes, the stored key and what a second connection can read. Failures arrive
 * as exceptions carrying the library's code, which is why many tests catch them instead of testing
 * a return value.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sqlcipher/sqlite3.h>

#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"

namespace fs = std::filesystem;
using Flag = VKTSQLiteConnection::OpenFlag;
using Bytes = VKTSQLiteStatement::Bytes;

namespace {

const VKTSQLiteConnection::OpenFlags readWriteCreate{Flag::readwrite, Flag::create};

// SQLite gives every ":memory:" connection a database of its own, so two calls share nothing and
// the data goes when the connection closes.
std::shared_ptr<VKTSQLiteConnection> memoryDatabase() {
    return std::make_shared<VKTSQLiteConnection>(":memory:", readWriteCreate);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so callers also check that the contents are not empty before trusting a failed search.
std::string fileContents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sends a value through a bound parameter and reads it back as T, with no table involved, so no
// declared column type can convert it on the way. T may differ from the bound type, which lets a
// test bind 32 bits and read 64. Parameters count from 1 and columns from 0.
template <class T>
T roundTrip(const std::shared_ptr<VKTSQLiteConnection>& db, const auto& value) {
    auto insert = db->prepare("SELECT ?;");
    insert->bind(value, 1);
    EXPECT_TRUE(insert->step());
    return insert->column<T>(0);
}

// A table name cannot be a bound parameter, so it is joined into the SQL; pass fixed names. The
// query yields one row even for an empty table, and a missing table already throws in prepare, so
// the step's answer is not looked at.
int countRows(const std::shared_ptr<VKTSQLiteConnection>& db, const std::string& table) {
    auto count = db->prepare("SELECT count(*) FROM " + table + ";");
    count->step();
    return count->column<int>(0);
}

class VKTSQLiteConnectionTest : public VeltraTest {};

}  // namespace

TEST_F(VKTSQLiteConnectionTest, OpenFlagsCarryTheLibraryValues) {
    EXPECT_EQ(static_cast<int>(Flag::readonly), SQLITE_OPEN_READONLY);
    EXPECT_EQ(static_cast<int>(Flag::readwrite), SQLITE_OPEN_READWRITE);
    EXPECT_EQ(static_cast<int>(Flag::create), SQLITE_OPEN_CREATE);
    EXPECT_EQ(static_cast<int>(Flag::uri), SQLITE_OPEN_URI);
    EXPECT_EQ(static_cast<int>(Flag::memory), SQLITE_OPEN_MEMORY);
    EXPECT_EQ(static_cast<int>(Flag::noMutex), SQLITE_OPEN_NOMUTEX);
    EXPECT_EQ(static_cast<int>(Flag::fullMutex), SQLITE_OPEN_FULLMUTEX);
    EXPECT_EQ(static_cast<int>(Flag::sharedCache), SQLITE_OPEN_SHAREDCACHE);
    EXPECT_EQ(static_cast<int>(Flag::privateCache), SQLITE_OPEN_PRIVATECACHE);
    VKTSQLiteConnection::OpenFlags logStore{Flag::readwrite, Flag::create, Flag::noMutex};
    // 0x8006 is readwrite 0x2, create 0x4 and noMutex 0x8000 combined bit by bit.
    EXPECT_EQ(logStore.rawValue(), 0x8006u);
}

TEST_F(VKTSQLiteConnectionTest, CreateMakesTheFolderAndReadonlyIsReported) {
    auto path = home().root() / "a" / "b" / "db.sqlite";
    {
        // Neither folder exists yet and SQLite creates just the file, so the wrapper has to make
        // the folders. The block closes this connection before the file is opened again read-only.
        auto db = std::make_shared<VKTSQLiteConnection>(path, readWriteCreate);
        db->exec("CREATE TABLE t (x);");
        EXPECT_FALSE(db->readonly());
    }
    EXPECT_TRUE(fs::exists(path));
    auto readonlyDb =
        std::make_shared<VKTSQLiteConnection>(path, VKTSQLiteConnection::OpenFlags{Flag::readonly});
    EXPECT_TRUE(readonlyDb->readonly());
}

TEST_F(VKTSQLiteConnectionTest, OpeningAMissingFileWithoutCreateThrowsTheLibraryCode) {
    try {
        VKTSQLiteConnection db(home().root() / "missing.sqlite",
                               VKTSQLiteConnection::OpenFlags{Flag::readwrite});
        FAIL() << "opened a missing file";
    } catch (const VKTSQLiteError& error) {
        // Extended codes keep the primary code in their low eight bits, so the mask compares the
        // general cause whatever the detail. A code of 526, for example, is 14 + 2 * 256 and masks
        // to 14, which is SQLITE_CANTOPEN.
        EXPECT_EQ(error.sqliteCode() & 0xFF, SQLITE_CANTOPEN);
        EXPECT_EQ(error.domain(), "VeltraMobileSDK.VKTSQLiteError");
        EXPECT_EQ(error.localizedDescription(), error.description());
    }
}

TEST_F(VKTSQLiteConnectionTest, BindAndReadTableRoundTrips) {
    auto db = memoryDatabase();
    EXPECT_EQ(roundTrip<std::int64_t>(db, std::int64_t{-9'000'000'000}), -9'000'000'000);
    EXPECT_EQ(roundTrip<std::int32_t>(db, std::int32_t{-7}), -7);
    EXPECT_EQ(roundTrip<std::int8_t>(db, std::int8_t{-100}), -100);
    EXPECT_EQ(roundTrip<std::uint16_t>(db, std::uint16_t{65535}), 65535);
    EXPECT_EQ(roundTrip<std::uint32_t>(db, std::uint32_t{2'147'483'647}), 2'147'483'647u);
    // Above 2^31 - 1 the value is kept, not wrapped to a negative 32-bit number.
    EXPECT_EQ(roundTrip<std::uint32_t>(db, std::uint32_t{3'000'000'000}), 3'000'000'000u);
    // Reading the same value as 64 bits shows what was really stored. Had the bind gone through a
    // signed 32-bit integer, this would read -1294967296.
    EXPECT_EQ(roundTrip<std::int64_t>(db, std::uint32_t{3'000'000'000}), 3'000'000'000);
    // This is 2^63 - 1, the largest integer SQLite can store and so the largest unsigned value
    // that fits.
    EXPECT_EQ(roundTrip<std::uint64_t>(db, std::uint64_t{9'223'372'036'854'775'807u}),
              9'223'372'036'854'775'807u);
    EXPECT_DOUBLE_EQ(roundTrip<double>(db, 2.5), 2.5);
    EXPECT_FLOAT_EQ(roundTrip<float>(db, 1.25f), 1.25f);
    EXPECT_TRUE(roundTrip<bool>(db, true));
    EXPECT_FALSE(roundTrip<bool>(db, false));
    EXPECT_EQ(roundTrip<std::optional<std::string>>(db, std::string("héllo")), "héllo");
    EXPECT_EQ(roundTrip<std::optional<std::string>>(db, "literal"), "literal");
    // A typed empty optional and a bare nullopt both bind NULL, and both read back as an absent
    // value.
    EXPECT_EQ(roundTrip<std::optional<std::string>>(db, std::optional<std::string>()),
              std::nullopt);
    EXPECT_EQ(roundTrip<std::optional<std::string>>(db, std::nullopt), std::nullopt);
    // The explicit length of 3 keeps the zero byte in the string. Binding or reading it as a C
    // string would stop after "a".
    EXPECT_EQ(roundTrip<std::optional<std::string>>(db, std::string("a\0b", 3)),
              std::string("a\0b", 3));
    EXPECT_EQ(roundTrip<std::optional<Bytes>>(db, Bytes{1, 2, 0, 3}), (Bytes{1, 2, 0, 3}));
    EXPECT_EQ(roundTrip<std::optional<Bytes>>(db, std::optional<Bytes>()), std::nullopt);
}

TEST_F(VKTSQLiteConnectionTest, EmptyBytesBindAZeroLengthBlobThatReadsBackAbsent) {
    auto db = memoryDatabase();
    // The first "?" is parameter 1 and "?1" names that same parameter, so a single bind feeds all
    // three columns.
    auto select = db->prepare("SELECT ?, typeof(?1), length(?1);");
    select->bind(Bytes{}, 1);
    ASSERT_TRUE(select->step());
    // Reading alone cannot tell an empty blob from NULL, as both come back absent. The type column
    // is what shows that a blob was bound.
    EXPECT_EQ(select->column<std::optional<Bytes>>(0), std::nullopt);
    EXPECT_EQ(select->column<std::optional<std::string>>(1), "blob");
    EXPECT_EQ(select->column<int>(2), 0);
}

TEST_F(VKTSQLiteConnectionTest, UnsignedValuesBeyondSignedRangeAreRefused) {
    auto db = memoryDatabase();
    auto select = db->prepare("SELECT ?;");
    try {
        // This is 2^64 - 1, and SQLite integers are signed 64-bit. A plain cast would quietly
        // store -1, so the bind throws instead.
        select->bind(std::uint64_t{18'446'744'073'709'551'615u}, 1);
        FAIL() << "bound a value that does not fit";
    } catch (const VKTSQLiteError& error) {
        EXPECT_EQ(error.sqliteCode(), SQLITE_MISMATCH);
    }
}

TEST_F(VKTSQLiteConnectionTest, ColumnReadsFollowTheConversionTable) {
    auto db = memoryDatabase();
    // One query with the answers expected when its single column is read as four different types.
    struct Case {
        const char* sql;
        bool flag;
        std::int8_t int8;
        std::uint32_t uint32;
        std::uint64_t uint64;
    };
    // Flags are true above 0; integers outside the requested type are clamped to it.
    const Case cases[] = {
        {"SELECT -1;", false, -1, 0, 0},
        {"SELECT 2;", true, 2, 2, 2},
        {"SELECT 300;", true, 127, 300, 300},
        {"SELECT -300;", false, -128, 0, 0},
        {"SELECT 8589934592;", true, 127, 4'294'967'295u, 8'589'934'592u},
    };
    // In the last row 8589934592 is 2^33: clamping gives 127 for int8 and 4294967295 for uint32,
    // where cutting off the high bits would give 0 for both. For -300 the unsigned reads give 0,
    // not a huge wrapped number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto select = db->prepare(c.sql);
        ASSERT_TRUE(select->step());
        EXPECT_EQ(select->column<bool>(0), c.flag);
        EXPECT_EQ(select->column<std::int8_t>(0), c.int8);
        EXPECT_EQ(select->column<std::uint32_t>(0), c.uint32);
        EXPECT_EQ(select->column<std::uint64_t>(0), c.uint64);
    }
}

TEST_F(VKTSQLiteConnectionTest, ColumnTypesAndNames) {
    auto db = memoryDatabase();
    auto select = db->prepare("SELECT 1 AS i, 1.5 AS f, 'x' AS t, x'00' AS b, NULL AS n;");
    ASSERT_TRUE(select->step());
    EXPECT_EQ(select->columnCount(), 5);
    EXPECT_EQ(select->columnTypes(),
              (std::vector<VKTSQLiteDataType>{
                  VKTSQLiteDataType::integer, VKTSQLiteDataType::floatingPoint,
                  VKTSQLiteDataType::text, VKTSQLiteDataType::blob, VKTSQLiteDataType::null}));
    EXPECT_EQ(select->columnNames(), (std::vector<std::string>{"i", "f", "t", "b", "n"}));
    EXPECT_EQ(describe(select->columnType(4)), "null");
    // The library numbers its types from 1 to 5, so 0 stands for no type and gives nullopt.
    EXPECT_EQ(VKTSQLiteDataTypeFromRaw(0), std::nullopt);
    EXPECT_EQ(VKTSQLiteDataTypeFromRaw(5), VKTSQLiteDataType::null);
    // The query has one row, so the second step reports the end. Column values have to be read
    // before it.
    EXPECT_FALSE(select->step());
}

TEST_F(VKTSQLiteConnectionTest, StatementTextsAndParameterCount) {
    auto db = memoryDatabase();
    // Prepare compiles just the first statement. The count and the texts below therefore know
    // nothing of "SELECT 2;".
    auto select = db->prepare("SELECT ?, ?; SELECT 2;");
    EXPECT_EQ(select->bindParameterCount(), 2);
    EXPECT_EQ(select->description(), "SELECT ?, ?;");
    select->bind(7, 1);
    select->bind("a'b", 2);
    // The debug text puts the bound values into the SQL as literals, doubling the quote inside a'b
    // so that it stays valid SQL.
    EXPECT_EQ(select->debugDescription(), "SELECT 7, 'a''b';");
    // Passing true also clears the bindings, which then count as NULL. In SQLite a reset by itself
    // keeps them.
    select->reset(true);
    EXPECT_EQ(select->debugDescription(), "SELECT NULL, NULL;");
}

TEST_F(VKTSQLiteConnectionTest, ConstraintViolationsThrowExtendedCodesAndTheConnectionStaysUsable) {
    auto db = memoryDatabase();
    db->exec("CREATE TABLE t (id INTEGER UNIQUE);");
    auto insert = db->prepare("INSERT INTO t VALUES (?);");
    insert->bind(1, 1);
    // False means that no row came back, not that the insert failed; a failure would throw.
    EXPECT_FALSE(insert->step());
    EXPECT_EQ(db->lastInsertRowId(), 1);
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset has
    // to come before the next bind.
    insert->reset(true);
    insert->bind(1, 1);
    try {
        insert->step();
        FAIL() << "inserted a duplicate";
    } catch (const VKTSQLiteError& error) {
        // Compared without a mask, because the extended code itself is the point: it says UNIQUE,
        // where the primary code would just say that some constraint failed.
        EXPECT_EQ(error.sqliteCode(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_NE(error.description().find("UNIQUE"), std::string::npos);
    }
    // Runs while the failed insert is still alive and not reset, which shows that the error does
    // not block other statements on the connection.
    EXPECT_EQ(countRows(db, "t"), 1);
}

TEST_F(VKTSQLiteConnectionTest, PrepareFailuresThrow) {
    auto db = memoryDatabase();
    try {
        db->prepare("SELEKT 1;");
        FAIL() << "prepared bad SQL";
    } catch (const VKTSQLiteError& error) {
        EXPECT_EQ(error.sqliteCode(), SQLITE_ERROR);
        EXPECT_NE(error.description().find("syntax error"), std::string::npos);
    }
}

TEST_F(VKTSQLiteConnectionTest, ExecRowHandlerSeesValuesAndNamesAndCanStop) {
    auto db = memoryDatabase();
    db->exec(
        "CREATE TABLE t (a, b); INSERT INTO t VALUES (1, NULL); INSERT INTO t VALUES (2, 'x');");
    // The handler gets values as optional text, so the number 2 arrives as "2" and NULL as
    // nullopt.
    std::vector<std::vector<std::optional<std::string>>> rows;
    db->exec("SELECT a, b FROM t ORDER BY a;", [&](const auto& values, const auto& names) {
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
        rows.push_back(values);
        return true;
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], std::nullopt);
    EXPECT_EQ(rows[1][1], "x");

    int seen = 0;
    try {
        // Returning false stops the query, and exec then throws SQLITE_ABORT, so a caller that
        // stops on purpose must expect the exception. The table has two rows, so a count of 1
        // proves the early stop.
        db->exec("SELECT a FROM t;", [&](const auto&, const auto&) {
            ++seen;
            return false;
        });
        FAIL() << "the handler did not stop the query";
    } catch (const VKTSQLiteError& error) {
        EXPECT_EQ(error.sqliteCode(), SQLITE_ABORT);
    }
    EXPECT_EQ(seen, 1);
}

TEST_F(VKTSQLiteConnectionTest, BusyHandlerIsAskedUntilItGivesUp) {
    auto path = home().root() / "busy.sqlite";
    auto first = std::make_shared<VKTSQLiteConnection>(path, readWriteCreate);
    // The transaction is left open on purpose: its exclusive lock is what the second connection
    // runs into.
    first->exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);");
    auto second = std::make_shared<VKTSQLiteConnection>(path, readWriteCreate);
    std::vector<std::int32_t> tries;
    // The argument is the number of earlier calls for the same lock. Counts 0 and 1 answer true
    // and lead to another try, and count 2 answers false and gives up, hence the three entries
    // below.
    second->setBusyHandler([&](std::int32_t count) {
        tries.push_back(count);
        return count < 2;
    });
    try {
        second->exec("INSERT INTO t VALUES (2);");
        FAIL() << "wrote through an exclusive lock";
    } catch (const VKTSQLiteError& error) {
        EXPECT_EQ(error.sqliteCode() & 0xFF, SQLITE_BUSY);
    }
    EXPECT_EQ(tries, (std::vector<std::int32_t>{0, 1, 2}));
    first->exec("COMMIT;");
}

TEST_F(VKTSQLiteConnectionTest, RawKeyTextIsLowerCaseHexBetweenXAndQuotes) {
    Bytes key(32);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 8);
    auto text = VKTSQLiteConnection::rawKeyText(key);
    // One "x", two quotes and two hex digits for each of the 32 bytes: 1 + 2 + 64 = 67.
    EXPECT_EQ(text.size(), 67u);
    // Byte i holds i * 8, so the text runs from 00 and 08 up to f8, which is 31 * 8 = 248. The
    // leading 00 and 08 also show that small bytes keep their zero digit.
    EXPECT_EQ(text, "x'0008101820283038404850586068707880889098a0a8b0b8c0c8d0d8e0e8f0f8'");
}

TEST_F(VKTSQLiteConnectionTest, PassphraseAndRekey) {
    auto path = home().root() / "pass.sqlite";
    {
        auto db = std::make_shared<VKTSQLiteConnection>(path, readWriteCreate);
        // The key has to be set before anything reads or writes the file, and the iteration count
        // after the key but before the first access, or the pages would already be tied to other
        // settings.
        db->key("first secret");
        db->exec("PRAGMA kdf_iter = 1000;");  // the derivation is not under test; keep it quick
        db->exec("CREATE TABLE t (x); INSERT INTO t VALUES (42);");
        db->rekey(Bytes(32, 7));
    }
    auto db = std::make_shared<VKTSQLiteConnection>(path, readWriteCreate);
    // The new connection has just the key set by rekey and sets no iteration count, so reading the
    // row proves that the file was rewritten under the new key.
    db->key(Bytes(32, 7));
    EXPECT_EQ(countRows(db, "t"), 1);
}

// MARK: - Encrypted databases

namespace {

// Looks up the key the way it is filed, by the connection's keychain service and the database name
// as account. Any keychain error gives nullopt, so "absent" here also covers a lookup that failed
// for another reason.
std::optional<Bytes> storedKey(const std::string& name) {
    try {
        auto items = VKTKeychain::find(VKTKeychainQuery(
            VKTKeychainItem::Class::genericPassword,
            {{VKTKeychainItem::Attribute::service, VKTSQLiteConnection::keychainService},
             {VKTKeychainItem::Attribute::account, name}}));
        return items.at(0).value();
    } catch (const VKTKeychainError&) {
        return std::nullopt;
    }
}

// Writes 50 rows whose titles share a text that is easy to search for in the file. The statement
// and then the connection go away on return, so the file is closed before a caller reads its bytes
// or opens it again.
void writeSecretRows(const fs::path& path, const std::string& name) {
    auto db = VKTSQLiteConnection::encrypted(path, name, readWriteCreate);
    db->exec("CREATE TABLE cases (id INTEGER, title TEXT);");
    auto insert = db->prepare("INSERT INTO cases VALUES (?, ?);");
    for (int i = 0; i < 50; ++i) {
        insert->reset(true);
        insert->bind(i, 1);
        insert->bind("ConfidentialCaseTitle-" + std::to_string(i), 2);
        insert->step();
    }
}

}  // namespace

TEST_F(VKTSQLiteConnectionTest, EncryptedFileHoldsNoRowInPlainTextAndReopensUnderTheSameKey) {
    auto path = home().root() / "Stores" / "cases.sqlite";
    writeSecretRows(path, "cases");
    auto contents = fileContents(path);
    ASSERT_FALSE(contents.empty());
    EXPECT_EQ(contents.find("ConfidentialCaseTitle"), std::string::npos);
    EXPECT_EQ(contents.find("CREATE TABLE"), std::string::npos);
    // An unencrypted database begins with these 16 bytes, the last of them zero; the explicit
    // length keeps that zero in the comparison.
    EXPECT_NE(contents.substr(0, 16), std::string("SQLite format 3\0", 16));

    auto key = storedKey("cases");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32u);
    auto db = VKTSQLiteConnection::encrypted(path, "cases", readWriteCreate);
    EXPECT_EQ(countRows(db, "cases"), 50);
    EXPECT_EQ(storedKey("cases"), key);

    // Without the key the library sees no database.
    auto plain = std::make_shared<VKTSQLiteConnection>(
        path, VKTSQLiteConnection::OpenFlags{Flag::readwrite});
    // Opening without the key succeeds because SQLite does not read the file until it is needed,
    // so the error comes with the first query.
    EXPECT_THROW(plain->exec("SELECT count(*) FROM cases;"), VKTSQLiteError);
}

TEST_F(VKTSQLiteConnectionTest, URLFormsUseTheFilePath) {
    auto url = URL::fileURL(home().root() / "with space" / "db.sqlite");
    // The connection is a temporary and closes at the end of this statement, before the file is
    // opened again below.
    VKTSQLiteConnection::encrypted(url, "url", readWriteCreate)->exec("CREATE TABLE t (x);");
    EXPECT_TRUE(fs::exists(home().root() / "with space" / "db.sqlite"));
    // A count of 0 is a real answer: had the URL led to a different, new file, the table would be
    // missing and prepare would throw.
    EXPECT_EQ(countRows(VKTSQLiteConnection::encrypted(url, "url", readWriteCreate), "t"), 0);
    auto plain = std::make_shared<VKTSQLiteConnection>(URL::fileURL(home().root() / "plain.sqlite"),
                                                       readWriteCreate);
    plain->exec("CREATE TABLE t (x);");
    EXPECT_TRUE(fs::exists(home().root() / "plain.sqlite"));
}

TEST_F(VKTSQLiteConnectionTest, EachNameHasItsOwnKey) {
    // The connection is dropped at once, as opening by itself is enough to store a key.
    VKTSQLiteConnection::encrypted(home().root() / "a.sqlite", "a", readWriteCreate);
    VKTSQLiteConnection::encrypted(home().root() / "b.sqlite", "b", readWriteCreate);
    auto a = storedKey("a");
    auto b = storedKey("b");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
}

TEST_F(VKTSQLiteConnectionTest, AfterClearingKeysAnExistingFileFailsClearlyAndANewFileGetsANewKey) {
    auto path = home().root() / "cases.sqlite";
    writeSecretRows(path, "cases");
    auto oldKey = storedKey("cases");
    // This removes keys and not files, so what follows is a database that still exists but has
    // lost its key.
    VKTSQLiteConnection::clearAllKeys();
    EXPECT_EQ(storedKey("cases"), std::nullopt);

    try {
        VKTSQLiteConnection::encrypted(path, "cases", readWriteCreate);
        FAIL() << "opened a file whose key is gone";
    } catch (const VKTSQLiteKeyError& error) {
        EXPECT_EQ(error.sqliteCode(), SQLITE_NOTADB);
        EXPECT_EQ(error.databaseName(), "cases");
        EXPECT_NE(error.description().find("Delete the database file"), std::string::npos);
    }
    // The failed attempt leaves no stray key behind, and the file is untouched.
    EXPECT_EQ(storedKey("cases"), std::nullopt);
    EXPECT_NE(fileContents(path).size(), 0u);

    // With the old file gone the name can be used again, and opening it creates a key that must
    // differ from the cleared one.
    VKTSQLiteConnection::removeDatabaseFiles(path);
    EXPECT_FALSE(fs::exists(path));
    auto db = VKTSQLiteConnection::encrypted(path, "cases", readWriteCreate);
    db->exec("CREATE TABLE cases (id);");
    auto newKey = storedKey("cases");
    ASSERT_TRUE(newKey);
    EXPECT_NE(*newKey, *oldKey);
}

TEST_F(VKTSQLiteConnectionTest, AKeyOfAnotherFileIsRefused) {
    writeSecretRows(home().root() / "one.sqlite", "one");
    // The name picks the key, not the path. Opening the file of "one" under the name "two" must
    // therefore fail, and must leave the key of "one" in place.
    EXPECT_THROW(
        VKTSQLiteConnection::encrypted(home().root() / "one.sqlite", "two", readWriteCreate),
        VKTSQLiteKeyError);
    EXPECT_TRUE(storedKey("one"));
}

TEST_F(VKTSQLiteConnectionTest, EncryptedDatabaseReopensInASecondProcess) {
    auto path = home().root() / "shared.sqlite";
    writeSecretRows(path, "shared");
    // The helper has already closed its connection, so the child meets a finished file. The path
    // travels in the environment and the key does not; the child has to find it under the shared
    // name.
    TestProcess child("VKTSQLiteConnectionChild.DISABLED_ReadsTheSharedDatabase",
                      {{"SQLITE_TEST_PATH", path.string()}});
    EXPECT_EQ(child.wait(), 0);
}

// The DISABLED_ prefix keeps this out of ordinary runs, and the parent test starts it by name. The
// check for a child process covers runs that include disabled tests.
TEST(VKTSQLiteConnectionChild, DISABLED_ReadsTheSharedDatabase) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const char* path = std::getenv("SQLITE_TEST_PATH");
    ASSERT_NE(path, nullptr);
    auto db = VKTSQLiteConnection::encrypted(path, "shared", readWriteCreate);
    EXPECT_EQ(countRows(db, "cases"), 50);
}

TEST_F(VKTSQLiteConnectionTest, ATransactionRollsBackUnlessCommittedAndAlwaysFreesTheConnection) {
    auto db = memoryDatabase();
    db->exec(
        "PRAGMA foreign_keys = ON;"
        "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE child (parent INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY "
        "DEFERRED);");
    // Asks the library and not the wrapper: SQLite leaves autocommit mode while a transaction is
    // open, so 0 means that one is.
    const auto inTransaction = [&] { return sqlite3_get_autocommit(db->handle()) == 0; };
    {
        // Never committed, so leaving the block has to undo the insert.
        VKTSQLiteTransaction transaction(db);
        db->exec("INSERT INTO parent VALUES (1);");
        EXPECT_TRUE(inTransaction());
    }
    EXPECT_EQ(countRows(db, "parent"), 0);
    EXPECT_FALSE(inTransaction());
    {
        VKTSQLiteTransaction transaction(db, VKTSQLiteTransaction::Mode::exclusive);
        db->exec("INSERT INTO parent VALUES (2);");
        transaction.commit();
        EXPECT_FALSE(transaction.isOpen());
    }
    EXPECT_EQ(countRows(db, "parent"), 1);
    {
        // A deferred key fails at the commit, which leaves the transaction open.
        VKTSQLiteTransaction transaction(db);
        // No parent 7 exists, but the deferred check lets the insert through and fails in commit.
        // Since the transaction then stays open, it is the destructor that must roll it back.
        db->exec("INSERT INTO child VALUES (7);");
        EXPECT_THROW(transaction.commit(), VKTSQLiteError);
        EXPECT_TRUE(inTransaction());
    }
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(countRows(db, "child"), 0);
    {
        // A statement may end the transaction itself; nothing is left to undo.
        VKTSQLiteTransaction transaction(db);
        db->exec("ROLLBACK;");
    }
    // SQLite does not nest BEGIN, so this start also proves that the block above left no
    // transaction behind.
    VKTSQLiteTransaction next(db);
    next.rollback();
    EXPECT_FALSE(next.isOpen());
    EXPECT_FALSE(inTransaction());
}
