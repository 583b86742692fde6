#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/BoundedWait.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTDocumentOpening.h"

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
    const auto id = add(coordinator, source);
    ASSERT_TRUE(id.isSuccess());
    EXPECT_EQ(id.value().rfind("veltra-doc://", 0), 0u);
    EXPECT_FALSE(fs::exists(source));

    const auto opened = open(coordinator, id.value());
    ASSERT_TRUE(opened.isSuccess());
    EXPECT_EQ(opened.value().filename(), "scan.pdf");
    EXPECT_EQ(opened.value().parent_path().parent_path(),
              TemporaryDocumentStore::temporaryFolderURL());
    std::ostringstream text;
    text << std::ifstream(opened.value()).rdbuf();
    EXPECT_EQ(text.str(), "%PDF");

    // The same name again within the same second finds its place taken; a second later it is free.
    const auto again = add(coordinator, file("scan.pdf"));
    ASSERT_FALSE(again.isSuccess());
    EXPECT_EQ(codeOf(again.error()), Code::internal);
    clock().advance(std::chrono::seconds{1});
    EXPECT_TRUE(add(coordinator, file("scan.pdf")).isSuccess());

    ASSERT_TRUE(close(coordinator, id.value()).isSuccess());
    EXPECT_FALSE(fs::exists(opened.value()));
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

    // A newer store that removes nothing answers for all of them.
    const auto kept = VKTDocumentStoreCoordinator::make({temporary});
    const auto id = add(kept, file("kept.txt"));
    ASSERT_TRUE(id.isSuccess());
    // (It keeps the base removal and passes identifiers on.)
    kept->add(std::make_shared<ScriptedStore>(Code::notFound));
    EXPECT_TRUE(await<void>([&](auto completion) {
                    kept->removeAllDocuments(std::move(completion));
                }).isSuccess());
    EXPECT_TRUE(open(kept, id.value()).isSuccess());
}

TEST_F(DocumentStoreCoordinatorTest, UnlessAnotherIsSetTheDefaultCoordinatorOpensSentDocuments) {
    VKTDocumentOpening::setDefaultOpener(nullptr);
    const auto id = add(VKTDocumentStoreCoordinator::defaultCoordinator(), file("sent.txt"));
    ASSERT_TRUE(id.isSuccess());
    const auto opener = VKTDocumentOpening::defaultOpener();
    ASSERT_NE(opener, nullptr);
    const auto opened = await<URL>(
        [&](auto completion) { opener->openDocument(id.value(), std::move(completion)); });
    ASSERT_TRUE(opened.isSuccess());
    EXPECT_TRUE(opened.value().isFileURL());
    EXPECT_EQ(opened.value().lastPathComponent(), "sent.txt");

    const auto missing = await<URL>(
        [&](auto completion) { opener->openDocument("veltra-doc://qx", std::move(completion)); });
    ASSERT_FALSE(missing.isSuccess());
    EXPECT_EQ(missing.error()->domain(), VKTDocumentOpening::documentStoreErrorDomain);
    EXPECT_EQ(missing.error()->code(),
              static_cast<std::int64_t>(VKTDocumentOpening::ErrorCode::notFound));
}

}  // namespace
