// The screen handlers against the local server's case API: a composed case screen loads its
// case, a created case opens in the form, and submitting the form sends its PATCH with the
// case's entity tag as If-Match. The services between handler and repository are the smallest
// ones of their kind, written here over the repository.

#include "Orvane/Application/Wiring/ScreenContextImpl.h"
#include "Orvane/CaseClient/FormConfigurations.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/CaseClient/ResponseParser.h"
#include "Orvane/Engine/Handlers/ComposedHandler.h"
#include "Orvane/Engine/Handlers/FormHandler.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"
#include "Orvane/Tests/Engine/HandlerTestSupport.h"

namespace orvane::testing {
namespace {

// These tests run real engines over a context that passes case reads, case creation and submits to
// Storage, while ScreenContextDouble answers the rest. The composed engine fetches a case view and
// becomes ready. The form engine creates a case, and the entity tag of that answer goes into the
// new form's refreshParams; the submit hands those params back to Storage, which sends the tag to
// the server. Success is judged mainly by the requests the server recorded.
const std::string kReview = "/assignments/ASSIGN-WORKLIST O-1001!REVIEW_FLOW/actions/Review";

// Case reads, case creation and submits through the repository; the rest scripted.
class RepositoryScreenContext final : public ScreenContextDouble {
  public:
    explicit RepositoryScreenContext(std::shared_ptr<Storage> storage)
        : storage_(std::move(storage)) {}

    Task<ZTCaseResponse> fetchCase(std::string caseId) override {
        auto answer = co_await storage_->fetchCaseView(caseId);
        co_return checkSuccess(answer).value;
    }
    // The parameters are taken by value because a coroutine may suspend: its frame keeps the
    // copies, and `host` and `post` are still needed after the server has answered.
    Task<FormConfiguration> createCase(std::shared_ptr<ViewModelHost> host, std::string className,
                                       std::string flowType, ApplicationTaskRef post) override {
        auto answer = co_await storage_->createCase(className, flowType);
        // `success` is a reference, so `answer` is a named local that lives until the
        // configuration has been built from its value and headers.
        const auto& success = checkSuccess(answer);
        co_return toAssignmentActionFormConfiguration(
            success.value, sources(host), formETag(success.headers.get()), std::move(post));
    }
    Task<FormConfiguration> advance(std::shared_ptr<ViewModelHost> host,
                                    FormTaskAdvance::Params params,
                                    std::shared_ptr<FormModelReady> form,
                                    ApplicationTaskRef post) override {
        auto answer = co_await storage_->advanceForm(toRepositoryParams(params), {});
        const auto& success = checkSuccess(answer);
        // The entity tag comes from this newest answer, so a following submit would not reuse the
        // old one. The draft flag is carried over from the submitted form.
        co_return toFormConfiguration(success.value, sources(host), formETag(success.headers.get()),
                                      false, std::move(post), form->isDraft());
    }

  private:
    // The host must be a FormEngine, since new models send their tasks to that engine's sink. The
    // header and root widget factories return null, as the tests check requests and params only.
    static FormModelSources sources(const std::shared_ptr<ViewModelHost>& host) {
        FormModelSources sources;
        sources.taskSink = std::dynamic_pointer_cast<FormEngine>(host)->taskSink();
        sources.assignmentHeader = [](const std::string&, const ZTCaseResponse&,
                                      const Assignment&) { return HeaderWidgetPtr{}; };
        sources.caseActionHeader = [](const std::string&, const FormActionCaseWide&,
                                      const ZTCaseResponse&) { return HeaderWidgetPtr{}; };
        sources.rootWidget = [](const ZTCaseResponse&) { return WidgetPtr{}; };
        return sources;
    }

    std::shared_ptr<Storage> storage_;
};

class HandlerIntegrationTest : public CaseClientTest {
  protected:
    // Context and sink are declared ahead of the builder because its initialiser takes both, and
    // members are built in order of declaration.
    std::shared_ptr<RepositoryScreenContext> context = std::make_shared<RepositoryScreenContext>(
        std::make_shared<Storage>(client, std::make_shared<StorageCaseAurivoFetcher>(client)));
    std::shared_ptr<ApplicationTaskSubject> sink = std::make_shared<ApplicationTaskSubject>();
    EngineBuilder builder{context, sink};
};

TEST_F(HandlerIntegrationTest, ACaseScreenLoadsItsCaseFromTheServer) {
    const ViewId id = ViewId::simple(21, NavigationItemId{1});
    auto engine = builder.composed(id);
    engine->sendTask(
        ComposedTaskInitialize{id, "Order", std::nullopt, SeedRequestCase{"O-1001"}, std::nullopt});
    // The engine works asynchronously, so the test waits for the type of its state to change
    // before it counts requests.
    pumpMainQueueUntil(
        [&] { return std::dynamic_pointer_cast<ComposedModelReady>(engine->state()) != nullptr; });
    // Exactly one read is expected, for the case id given in SeedRequestCase.
    EXPECT_EQ(requests("GET", "/cases/O-1001/views/qyDetails").size(), 1u);
}

TEST_F(HandlerIntegrationTest, ACreatedCaseOpensInTheFormAndItsSubmitSendsIfMatch) {
    auto engine = builder.form();
    engine->sendTask(FormOpenCreateCase{"Org-App-Work-Order", "", nullptr});
    pumpMainQueueUntil(
        [&] { return std::dynamic_pointer_cast<FormModelReady>(engine->state()) != nullptr; });
    const auto form = std::dynamic_pointer_cast<FormModelReady>(engine->state());
    EXPECT_EQ(requests("POST", "/cases").size(), 1u);
    // Read before the submit, so that the later comparison uses the tag the form was opened with,
    // even if the PATCH gives the case a new one.
    const std::string etag = caseApi->currentETag();
    EXPECT_EQ(orvane::eTag(form->refreshParams()), etag);

    clock().advance(kDuplicateWindow);
    // The params come from the opened form and not from a constant, which is what carries the
    // entity tag from the create answer into the submit.
    engine->sendTask(FormTaskAdvance{form->refreshParams(), false});
    // Seeing the PATCH only proves that it was sent; the end of loading shows that the form has
    // dealt with the answer too.
    pumpMainQueueUntil([&] { return requests("PATCH", kReview).size() == 1 && !form->loading(); });
    const auto patches = requests("PATCH", kReview);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].header("If-Match"), etag);
}

}  // namespace
}  // namespace orvane::testing
