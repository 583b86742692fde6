/*
 * Implements the use cases and the factories that make them from an injector. Fetches and
 * downloads take their client when invoked, run a static coroutine that owns all it needs, and
 * pass the answer through checkSuccess before its value is read. The builders hold the injector
 * weakly, lock it for each build, and fill a state or an environment from which the view layer
 * makes the widgets. Headers and the search screen are single standalone widgets, while a case's
 * root becomes a whole tree.
 */
#include "Orvane/Application/Wiring/EngineUseCases.h"

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/OnlineZTAttachments.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/CaseClient/ZTClient.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/WidgetVisitor.h"

namespace orvane {
namespace {

// Reads a case through the storage. The work sits in a static coroutine, so a running fetch does
// not depend on this object.
class FetchCaseImpl final : public FetchCase {
  public:
    explicit FetchCaseImpl(Injected<Storage> storage) : storage_(std::move(storage)) {}
    Task<ZTCaseResponse> invoke(std::string caseId) const override {
        // The storage is looked up at each call, not when the use case is made.
        return fetch(storage_.get(), std::move(caseId));
    }

  private:
    // Both parameters are taken by value: they live in the coroutine's frame, so the storage
    // survives until the answer is in.
    static Task<ZTCaseResponse> fetch(std::shared_ptr<Storage> storage, std::string caseId) {
        Task<CaseAnswer> request = storage->fetchCaseView(std::move(caseId));
        CaseAnswer answer = co_await std::move(request);
        // The value is read only through checkSuccess, so a failed request ends the task with its
        // error and not with an empty case.
        co_return checkSuccess(answer).value;
    }
    Injected<Storage> storage_;
};

// Works like FetchCaseImpl, but names the page by its id together with its class.
class FetchPageImpl final : public FetchPage {
  public:
    explicit FetchPageImpl(Injected<Storage> storage) : storage_(std::move(storage)) {}
    Task<ZTCaseResponse> invoke(std::string pageId, std::string className) const override {
        return fetch(storage_.get(), std::move(pageId), std::move(className));
    }

  private:
    static Task<ZTCaseResponse> fetch(std::shared_ptr<Storage> storage, std::string pageId,
                                      std::string className) {
        auto request = storage->page(std::move(pageId), std::move(className));
        auto answer = co_await std::move(request);
        co_return checkSuccess(answer).value;
    }
    Injected<Storage> storage_;
};

// Downloads through the client's attachment interface, in the variant that reports progress.
class DownloadAttachmentImpl final : public DownloadAttachment {
  public:
    explicit DownloadAttachmentImpl(Injected<ZTClient> client) : client_(std::move(client)) {}
    Task<std::string> invoke(std::string attachmentId,
                             std::function<void(double)> onProgress) const override {
        return download(client_.get(), std::move(attachmentId), std::move(onProgress));
    }

  private:
    // The client is held by value, so it outlives the transfer even if the use case is released
    // meanwhile.
    static Task<std::string> download(std::shared_ptr<ZTClient> client, std::string attachmentId,
                                      std::function<void(double)> onProgress) {
        // The id and the callback are captured by copy, since the client decides when this
        // function runs and must not depend on this frame.
        auto call = [attachmentId, onProgress](std::shared_ptr<ZT> zt) {
            // Not every case API offers attachments with progress; the cast finds out, and a null
            // result stops the download before any request is made.
            auto attachments =
                std::dynamic_pointer_cast<ProgressAwareZTAttachments>(zt->attachments());
            if (!attachments)
                throw IllegalStateException("This case API cannot download attachments");
            // Without a mode the body always goes to a file.
            return attachments->invoke(attachmentId, onProgress)
                ->get(std::make_shared<AttachmentModeParameter>(std::nullopt),
                      HeadersContainer::Empty::shared());
        };
        auto request = client->call2(std::move(call));
        auto answer = co_await std::move(request);
        const auto& success = checkSuccess(answer);
        // Here the answer's id carries the path of the written file. A success without one is
        // treated as a failure, as the caller would have nothing to open.
        if (!success.value.id)
            throw IllegalStateException("The download gave no file");
        co_return *success.value.id;
    }
    Injected<ZTClient> client_;
};

// Builds in two steps: the visitor turns the response into a description of the root, then
// buildWidgetTree makes the live widgets from it.
class BuildRootWidgetImpl final : public BuildRootWidget {
  public:
    // The injector must already be owned by a shared pointer; otherwise the weak pointer is empty
    // and every build fails. Holding it weakly keeps this use case from extending the injector's
    // life.
    explicit BuildRootWidgetImpl(Injector& injector) : injector_(injector.weak_from_this()) {}
    WidgetPtr build(const ViewId& hostId, const ZTCaseResponse& response) const override {
        std::shared_ptr<Injector> injector = injector_.lock();
        if (!injector)
            failInjectorGone();
        // Made anew for each build, because the host id differs from screen to screen.
        widgets::WidgetEnvironment environment;
        environment.hostId = hostId;
        // Widget numbers are unique across every tree of the application.
        environment.ids = injector->idValueFactory();
        environment.skyramp = injector->skyramp();
        environment.log = [](widgets::LogLevel level, std::string_view tag,
                             std::string_view message) {
            // Debug messages are dropped; those of every other level are logged as warnings, so
            // their original level is lost.
            if (level != widgets::LogLevel::Debug)
                Logger::companion().warn(std::string(tag), std::string(message));
        };
        environment.caseUrl = [](const std::string&) { return std::string(); };
        environment.resolveEnvProperty = [](std::string_view) { return std::string(); };
        // The visitor gets its own copy of the response and does not rely on the caller's
        // reference.
        auto visitor =
            widgets::WidgetVisitor::build(environment, std::make_shared<ZTCaseResponse>(response));
        return view::buildWidgetTree(*injector, *visitor->visitRoot());
    }

  private:
    std::weak_ptr<Injector> injector_;
};

// The headers carry their title until their actions and delegates are built.
class HeaderBuilder {
  public:
    explicit HeaderBuilder(Injector& injector) : injector_(injector.weak_from_this()) {}

  protected:
    HeaderWidgetPtr header(const ViewId& hostId, bool backAvailable, std::string title) const {
        std::shared_ptr<Injector> injector = injector_.lock();
        if (!injector)
            failInjectorGone();
        // The kind of state decides which widget is made. It must stay a HeaderState, because the
        // cast below is not checked.
        auto state = std::make_shared<view::HeaderState>();
        state->backAvailable = backAvailable;
        state->title = std::move(title);
        return std::static_pointer_cast<view::HeaderWidget>(
            view::makeStandaloneWidget(*injector, hostId, std::move(state)));
    }

  private:
    std::weak_ptr<Injector> injector_;
};

// The screen with the root id has nothing to go back to, so it alone shows no back button; any
// other host does.
class BuildCaseHeaderImpl final : public BuildCaseHeader, HeaderBuilder {
  public:
    using HeaderBuilder::HeaderBuilder;
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& title,
                           const ZTCaseResponse&) const override {
        return header(hostId, !hostId.isRoot(), title);
    }
};

// Follows the same back rule as the case header, for a screen that has no title to show.
class BuildEmptyHeaderImpl final : public BuildEmptyHeader, HeaderBuilder {
  public:
    using HeaderBuilder::HeaderBuilder;
    HeaderWidgetPtr invoke(const ViewId& hostId) const override {
        return header(hostId, !hostId.isRoot(), "");
    }
};

// A form can always be left, so back is on whatever the host id. An assignment without a name
// gives an empty title.
class BuildAssignmentFormHeaderImpl final : public BuildAssignmentFormHeader, HeaderBuilder {
  public:
    using HeaderBuilder::HeaderBuilder;
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string&, const ZTCaseResponse&,
                           const Assignment& assignment) const override {
        return header(hostId, true, assignment.name.value_or(""));
    }
};

// Takes its title from the action that opened the form, not from the case.
class BuildCaseFormHeaderImpl final : public BuildCaseFormHeader, HeaderBuilder {
  public:
    using HeaderBuilder::HeaderBuilder;
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string&,
                           const FormActionCaseWide& target, const ZTCaseResponse&) const override {
        return header(hostId, true, target.name);
    }
};

class BuildSearchImpl final : public BuildSearch {
  public:
    explicit BuildSearchImpl(Injector& injector) : injector_(injector.weak_from_this()) {}
    // Here invoke is itself the coroutine and reads injector_ in its body, so the use case must
    // live until then.
    Task<WidgetPtr> invoke(ViewId hostId,
                           std::vector<BootstrapConfiguration::CaseType> caseTypes) const override {
        std::shared_ptr<Injector> injector = injector_.lock();
        if (!injector)
            failInjectorGone();
        auto state = std::make_shared<view::SearchViewState>();
        // The case types are moved out of the coroutine's own parameter, so the caller's list is
        // not touched.
        state->filters.caseTypes = std::move(caseTypes);
        co_return view::makeStandaloneWidget(*injector, hostId, std::move(state));
    }

  private:
    std::weak_ptr<Injector> injector_;
};

}  // namespace

// Each lambda captures nothing and works only with the injector it is given, so the factories can
// be copied and called at any later time.
UseCaseFactories engineUseCaseFactories() {
    UseCaseFactories factories;
    const auto fetchCase = [](Injector& injector) -> std::shared_ptr<FetchCase> {
        // The repository reads a case the way the server mode does.
        return std::make_shared<FetchCaseImpl>(injector.inject<Storage>());
    };
    // Both server modes share one implementation, since the storage hides their difference.
    factories.fetchCaseSkyramp = fetchCase;
    factories.fetchCaseAurivo = fetchCase;
    factories.fetchPage = [](Injector& injector) -> std::shared_ptr<FetchPage> {
        return std::make_shared<FetchPageImpl>(injector.inject<Storage>());
    };
    factories.downloadAttachment = [](Injector& injector) -> std::shared_ptr<DownloadAttachment> {
        return std::make_shared<DownloadAttachmentImpl>(injector.inject<ZTClient>());
    };
    // The builders get the injector itself, while the fetchers above get a handle to one
    // dependency.
    factories.buildRootWidget = [](Injector& injector) -> std::shared_ptr<BuildRootWidget> {
        return std::make_shared<BuildRootWidgetImpl>(injector);
    };
    factories.buildCaseHeader = [](Injector& injector) -> std::shared_ptr<BuildCaseHeader> {
        return std::make_shared<BuildCaseHeaderImpl>(injector);
    };
    factories.buildEmptyHeader = [](Injector& injector) -> std::shared_ptr<BuildEmptyHeader> {
        return std::make_shared<BuildEmptyHeaderImpl>(injector);
    };
    factories.buildAssignmentFormHeader =
        [](Injector& injector) -> std::shared_ptr<BuildAssignmentFormHeader> {
        return std::make_shared<BuildAssignmentFormHeaderImpl>(injector);
    };
    factories.buildCaseFormHeader = [](Injector& injector) -> std::shared_ptr<BuildCaseFormHeader> {
        return std::make_shared<BuildCaseFormHeaderImpl>(injector);
    };
    factories.buildSearch = [](Injector& injector) -> std::shared_ptr<BuildSearch> {
        return std::make_shared<BuildSearchImpl>(injector);
    };
    return factories;
}

}  // namespace orvane
