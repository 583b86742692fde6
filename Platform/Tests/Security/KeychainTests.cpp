/*
 * Exercises the keychain's add, find, update and delete calls, then inspects the encrypted store
 * that they leave on disk. Small helpers build items and queries for one service, and most tests
 * compare status codes or lists of accounts. The key comes from an environment variable or, when
 * that is unset, from a key file beside the store; tests that need the file unset the variable
 * before their first write. Process tests start a child that runs the disabled test with an action
 * passed in its environment. Disk failures last as long as a ScriptedFileSystemCalls object is in
 * scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Security/Keychain.h"
#include "Platform/Security/KeychainStore.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "TestSupport/TestProcess.h"
#include "TestSupport/VeltraTest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kService = "com.veltra.tests.keychain";
// A well-formed key that differs from the test key, so it is accepted as a key and fails only when
// the store is authenticated. A malformed one would give errSecNotAvailable instead.
constexpr const char* kOtherKey =
    "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Gives the item both service and account, which a generic password's identity is judged by; tests
// vary one of them to get a separate item.
SecItem password(const std::string& account, std::string_view secret,
                 const std::string& service = kService) {
    return SecItem{SecClass::genericPassword,
                   {{kSecAttrService, service},
                    {kSecAttrAccount, account},
                    {kSecAttrAccessible, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly}},
                   bytesOf(secret)};
}

// The default limit is one, so a find that expects several matches has to pass Limit::all. Updates
// and deletes act on every match regardless.
SecQuery query(SecAttributes attributes, SecQuery::Limit limit = SecQuery::Limit::one) {
    SecQuery q;
    q.attributes = std::move(attributes);
    q.limit = limit;
    return q;
}

SecQuery accountQuery(const std::string& account) {
    return query({{kSecAttrService, kService}, {kSecAttrAccount, account}});
}

// at() throws when an item has no account, so the query must not have switched returnAttributes
// off.
std::vector<std::string> accountsOf(const std::vector<SecItem>& items) {
    std::vector<std::string> accounts;
    for (const auto& item : items)
        accounts.push_back(item.attributes.at(kSecAttrAccount));
    return accounts;
}

// Finding nothing gives errSecItemNotFound and fails the test here, so this cannot be used to
// check that a store is empty.
std::vector<std::string> findAccounts(const SecQuery& q) {
    std::vector<SecItem> found;
    EXPECT_EQ(SecItemCopyMatching(q, &found), errSecSuccess);
    return accountsOf(found);
}

fs::path storePath() {
    return KeychainStore::directory() / KeychainStore::storeFileName;
}

// A missing file reads as an empty string, the same as an empty one; tests that depend on the file
// check for that separately.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream closes on return, so the next call sees the complete new content.
void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so a comparison with
// 0600 also rules those out.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class KeychainTest : public VeltraTest {};

TEST_F(KeychainTest, AddedItemIsFoundWithItsAttributesAndData) {
    SecItem item = password("alice", "s3cret");
    ASSERT_EQ(SecItemAdd(item), errSecSuccess);

    std::vector<SecItem> found;
    ASSERT_EQ(SecItemCopyMatching(accountQuery("alice"), &found), errSecSuccess);
    ASSERT_EQ(found.size(), 1u);
    // Compares class, attributes and data together, so an attribute added or dropped by the store
    // would show.
    EXPECT_EQ(found[0], item);
}

TEST_F(KeychainTest, StatusCodes) {
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    SecItem withoutService{SecClass::genericPassword, {{kSecAttrAccount, "bob"}}, bytesOf("b")};
    SecItem internetWithoutServer{SecClass::internetPassword, {{kSecAttrAccount, "bob"}}, {}};
    // Valid apart from the extra attribute, and for a new account, so no other rule can explain
    // the refusal.
    SecItem unknownAttribute = password("carol", "c");
    unknownAttribute.attributes["colour"] = "blue";
    // maxCount is left at its default, which the "limit max of zero" case relies on being zero.
    SecQuery maxOfZero = query({{kSecAttrService, kService}}, SecQuery::Limit::max);

    struct Case {
        const char* name;
        std::function<OSStatus()> call;
        OSStatus expected;
    };
    // The cases share one store holding only alice. None of them may change it, or the check after
    // the loop fails.
    const std::vector<Case> cases = {
        {"duplicate add", [] { return SecItemAdd(password("alice", "other")); },
         errSecDuplicateItem},
        {"find missing", [] { return SecItemCopyMatching(accountQuery("nobody"), nullptr); },
         errSecItemNotFound},
        {"update missing", [] { return SecItemUpdate(accountQuery("nobody"), {}, bytesOf("x")); },
         errSecItemNotFound},
        {"delete missing", [] { return SecItemDelete(accountQuery("nobody")); },
         errSecItemNotFound},
        {"generic password without service", [&] { return SecItemAdd(withoutService); },
         errSecParam},
        {"internet password without server", [&] { return SecItemAdd(internetWithoutServer); },
         errSecParam},
        {"unknown attribute", [&] { return SecItemAdd(unknownAttribute); }, errSecNoSuchAttr},
        {"unknown attribute in a query",
         [] {
             return SecItemCopyMatching(query({{"colour", "blue"}}), nullptr);
         },
         errSecNoSuchAttr},
        {"update with nothing to change",
         [] { return SecItemUpdate(accountQuery("alice"), {}, std::nullopt); }, errSecParam},
        {"limit max of zero", [&] { return SecItemCopyMatching(maxOfZero, nullptr); }, errSecParam},
        {"find existing", [] { return SecItemCopyMatching(accountQuery("alice"), nullptr); },
         errSecSuccess},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
    // Pins the numbers to those of the platform's Security framework, as code may compare or log
    // the raw values.
    EXPECT_EQ(errSecDuplicateItem, -25299);
    EXPECT_EQ(errSecItemNotFound, -25300);
    EXPECT_EQ(errSecParam, -50);

    // Failed calls left the store as it was.
    EXPECT_EQ(findAccounts(query({}, SecQuery::Limit::all)), std::vector<std::string>{"alice"});
}

TEST_F(KeychainTest, DuplicatesAreJudgedByClassServiceAccountAndAccessGroup) {
    SecItem original = password("alice", "a");
    original.attributes[kSecAttrAccessGroup] = "group.one";
    ASSERT_EQ(SecItemAdd(original), errSecSuccess);

    struct Case {
        const char* name;
        std::function<void(SecItem&)> change;
        OSStatus expected;
    };
    // Each case changes one thing in a copy of the original. Successful adds stay in the store,
    // but later candidates differ from those too: the "other service" item keeps the account
    // alice, so it does not clash with bob.
    const std::vector<Case> cases = {
        {"other label only", [](SecItem& i) { i.attributes[kSecAttrLabel] = "x"; },
         errSecDuplicateItem},
        {"other data only", [](SecItem& i) { i.data = bytesOf("different"); }, errSecDuplicateItem},
        {"other account", [](SecItem& i) { i.attributes[kSecAttrAccount] = "bob"; }, errSecSuccess},
        {"other service", [](SecItem& i) { i.attributes[kSecAttrService] = "other"; },
         errSecSuccess},
        {"other access group", [](SecItem& i) { i.attributes[kSecAttrAccessGroup] = "group.two"; },
         errSecSuccess},
        {"other class",
         [](SecItem& i) {
             i.itemClass = SecClass::internetPassword;
             // An internet password needs a server; without one the add would fail with
             // errSecParam and say nothing about duplicates.
             i.attributes[kSecAttrServer] = "example.com";
         },
         errSecSuccess},
    };
    for (const auto& c : cases) {
        SecItem candidate = original;
        c.change(candidate);
        EXPECT_EQ(SecItemAdd(candidate), c.expected) << c.name;
    }
}

TEST_F(KeychainTest, LimitsReturnMatchesInInsertionOrder) {
    // Added out of alphabetical order, so a store that sorted its results would give a, b, c and
    // fail.
    for (const char* account : {"c", "a", "b"}) {
        ASSERT_EQ(SecItemAdd(password(account, "secret")), errSecSuccess);
    }
    ASSERT_EQ(SecItemAdd(password("z", "secret", "another.service")), errSecSuccess);

    SecQuery twoAtMost = query({{kSecAttrService, kService}}, SecQuery::Limit::max);
    // Three items match and two may be returned, so the expected result is the first two added: c
    // and a.
    twoAtMost.maxCount = 2;
    struct Case {
        const char* name;
        SecQuery q;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"one", query({{kSecAttrService, kService}}), {"c"}},
        {"all", query({{kSecAttrService, kService}}, SecQuery::Limit::all), {"c", "a", "b"}},
        {"max 2", twoAtMost, {"c", "a"}},
        {"all services", query({}, SecQuery::Limit::all), {"c", "a", "b", "z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findAccounts(c.q), c.expected) << c.name;
}

TEST_F(KeychainTest, ResultsCarryOnlyWhatTheQueryAsksFor) {
    ASSERT_EQ(SecItemAdd(password("alice", "s3cret")), errSecSuccess);
    struct Case {
        bool attributes;
        bool data;
    };
    // Both flags on is covered by the first test of this file. With both off a match still yields
    // one item, carrying just its class.
    for (Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        SecQuery q = accountQuery("alice");
        q.returnAttributes = c.attributes;
        q.returnData = c.data;
        std::vector<SecItem> found;
        ASSERT_EQ(SecItemCopyMatching(q, &found), errSecSuccess);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].itemClass, SecClass::genericPassword);
        EXPECT_EQ(found[0].attributes.empty(), !c.attributes);
        EXPECT_EQ(found[0].data.has_value(), c.data);
    }
}

TEST_F(KeychainTest, UpdateChangesEveryMatchAndRefusesCollisions) {
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    ASSERT_EQ(SecItemAdd(password("bob", "b")), errSecSuccess);

    // The query has the default limit of one, yet both items change: an update does not heed the
    // limit.
    ASSERT_EQ(SecItemUpdate(query({{kSecAttrService, kService}}), {{kSecAttrLabel, "team"}},
                            bytesOf("shared")),
              errSecSuccess);
    std::vector<SecItem> found;
    ASSERT_EQ(SecItemCopyMatching(query({{kSecAttrLabel, "team"}}, SecQuery::Limit::all), &found),
              errSecSuccess);
    ASSERT_EQ(accountsOf(found), (std::vector<std::string>{"alice", "bob"}));
    for (const auto& item : found)
        EXPECT_EQ(item.data, bytesOf("shared"));

    // Renaming bob to alice would make two items of one identity: nothing changes.
    EXPECT_EQ(SecItemUpdate(accountQuery("bob"), {{kSecAttrAccount, "alice"}}, bytesOf("lost")),
              errSecDuplicateItem);
    ASSERT_EQ(SecItemCopyMatching(accountQuery("bob"), &found), errSecSuccess);
    EXPECT_EQ(found[0].data, bytesOf("shared"));
}

TEST_F(KeychainTest, DeleteRemovesEveryMatchWhateverTheLimit) {
    for (const char* account : {"a", "b", "c"}) {
        ASSERT_EQ(SecItemAdd(password(account, "secret")), errSecSuccess);
    }
    ASSERT_EQ(SecItemAdd(password("kept", "secret", "another.service")), errSecSuccess);

    // Limit::one is passed on purpose: all three items of the service go, and only the one of the
    // other service stays.
    EXPECT_EQ(SecItemDelete(query({{kSecAttrService, kService}}, SecQuery::Limit::one)),
              errSecSuccess);
    EXPECT_EQ(SecItemCopyMatching(query({{kSecAttrService, kService}}), nullptr),
              errSecItemNotFound);
    EXPECT_EQ(findAccounts(query({}, SecQuery::Limit::all)), std::vector<std::string>{"kept"});

    // Delete, then add again: the usual way to replace a value.
    ASSERT_EQ(SecItemAdd(password("a", "new")), errSecSuccess);
    EXPECT_EQ(SecItemDelete(accountQuery("a")), errSecSuccess);
    // Would be errSecDuplicateItem if the delete had left the old item's identity behind.
    EXPECT_EQ(SecItemAdd(password("a", "newer")), errSecSuccess);
}

TEST_F(KeychainTest, ThreadsAddingAtOnceLoseNothing) {
    constexpr int threads = 8, perThread = 10;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the threads run.
        // Each thread adds its own accounts, such as 3-0 to 3-9, so no add can fail as a
        // duplicate.
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                std::string account = std::to_string(t) + "-" + std::to_string(i);
                EXPECT_EQ(SecItemAdd(password(account, account)), errSecSuccess);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    // 8 threads times 10 adds make 80 items. A writer that saved over a list read before another's
    // add would leave fewer.
    EXPECT_EQ(findAccounts(query({}, SecQuery::Limit::all)).size(),
              static_cast<std::size_t>(threads * perThread));
}

// --- Across processes ----------------------------------------------------------------------------

constexpr const char* kChildAction = "VELTRA_KEYCHAIN_TEST_ACTION";
// Must match the suite and test name below. The DISABLED_ prefix keeps an ordinary run from
// executing it.
constexpr const char* kChildTest = "KeychainChildProcess.DISABLED_Run";

// Runs in a child started by the tests below, in the same home, with the action they name.
TEST(KeychainChildProcess, DISABLED_Run) {
    // Covers a run that asks for disabled tests too, where no parent has set an action.
    if (!TestProcess::isChild())
        GTEST_SKIP() << "runs only as a child process";
    // Building a string from a null pointer is undefined, so a missing variable becomes an empty
    // action, which ends in the failure below.
    std::string action = std::getenv(kChildAction) ? std::getenv(kChildAction) : "";
    if (action == "read-then-add") {
        std::vector<SecItem> found;
        ASSERT_EQ(SecItemCopyMatching(accountQuery("from-parent"), &found), errSecSuccess);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].data, bytesOf("parent secret"));
        EXPECT_EQ(SecItemAdd(password("from-child", "child secret")), errSecSuccess);
    } else if (action.rfind("add-many:", 0) == 0) {
        // "add-many:" is nine characters long, so "add-many:p2" leaves "p2" and the accounts run
        // from p2-0 to p2-19.
        std::string prefix = action.substr(9);
        // The parent's final count assumes 20 items from each child; change both together.
        for (int i = 0; i < 20; ++i) {
            std::string account = prefix + "-" + std::to_string(i);
            ASSERT_EQ(SecItemAdd(password(account, account)), errSecSuccess);
        }
    } else {
        FAIL() << "unknown action '" << action << "'";
    }
}

TEST_F(KeychainTest, SecondProcessSeesItemsOfTheFirstAndBack) {
    ASSERT_EQ(SecItemAdd(password("from-parent", "parent secret")), errSecSuccess);

    TestProcess child(kChildTest, {{kChildAction, "read-then-add"}});
    // A failed assertion in the child gives it a non-zero exit status, which is how it reaches
    // this test.
    ASSERT_EQ(child.wait(), 0);

    std::vector<SecItem> found;
    ASSERT_EQ(SecItemCopyMatching(accountQuery("from-child"), &found), errSecSuccess);
    EXPECT_EQ(found[0].data, bytesOf("child secret"));
}

TEST_F(KeychainTest, ProcessesAddingAtOnceLoseNothing) {
    constexpr int processes = 4;
    std::vector<std::unique_ptr<TestProcess>> children;
    for (int p = 0; p < processes; ++p) {
        // All children are started before any is waited for, so that their writes overlap with
        // each other and with the parent's.
        children.push_back(std::make_unique<TestProcess>(
            kChildTest,
            std::map<std::string, std::string>{{kChildAction, "add-many:p" + std::to_string(p)}}));
    }
    // The parent writes at the same time.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(SecItemAdd(password("parent-" + std::to_string(i), "x")), errSecSuccess);
    }
    for (auto& child : children)
        EXPECT_EQ(child->wait(), 0);
    // Four children and the parent add 20 items each, 100 in all.
    EXPECT_EQ(findAccounts(query({}, SecQuery::Limit::all)).size(), (processes + 1) * 20u);
}

// --- At rest -------------------------------------------------------------------------------------

TEST_F(KeychainTest, StoreHoldsNoSecretNorNameInTheClear) {
    const std::string secret = "correct horse battery staple";
    const std::string account = "__auth_anonymousUser";
    ASSERT_EQ(SecItemAdd(password(account, secret)), errSecSuccess);

    std::string stored = readAll(storePath());
    // A missing file would read as empty and pass the searches below without proving anything.
    ASSERT_FALSE(stored.empty());
    for (const std::string& clear : {secret, account, std::string(kService)}) {
        EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
    }
}

TEST_F(KeychainTest, EveryWriteUsesAFreshNonce) {
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    std::string first = readAll(storePath());
    ASSERT_EQ(SecItemAdd(password("bob", "b")), errSecSuccess);
    // Adding and removing bob brings the store back to alice alone, so the second file holds the
    // same items as the first.
    ASSERT_EQ(SecItemDelete(accountQuery("bob")), errSecSuccess);
    std::string second = readAll(storePath());

    // The same items written twice give different files.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
}

TEST_F(KeychainTest, FilesAreOwnerOnlyAndNoTemporaryFilesRemain) {
    ::unsetenv(KeychainStore::keyEnvironmentVariable);  // so a key file is made
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    // Deleting the last item keeps the store file: it is still expected in the listing below.
    ASSERT_EQ(SecItemDelete(accountQuery("alice")), errSecSuccess);

    const fs::path dir = KeychainStore::directory();
    EXPECT_EQ(modeOf(dir), 0700u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    }
    std::sort(names.begin(), names.end());
    // directory_iterator gives no fixed order, so the names are sorted. The expected list relies
    // on the three constants standing in alphabetical order.
    EXPECT_EQ(names,
              (std::vector<std::string>{KeychainStore::storeFileName, KeychainStore::keyFileName,
                                        KeychainStore::lockFileName}));
    // The file holds the raw 32 bytes, not their hex form, which would take 64.
    EXPECT_EQ(fs::file_size(dir / KeychainStore::keyFileName), 32u);
}

// A write whose bytes or names may not survive a crash is not a write: a failing sync of the
// key file's or the store's bytes, or of their folder, fails the call, leaves no temporary file,
// and the keychain serves again once the disk does.
TEST_F(KeychainTest, AWriteWhoseSyncFailsFailsAndTheKeychainServesAgainAfter) {
    // The folder round comes first: folders are synced with fsync and file contents with
    // fdatasync, so each round breaks one of the two.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "the folder's sync" : "the file's sync");
        // Returns an object whose lifetime bounds the failure: when `disk` leaves its block, the
        // calls work again.
        const auto failing = [folder] {
            return std::make_unique<ScriptedFileSystemCalls>([folder](auto& calls) {
                (folder ? calls.onFsync : calls.onFdatasync) = failingWith(EIO);
            });
        };
        // The second round needs new accounts because the first round's successful add is still in
        // the store.
        const auto account = std::string(folder ? "alice" : "carol");
        const auto other = std::string(folder ? "bob" : "dave");
        // The first write makes the key file; the second round's finds it.
        ::unsetenv(KeychainStore::keyEnvironmentVariable);
        {
            const auto disk = failing();
            EXPECT_EQ(SecItemAdd(password(account, "a")), errSecIO);
        }
        // The same add succeeds on a working disk. errSecDuplicateItem here would mean that the
        // failed call had stored the item after all.
        ASSERT_EQ(SecItemAdd(password(account, "a")), errSecSuccess);
        {
            const auto disk = failing();
            EXPECT_EQ(SecItemAdd(password(other, "b")), errSecIO);
            EXPECT_EQ(SecItemUpdate(accountQuery(account), {}, bytesOf("changed")), errSecIO);
        }
        std::vector<SecItem> found;
        // The item from the successful add must still be found after two failed writes on top of
        // it.
        ASSERT_EQ(SecItemCopyMatching(accountQuery(account), &found), errSecSuccess);
        ASSERT_EQ(found.size(), 1u);
        for (const auto& entry : fs::directory_iterator(KeychainStore::directory())) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name == KeychainStore::storeFileName ||
                        name == KeychainStore::keyFileName || name == KeychainStore::lockFileName)
                << "a temporary file stayed: " << name;
        }
    }
}

// The key file is made only where there is none: a key another process named meanwhile is the
// one used, and any other refusal of the name fails the call and leaves no key.
TEST_F(KeychainTest, AKeyNamedMeanwhileIsUsedAndAnyOtherRefusalFails) {
    const fs::path keyFile = KeychainStore::directory() / KeychainStore::keyFileName;
    // As long as a real key, so the keychain can use it in place of its own.
    const std::string theirs(32, 'k');
    struct Case {
        const char* name;
        // errno of the name's refusal; EEXIST: another process named its key first.
        int error;
        OSStatus status;
    } cases[] = {
        {"another process named its key first", EEXIST, errSecSuccess},
        {"a read-only folder", EROFS, errSecIO},
        {"a failing disk", EIO, errSecIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unsetenv(KeychainStore::keyEnvironmentVariable);
        // Both files go. A store left without its key file would be refused with errSecDecode
        // before the naming of a new key was reached.
        fs::remove(keyFile);
        fs::remove(storePath());
        {
            const ScriptedFileSystemCalls racing([&](auto& calls) {
                calls.onRenameNoReplace = [&](const char* from, const char* to) {
                    // The store's own rename passes through untouched; only the naming of the key
                    // file is interfered with.
                    if (fs::path(to) != keyFile)
                        return FileSystemCalls().renameNoReplace(from, to);
                    if (c.error == EEXIST) {
                        // The rival key appears just before the rename, so the real call then
                        // refuses by itself with EEXIST, as in a true race.
                        writeAll(keyFile, theirs);
                        return FileSystemCalls().renameNoReplace(from, to);
                    }
                    // Imitates a failing system call: errno set and -1 returned, with nothing
                    // renamed.
                    errno = c.error;
                    return -1;
                };
            });
            EXPECT_EQ(SecItemAdd(password("alice", "a")), c.status);
        }
        if (c.status == errSecSuccess) {
            // Their key is still in the file and the new item can be read back, so the add must
            // have encrypted with their key, not with the one it failed to name.
            EXPECT_EQ(readAll(keyFile), theirs);
            EXPECT_EQ(findAccounts(accountQuery("alice")), std::vector<std::string>{"alice"});
        } else {
            // Neither file may stay: a store written under a key that was never saved could not be
            // read again.
            EXPECT_FALSE(fs::exists(keyFile));
            EXPECT_FALSE(fs::exists(storePath()));
        }
    }
}

TEST_F(KeychainTest, KeyFileServesLaterCallsAndReadsCreateNothing) {
    ::unsetenv(KeychainStore::keyEnvironmentVariable);
    const fs::path keyFile = KeychainStore::directory() / KeychainStore::keyFileName;
    // With no store yet, a search reports "not found" and not an error, and must leave the disk as
    // it was.
    EXPECT_EQ(SecItemCopyMatching(accountQuery("alice"), nullptr), errSecItemNotFound);
    EXPECT_FALSE(fs::exists(keyFile));
    EXPECT_FALSE(fs::exists(storePath()));

    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    std::string key = readAll(keyFile);
    ASSERT_EQ(SecItemAdd(password("bob", "b")), errSecSuccess);
    // The second add reads the existing key. A new one would make alice, stored under the old key,
    // unreadable.
    EXPECT_EQ(readAll(keyFile), key);
    EXPECT_EQ(findAccounts(query({}, SecQuery::Limit::all)),
              (std::vector<std::string>{"alice", "bob"}));
}

// Every operation on a store that does not authenticate reports errSecDecode and leaves it be.
void expectUnreadable(const std::string& storedBefore) {
    EXPECT_EQ(SecItemCopyMatching(accountQuery("alice"), nullptr), errSecDecode);
    // An account that is not in the store, so the refusal cannot come from the duplicate check.
    EXPECT_EQ(SecItemAdd(password("mallory", "m")), errSecDecode);
    EXPECT_EQ(SecItemUpdate(accountQuery("alice"), {}, bytesOf("x")), errSecDecode);
    EXPECT_EQ(SecItemDelete(accountQuery("alice")), errSecDecode);
    // Compared after the three writing calls, so a rewrite by any one of them would show.
    EXPECT_EQ(readAll(storePath()), storedBefore);
}

TEST_F(KeychainTest, WrongKeyGivesDecodeErrorAndKeepsTheStore) {
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    std::string stored = readAll(storePath());

    ::setenv(KeychainStore::keyEnvironmentVariable, kOtherKey, 1);
    expectUnreadable(stored);

    ::setenv(KeychainStore::keyEnvironmentVariable, TemporaryHome::testKeychainKey, 1);
    // With the right key back, the item is readable again: the refused calls did no harm.
    EXPECT_EQ(findAccounts(accountQuery("alice")), std::vector<std::string>{"alice"});
}

TEST_F(KeychainTest, TamperedStoreGivesDecodeErrorAndIsNeverOverwritten) {
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    const std::string original = readAll(storePath());
    // The header, the nonce, the ciphertext and the tag are each covered.
    for (std::size_t offset :
         {std::size_t{0}, std::size_t{6}, original.size() / 2, original.size() - 1}) {
        // Each round starts from the original bytes, so exactly one byte is wrong at a time and
        // the failure belongs to that offset.
        std::string tampered = original;
        // Flipping the lowest bit always gives a different byte, whatever the random ciphertext
        // holds there.
        tampered[offset] = static_cast<char>(tampered[offset] ^ 0x01);
        writeAll(storePath(), tampered);
        SCOPED_TRACE("byte " + std::to_string(offset));
        expectUnreadable(tampered);
    }
    // A store one byte short has to be refused as well, and must not be repaired or replaced.
    writeAll(storePath(), original.substr(0, original.size() - 1));
    expectUnreadable(original.substr(0, original.size() - 1));
}

TEST_F(KeychainTest, StoreWithoutItsKeyFileIsNotReplaced) {
    ::unsetenv(KeychainStore::keyEnvironmentVariable);
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    const fs::path keyFile = KeychainStore::directory() / KeychainStore::keyFileName;
    // Leaves the store behind without the key that it was written with, as when only part of the
    // folder survives.
    fs::remove(keyFile);
    std::string stored = readAll(storePath());

    expectUnreadable(stored);
    // A newly made key could not open the old store, so none may be created while that store
    // exists.
    EXPECT_FALSE(fs::exists(keyFile));
}

TEST_F(KeychainTest, MalformedKeyVariableMakesTheKeychainUnavailable) {
    ASSERT_EQ(SecItemAdd(password("alice", "a")), errSecSuccess);
    std::string stored = readAll(storePath());
    const std::string good = TemporaryHome::testKeychainKey;
    // These include one digit too few, one too many, a last character that is not hex, a leading
    // space, and the first 32 digits alone. The parser must take the exact length and hex digits
    // only.
    for (const std::string& bad : {std::string(), good.substr(1), good + "0", good.substr(1) + "g",
                                   " " + good.substr(1), good.substr(0, 32)}) {
        SCOPED_TRACE("'" + bad + "'");
        ::setenv(KeychainStore::keyEnvironmentVariable, bad.c_str(), 1);
        // A variable that is set but malformed has its own status, distinct from the errSecDecode
        // of a wrong key.
        EXPECT_EQ(SecItemCopyMatching(accountQuery("alice"), nullptr), errSecNotAvailable);
        EXPECT_EQ(SecItemAdd(password("bob", "b")), errSecNotAvailable);
        EXPECT_EQ(readAll(storePath()), stored);
        // The keychain must not fall back to making a key file when the variable is set but
        // unusable.
        EXPECT_FALSE(fs::exists(KeychainStore::directory() / KeychainStore::keyFileName));
    }
    std::string upper = good;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    ::setenv(KeychainStore::keyEnvironmentVariable, upper.c_str(), 1);
    // Upper-case hex gives the same key, so the item stored under the lower-case form is still
    // found.
    EXPECT_EQ(SecItemCopyMatching(accountQuery("alice"), nullptr), errSecSuccess);
}

// --- Random bytes --------------------------------------------------------------------------------

TEST(SecRandomCopyBytesTest, FillsLargeBuffersCompletely) {
    // Larger than one getrandom call returns, so the short-read path runs.
    std::vector<std::uint8_t> bytes((32u << 20) + 4096, 0);
    ASSERT_EQ(SecRandomCopyBytes(bytes.size(), bytes.data()), errSecSuccess);
    // The last 4096 bytes lie beyond the first 32 MiB. The buffer starts as zeros, so a fill that
    // stopped early would leave them zero.
    auto tail = bytes.end() - 4096;
    // Random bytes are zero once in 256, about 16 times in 4096, so some 4080 non-zero ones are
    // expected; 4000 leaves room for chance.
    EXPECT_GT(std::count_if(tail, bytes.end(), [](std::uint8_t b) { return b != 0; }), 4000);
}

TEST(SecRandomCopyBytesTest, CallsDifferAndEdgeCasesAreHandled) {
    std::array<std::uint8_t, 32> a{}, b{};
    ASSERT_EQ(SecRandomCopyBytes(a.size(), a.data()), errSecSuccess);
    ASSERT_EQ(SecRandomCopyBytes(b.size(), b.data()), errSecSuccess);
    // Two random 32-byte values match with a chance of one in 2^256, so equality means that the
    // output is not random.
    EXPECT_NE(a, b);
    // A null buffer is accepted when nothing is to be written; with a length of four it is a
    // parameter error.
    EXPECT_EQ(SecRandomCopyBytes(0, nullptr), errSecSuccess);
    EXPECT_EQ(SecRandomCopyBytes(4, nullptr), errSecParam);
}

}  // namespace
