#include "Orvane/CaseAPI/TransportZT.h"

#include <any>
#include <optional>
#include <type_traits>

#include "Orvane/CaseAPI/TODOZT.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/URL.h"

namespace orvane {

std::string encodePathSegment(std::string_view id) {
    if (id == "." || id == "..") {
        return id.size() == 1 ? "%2E" : "%2E%2E";
    }
    static const URLCharacterSet allowed = URLCharacterSet::urlPathAllowed().removing("/;");
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string encoded;
    std::size_t plain = 0;  // start of the text not yet copied
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (id[i] == '%' && i + 2 < id.size() && isHex(id[i + 1]) && isHex(id[i + 2])) {
            encoded += addingPercentEncoding(id.substr(plain, i - plain), allowed);
            encoded += id.substr(i, 3);
            i += 2;
            plain = i + 1;
        }
    }
    encoded += addingPercentEncoding(id.substr(plain), allowed);
    return encoded;
}

namespace {

using RawBody = std::shared_ptr<const RawRequestContent>;

// Each header name with its first value; names that differ only in case are merged when a
// container loads them.
StringMap firstValues(const std::vector<std::pair<std::string, std::string>>& headers) {
    StringMap map;
    for (const auto& [name, value] : headers) {
        if (!map.contains(name)) {
            map.append(name, value);
        }
    }
    return map;
}

std::optional<JsonElement> parseOrNone(const std::string& body) {
    try {
        return parseJson(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <class R, class RespH>
Task<Response<R, RespH>> exchange(std::shared_ptr<ApiTransport> transport, ApiRequest request,
                                  Serializer<R> response,
                                  const HeadersContainerFactory<RespH>* responseHeaders) {
    std::optional<ApiReply> reply;
    try {
        ApiReply received = co_await transport->send(std::move(request));
        reply = std::move(received);
    } catch (...) {
        if (isCancellation(std::current_exception())) {
            throw;
        }
        co_return toFailure(std::current_exception());
    }
    if (reply->status < 200 || reply->status > 299) {
        co_return HttpFailure(reply->status, parseOrNone(reply->body));
    }
    try {
        R value = response.decode(reply->body);
        auto headers = responseHeaders->from(firstValues(reply->headers));
        co_return Success<R, RespH>(std::move(value), std::move(headers), reply->status);
    } catch (...) {
        co_return toFailure(std::current_exception());
    }
}

constexpr char kIdPlaceholder[] = "{ID}";
constexpr char kCaseTypeIdPlaceholder[] = "{casetypeID}";

// Where a node sits: the transport, its encoded path and the same path with placeholders.
class Route {
  public:
    explicit Route(std::shared_ptr<ApiTransport> transport) : transport_(std::move(transport)) {}

    Route child(std::string_view segment) const {
        Route route = *this;
        route.path_ += "/" + std::string(segment);
        route.template_ += "/" + std::string(segment);
        return route;
    }

    Route id(std::string_view id, std::string_view placeholder = kIdPlaceholder) const {
        Route route = *this;
        route.path_ += "/" + encodePathSegment(id);
        route.template_ += "/" + std::string(placeholder);
        route.emptyId_ = emptyId_ || id.empty();
        return route;
    }

    template <class P, class R, class RH, class RespH>
    Task<Response<R, RespH>> call(HttpMethod method,
                                  const Serialization<P, Empty, R, RH, RespH>& serialization,
                                  std::shared_ptr<const P> urlParameters,
                                  std::shared_ptr<const RH> headers,
                                  std::string_view queryTemplate = {}) const {
        veltra::precondition(urlParameters && headers, "A case API call without its containers");
        Endpoint endpoint{method, template_, std::string(queryTemplate)};
        if (!transport_->serves(endpoint)) {
            return readyTask(Response<R, RespH>(
                unservedFailure(endpoint, std::move(urlParameters), std::move(headers))));
        }
        return send(std::move(endpoint), serialization, *urlParameters, *headers, std::string(),
                    nullptr);
    }

    template <class P, class B, class R, class RH, class RespH>
    Task<Response<R, RespH>> callWithBody(HttpMethod method,
                                          const Serialization<P, B, R, RH, RespH>& serialization,
                                          std::shared_ptr<const P> urlParameters, B body,
                                          std::shared_ptr<const RH> headers) const {
        veltra::precondition(urlParameters && headers, "A case API call without its containers");
        Endpoint endpoint{method, template_, {}};
        if (!transport_->serves(endpoint)) {
            std::any received;
            if (serialization.body()) {  // content sent as it is is not kept
                received = std::move(body);
            }
            return readyTask(Response<R, RespH>(unservedFailure(
                endpoint, std::move(urlParameters), std::move(headers), std::move(received))));
        }
        if constexpr (std::is_same_v<B, RawBody>) {
            return send(std::move(endpoint), serialization, *urlParameters, *headers, std::string(),
                        std::move(body));
        } else {
            std::string json;
            try {
                json = serialization.body()->encode(body);
            } catch (...) {
                return readyTask(Response<R, RespH>(toFailure(std::current_exception())));
            }
            return send(std::move(endpoint), serialization, *urlParameters, *headers,
                        std::move(json), nullptr);
        }
    }

  private:
    template <class S>
    auto send(Endpoint endpoint, const S& serialization, const URLParameters& urlParameters,
              const HeadersContainer& headers, std::string body, RawBody rawBody) const {
        using R = typename S::ResponseType;
        using RespH = typename S::ResponseHeadersType;
        if (emptyId_) {
            return readyTask(Response<R, RespH>(toFailure(std::make_exception_ptr(
                IllegalArgumentException("An id in the path " + template_ + " is empty")))));
        }
        ApiRequest request{std::move(endpoint), path_,           urlParameters.toMap(),
                           headers.toMap(),     std::move(body), std::move(rawBody)};
        return exchange<R, RespH>(transport_, std::move(request), serialization.response(),
                                  &serialization.responseHeaders());
    }

    std::shared_ptr<ApiTransport> transport_;
    std::string path_;
    std::string template_;
    bool emptyId_ = false;
};

// The query that the unserved answer of a data view's GET names.
constexpr std::string_view kDataViewQuery = "?dataViewParameters={dataViewParameter}";

template <class S>
using ResultOf = Task<Response<typename S::ResponseType, typename S::ResponseHeadersType>>;
template <class S>
using ParametersOf = std::shared_ptr<const typename S::URLParametersType>;
template <class S>
using HeadersOf = std::shared_ptr<const typename S::RequestHeadersType>;

// A node of the tree at its place. The mixins below implement one method each, or the id child;
// a node class is a stack of them, plus its named children.
template <class Node>
class Located : public Node {
  public:
    explicit Located(Route route) : route_(std::move(route)) {}

  protected:
    template <class Child>
    std::shared_ptr<Child> child(std::string_view segment) const {
        return std::make_shared<Child>(route_.child(segment));
    }

    Route route_;
};

template <class Base>
class Get : public Base {
    using S = typename Base::GetSerialization;

  public:
    using Base::Base;
    ResultOf<S> get(ParametersOf<S> urlParameters, HeadersOf<S> headers) const override {
        return this->route_.call(HttpMethod::GET, this->getSerialization(),
                                 std::move(urlParameters), std::move(headers));
    }
};

template <class Base>
class Delete : public Base {
    using S = typename Base::DeleteSerialization;

  public:
    using Base::Base;
    ResultOf<S> delete_(ParametersOf<S> urlParameters, HeadersOf<S> headers) const override {
        return this->route_.call(HttpMethod::DELETE, this->deleteSerialization(),
                                 std::move(urlParameters), std::move(headers));
    }
};

template <class Base>
class Post : public Base {
    using S = typename Base::PostSerialization;

  public:
    using Base::Base;
    ResultOf<S> post(ParametersOf<S> urlParameters, typename S::BodyType body,
                     HeadersOf<S> headers) const override {
        return this->route_.callWithBody(HttpMethod::POST, this->postSerialization(),
                                         std::move(urlParameters), std::move(body),
                                         std::move(headers));
    }
};

template <class Base>
class Put : public Base {
    using S = typename Base::PutSerialization;

  public:
    using Base::Base;
    ResultOf<S> put(ParametersOf<S> urlParameters, typename S::BodyType body,
                    HeadersOf<S> headers) const override {
        return this->route_.callWithBody(HttpMethod::PUT, this->putSerialization(),
                                         std::move(urlParameters), std::move(body),
                                         std::move(headers));
    }
};

template <class Base>
class Patch : public Base {
    using S = typename Base::PatchSerialization;

  public:
    using Base::Base;
    ResultOf<S> patch(ParametersOf<S> urlParameters, typename S::BodyType body,
                      HeadersOf<S> headers) const override {
        return this->route_.callWithBody(HttpMethod::PATCH, this->patchSerialization(),
                                         std::move(urlParameters), std::move(body),
                                         std::move(headers));
    }
};

// A new child node for every id.
template <class Base, class Child, const char* Placeholder = kIdPlaceholder>
class IdChild : public Base {
  public:
    using Base::Base;
    std::shared_ptr<typename Base::ParameterChild> invoke(std::string id) const override {
        return std::make_shared<Child>(this->route_.id(id, Placeholder));
    }
};

// Assignments.

using TZTAssignmentActionRefresh = Patch<Located<ZTAssignmentActionRefresh>>;
using TZTAssignmentActionSave = Patch<Located<ZTAssignmentActionSave>>;

class TZTAssignmentAction final : public Patch<Get<Located<ZTAssignmentAction>>> {
  public:
    using Patch::Patch;
    std::shared_ptr<ZTAssignmentActionRefresh> refresh() const override { return refresh_; }
    std::shared_ptr<ZTAssignmentActionSave> save() const override { return save_; }

  private:
    std::shared_ptr<TZTAssignmentActionRefresh> refresh_ =
        child<TZTAssignmentActionRefresh>("refresh");
    std::shared_ptr<TZTAssignmentActionSave> save_ = child<TZTAssignmentActionSave>("save");
};

using TZTAssignmentActions = IdChild<Located<ZTAssignmentActions>, TZTAssignmentAction>;
using TZTAssignmentNavigationStep = Patch<Located<ZTAssignmentNavigationStep>>;
using TZTAssignmentNavigationStepPrevious = Patch<Located<ZTAssignmentNavigationStepPrevious>>;

class TZTAssignmentNavigationSteps final
    : public IdChild<Located<ZTAssignmentNavigationSteps>, TZTAssignmentNavigationStep> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTAssignmentNavigationStepPrevious> previous() const override {
        return previous_;
    }

  private:
    std::shared_ptr<TZTAssignmentNavigationStepPrevious> previous_ =
        child<TZTAssignmentNavigationStepPrevious>("previous");
};

class TZTAssignment final : public Get<Located<ZTAssignment>> {
  public:
    using Get::Get;
    std::shared_ptr<ZTAssignmentActions> actions() const override { return actions_; }
    std::shared_ptr<ZTAssignmentNavigationSteps> navigation_steps() const override {
        return navigationSteps_;
    }

  private:
    std::shared_ptr<TZTAssignmentActions> actions_ = child<TZTAssignmentActions>("actions");
    std::shared_ptr<TZTAssignmentNavigationSteps> navigationSteps_ =
        child<TZTAssignmentNavigationSteps>("navigation_steps");
};

using TZTNextAssignment = Get<Located<ZTNextAssignment>>;

class TZTAssignments final : public IdChild<Located<ZTAssignments>, TZTAssignment> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTNextAssignment> next() const override { return next_; }

  private:
    std::shared_ptr<TZTNextAssignment> next_ = child<TZTNextAssignment>("next");
};

// Attachments.

using TZTUploadAttachment = Post<Located<ZTUploadAttachment>>;
using TZTAttachment = Delete<Get<Located<ZTAttachment>>>;

class TZTAttachments final : public IdChild<Located<ZTAttachments>, TZTAttachment> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTUploadAttachment> upload() const override { return upload_; }

  private:
    std::shared_ptr<TZTUploadAttachment> upload_ = child<TZTUploadAttachment>("upload");
};

// Cases.

using TZTCaseAction = IdChild<Located<ZTCaseAction>, TZTAssignmentAction>;
using TZTCaseProcessWithId = Post<Located<ZTCaseProcessWithId>>;
using TZTCaseProcess = IdChild<Located<ZTCaseProcess>, TZTCaseProcessWithId>;
using TZTCaseViewWithIdRefresh = Patch<Located<ZTCaseViewWithIdRefresh>>;

class TZTCaseViewWithId final : public Get<Located<ZTCaseViewWithId>> {
  public:
    using Get::Get;
    std::shared_ptr<ZTCaseViewWithIdRefresh> refresh() const override { return refresh_; }

  private:
    std::shared_ptr<TZTCaseViewWithIdRefresh> refresh_ = child<TZTCaseViewWithIdRefresh>("refresh");
};

using TZTCaseView = IdChild<Located<ZTCaseView>, TZTCaseViewWithId>;
using TZTCaseFollower = Delete<Located<ZTCaseFollower>>;
using TZTCaseFollowers = IdChild<Post<Get<Located<ZTCaseFollowers>>>, TZTCaseFollower>;
using TZTCaseUpdate = Delete<Located<ZTCaseUpdate>>;
using TZTCaseStageNext = Post<Located<ZTCaseStageNext>>;
using TZTCaseStage = Put<Located<ZTCaseStage>>;

class TZTCaseStages final : public IdChild<Get<Located<ZTCaseStages>>, TZTCaseStage> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTCaseStageNext> next() const override { return next_; }

  private:
    std::shared_ptr<TZTCaseStageNext> next_ = child<TZTCaseStageNext>("next");
};

using TZTCaseAttachments = Post<Get<Located<ZTCaseAttachments>>>;

class TZTCasesWithId final : public Delete<Get<Located<ZTCasesWithId>>> {
  public:
    using Delete::Delete;
    std::shared_ptr<ZTCaseAction> actions() const override { return actions_; }
    std::shared_ptr<ZTCaseAttachments> attachments() const override { return attachments_; }
    std::shared_ptr<ZTCaseFollowers> followers() const override { return followers_; }
    std::shared_ptr<ZTCaseProcess> processes() const override { return processes_; }
    std::shared_ptr<ZTCaseStages> stages() const override { return stages_; }
    std::shared_ptr<ZTCaseUpdate> updates() const override { return updates_; }
    std::shared_ptr<ZTCaseView> views() const override { return views_; }

  private:
    std::shared_ptr<TZTCaseAction> actions_ = child<TZTCaseAction>("actions");
    std::shared_ptr<TZTCaseProcess> processes_ = child<TZTCaseProcess>("processes");
    std::shared_ptr<TZTCaseView> views_ = child<TZTCaseView>("views");
    std::shared_ptr<TZTCaseFollowers> followers_ = child<TZTCaseFollowers>("followers");
    std::shared_ptr<TZTCaseUpdate> updates_ = child<TZTCaseUpdate>("updates");
    std::shared_ptr<TZTCaseStages> stages_ = child<TZTCaseStages>("stages");
    std::shared_ptr<TZTCaseAttachments> attachments_ = child<TZTCaseAttachments>("attachments");
};

using TZTCases = IdChild<Post<Located<ZTCases>>, TZTCasesWithId>;

// Data views.

using TZTDataViewMetadata = Get<Located<ZTDataViewMetadata>>;
using TZTDataViewCount = Post<Located<ZTDataViewCount>>;

class TZTDataViewsWithId final : public Post<Located<ZTDataViewsWithId>> {
  public:
    using Post::Post;
    std::shared_ptr<ZTDataViewCount> count() const override { return count_; }
    std::shared_ptr<ZTDataViewMetadata> metadata() const override { return metadata_; }
    Task<Response<PageRef, HeadersContainer::Empty>> get(
        std::shared_ptr<const DataViewParameter> urlParameters,
        std::shared_ptr<const HeadersContainer::Empty> headers) const override {
        return route_.call(HttpMethod::GET, getSerialization(), std::move(urlParameters),
                           std::move(headers), kDataViewQuery);
    }

  private:
    std::shared_ptr<TZTDataViewCount> count_ = child<TZTDataViewCount>("count");
    std::shared_ptr<TZTDataViewMetadata> metadata_ = child<TZTDataViewMetadata>("metadata");
};

using TZTDataViews = IdChild<Located<ZTDataViews>, TZTDataViewsWithId>;

// Objects.

using TZTObjectFollower = Delete<Located<ZTObjectFollower>>;
using TZTObjectFollowers = IdChild<Post<Get<Located<ZTObjectFollowers>>>, TZTObjectFollower>;

class TZTObjectsWithId final : public Located<ZTObjectsWithId> {
  public:
    using Located::Located;
    std::shared_ptr<ZTObjectFollowers> followers() const override { return followers_; }

  private:
    std::shared_ptr<TZTObjectFollowers> followers_ = child<TZTObjectFollowers>("followers");
};

using TZTObjects = IdChild<Located<ZTObjects>, TZTObjectsWithId>;

// The rest.

using TZTChannel = Get<Located<ZTChannel>>;
using TZTChannels = IdChild<Located<ZTChannels>, TZTChannel>;
using TZTEnvironmentInfo = Get<Located<ZTEnvironmentInfo>>;
using TZTPage = Get<Located<ZTPage>>;
using TZTPages = IdChild<Located<ZTPages>, TZTPage>;
using TZTPortal = Get<Located<ZTPortal>>;
using TZTPortals = IdChild<Located<ZTPortals>, TZTPortal>;
using TZTRecents = Get<Located<ZTRecents>>;
using TZTCaseType = Get<Located<ZTCaseType>>;
using TZTCaseTypes = IdChild<Located<ZTCaseTypes>, TZTCaseType, kCaseTypeIdPlaceholder>;

class TZT final : public Located<ZT> {
  public:
    using Located::Located;
    std::shared_ptr<ZTAssignments> assignments() const override { return assignments_; }
    std::shared_ptr<ZTAttachments> attachments() const override { return attachments_; }
    std::shared_ptr<ZTCases> cases() const override { return cases_; }
    std::shared_ptr<ZTCaseTypes> casetypes() const override { return casetypes_; }
    std::shared_ptr<ZTChannels> channels() const override { return channels_; }
    std::shared_ptr<ZTDataViews> dataViews() const override { return dataViews_; }
    std::shared_ptr<ZTEnvironmentInfo> environmentInfo() const override { return environmentInfo_; }
    std::shared_ptr<ZTObjects> objects() const override { return objects_; }
    std::shared_ptr<ZTPages> pages() const override { return pages_; }
    std::shared_ptr<ZTPortals> portals() const override { return portals_; }
    std::shared_ptr<ZTRecents> recents() const override { return recents_; }

  private:
    std::shared_ptr<TZTAttachments> attachments_ = child<TZTAttachments>("attachments");
    std::shared_ptr<TZTAssignments> assignments_ = child<TZTAssignments>("assignments");
    std::shared_ptr<TZTCases> cases_ = child<TZTCases>("cases");
    std::shared_ptr<TZTChannels> channels_ = child<TZTChannels>("channels");
    std::shared_ptr<TZTDataViews> dataViews_ = child<TZTDataViews>("data_views");
    std::shared_ptr<TZTEnvironmentInfo> environmentInfo_ =
        child<TZTEnvironmentInfo>("environmentInfo");
    std::shared_ptr<TZTObjects> objects_ = child<TZTObjects>("objects");
    std::shared_ptr<TZTPages> pages_ = child<TZTPages>("pages");
    std::shared_ptr<TZTPortals> portals_ = child<TZTPortals>("portals");
    std::shared_ptr<TZTRecents> recents_ = child<TZTRecents>("recents");
    std::shared_ptr<TZTCaseTypes> casetypes_ = child<TZTCaseTypes>("casetypes");
};

}  // namespace

std::shared_ptr<ZT> makeTransportZT(std::shared_ptr<ApiTransport> transport) {
    return std::make_shared<TZT>(Route(std::move(transport)));
}

}  // namespace orvane
