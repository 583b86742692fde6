#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"

namespace {

namespace fs = std::filesystem;
using Code = VKTDocumentStoreError::Code;

// Answers every request with one scripted error, or success, and counts what it was asked.
class ScriptedStore final : public VKTDocumentStore {
  public:
    explicit ScriptedStore(std::optional<Code> answer) : answer_(answer) {}
    void addDocument(fs::path, CompletionHandler<void(Result<std::string>)> completion) override {
        ++asked;
        completion(answer_ ? Result<std::string>(error()) : Result<std::string>("qx-doc"));
    }
    void openDocument(std::string, CompletionHandler<void(Result<fs::path>)> completion) override {
        ++asked;
        completion(answer_ ? Result<fs::path>(error()) : Result<fs::path>(fs::path("/qx")));
    }
    int asked = 0;

  private:
    ErrorPtr error() const { return std::make_shared<const VKTDocumentStoreError>(*answer_, "qx"); }
    std::optional<Code> answer_;
};

template <class T>
Result<T> await(std::function<void(CompletionHandler<void(Result<T>)>)> request) {
    auto answer = std::make_shared<std::promise<Result<T>>>();
    auto future = answer->get_future();
    request([answer](Result<T> result) { answer->set_value(std::move(result)); });
    if (!waitForReady(future))
        return makeError("qx", 0, "no answer");
    return future.get();
}

std::optional<Code> codeOf(const ErrorPtr& error) {
    for (auto code : {Code::internal, Code::cannotAdd, Code::notFound})
        if (VKTDocumentStoreError::hasCode(error, code))
            return code;
    return std::nullopt;
}

class DocumentStoreCoordinatorTest : public VeltraTest {
  protected:
    fs::path file(const std::string& name, const std::string& text = "qx") {
        const auto folder = home().root() / "incoming";
        fs::create_directories(folder);
        std::ofstream(folder / name) << text;
        return folder / name;
    }
    Result<std::string> add(const std::shared_ptr<VKTDocumentStoreCoordinator>& coordinator,
                            fs::path path) {
        return await<std::string>(
            [&](auto completion) { coordinator->addDocument(path, std::move(completion)); });
    }
    Result<fs::path> open(const std::shared_ptr<VKTDocumentStoreCoordinator>& coordinator,
                          std::string id) {
        return await<fs::path>(
            [&](auto completion) { coordinator->openDocument(id, std::move(completion)); });
    }
    Result<void> close(const std::shared_ptr<VKTDocumentStoreCoordinator>& coordinator,
                       std::string id) {
        return await<void>(
            [&](auto completion) { coordinator->closeDocument(id, std::move(completion)); });
    }

    std::shared_ptr<TemporaryDocumentStore> temporary = std::make_shared<TemporaryDocumentStore>();
    std::shared_ptr<VKTDocumentStoreCoordinator> coordinator =
        VKTDocumentStoreCoordinator::make({temporary});
};

TEST(DocumentStore, TheBaseStoreImplementsOnlyIdentifiersAndRemovingNothing) {
    VKTDocumentStore store;
    const auto first = store.newDocumentID("/qx/a.pdf");
    EXPECT_EQ(first.size(), 49u);
    EXPECT_EQ(first.rfind("veltra-doc://", 0), 0u);
    EXPECT_NE(first, store.newDocumentID("/qx/a.pdf"));

    std::vector<ErrorPtr> errors;
    store.addDocument("/qx/a.pdf", [&](Result<std::string> r) { errors.push_back(r.error()); });
    store.openDocument("qx", [&](Result<fs::path> r) { errors.push_back(r.error()); });
    store.closeDocument("qx", [&](Result<void> r) { errors.push_back(r.error()); });
    ASSERT_EQ(errors.size(), 3u);
    for (const auto& error : errors) {
        EXPECT_EQ(error->domain(), "com.veltra.VKTDocumentStoreErrorDomain");
        EXPECT_EQ(error->code(), 1);
        EXPECT_EQ(error->localizedDescription(), "Not implemented!");
    }
    bool removed = false;
    store.removeAllDocuments([&](Result<void> r) { removed = r.isSuccess(); });
    EXPECT_TRUE(removed);

    const auto wrapped = VKTDocumentStoreError::wrapping(makeError("NSPOSIXErrorDomain", 2, "qx"));
    EXPECT_EQ(codeOf(wrapped), Code::internal);
    EXPECT_EQ(wrapped->localizedDescription(), "qx");
    ASSERT_TRUE(wrapped->underlyingError());
    EXPECT_EQ(wrapped->underlyingError()->domain(), "NSPOSIXErrorDomain");
    const auto notFound = std::make_shared<const VKTDocumentStoreError>(Code::notFound, "qx");
    EXPECT_EQ(VKTDocumentStoreError::wrapping(notFound), notFound);
}

TEST_F(DocumentStoreCoordinatorTest, TheTemporaryStoreKeepsFilesUntilTheyAreClosed) {
    const auto source = file("scan.pdf", "%PDF");
    // Anybody's file, as a user's may be; what the store keeps is the application's alone.
    fs::permissions(source, fs::perms(0644));
    const auto id = add(coordinator, source);
    ASSERT_TRUE(id.isSuccess());
    EXPECT_EQ(id.value().rfind("veltra-doc://", 0), 0u);
    EXPECT_FALSE(fs::exists(source));

    const auto opened = open(coordinator, id.value());
    ASSERT_TRUE(opened.isSuccess());
    EXPECT_EQ(opened.value().filename(), "scan.pdf");
    EXPECT_EQ(opened.value().parent_path().parent_path().parent_path(),
              TemporaryDocumentStore::temporaryFolderURL());
    std::ostringstream text;
    text << std::ifstream(opened.value()).rdbuf();
    EXPECT_EQ(text.str(), "%PDF");
    EXPECT_EQ(notPrivate(opened.value().parent_path()), std::vector<std::string>{});

    // The same name again within the same second is kept apart, under its own name.
    const auto again = add(coordinator, file("scan.pdf", "second"));
    ASSERT_TRUE(again.isSuccess());
    const auto second = open(coordinator, again.value());
    ASSERT_TRUE(second.isSuccess());
    EXPECT_EQ(second.value().filename(), "scan.pdf");
    EXPECT_NE(second.value(), opened.value());
    std::ostringstream secondText;
    secondText << std::ifstream(second.value()).rdbuf();
    EXPECT_EQ(secondText.str(), "second");

    // A file that cannot be moved is not taken, and leaves no folder behind.
    const auto missing = add(coordinator, home().root() / "incoming" / "missing.pdf");
    ASSERT_FALSE(missing.isSuccess());
    EXPECT_EQ(codeOf(missing.error()), Code::internal);
    std::size_t folders = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(TemporaryDocumentStore::temporaryFolderURL()))
        folders += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(folders, 3u);  // the second's, and one for each kept document

    ASSERT_TRUE(close(coordinator, id.value()).isSuccess());
    EXPECT_FALSE(fs::exists(opened.value()));
    EXPECT_FALSE(fs::exists(opened.value().parent_path()));
    const auto gone = open(coordinator, id.value());
    ASSERT_FALSE(gone.isSuccess());
    EXPECT_EQ(codeOf(gone.error()), Code::notFound);
    EXPECT_EQ(gone.error()->localizedDescription(), "No document with ID: " + id.value());
}

TEST_F(DocumentStoreCoordinatorTest, TheNewestStoreIsAskedFirstAndOnlyPassOnCodesGoFurther) {
    struct Case {
        const char* name;
        std::optional<Code> newer;
        bool addReachesTemporary;
        std::optional<Code> addResult;
    };
    const Case cases[] = {
        {"takes it", std::nullopt, false, std::nullopt},
        {"cannot add", Code::cannotAdd, true, std::nullopt},
        {"fails", Code::internal, false, Code::internal},
        // Not found is no pass-on code for adding.
        {"not found", Code::notFound, false, Code::notFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto newer = std::make_shared<ScriptedStore>(c.newer);
        auto routed = VKTDocumentStoreCoordinator::make({temporary});
        routed->add(newer);
        const auto source = file(std::string(c.name) + ".txt");
        const auto result = add(routed, source);
        EXPECT_EQ(newer->asked, 1);
        EXPECT_EQ(fs::exists(source), !c.addReachesTemporary);
        EXPECT_EQ(result.isSuccess() ? std::nullopt : codeOf(result.error()), c.addResult);
        if (c.addReachesTemporary && result.isSuccess()) {
            EXPECT_EQ(result.value().rfind("veltra-doc://", 0), 0u);
        }
    }

    // An identifier nobody knows ends at the first-registered store's answer.
    auto stranger = std::make_shared<ScriptedStore>(Code::notFound);
    coordinator->add(stranger);
    const auto unknown = open(coordinator, "qx://unknown");
    ASSERT_FALSE(unknown.isSuccess());
    EXPECT_EQ(unknown.error()->localizedDescription(), "No document with ID: qx://unknown");
    EXPECT_EQ(stranger->asked, 1);
}

TEST_F(DocumentStoreCoordinatorTest, RegistrationsByIdentityAndTheEmptyList) {
    auto store = std::make_shared<ScriptedStore>(std::nullopt);
    coordinator->add(store);
    coordinator->add(store);
    EXPECT_EQ(coordinator->stores().size(), 3u);
    coordinator->remove(store);
    EXPECT_EQ(coordinator->stores(), (VKTDocumentStoreCoordinator::Stores{temporary}));

    coordinator->remove(temporary);
    const auto result = open(coordinator, "veltra-doc://qx");
    ASSERT_FALSE(result.isSuccess());
    EXPECT_EQ(codeOf(result.error()), Code::internal);
    EXPECT_TRUE(result.error()->userInfo().empty());

    // Removing reaches every store, also behind a newer one that removes nothing of its own.
    const auto kept = VKTDocumentStoreCoordinator::make({temporary});
    const auto id = add(kept, file("kept.txt"));
    ASSERT_TRUE(id.isSuccess());
    kept->add(std::make_shared<ScriptedStore>(Code::notFound));
    EXPECT_TRUE(await<void>([&](auto completion) {
                    kept->removeAllDocuments(std::move(completion));
                }).isSuccess());
    EXPECT_FALSE(open(kept, id.value()).isSuccess());
}

// A store whose removal fails with its own text, after the others have answered.
class FailingRemoval final : public VKTDocumentStore {
  public:
    explicit FailingRemoval(std::string text) : text_(std::move(text)) {}
    void removeAllDocuments(CompletionHandler<void(Result<void>)> completion) override {
        completion(
            Result<void>(std::make_shared<const VKTDocumentStoreError>(Code::internal, text_)));
    }

  private:
    std::string text_;
};

// Holds every request it gets until released, as a store that hangs does.
class SilentStore final : public VKTDocumentStore {
  public:
    explicit SilentStore(TestLatch& arrived) : arrived_(arrived) {}
    void openDocument(std::string, CompletionHandler<void(Result<fs::path>)> completion) override {
        {
            std::lock_guard lock(mutex);
            held.push_back(std::move(completion));
        }
        arrived_.countDown();
    }
    void release() {
        std::vector<CompletionHandler<void(Result<fs::path>)>> answers;
        {
            std::lock_guard lock(mutex);
            answers.swap(held);
        }
        for (auto& answer : answers)
            answer(Result<fs::path>(
                std::make_shared<const VKTDocumentStoreError>(Code::notFound, "qx")));
    }
    std::mutex mutex;
    std::vector<CompletionHandler<void(Result<fs::path>)>> held;

  private:
    TestLatch& arrived_;
};

TEST_F(DocumentStoreCoordinatorTest, RemovingReachesEveryStoreAndNamesEveryFailure) {
    const auto id = add(coordinator, file("old.txt"));
    ASSERT_TRUE(id.isSuccess());
    coordinator->add(std::make_shared<FailingRemoval>("Disk A is read-only."));
    coordinator->add(std::make_shared<VKTDocumentStore>());
    const auto one = await<void>(
        [&](auto completion) { coordinator->removeAllDocuments(std::move(completion)); });
    ASSERT_FALSE(one.isSuccess());
    EXPECT_EQ(one.error()->localizedDescription(), "Disk A is read-only.");
    EXPECT_FALSE(open(coordinator, id.value()).isSuccess()) << "the oldest store was reached too";

    coordinator->add(std::make_shared<FailingRemoval>("Disk B is full."));
    const auto two = await<void>(
        [&](auto completion) { coordinator->removeAllDocuments(std::move(completion)); });
    ASSERT_FALSE(two.isSuccess());
    EXPECT_EQ(codeOf(two.error()), Code::internal);
    const auto text = two.error()->localizedDescription();
    EXPECT_NE(text.find("Disk A is read-only."), std::string::npos);
    EXPECT_NE(text.find("Disk B is full."), std::string::npos);
}

TEST_F(DocumentStoreCoordinatorTest, ASilentStoreHoldsOnlyItsOwnRequests) {
    const auto id = add(coordinator, file("busy.txt"));
    ASSERT_TRUE(id.isSuccess());
    TestLatch arrived(65);
    auto silent = std::make_shared<SilentStore>(arrived);
    auto other = VKTDocumentStoreCoordinator::make({temporary});
    coordinator->add(silent);
    std::promise<bool> held;
    coordinator->openDocument(id.value(),
                              [&](Result<fs::path> result) { held.set_value(result.isSuccess()); });
    // The same store answers other coordinators' requests, and the held request's store does not
    // hold a worker thread: many of them still leave the rest working.
    TestLatch answeredAll(64);
    for (int i = 0; i < 64; ++i)
        coordinator->openDocument("qx-" + std::to_string(i),
                                  [&](Result<fs::path>) { answeredAll.countDown(); });
    EXPECT_TRUE(open(other, id.value()).isSuccess());
    EXPECT_TRUE(add(other, file("more.txt")).isSuccess());
    ASSERT_TRUE(arrived.wait());
    silent->release();
    auto answered = held.get_future();
    ASSERT_TRUE(waitForReady(answered));
    EXPECT_TRUE(answered.get());
    // Every held request goes on to the next store once released.
    ASSERT_TRUE(answeredAll.wait());
}

TEST_F(DocumentStoreCoordinatorTest, TheProcessStoreStartsWithoutEarlierRunsDocuments) {
    const auto left =
        TemporaryDocumentStore::temporaryFolderURL() / "1700000000" / "QX" / "old.pdf";
    fs::create_directories(left.parent_path());
    std::ofstream(left) << "%PDF";
    auto store = std::make_shared<TemporaryDocumentStore>();
    store->removeEarlierRunsDocuments();
    const auto id = add(VKTDocumentStoreCoordinator::make({store}), file("new.pdf"));
    ASSERT_TRUE(id.isSuccess());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(open(VKTDocumentStoreCoordinator::make({store}), id.value()).isSuccess());
}

}  // namespace
