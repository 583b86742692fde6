/*
 * Puts real files on disk and checks which of them the shared DocumentStore hands out, that it
 * takes none in, and that native layouts register it with the coordinator a single time. The store
 * answers through callbacks, so each answer is passed through a promise to a future and collected
 * with await, which makes the tests read as if the calls were synchronous. Refusals are compared
 * by error code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>

#include "Platform/Foundation/ApplicationHome.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"

namespace fs = std::filesystem;

namespace {

// Waits at most ten seconds, so a store that stays silent fails the test instead of hanging it.
// ADD_FAILURE is used because the fatal assertions can't stand in a function that returns a value.
// The caller then gets an error result and goes on.
template <class T>
Result<T> await(std::future<Result<T>>& answer) {
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the store did not answer";
        return Result<T>(std::make_shared<Error>("test", 0));
    }
    return answer.get();
}

Result<fs::path> open(const std::string& id) {
    std::promise<Result<fs::path>> promise;
    auto answer = promise.get_future();
    DocumentStore::shared()->openDocument(
        id, [&promise](Result<fs::path> result) { promise.set_value(std::move(result)); });
    return await(answer);
}

// The user info has to be empty too: an error with the right code but further details does not
// pass.
bool failedWith(const ErrorPtr& error, VKTDocumentStoreError::Code code) {
    return VKTDocumentStoreError::hasCode(error, code) && error->userInfo().empty();
}

using DocumentStoreTest = VeltraTest;

TEST_F(DocumentStoreTest, OpensOnlyFilesOfTheAttachmentsFolderWhereverAPathLeads) {
    const auto folder = DocumentStore::attachmentsFolder();
    const auto file = folder / "report.pdf";
    std::ofstream(file) << "pdf";
    const auto outside = home().root() / "secret.txt";
    std::ofstream(outside) << "secret";
    const auto cached = ApplicationHome::cachesDirectory() / "qx-cached.db";
    std::ofstream(cached) << "db";
    // A file one folder down is refused below, although a path that only passes through that
    // folder and comes back with ".." is accepted.
    fs::create_directories(folder / "com.veltra.VeltraMobileClient");
    std::ofstream(folder / "com.veltra.VeltraMobileClient" / "cache.db") << "db";
    // The link itself lies in the folder but leads out of it, so the place it resolves to decides,
    // not the place it is named.
    fs::create_symlink(outside, folder / "link.txt");
    const auto deleted = folder / "gone.pdf";
    std::ofstream(deleted) << "pdf";
    fs::remove(deleted);
    // The same file, named relative to the current folder.
    const auto previous = fs::current_path();
    // With this folder current, the bare name "report.pdf" would lead to an existing file, so its
    // refusal below shows that a relative path isn't accepted.
    fs::current_path(folder);

    auto found = open(file.string());
    ASSERT_TRUE(found);
    // The store answers with the resolved path, hence the comparison with the canonical one.
    EXPECT_EQ(found.value(), fs::canonical(file));
    // A path that reaches the folder through ".." is the same file.
    EXPECT_TRUE(open((folder / "com.veltra.VeltraMobileClient" / ".." / "report.pdf").string()));
    for (const std::string& id :
         {std::string("report.pdf"), deleted.string(), std::string(), outside.string(),
          cached.string(), (folder / ".." / ".." / "secret.txt").string(),
          (folder / "link.txt").string(),
          (folder / "com.veltra.VeltraMobileClient" / "cache.db").string(), folder.string(),
          std::string("/")}) {
        auto missing = open(id);
        ASSERT_FALSE(missing) << id;
        // A deleted file and an existing one outside the folder give the same code, so the caller
        // can't tell them apart.
        EXPECT_TRUE(failedWith(missing.error(), VKTDocumentStoreError::Code::notFound)) << id;
    }
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(previous);
}

TEST_F(DocumentStoreTest, TakesNoFileIn) {
    const auto file = home().root() / "upload.txt";
    std::ofstream(file) << "text";
    std::promise<Result<std::string>> promise;
    auto answer = promise.get_future();
    DocumentStore::shared()->addDocument(
        file, [&promise](Result<std::string> result) { promise.set_value(std::move(result)); });
    auto added = await(answer);
    ASSERT_FALSE(added);
    EXPECT_TRUE(failedWith(added.error(), VKTDocumentStoreError::Code::cannotAdd));
    // The refused file stays where it was.
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(DocumentStoreTest, EveryNativeLayoutRegistersTheSharedStoreOnce) {
    const auto& coordinator = VKTDocumentStoreCoordinator::defaultCoordinator();
    // Fetches the list anew at each call and compares pointers, so it counts this very store
    // object.
    auto count = [&coordinator] {
        const auto stores = coordinator->stores();
        return std::count(stores.begin(), stores.end(), DocumentStore::shared());
    };
    // The second round brings a new presenter and a new layout, while the store is already
    // registered: the count must stay 1.
    for (int i = 0; i < 2; ++i) {
        auto presenter = makeLayoutPresenter(std::make_shared<RecordingEngine>());
        ASSERT_NE(presenter, nullptr);
        auto layout = std::make_shared<OrvaneLayout>();
        presenter->initialize(layout);
        EXPECT_EQ(count(), 1) << "after presenter " << i;
    }
    // The coordinator then finds a downloaded file by its path.
    const auto file = DocumentStore::attachmentsFolder() / "download.png";
    std::ofstream(file) << "png";
    std::promise<Result<fs::path>> promise;
    auto answer = promise.get_future();
    coordinator->openDocument(file.string(), [&promise](Result<fs::path> result) {
        promise.set_value(std::move(result));
    });
    auto opened = await(answer);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value(), fs::canonical(file));
}

}  // namespace
