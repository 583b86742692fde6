#include <gtest/gtest.h>

#include <fstream>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/DocumentsServerModule.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/RegisterPushTokenRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/SendOperation.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

// A document store holding the files a test names, answering from another thread.
class NamedDocuments final : public VKTDocumentStore {
  public:
    std::map<std::string, std::filesystem::path> documents;

    void openDocument(std::string id,
                      CompletionHandler<void(Result<std::filesystem::path>)> completion) override {
        auto found = documents.find(id);
        Result<std::filesystem::path> result =
            found != documents.end()
                ? Result<std::filesystem::path>(found->second)
                : Result<std::filesystem::path>(std::make_shared<const VKTDocumentStoreError>(
                      VKTDocumentStoreError::Code::notFound, "Document not found."));
        DispatchQueue::global()->async(
            [completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result));
            });
    }
};

// Runs the task; finishes with the task's outcome.
class FetchOperation : public VKTHTTPSessionTaskOperation<VKTHTTPRequest, VKTHTTPResponse> {
  public:
    using Handler = VKTHTTPSession::Handler<VKTHTTPResponse>;
    std::atomic<bool> completed{false};
    // Set once execute() has returned.
    std::atomic<bool> executed{false};
    Handler handler() {
        return [this](Result<std::shared_ptr<VKTHTTPResponse>> result) {
            completed = true;
            finishWithError(result ? nullptr : result.error());
        };
    }

  protected:
    void execute() override {
        VKTHTTPSessionTaskOperation::execute();
        executed = true;
    }
};

class HTTPOperationIntegrationTest : public HTTPSessionIntegrationTest {
  protected:
    HTTPOperationIntegrationTest() {
        VKTDocumentStoreCoordinator::defaultCoordinator()->add(stores_);
        server_.install(documentsServer_);
        document_ = home().root() / "scan.pdf";
        std::ofstream(document_) << "%PDF";
        stores_->documents.insert_or_assign("doc-1", document_);
    }
    ~HTTPOperationIntegrationTest() override {
        VKTDocumentStoreCoordinator::defaultCoordinator()->remove(stores_);
    }

    std::shared_ptr<SendOperation> runSend(const std::string& uri, std::optional<std::string> query,
                                           const std::string& id = "doc-1") {
        auto operation = std::make_shared<SendOperation>(id, uri, makeSession());
        operation->setQuery(std::move(query));
        operation->setMimeType("application/pdf");
        queue_->addOperation(operation);
        EXPECT_TRUE(pumpMainQueueUntil([&] { return operation->isFinished(); }));
        return operation;
    }

    // An operation over a task cancelled before it ran. The session's delegate queue is
    // suspended first: it holds the platform's report of the cancellation until the test lets it
    // go.
    struct OperationOverTask {
        std::shared_ptr<VKTHTTPSession> session;
        std::shared_ptr<FetchOperation> operation;
        std::shared_ptr<FetchOperation::Task> task;
    };
    OperationOverTask cancelledWhileHeld() {
        auto session = makeSession();
        auto operation = std::make_shared<FetchOperation>();
        auto task = session->send<VKTHTTPResponse>(get("/echo"), operation->handler());
        operation->setTask(task);
        session->delegateQueue()->setSuspended(true);
        task->cancel();
        return {session, operation, task};
    }

    // An operation over a GET of "/echo", run until it finished.
    OperationOverTask fetched() {
        auto session = makeSession();
        auto operation = std::make_shared<FetchOperation>();
        auto task = session->send<VKTHTTPResponse>(get("/echo"), operation->handler());
        operation->setTask(task);
        queue_->addOperation(operation);
        EXPECT_TRUE(pumpMainQueueUntil([&] { return operation->isFinished(); }));
        return {session, operation, task};
    }

    std::shared_ptr<NamedDocuments> stores_ = std::make_shared<NamedDocuments>();
    std::shared_ptr<DocumentsServerModule> documentsServer_ =
        std::make_shared<DocumentsServerModule>();
    std::shared_ptr<VKTOperationQueue> queue_ = VKTOperationQueue::make();
    std::filesystem::path document_;
};

}  // namespace

TEST_F(HTTPOperationIntegrationTest, SendOperationUploadsTheDocumentAsAMultipartForm) {
    auto operation = runSend(server_.url(DocumentsServerModule::uploadPath), "a=1");
    const auto result = operation->result();
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result);
    EXPECT_EQ(result->value().code, 200);
    EXPECT_TRUE(operation->errors().empty());
    const auto uploads = documentsServer_->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].size(), 2u);
    EXPECT_EQ(uploads[0][0].name, "file");
    EXPECT_EQ(uploads[0][0].filename, "scan.pdf");
    EXPECT_EQ(uploads[0][0].contentType, "application/pdf");
    EXPECT_EQ(uploads[0][0].content, "%PDF");
    EXPECT_EQ(uploads[0][1].name, "params");
    EXPECT_EQ(uploads[0][1].filename, "");
    EXPECT_EQ(uploads[0][1].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(uploads[0][1].content, "a=1");
    EXPECT_NE(result->value().body.find("\"name\":\"params\""), std::string::npos);
    const auto js = result->value().jsValue();
    EXPECT_EQ(js, (VKTAnyCodingValue(VKTAnyCodingValue::Dictionary{
                      {"code", VKTAnyCodingValue(std::int64_t{200})},
                      {"body", VKTAnyCodingValue(result->value().body)}})));
    // The multipart boundary is not a fixed text.
    EXPECT_EQ(server_.lastRequest()->header("Content-Type").find("AaB03x"), std::string::npos);
}

TEST_F(HTTPOperationIntegrationTest, SendOperationWithoutQuerySendsOnlyTheFile) {
    auto operation = runSend(server_.url(DocumentsServerModule::uploadPath), std::nullopt);
    ASSERT_TRUE(*operation->result());
    ASSERT_EQ(documentsServer_->uploads().size(), 1u);
    ASSERT_EQ(documentsServer_->uploads()[0].size(), 1u);
    EXPECT_EQ(documentsServer_->uploads()[0][0].name, "file");
}

TEST_F(HTTPOperationIntegrationTest, SendOperationAnswersWithEveryStatusTheServerSends) {
    struct Case {
        DocumentsServerModule::Answer answer;
        std::string body;
    };
    const std::vector<Case> cases{
        {{500, "down", "text/plain"}, "down"},
        {{404, "", "text/plain"}, ""},
        {{403, "{\"error\":\"insufficient_permissions\"}", "application/json"},
         "{\"error\":\"insufficient_permissions\"}"},
        {{500, std::string("\xff\xfe bad", 6), "text/plain"}, ""},
        {{200, std::string("ok \xc3", 4), "text/plain"}, ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.answer.status);
        documentsServer_->setUploadAnswer(entry.answer);
        auto operation = runSend(server_.url(DocumentsServerModule::uploadPath), std::nullopt);
        ASSERT_TRUE(operation->result());
        ASSERT_TRUE(*operation->result()) << operation->result()->error()->localizedDescription();
        EXPECT_EQ(operation->result()->value().code, entry.answer.status);
        EXPECT_EQ(operation->result()->value().body, entry.body);
        EXPECT_TRUE(operation->errors().empty());
    }
    // A body longer than the error's copy keeps its start, whole characters only.
    documentsServer_->setUploadAnswer(DocumentsServerModule::Answer{
        502, std::string(VKTHTTPError::maximumResponseBodyCopy - 1, 'q') + "\xc3\xa9tail",
        "text/plain"});
    auto long_ = runSend(server_.url(DocumentsServerModule::uploadPath), std::nullopt);
    ASSERT_TRUE(*long_->result());
    EXPECT_EQ(long_->result()->value().code, 502);
    EXPECT_EQ(long_->result()->value().body,
              std::string(VKTHTTPError::maximumResponseBodyCopy - 1, 'q'));
}

TEST_F(HTTPOperationIntegrationTest, SendOperationFailures) {
    auto missing =
        runSend(server_.url(DocumentsServerModule::uploadPath), std::nullopt, "no-such-document");
    ASSERT_FALSE(*missing->result());
    EXPECT_EQ(missing->result()->error()->domain(), VKTDocumentStoreError::errorDomain);
    ASSERT_EQ(missing->errors().size(), 1u);
    EXPECT_EQ(missing->errors().front(), missing->result()->error());

    auto badURI = runSend("http://[bad", std::nullopt);
    ASSERT_FALSE(*badURI->result());
    EXPECT_TRUE(isURLError(badURI->result()->error(), URLError::badURL));

    auto unreachable = runSend(
        "http://127.0.0.1:" + std::to_string(LocalServer::unusedPort()) + "/x", std::nullopt);
    ASSERT_FALSE(*unreachable->result());
    EXPECT_TRUE(documentsServer_->uploads().empty());
}

TEST_F(HTTPOperationIntegrationTest, SendOperationSendsTheBearerOnlyToTheServer) {
    signIn("secret");
    LocalServer other;
    other.on("POST", "/collect", LocalServer::reply(200, "stolen"));
    auto operation = runSend(other.url("/collect"), std::nullopt);
    ASSERT_TRUE(*operation->result());
    EXPECT_FALSE(other.lastRequest()->headers.contains("Authorization"));
}

TEST_F(HTTPOperationIntegrationTest, TaskOperationResumesItsTaskAndTakesItsProgress) {
    auto [session, operation, task] = fetched();
    ASSERT_TRUE(operation->isFinished());
    EXPECT_TRUE(operation->completed);
    EXPECT_DOUBLE_EQ(operation->progress()->fractionCompleted(), 1.0);
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
}

// An operation cancelled after its task completed (a group that ends on its answer cancels the
// children it still holds) has nothing to cancel, and says nothing of it.
TEST_F(HTTPOperationIntegrationTest, CancellingAnOperationWhoseTaskCompletedIsQuiet) {
    auto [session, operation, task] = fetched();
    ASSERT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
    auto sink = CapturingOSLogSink::install();
    operation->cancel();
    drainMainQueue();
    // What was logged before the mark has reached the sink once the mark has.
    VKTLogInfo("Test", "qx-mark");
    ASSERT_TRUE(sink->waitForEntry(
        [](const OSLogEntry& entry) { return entry.message.ends_with("qx-mark"); }));
    sink->uninstall();
    for (const auto& entry : sink->entries())
        EXPECT_EQ(entry.message.find("called in invalid state"), std::string::npos)
            << entry.message;
}

TEST_F(HTTPOperationIntegrationTest, TaskOperationWithoutATaskJustFinishes) {
    auto operation = std::make_shared<FetchOperation>();
    queue_->addOperation(operation);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return operation->isFinished(); }));
    EXPECT_TRUE(operation->errors().empty());
}

TEST_F(HTTPOperationIntegrationTest,
       ACancelledTaskIsNotResumedAndFinishesTheOperationWhenItCompletes) {
    // The report of the cancellation is held until the operation has run.
    auto [session, operation, task] = cancelledWhileHeld();
    queue_->addOperation(operation);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return operation->isExecuting(); }));
    EXPECT_FALSE(operation->isFinished());
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::cancelling);
    session->delegateQueue()->setSuspended(false);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return operation->isFinished(); }));
    EXPECT_TRUE(operation->completed);
    EXPECT_EQ(server_.requestCount(), 0u);
}

// The cancellation's report may land after the operation became executing and before it looked
// at its task: the task is completed then, without ever having run.
TEST_F(HTTPOperationIntegrationTest, ACancelledTaskThatCompletesAsTheOperationStartsFinishesIt) {
    auto [session, operation, task] = cancelledWhileHeld();
    // Shared with the observer: the operation's thread may still be leaving the wait once the
    // operation is finished.
    auto finished = std::make_shared<TestGate>();
    operation->addObserver(std::make_shared<VKTSyncBlockObserver<>>(
        [delegateQueue = session->delegateQueue(), finished](const auto&) {
            delegateQueue->setSuspended(false);
            finished->wait();
        },
        nullptr, [finished](const auto&, const auto&) { finished->open(); }));
    queue_->addOperation(operation);
    // The operation looks at its task once the start observer returned, after it finished.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return operation->isFinished() && operation->executed; }));
    EXPECT_TRUE(operation->completed);
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
    EXPECT_FALSE(task->wasResumed());
    EXPECT_EQ(server_.requestCount(), 0u);
}

using HTTPOperationIntegrationDeathTest = HTTPOperationIntegrationTest;

TEST_F(HTTPOperationIntegrationDeathTest, ATaskThatRanElsewhereStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto session = makeSession();
            auto operation = std::make_shared<FetchOperation>();
            Completion<VKTHTTPResponse> elsewhere;
            auto task = session->send<VKTHTTPResponse>(get("/echo"), elsewhere.handler());
            operation->setTask(task);
            task->resume();
            elsewhere.wait();
            queue_->addOperation(operation);
            pumpMainQueueUntil([&] { return operation->isFinished(); });
        },
        "Task was resumed by something other than <VKTHTTPSessionTaskOperation: ");
}

TEST(VKTHTTPSessionTaskOperationDeathTest, OnlyASuspendedTaskMayBeSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::make_shared<FetchOperation>()->setTask(nullptr),
                 "Task can only be set while it is suspended.");
}

TEST_F(HTTPOperationIntegrationTest, PushTokenRegistration) {
    auto sink = CapturingOSLogSink::install();
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::debug);
    VKTVeltra::shared()->setTenantHash("t1");
    server_.on("POST", "/KXRestService/t1/mobile/v1/push/tokens", LocalServer::reply(201, ""));
    std::atomic<int> callbacks{0};
    ErrorPtr received;
    bool onMain = false;
    VKTVeltra::shared()->registerPushToken(Bytes{0x0A, 0xFF, 0x00}, [&](ErrorPtr error) {
        received = error;
        onMain = Thread::isMainThread();
        ++callbacks;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return callbacks.load() == 1; }));
    EXPECT_FALSE(received) << received->localizedDescription();
    EXPECT_TRUE(onMain);
    const auto sent = server_.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->path, "/KXRestService/t1/mobile/v1/push/tokens");
    EXPECT_EQ(sent->header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent->header("Cache-Control"), "max-age=0");
    const auto deviceID = UIDevice::current().identifierForVendor();
    ASSERT_TRUE(deviceID);
    const auto appID = Bundle::main()->bundleIdentifier();
    EXPECT_EQ(sent->body, "appID=" + appID.value_or("") + "&deviceID=" + *deviceID +
                              "&platform=ios&pushToken=0aff00");
    VKTVeltra::shared()->setTenantHash(std::nullopt);
    // The token itself stays out of the log: only its length is written.
    EXPECT_TRUE(sink->waitForEntry([](const OSLogEntry& entry) {
        return entry.message.ends_with("Will send push token (3 bytes).");
    }));
    for (const auto& entry : sink->entries())
        EXPECT_EQ(entry.message.find("0aff00"), std::string::npos) << entry.message;
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    sink->uninstall();
}

TEST_F(HTTPOperationIntegrationTest, PushTokenRegistrationInSkyrampModeReportsAnError) {
    auto& veltra = *VKTVeltra::shared();
    veltra.setServerURL(std::nullopt);
    veltra.setSkyrampMode(true);
    veltra.setServiceURL(url("/zt"));
    std::vector<ErrorPtr> received;
    bool onMain = false;
    veltra.registerPushToken(Bytes{0x0A, 0xFF, 0x00}, [&](ErrorPtr error) {
        received.push_back(error);
        onMain = Thread::isMainThread();
    });
    drainMainQueue();
    veltra.setServiceURL(std::nullopt);
    veltra.setSkyrampMode(false);
    ASSERT_EQ(received.size(), 1u);
    auto error = std::dynamic_pointer_cast<const VKTHTTPError>(received[0]);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unknown);
    EXPECT_EQ(error->localizedDescription(), "API not accessible with Skyramp mode.");
    EXPECT_TRUE(onMain);
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(HTTPOperationIntegrationTest, PushTokenRegistrationWithoutAServiceURLFailsAtOnce) {
    VKTVeltra::shared()->setServerURL(std::nullopt);
    ErrorPtr received;
    int callbacks = 0;
    VKTVeltra::shared()->registerPushToken(Bytes{}, [&](ErrorPtr error) {
        received = error;
        ++callbacks;
    });
    ASSERT_EQ(callbacks, 1);
    auto error = std::dynamic_pointer_cast<const VKTHTTPError>(received);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unknown);
    EXPECT_TRUE(isURLError(error->underlying(), URLError::badURL));
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST(RegisterPushTokenRequest, FormItems) {
    TemporaryHome home;  // the vendor identifier is kept in the application home
    UIDevice& device = UIDevice::current();
    RegisterPushTokenRequest request(*URL::make("https://s.example/KXRestService"), Bytes{},
                                     nullptr, device);
    EXPECT_EQ(request.url().absoluteString(),
              "https://s.example/KXRestService/mobile/v1/push/tokens");
    EXPECT_EQ(request.method(), VKTHTTPRequest::Method::post);
    EXPECT_EQ(request.timeoutInterval(), 60);
    ASSERT_TRUE(request.htmlFormBody());
    const auto& items = *request.htmlFormBody();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (URLQueryItem{"appID", std::nullopt}));
    EXPECT_EQ(items[2], (URLQueryItem{"platform", "ios"}));
    EXPECT_EQ(items[3], (URLQueryItem{"pushToken", ""}));
    EXPECT_EQ(RegisterPushTokenRequest::hexadecimal(Bytes{0x0A, 0xFF, 0x00}), "0aff00");
}
