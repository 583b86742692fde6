#include "Orvane/UseCases/EngineUseCases.h"

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/UseCases/CaseFetching.h"
#include "Orvane/UseCases/FetchDatapageImpl.h"
#include "Orvane/UseCases/FetchMetadataImpl.h"
#include "Orvane/UseCases/RefreshImpl.h"
#include "Orvane/UseCases/ResolveEnvPropertyImpl.h"
#include "Orvane/UseCases/ValidateWidgetsImpl.h"

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/OnlineZTAttachments.h"
#include "Orvane/CaseClient/ZTClient.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/WidgetVisitor.h"

namespace orvane {
namespace {

class DownloadAttachmentImpl final : public DownloadAttachment {
  public:
    explicit DownloadAttachmentImpl(Injected<ZTClient> client) : client_(std::move(client)) {}
    Task<std::string> invoke(std::string attachmentId,
                             std::function<void(double)> onProgress) const override {
        return download(client_.get(), std::move(attachmentId), std::move(onProgress));
    }

  private:
    static Task<std::string> download(std::shared_ptr<ZTClient> client, std::string attachmentId,
                                      std::function<void(double)> onProgress) {
        auto call = [attachmentId, onProgress](std::shared_ptr<ZT> zt) {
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
        if (!success.value.id)
            throw IllegalStateException("The download gave no file");
        co_return *success.value.id;
    }
    Injected<ZTClient> client_;
};

class BuildRootWidgetImpl final : public BuildRootWidget {
  public:
    explicit BuildRootWidgetImpl(Injector& injector)
        : injector_(injector.weak_from_this()),
          urlResolver_(injector.inject<UrlResolver>()),
          useCases_(injector.inject<UseCases>()) {}
    WidgetPtr build(const ViewId& hostId, const ZTCaseResponse& response) const override {
        std::shared_ptr<Injector> injector = injector_.lock();
        if (!injector)
            failInjectorGone();
        widgets::WidgetEnvironment environment;
        environment.hostId = hostId;
        // Widget numbers are unique across every tree of the application.
        environment.ids = injector->idValueFactory();
        environment.skyramp = injector->skyramp();
        environment.log = [](widgets::LogLevel level, std::string_view tag,
                             std::string_view message) {
            if (level != widgets::LogLevel::Debug)
                Logger::companion().warn(std::string(tag), std::string(message));
        };
        std::shared_ptr<UrlResolver> urlResolver = urlResolver_.get();
        environment.caseUrl = [urlResolver](const std::string& caseId) {
            std::optional<URL> url = urlResolver->semanticUrlForOpenWorkByHandle(caseId);
            return url ? url->absoluteString() : std::string();
        };
        std::shared_ptr<ResolveEnvProperty> resolveEnv = useCases_->common().resolveEnvProperty();
        environment.resolveEnvProperty = [resolveEnv](std::string_view property) {
            return resolveEnv->invoke(property);
        };
        auto visitor =
            widgets::WidgetVisitor::build(environment, std::make_shared<ZTCaseResponse>(response));
        return view::buildWidgetTree(*injector, *visitor->visitRoot());
    }

  private:
    std::weak_ptr<Injector> injector_;
    Injected<UrlResolver> urlResolver_;
    Injected<UseCases> useCases_;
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
        auto state = std::make_shared<view::HeaderState>();
        state->backAvailable = backAvailable;
        state->title = std::move(title);
        return std::static_pointer_cast<view::HeaderWidget>(
            view::makeStandaloneWidget(*injector, hostId, std::move(state)));
    }

  private:
    std::weak_ptr<Injector> injector_;
};

class BuildCaseHeaderImpl final : public BuildCaseHeader, HeaderBuilder {
  public:
    using HeaderBuilder::HeaderBuilder;
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& title,
                           const ZTCaseResponse&) const override {
        return header(hostId, !hostId.isRoot(), title);
    }
};

class BuildEmptyHeaderImpl final : public BuildEmptyHeader, HeaderBuilder {
  public:
    using HeaderBuilder::HeaderBuilder;
    HeaderWidgetPtr invoke(const ViewId& hostId) const override {
        return header(hostId, !hostId.isRoot(), "");
    }
};

class BuildAssignmentFormHeaderImpl final : public BuildAssignmentFormHeader, HeaderBuilder {
  public:
    using HeaderBuilder::HeaderBuilder;
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string&, const ZTCaseResponse&,
                           const Assignment& assignment) const override {
        return header(hostId, true, assignment.name.value_or(""));
    }
};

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
    Task<WidgetPtr> invoke(ViewId hostId,
                           std::vector<BootstrapConfiguration::CaseType> caseTypes) const override {
        std::shared_ptr<Injector> injector = injector_.lock();
        if (!injector)
            failInjectorGone();
        auto state = std::make_shared<view::SearchViewState>();
        state->filters.caseTypes = std::move(caseTypes);
        co_return view::makeStandaloneWidget(*injector, hostId, std::move(state));
    }

  private:
    std::weak_ptr<Injector> injector_;
};

}  // namespace

UseCaseFactories engineUseCaseFactories() {
    UseCaseFactories factories;
    factories.fetchCaseSkyramp = [](Injector& injector) -> std::shared_ptr<FetchCase> {
        return std::make_shared<FetchCaseSkyramp>(injector);
    };
    factories.fetchCaseAurivo = [](Injector& injector) -> std::shared_ptr<FetchCase> {
        return std::make_shared<FetchCaseAurivo>(injector);
    };
    factories.fetchCaseView = [](Injector& injector) -> std::shared_ptr<FetchCaseView> {
        return std::make_shared<FetchCaseViewImpl>(injector);
    };
    factories.fetchPage = [](Injector& injector) -> std::shared_ptr<FetchPage> {
        return std::make_shared<FetchPageImpl>(injector);
    };
    factories.fetchDatapage = [](Injector& injector) -> std::shared_ptr<FetchDatapage> {
        return std::make_shared<FetchDatapageImpl>(injector);
    };
    factories.fetchMetadata = [](Injector& injector) -> std::shared_ptr<FetchMetadata> {
        return std::make_shared<FetchMetadataImpl>(injector);
    };
    factories.resolveEnvProperty = [](Injector& injector) -> std::shared_ptr<ResolveEnvProperty> {
        return std::make_shared<ResolveEnvPropertyImpl>(injector);
    };
    factories.refresh = [](Injector& injector) -> std::shared_ptr<Refresh> {
        return std::make_shared<RefreshImpl>(injector);
    };
    factories.validateWidgets = []() -> std::shared_ptr<ValidateWidgets> {
        return std::make_shared<ValidateWidgetsImpl>();
    };
    factories.downloadAttachment = [](Injector& injector) -> std::shared_ptr<DownloadAttachment> {
        return std::make_shared<DownloadAttachmentImpl>(injector.inject<ZTClient>());
    };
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
