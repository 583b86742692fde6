#include "Orvane/Application/Wiring/EngineUseCases.h"

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/OnlineZTAttachments.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/CaseClient/ZTClient.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Widgets/WidgetVisitor.h"

namespace orvane {
namespace {

constexpr const char* kUseCasesTag = "UseCases";

bool flag(const widgets::WidgetState& state, std::string_view key) {
    const std::string* value = state.field(key);
    return value && *value == "true";
}

// One node of a visited widget tree as the screen contract reads it. The root also knows the
// case its screen shows.
class TreeWidget final : public Widget {
  public:
    TreeWidget(widgets::WidgetTreeRef tree, std::optional<std::string> caseId)
        : tree_(std::move(tree)), caseId_(std::move(caseId)) {
        if (tree_->children) {
            for (const auto& child : *tree_->children)
                children_.push_back(std::make_shared<TreeWidget>(child, caseId_));
        }
    }

    WidgetKind kind() const override {
        if (tree_->isNode())
            return WidgetKind::Container;
        return tree_->state.name ? WidgetKind::Field : WidgetKind::Other;
    }
    std::vector<WidgetPtr> children() const override { return children_; }
    std::optional<bool> visible() const override {
        if (!tree_->state.field("visible"))
            return std::nullopt;
        return flag(tree_->state, "visible");
    }
    std::optional<FieldWidgetState> fieldState() const override {
        if (kind() != WidgetKind::Field)
            return std::nullopt;
        return FieldWidgetState{*tree_->state.name, tree_->state.label.value_or(""),
                                flag(tree_->state, "readOnly"), flag(tree_->state, "disabled")};
    }
    std::optional<std::string> caseId() const override { return caseId_; }

  private:
    widgets::WidgetTreeRef tree_;
    std::optional<std::string> caseId_;
    std::vector<WidgetPtr> children_;
};

std::optional<std::string> caseIdOf(const ZTCaseResponse& response) {
    return response.data.caseInfo.id;
}

class FetchCaseImpl final : public FetchCase {
  public:
    explicit FetchCaseImpl(Injected<Storage> storage) : storage_(std::move(storage)) {}
    Task<ZTCaseResponse> invoke(std::string caseId) const override {
        return fetch(storage_.get(), std::move(caseId));
    }

  private:
    static Task<ZTCaseResponse> fetch(std::shared_ptr<Storage> storage, std::string caseId) {
        Task<CaseAnswer> request = storage->fetchCaseView(std::move(caseId));
        CaseAnswer answer = co_await std::move(request);
        co_return checkSuccess(answer).value;
    }
    Injected<Storage> storage_;
};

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
    explicit BuildRootWidgetImpl(bool skyramp) : skyramp_(skyramp) {}
    WidgetPtr build(const ViewId& hostId, const ZTCaseResponse& response) const override {
        widgets::WidgetEnvironment environment;
        environment.hostId = hostId.toString();
        environment.ids = ids_;
        environment.skyramp = skyramp_;
        environment.log = [](widgets::LogLevel level, std::string_view tag,
                             std::string_view message) {
            if (level != widgets::LogLevel::Debug)
                Logger::companion().warn(std::string(tag), std::string(message));
        };
        environment.caseUrl = [](const std::string&) { return std::string(); };
        environment.resolveEnvProperty = [](std::string_view) { return std::string(); };
        auto visitor =
            widgets::WidgetVisitor::build(environment, std::make_shared<ZTCaseResponse>(response));
        return std::make_shared<TreeWidget>(visitor->visitRoot(), caseIdOf(response));
    }

  private:
    bool skyramp_;
    // Widget numbers are unique across every tree of the application.
    std::shared_ptr<widgets::IdValueFactory> ids_ = std::make_shared<widgets::IdValueFactory>();
};

class BuildCaseHeaderImpl final : public BuildCaseHeader {
  public:
    HeaderWidgetPtr invoke(const ViewId&, const std::string& title,
                           const ZTCaseResponse& response) const override {
        return std::make_shared<TitledHeaderWidget>(title, caseIdOf(response));
    }
};

class BuildEmptyHeaderImpl final : public BuildEmptyHeader {
  public:
    HeaderWidgetPtr invoke(const ViewId&) const override {
        return std::make_shared<TitledHeaderWidget>("", std::nullopt);
    }
};

class BuildAssignmentFormHeaderImpl final : public BuildAssignmentFormHeader {
  public:
    HeaderWidgetPtr invoke(const ViewId&, const std::string&, const ZTCaseResponse& response,
                           const Assignment& assignment) const override {
        return std::make_shared<TitledHeaderWidget>(assignment.name.value_or(""),
                                                    caseIdOf(response));
    }
};

class BuildCaseFormHeaderImpl final : public BuildCaseFormHeader {
  public:
    HeaderWidgetPtr invoke(const ViewId&, const std::string&, const FormActionCaseWide& target,
                           const ZTCaseResponse&) const override {
        return std::make_shared<TitledHeaderWidget>(target.name, target.caseId);
    }
};

class BuildSearchImpl final : public BuildSearch {
  public:
    Task<WidgetPtr> invoke(ViewId,
                           std::vector<BootstrapConfiguration::CaseType> caseTypes) const override {
        co_return std::make_shared<SearchViewWidget>(std::move(caseTypes));
    }
};

}  // namespace

UseCaseFactories engineUseCaseFactories() {
    UseCaseFactories factories;
    const auto fetchCase = [](Injector& injector) -> std::shared_ptr<FetchCase> {
        // The repository reads a case the way the server mode does.
        return std::make_shared<FetchCaseImpl>(injector.inject<Storage>());
    };
    factories.fetchCaseSkyramp = fetchCase;
    factories.fetchCaseAurivo = fetchCase;
    factories.fetchPage = [](Injector& injector) -> std::shared_ptr<FetchPage> {
        return std::make_shared<FetchPageImpl>(injector.inject<Storage>());
    };
    factories.downloadAttachment = [](Injector& injector) -> std::shared_ptr<DownloadAttachment> {
        return std::make_shared<DownloadAttachmentImpl>(injector.inject<ZTClient>());
    };
    factories.buildRootWidget = [](Injector& injector) -> std::shared_ptr<BuildRootWidget> {
        return std::make_shared<BuildRootWidgetImpl>(injector.skyramp());
    };
    factories.buildCaseHeader = [](Injector&) -> std::shared_ptr<BuildCaseHeader> {
        return std::make_shared<BuildCaseHeaderImpl>();
    };
    factories.buildEmptyHeader = [](Injector&) -> std::shared_ptr<BuildEmptyHeader> {
        return std::make_shared<BuildEmptyHeaderImpl>();
    };
    factories.buildAssignmentFormHeader =
        [](Injector&) -> std::shared_ptr<BuildAssignmentFormHeader> {
        return std::make_shared<BuildAssignmentFormHeaderImpl>();
    };
    factories.buildCaseFormHeader = [](Injector&) -> std::shared_ptr<BuildCaseFormHeader> {
        return std::make_shared<BuildCaseFormHeaderImpl>();
    };
    factories.buildSearch = [](Injector&) -> std::shared_ptr<BuildSearch> {
        return std::make_shared<BuildSearchImpl>();
    };
    return factories;
}

}  // namespace orvane
