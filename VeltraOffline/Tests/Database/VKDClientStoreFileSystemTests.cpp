/*
 * Exercises the stored files from three sides: the file system class that names, writes and
 * deletes them, the clean-up that removes those nothing refers to, and the document store that
 * opens them by identifier. Most tests write through one object and then compare the folder's
 * whole list of names, so a file too many shows as well as one missing. Items, actions and uploads
 * come from the same store's database, since they decide which files the clean-up keeps. Where
 * timing or durability matters, the tests replace the file-system calls or put the StoreFaults
 * disk beneath them.
 */
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <regex>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/FileSystemCalls.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreDocumentStore.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDOrphanFilesExterminator.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"
#include "VeltraOffline/Tests/Database/StoreFaults.h"

namespace fs = std::filesystem;

namespace {
std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A missing file reads as an empty string, so tests that care about existence check it separately.
std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

unsigned mode(const fs::path& path) {
    // Zeroed first, so a failed stat gives mode 0, which matches none of the expected modes.
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Names from all(), which leaves out dot files: partial files and .hidden do not show up here even
// while they exist.
std::set<std::string> storedNames(VKDClientStoreFileSystem& files) {
    std::set<std::string> names;
    for (const auto& entry : files.all())
        names.insert(entry.filename().string());
    return names;
}
}  // namespace

// The tests also make further file system objects. They work on the same folder, so this one sees
// what the others write and delete.
class VKDClientStoreFileSystemTest : public ClientStoreTest {
  protected:
    VKDClientStoreFileSystem files;
};

TEST_F(VKDClientStoreFileSystemTest, NonASCIINamesRoundTripThroughEveryOperation) {
    const std::string composed = "Gr\u00fc\u00dfe-\u00e9t\u00e9.txt";  // NFC as a server sends it
    const std::string decomposed = "Gru\u0308\u00dfe-e\u0301te\u0301.txt";  // the same name, NFD
    files.writeData("Hallo ", 0, composed);
    // "Hallo " is six bytes, so offset 6 appends. The second spelling must find the file the first
    // one made, or this write would have no file to continue.
    files.writeData("Welt", 6, decomposed);
    EXPECT_EQ(text(files.fileData(composed)), "Hallo Welt");
    EXPECT_EQ(text(files.fileData(decomposed)), "Hallo Welt");
    EXPECT_EQ(files.fileLength(composed), 10);
    // The part holds what follows the offset: of ten bytes, the four from 6 on.
    auto part = files.createFilePart(composed, 6);
    EXPECT_EQ(fileText(part), "Welt");
    EXPECT_EQ(files.filePartURL(decomposed), part);
    files.cleanFilePart(composed);
    EXPECT_FALSE(files.filePartURL(composed));
    // Two spellings and a part made and cleaned still leave one stored file.
    EXPECT_EQ(storedNames(files).size(), 1u);
    files.deleteFile(composed);
    EXPECT_TRUE(storedNames(files).empty());
}

TEST_F(VKDClientStoreFileSystemTest, NamesThatAreNotExactlyOneFileAreRefusedEverywhere) {
    files.writeData("keep", 0, "keep.txt");
    // The explicit length keeps the NUL inside the name; as a plain literal it would end at "a", a
    // valid name. The last entry is not valid UTF-8.
    const std::string bad[] = {
        "", ".", "..", "a/b", "a\\b", std::string("a\0b", 3), "tab\there", "\x7f", "\xff\xfe"};
    for (const auto& name : bad) {
        EXPECT_THROW(files.deleteFile(name), VKDClientStoreFileSystemError) << name;
        EXPECT_THROW(files.writeData("x", 0, name), VKDClientStoreFileSystemError) << name;
        EXPECT_THROW(files.fileData(name), VKDClientStoreFileSystemError) << name;
        EXPECT_THROW(files.fileURL(name), VKDClientStoreFileSystemError) << name;
        EXPECT_THROW(files.removeDocumentFile(name), VKDClientStoreFileSystemError) << name;
    }
    // The refused writes left nothing behind, and the refused deletions did not touch the valid
    // file.
    EXPECT_EQ(storedNames(files), std::set<std::string>{"keep.txt"});
}

TEST_F(VKDClientStoreFileSystemTest, WritesResumeAtByteAndBase64Offsets) {
    files.writeEncodedData("AAEC", 0, "blob");  // 00 01 02
    EXPECT_EQ(files.base64Length("blob"), 4u);
    // The offset counts Base64 characters, not bytes: 4 characters stand for 3 bytes, so decoding
    // goes on at byte 3. Without the line break the text is AwQF, which gives the next three
    // bytes.
    files.writeEncodedData("Aw\nQF", 4, "blob");  // 03 04 05, a line break ignored
    EXPECT_EQ(files.fileData("blob"), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(files.base64Length("blob"), 8u);
    // Runs the work and returns the code and message of the error it throws. If nothing is thrown,
    // it returns a code that no check here expects, so the comparison fails.
    auto offset = [&](auto&& work) {
        try {
            work();
        } catch (const VKDClientStoreFileSystemError& error) {
            return std::pair(error.errorCode(), error.message());
        }
        return std::pair(VKDClientStoreFileSystemErrorCode::accountManagerError, std::string());
    };
    // Offset 6 lies inside a group of four characters and so matches no byte boundary.
    EXPECT_EQ(offset([&] { files.writeEncodedData("AAAA", 6, "blob"); }),
              std::pair(VKDClientStoreFileSystemErrorCode::base64OffsetError,
                        std::string("Offset 6 is not divisible by four.")));
    // Writing at offset 0 creates a file; any later offset needs one that is already there.
    EXPECT_EQ(offset([&] { files.writeData("x", 3, "missing"); }).first,
              VKDClientStoreFileSystemErrorCode::fileNotExistsError);
    files.writeData("0123456789", 0, "ten");
    // Overwrites bytes 1 and 2 in place; the rest of the file is not cut off.
    files.writeData("ab", 1, "ten");
    EXPECT_EQ(text(files.fileData("ten")), "0ab3456789");
    EXPECT_EQ(mode(files.fileURL("ten")), 0600u);
    EXPECT_EQ(mode(files.rootDirectory()), 0700u);
}

TEST_F(VKDClientStoreFileSystemTest, MovedFilesGetRandomNamesAndIdentifiers) {
    auto source = home().root() / "report.final.pdf";
    std::ofstream(source) << "pdf";
    auto name = files.moveToPrivateStorage(source);
    // The random part replaces the name up to its first dot, and everything after that is kept,
    // here .final.pdf and not just .pdf.
    EXPECT_TRUE(std::regex_match(name, std::regex("[A-Za-z0-9]{32}\\.final\\.pdf")));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(mode(files.fileURL(name)), 0600u);
    // The identifier sets the extension apart as a last segment of its own. No file called abc.pdf
    // exists here: the identifier is formed from the name alone.
    EXPECT_EQ(files.getDocumentIdFromFileReference("abc.pdf"), "clientstore://H/abc/.pdf");
    EXPECT_EQ(files.getDocumentIdFromFileReference("abc"), "clientstore://H/abc");
}

TEST_F(VKDClientStoreFileSystemTest, DeletionsInATransactionWaitForApply) {
    files.writeData("a", 0, "a");
    files.writeData("b", 0, "b");
    auto transactional = std::make_shared<VKDClientStoreTransactionalFileSystem>();
    // Asking a transactional file system for a transaction gives the same object, so nested
    // callers share one list of deletions.
    EXPECT_EQ(transactional->transaction().get(), transactional.get());
    transactional->deleteFile("a");
    // Marks "a" a second time, which must do no harm.
    transactional->deleteFiles({"a", "b"});
    transactional->reject();
    EXPECT_EQ(storedNames(files), (std::set<std::string>{"a", "b"}));
    // Even deleting everything just marks the files; they go at apply, which also empties the list
    // of marks.
    transactional->exterminateAll();
    EXPECT_EQ(storedNames(files), (std::set<std::string>{"a", "b"}));
    transactional->apply();
    EXPECT_TRUE(storedNames(files).empty());
    EXPECT_TRUE(transactional->filesMarkedForDelete().empty());
}

TEST_F(VKDClientStoreFileSystemTest, OrphanCleanUpKeepsFilesThatItemsActionsAndUploadsNeed) {
    // One file for each kind of reference the clean-up must honour, and orphan.bin, which nothing
    // refers to.
    for (const char* name : {"item.bin", "action.bin", "upload.bin", "orphan.bin", "staged.bin"})
        files.writeData("x", 0, name);
    std::ofstream(files.rootDirectory() / ".hidden") << "x";
    auto items = daoProvider->offlineStorage(false);
    items->insertLocalItem("qxCase", "C-1", std::nullopt, 3);
    daoProvider->fileReferences(false)->insertFileReference("qxCase", "C-1", "item.bin");
    // This item carries flag 2, as staged items do, and its file sits in the table of referenced
    // files, unlike the file reference of the item above.
    items->insertLocalItem("qxCase", "C-2", std::nullopt, 2);
    items->addReferencedFile({"qxCase", "C-2", {}, {}, {}, "staged.bin"}, 2,
                             "offline_storage_referenced_files");
    auto queue = daoProvider->actionQueue(false);
    auto action = queue->insert("{}", "{}", false, false, false);
    queue->insertReferencedData(std::to_string(action), "action.bin");
    daoProvider->uploads()->add("upload.bin");

    auto info = daoProvider->synchronizationInfo();
    info->initializeDefault();
    // Puts the store into a running synchronisation. Its files may arrive before the rows that
    // refer to them, so the first clean-up must delete nothing.
    info->reinitializeDefault("running", 1);
    auto shared = std::make_shared<VKDClientStoreFileSystem>();
    VKDOrphanFilesExterminator exterminator(shared, daoProvider);
    exterminator.deleteOrphanFiles();  // a synchronisation is running: nothing goes
    EXPECT_TRUE(storedNames(files).count("orphan.bin"));
    info->clear();
    exterminator.deleteOrphanFiles();
    EXPECT_EQ(storedNames(files),
              (std::set<std::string>{"item.bin", "action.bin", "upload.bin", "staged.bin"}));
    EXPECT_TRUE(fs::exists(files.rootDirectory() / ".hidden"));
}

// A partial file is a write on its way in. One left by an earlier process (killed inside a write)
// goes at the next clean-up however new it is; one that this process is writing stays.
TEST_F(VKDClientStoreFileSystemTest, ThePartialFilesOfAnEarlierProcessGoAndAWriteUnderWayStays) {
    files.writeData("x", 0, "kept.bin");
    // The prefix marks it as a partial file, and no write of this process owns it.
    const auto leftOver = files.rootDirectory() / ".veltra-partial-qxLeftByAKill01";
    std::ofstream(leftOver) << "half";

    // The clean-up runs while a file is being written, between its bytes and its rename.
    struct CleanUpInsideAWrite : FileSystemCalls {
        explicit CleanUpInsideAWrite(VKDClientStoreFileSystem& files) : files(files) {}
        // The real sync comes first, so the clean-up meets a partial file with all its bytes that
        // has not got its final name yet.
        int fdatasync(int fd) override {
            const int result = FileSystemCalls::fdatasync(fd);
            if (!cleaned) {
                // Set before the clean-up, so that a sync made during it cannot start another one.
                cleaned = true;
                files.removePartialFiles();
            }
            return result;
        }
        VKDClientStoreFileSystem& files;
        bool cleaned = false;
    };
    auto calls = std::make_shared<CleanUpInsideAWrite>(files);
    // Replaced just around the one write, so that the hook sees no other file's sync.
    FileSystemCalls::setCurrentForTesting(calls);
    const auto created = files.createFile("new.bin", std::vector<std::uint8_t>{'q', 'x'});
    FileSystemCalls::setCurrentForTesting(nullptr);

    // Shows that the write did go through the hook; without this the checks below could pass with
    // no clean-up having run.
    EXPECT_TRUE(calls->cleaned);
    EXPECT_FALSE(fs::exists(leftOver));
    EXPECT_EQ(fileText(created), "qx");
    EXPECT_EQ(storedNames(files), (std::set<std::string>{"kept.bin", "new.bin"}));
}

// Unreadable references keep every file: an error, unless the store closed meanwhile (a log-off
// closes it while a clean-up runs), which is no fault: the files wait for its next opening.
TEST_F(VKDClientStoreFileSystemTest, TheOrphanCleanUpKeepsEverythingWhenReferencesCannotBeRead) {
    files.writeData("x", 0, "kept.bin");
    for (const bool toldOfTheClose : {false, true}) {
        SCOPED_TRACE(toldOfTheClose);
        // A new sink for each round, so that the errors of one are not counted in the other.
        const auto sink = CapturingOSLogSink::install();
        // With the pool closed the references cannot be read. In the second round the callback
        // also reports the store as closed, which turns the same failure into an expected end.
        pool->close();
        VKDOrphanFilesExterminator(std::make_shared<VKDClientStoreFileSystem>(), makeDAOProvider())
            .deleteOrphanFiles(toldOfTheClose
                                   ? std::function<bool()>([&] { return pool->isOpened(); })
                                   : std::function<bool()>());
        EXPECT_EQ(storedNames(files), std::set<std::string>{"kept.bin"});
        // The next round must start from an open store, as the first one did.
        pool->open();
        // Errors are written at once.
        std::size_t errors = 0;
        // Adds one for each message that starts with the class's error prefix, whatever its text.
        for (const auto& message : sink->messages(OSLogEntry::Source::osLog))
            errors += message.starts_with("E:(VKDOrphanFilesExterminator)");
        sink->uninstall();
        EXPECT_EQ(errors, toldOfTheClose ? 0u : 1u);
    }
}

// The document store works on a transactional file system here and shares it with the tests, which
// look at its open documents. The members are initialised in order, so files must stay declared
// before store, which takes it.
class VKDClientStoreDocumentStoreTest : public ClientStoreTest {
  protected:
    std::shared_ptr<VKDClientStoreFileSystem> files =
        std::make_shared<VKDClientStoreTransactionalFileSystem>();
    std::shared_ptr<VKDClientStoreDocumentStore> store =
        std::make_shared<VKDClientStoreDocumentStore>(
            DispatchQueue::make("com.veltra.VKDClientStoreDocumentStore"), files, daoProvider);

    // Opens or closes a document and returns the description of the document store's error, or an
    // empty string if none came. Errors of other types pass through and fail the test.
    std::string notFoundMessage(const std::string& id, bool close = false) {
        try {
            close ? store->closeDocumentNow(id) : (void)store->openDocumentNow(id);
        } catch (const VKDDocumentStoreError& error) {
            return error.localizedDescription();
        }
        return "";
    }
};

TEST_F(VKDClientStoreDocumentStoreTest, StoredFilesOpenAndCloseWithoutBeingDeleted) {
    files->writeData("%PDF", 0, "abc.pdf");
    // The identifier's last two segments, abc and .pdf, join to the stored name abc.pdf.
    auto url = store->openDocumentNow("clientstore://H/abc/.pdf");
    EXPECT_EQ(fileText(url), "%PDF");
    EXPECT_EQ(files->openDocuments(), std::set<std::string>{"abc.pdf"});
    store->closeDocumentNow("clientstore://H/abc/.pdf");
    EXPECT_TRUE(fs::exists(url));
    // The first close took the document off the open list, so a second one finds nothing to close.
    EXPECT_EQ(notFoundMessage("clientstore://H/abc/.pdf", true),
              "There is no open document with id clientstore://H/abc/.pdf");
}

TEST_F(VKDClientStoreDocumentStoreTest, ItemAndActionDocumentsNeverReachStoredFilesOrEachOther) {
    // This name is what type token, item type, handle and extension give when joined without
    // separators: T, ab, C and .txt.
    files->writeData("stored", 0, "TabC.txt");
    auto items = daoProvider->offlineStorage(false);
    items->insertLocalItem("ab", "C", "first", 3);
    // "a" with "bC" joins to the same letters as "ab" with "C", so the two documents collide
    // unless their file names keep the parts apart.
    items->insertLocalItem("a", "bC", "second", 3);
    items->insertLocalItem("qxPhoto", "P-1", "AAEC", 3);
    auto first = store->openDocumentNow("clientstore://I/T/ab/C/.txt");
    auto second = store->openDocumentNow("clientstore://I/T/a/bC/.txt");
    // B asks for the content decoded from Base64: AAEC becomes the bytes 0, 1 and 2.
    auto photo = store->openDocumentNow("clientstore://I/B/qxPhoto/P-1/.jpg");
    EXPECT_NE(first, second);
    EXPECT_EQ(fileText(first), "first");
    EXPECT_EQ(fileText(second), "second");
    EXPECT_EQ(fileText(photo), std::string("\0\1\2", 3));
    EXPECT_EQ(photo.extension(), ".jpg");
    auto action = daoProvider->actionQueue(false)->insert("y", "x", false, false, false);
    auto actionURL =
        store->openDocumentNow("clientstore://A/T/" + std::to_string(action) + "/.txt");
    // An action's document is its second inserted value followed by its first, here "x" and then
    // "y".
    EXPECT_EQ(fileText(actionURL), "xy");
    store->closeDocumentNow("clientstore://I/T/ab/C/.txt");
    // Unlike a stored file, a document made from an item is deleted when closed, and the other one
    // stays open.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(text(files->fileData("TabC.txt")), "stored");
}

TEST_F(VKDClientStoreDocumentStoreTest, MalformedIdentifiersAreRefusedWithoutTouchingFiles) {
    files->writeData("keep", 0, "keep");
    struct Case {
        const char* id;
        const char* message;
    };
    // The last three identifiers are percent-encoded: they decode to "..", to a name with a slash
    // and to a NUL. They must be judged after decoding, since the encoded text looks harmless.
    const Case cases[] = {
        {"clientstore://A/T/4x/.txt",
         "Document ID: clientstore://A/T/4x/.txt have wrong actionId, only Int type is allowed for "
         "actionId"},
        {"clientstore://I/X/t/h",
         "Document ID: clientstore://I/X/t/h have wrong file type token, only B for binary or T "
         "for txt types are allowed"},
        {"clientstore://Q/a",
         "Document ID: clientstore://Q/a have wrong token type, only A for Action, I for Item and "
         "H for Hash are allowed"},
        {"other://H/a", "Document ID: other://H/a not belongs to clientstore"},
        {"clientstore://I/T/t",
         "Document ID: clientstore://I/T/t have invalid format, some parts are missing (format "
         "clientstore://I/[B|T]/type/handle/)"},
        {"clientstore://H/%2E%2E", "Document ID: clientstore://H/%2E%2E have invalid format"},
        {"clientstore://H/a%2Fb", "Document ID: clientstore://H/a%2Fb have invalid format"},
        {"clientstore://H/%00", "Document ID: clientstore://H/%00 have invalid format"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notFoundMessage(c.id), c.message) << c.id;
    // Closing answers with the general message, where opening the same identifier says that it
    // belongs elsewhere.
    EXPECT_EQ(notFoundMessage("other://H/a", true), "Document ID: other://H/a have invalid format");
    EXPECT_EQ(storedNames(*files), std::set<std::string>{"keep"});
    EXPECT_TRUE(files->openDocuments().empty());
}

TEST_F(VKDClientStoreDocumentStoreTest, AFailedReadIsInternalAndKeepsTheDatabasesReason) {
    pool->close();
    // One identifier for each kind that needs the database: an item and an action. A stored file
    // is not read from there.
    for (const char* id : {"clientstore://I/T/qxCase/C-1/.txt", "clientstore://A/T/1/.txt"}) {
        SCOPED_TRACE(id);
        try {
            (void)store->openDocumentNow(id);
            ADD_FAILURE() << "opened";
        } catch (const VKDDocumentStoreError& error) {
            EXPECT_EQ(error.code(),
                      static_cast<std::int64_t>(VKDDocumentStoreError::Code::internal));
            // What callers read stays as it was; the reason rides beneath.
            EXPECT_EQ(error.localizedDescription(),
                      VKDDocumentStoreError(VKDDocumentStoreError::Code::internal, "")
                          .localizedDescription());
            const auto reason = error.underlyingError();
            ASSERT_NE(reason, nullptr);
            EXPECT_NE(reason->localizedDescription(), "");
        }
    }
    // A failed open must not leave its document on the open list.
    EXPECT_TRUE(files->openDocuments().empty());
    pool->open();
}

TEST_F(VKDClientStoreDocumentStoreTest, AddingADocumentMovesItAndAnswersOnTheQueue) {
    auto source = home().root() / "photo.jpg";
    std::ofstream(source) << "jpg";
    std::promise<Result<std::string>> answer;
    store->addDocument(source,
                       [&](Result<std::string> result) { answer.set_value(std::move(result)); });
    auto future = answer.get_future();
    // The wait has a limit, so an answer that never comes fails the test instead of hanging it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto result = future.get();
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(
        std::regex_match(result.value(), std::regex("clientstore://H/[A-Za-z0-9]{32}/\\.jpg")));
    EXPECT_FALSE(fs::exists(source));
}

// What the file system reports written is on the disk when it returns: after a power cut (what
// no sync made durable undone) each file has the name and the bytes the call left, whichever way
// it came: a page's document made the store's (its bytes synced before the rename that makes it
// the store's, its folder after), a file written whole, bytes written at an offset, a file cut
// short.
TEST_F(VKDClientStoreFileSystemTest, WhatEachWriteReportsSurvivesAPowerCut) {
    // Lies outside the store's folder, like a document another component hands over, so the move
    // has to bring in both the bytes and the name.
    const auto outside = ApplicationHome::temporaryDirectory() / "qx-page";
    struct Case {
        const char* name;
        // Writes and returns the stored file's name.
        std::function<std::string(VKDClientStoreFileSystem&, const fs::path& outside)> write;
        std::string expected;
    } cases[] = {
        {"a page's document made the store's",
         [](auto& files, const fs::path& folder) {
             fs::create_directories(folder);
             const auto document = folder / "qx-scan.pdf";
             // Written by an ordinary stream without a sync, so these bytes survive only if
             // moveToPrivateStorage syncs them itself.
             std::ofstream(document, std::ios::binary) << "qx scanned";
             return files.moveToPrivateStorage(document);
         },
         "qx scanned"},
        {"a file written whole",
         [](auto& files, const fs::path&) {
             files.createFile("qx-new.bin", std::vector<std::uint8_t>{'q', 'x'});
             return std::string("qx-new.bin");
         },
         "qx"},
        {"bytes written at an offset",
         [](auto& files, const fs::path&) {
             files.writeData("qx", 0, "qx-grown.txt");
             // Grows a file that already exists: "qx" from the write before, then "yz" from byte
             // 2. Both writes must last.
             files.writeData("yz", 2, "qx-grown.txt");
             return std::string("qx-grown.txt");
         },
         "qxyz"},
        {"a file cut short",
         [](auto& files, const fs::path&) {
             files.writeData("qxqyqz", 0, "qx-cut.bin");
             // Keeps the first two of six bytes. If the new length were not durable, the old bytes
             // would be back after the cut.
             files.truncateFile("qx-cut.bin", 2);
             return std::string("qx-cut.bin");
         },
         "qx"},
    };
    auto& disk = StoreFaults::Disk::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder has to exist before tracking starts, so that its own creation is not part of
        // what the power cut undoes.
        fs::create_directories(files.rootDirectory());
        // The model must be in place before the write, or it would miss the syncs that make the
        // file durable.
        disk.install();
        disk.trackDurability(files.rootDirectory());
        const auto name = c.write(files, outside);
        // Comes straight after the write returns, with no other call between them that could sync
        // the file on its behalf.
        disk.cutPower();
        // After the cut the model lets nothing more be written, so it has to go before the
        // deletion below and the next case.
        disk.uninstall();
        const auto stored = files.rootDirectory() / name;
        // Checked apart from the bytes, to tell a lost name from lost content.
        EXPECT_TRUE(fs::exists(stored)) << "the name did not survive";
        EXPECT_EQ(fileText(stored), c.expected);
        files.deleteFile(name);
    }
}

// The files a committed transaction dropped but a process that ended did not delete: the clean-up
// at the next start takes them, and their record, when no run is in progress to do so.
TEST_F(VKDClientStoreFileSystemTest, TheCleanUpTakesTheFilesACommitDroppedAndTheirRecord) {
    files.writeData("x", 0, "dropped.bin");
    files.writeData("x", 0, "kept.bin");
    auto items = daoProvider->offlineStorage(false);
    items->insertLocalItem("qxCase", "C-1", std::nullopt, 3);
    daoProvider->fileReferences(false)->insertFileReference("qxCase", "C-1", "kept.bin");
    // Records the deletion as pending without carrying it out, the state a process leaves when it
    // ends between the commit and the deletions.
    daoProvider->info(false)->setPendingFileDeletions({"dropped.bin"});
    // Sets up the progress row without marking a synchronisation as running, which would make the
    // clean-up keep everything.
    daoProvider->synchronizationInfo()->initializeDefault();
    VKDOrphanFilesExterminator(std::make_shared<VKDClientStoreFileSystem>(), daoProvider)
        .deleteOrphanFiles();
    EXPECT_EQ(storedNames(files), std::set<std::string>{"kept.bin"});
    // The record goes with the files, so a later clean-up does not try to delete the same name
    // again.
    EXPECT_EQ(daoProvider->info(false)->pendingFileDeletions(), std::set<std::string>{});
}
