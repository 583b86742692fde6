#include "Orvane/CaseAPI/TransportZT.h"

#include <any>
#include <optional>
#include <type_traits>

#include "Orvane/CaseAPI/TODOZT.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Host/OrvaneException.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/URL.h"

namespace orvane {

std::string encodePathSegment(std::string_view id) {
    if (id == "." || id == "..") {
        return id.size() == 1 ? "%2E" : "%2E%2E";
    }
    static const URLCharacterSet allowed = URLCharacterSet::urlPathAllowed().removing("/;");
    std::string encoded;
    std::size_t plain = 0;  // start of the text not yet copied
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (id[i] == '%' && i + 2 < id.size() && isASCIIHexDigit(id[i + 1]) &&
            isASCIIHexDigit(id[i + 2])) {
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

constexpr char kCallLayerTag[] = "NZTHttpClientAdapter";

InternalFailure internalFailure(const std::exception_ptr& failure) {
    InternalFailure internal = toFailure(failure);
    // A server out of reach is no internal error: the caller's screen says so.
    if (isConnectionException(internal.exception))
        Logger::companion().info(kCallLayerTag, "The server could not be reached during API call",
                                 internal.exception);
    else
        Logger::companion().error(kCallLayerTag, "Internal error during API call",
                                  internal.exception);
    return internal;
}

HttpFailure httpFailure(const ApiTransport& transport, const ApiRequest& request,
                        const ApiReply& reply) {
    std::optional<JsonElement> element = parseOrNone(reply.body);
    const std::string text = std::string(methodName(request.endpoint.method)) +
                             " call failed with HTTP " + std::to_string(reply.status) +
                             "\n path: " + transport.pathOf(request) +
                             "\n error: " + (element ? element->toString() : "null");
    // Input the server's checks refused is the form's to show, field by field: no fault here.
    if (reply.status == 422)
        Logger::companion().info(kCallLayerTag, text);
    else
        Logger::companion().error(kCallLayerTag, text);
    return HttpFailure(reply.status, std::move(element));
}

template <class R, class RespH>
Task<Response<R, RespH>> exchange(std::shared_ptr<ApiTransport> transport, ApiRequest request,
                                  Serializer<R> response,
                                  const HeadersContainerFactory<RespH>* responseHeaders) {
    std::optional<ApiReply> reply;
    try {
        ApiReply received = co_await transport->send(request);
        reply = std::move(received);
    } catch (...) {
        if (isCancellation(std::current_exception())) {
            Logger::companion().debug(kCallLayerTag, "Request has been cancelled");
            throw;
        }
        co_return internalFailure(std::current_exception());
    }
    if (reply->status < 200 || reply->status > 299) {
        co_return httpFailure(*transport, request, *reply);
    }
    try {
        R value = response.decode(reply->body);
        auto headers = responseHeaders->from(firstValues(reply->headers));
        co_return Success<R, RespH>(std::move(value), std::move(headers), reply->status);
    } catch (...) {
        co_return internalFailure(std::current_exception());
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

// TransportZT<Name> is the node that implements ZT<Name> over the transport.

// Assignments.

using TransportZTAssignmentActionRefresh = Patch<Located<ZTAssignmentActionRefresh>>;
using TransportZTAssignmentActionSave = Patch<Located<ZTAssignmentActionSave>>;

class TransportZTAssignmentAction final : public Patch<Get<Located<ZTAssignmentAction>>> {
  public:
    using Patch::Patch;
    std::shared_ptr<ZTAssignmentActionRefresh> refresh() const override { return refresh_; }
    std::shared_ptr<ZTAssignmentActionSave> save() const override { return save_; }

  private:
    std::shared_ptr<TransportZTAssignmentActionRefresh> refresh_ =
        child<TransportZTAssignmentActionRefresh>("refresh");
    std::shared_ptr<TransportZTAssignmentActionSave> save_ =
        child<TransportZTAssignmentActionSave>("save");
};

using TransportZTAssignmentActions =
    IdChild<Located<ZTAssignmentActions>, TransportZTAssignmentAction>;
using TransportZTAssignmentNavigationStep = Patch<Located<ZTAssignmentNavigationStep>>;
using TransportZTAssignmentNavigationStepPrevious =
    Patch<Located<ZTAssignmentNavigationStepPrevious>>;

class TransportZTAssignmentNavigationSteps final
    : public IdChild<Located<ZTAssignmentNavigationSteps>, TransportZTAssignmentNavigationStep> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTAssignmentNavigationStepPrevious> previous() const override {
        return previous_;
    }

  private:
    std::shared_ptr<TransportZTAssignmentNavigationStepPrevious> previous_ =
        child<TransportZTAssignmentNavigationStepPrevious>("previous");
};

class TransportZTAssignment final : public Get<Located<ZTAssignment>> {
  public:
    using Get::Get;
    std::shared_ptr<ZTAssignmentActions> actions() const override { return actions_; }
    std::shared_ptr<ZTAssignmentNavigationSteps> navigation_steps() const override {
        return navigationSteps_;
    }

  private:
    std::shared_ptr<TransportZTAssignmentActions> actions_ =
        child<TransportZTAssignmentActions>("actions");
    std::shared_ptr<TransportZTAssignmentNavigationSteps> navigationSteps_ =
        child<TransportZTAssignmentNavigationSteps>("navigation_steps");
};

using TransportZTNextAssignment = Get<Located<ZTNextAssignment>>;

class TransportZTAssignments final : public IdChild<Located<ZTAssignments>, TransportZTAssignment> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTNextAssignment> next() const override { return next_; }

  private:
    std::shared_ptr<TransportZTNextAssignment> next_ = child<TransportZTNextAssignment>("next");
};

// Attachments.

using TransportZTUploadAttachment = Post<Located<ZTUploadAttachment>>;
using TransportZTAttachment = Delete<Get<Located<ZTAttachment>>>;

class TransportZTAttachments final : public IdChild<Located<ZTAttachments>, TransportZTAttachment> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTUploadAttachment> upload() const override { return upload_; }

  private:
    std::shared_ptr<TransportZTUploadAttachment> upload_ =
        child<TransportZTUploadAttachment>("upload");
};

// Cases.

using TransportZTCaseAction = IdChild<Located<ZTCaseAction>, TransportZTAssignmentAction>;
using TransportZTCaseProcessWithId = Post<Located<ZTCaseProcessWithId>>;
using TransportZTCaseProcess = IdChild<Located<ZTCaseProcess>, TransportZTCaseProcessWithId>;
using TransportZTCaseViewWithIdRefresh = Patch<Located<ZTCaseViewWithIdRefresh>>;

class TransportZTCaseViewWithId final : public Get<Located<ZTCaseViewWithId>> {
  public:
    using Get::Get;
    std::shared_ptr<ZTCaseViewWithIdRefresh> refresh() const override { return refresh_; }

  private:
    std::shared_ptr<TransportZTCaseViewWithIdRefresh> refresh_ =
        child<TransportZTCaseViewWithIdRefresh>("refresh");
};

using TransportZTCaseView = IdChild<Located<ZTCaseView>, TransportZTCaseViewWithId>;
using TransportZTCaseFollower = Delete<Located<ZTCaseFollower>>;
using TransportZTCaseFollowers =
    IdChild<Post<Get<Located<ZTCaseFollowers>>>, TransportZTCaseFollower>;
using TransportZTCaseUpdate = Delete<Located<ZTCaseUpdate>>;
using TransportZTCaseStageNext = Post<Located<ZTCaseStageNext>>;
using TransportZTCaseStage = Put<Located<ZTCaseStage>>;

class TransportZTCaseStages final
    : public IdChild<Get<Located<ZTCaseStages>>, TransportZTCaseStage> {
  public:
    using IdChild::IdChild;
    std::shared_ptr<ZTCaseStageNext> next() const override { return next_; }

  private:
    std::shared_ptr<TransportZTCaseStageNext> next_ = child<TransportZTCaseStageNext>("next");
};

using TransportZTCaseAttachments = Post<Get<Located<ZTCaseAttachments>>>;

class TransportZTCasesWithId final : public Delete<Get<Located<ZTCasesWithId>>> {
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
    std::shared_ptr<TransportZTCaseAction> actions_ = child<TransportZTCaseAction>("actions");
    std::shared_ptr<TransportZTCaseProcess> processes_ = child<TransportZTCaseProcess>("processes");
    std::shared_ptr<TransportZTCaseView> views_ = child<TransportZTCaseView>("views");
    std::shared_ptr<TransportZTCaseFollowers> followers_ =
        child<TransportZTCaseFollowers>("followers");
    std::shared_ptr<TransportZTCaseUpdate> updates_ = child<TransportZTCaseUpdate>("updates");
    std::shared_ptr<TransportZTCaseStages> stages_ = child<TransportZTCaseStages>("stages");
    std::shared_ptr<TransportZTCaseAttachments> attachments_ =
        child<TransportZTCaseAttachments>("attachments");
};

using TransportZTCases = IdChild<Post<Located<ZTCases>>, TransportZTCasesWithId>;

// Data views.

using TransportZTDataViewMetadata = Get<Located<ZTDataViewMetadata>>;
using TransportZTDataViewCount = Post<Located<ZTDataViewCount>>;

class TransportZTDataViewsWithId final : public Post<Located<ZTDataViewsWithId>> {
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
    std::shared_ptr<TransportZTDataViewCount> count_ = child<TransportZTDataViewCount>("count");
    std::shared_ptr<TransportZTDataViewMetadata> metadata_ =
        child<TransportZTDataViewMetadata>("metadata");
};

using TransportZTDataViews = IdChild<Located<ZTDataViews>, TransportZTDataViewsWithId>;

// Objects.

using TransportZTObjectFollower = Delete<Located<ZTObjectFollower>>;
using TransportZTObjectFollowers =
    IdChild<Post<Get<Located<ZTObjectFollowers>>>, TransportZTObjectFollower>;

class TransportZTObjectsWithId final : public Located<ZTObjectsWithId> {
  public:
    using Located::Located;
    std::shared_ptr<ZTObjectFollowers> followers() const override { return followers_; }

  private:
    std::shared_ptr<TransportZTObjectFollowers> followers_ =
        child<TransportZTObjectFollowers>("followers");
};

using TransportZTObjects = IdChild<Located<ZTObjects>, TransportZTObjectsWithId>;

// The rest.

using TransportZTChannel = Get<Located<ZTChannel>>;
using TransportZTChannels = IdChild<Located<ZTChannels>, TransportZTChannel>;
using TransportZTEnvironmentInfo = Get<Located<ZTEnvironmentInfo>>;
using TransportZTPage = Get<Located<ZTPage>>;
using TransportZTPages = IdChild<Located<ZTPages>, TransportZTPage>;
using TransportZTPortal = Get<Located<ZTPortal>>;
using TransportZTPortals = IdChild<Located<ZTPortals>, TransportZTPortal>;
using TransportZTRecents = Get<Located<ZTRecents>>;
using TransportZTCaseType = Get<Located<ZTCaseType>>;
using TransportZTCaseTypes =
    IdChild<Located<ZTCaseTypes>, TransportZTCaseType, kCaseTypeIdPlaceholder>;

class TransportZT final : public Located<ZT> {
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
    std::shared_ptr<TransportZTAttachments> attachments_ =
        child<TransportZTAttachments>("attachments");
    std::shared_ptr<TransportZTAssignments> assignments_ =
        child<TransportZTAssignments>("assignments");
    std::shared_ptr<TransportZTCases> cases_ = child<TransportZTCases>("cases");
    std::shared_ptr<TransportZTChannels> channels_ = child<TransportZTChannels>("channels");
    std::shared_ptr<TransportZTDataViews> dataViews_ = child<TransportZTDataViews>("data_views");
    std::shared_ptr<TransportZTEnvironmentInfo> environmentInfo_ =
        child<TransportZTEnvironmentInfo>("environmentInfo");
    std::shared_ptr<TransportZTObjects> objects_ = child<TransportZTObjects>("objects");
    std::shared_ptr<TransportZTPages> pages_ = child<TransportZTPages>("pages");
    std::shared_ptr<TransportZTPortals> portals_ = child<TransportZTPortals>("portals");
    std::shared_ptr<TransportZTRecents> recents_ = child<TransportZTRecents>("recents");
    std::shared_ptr<TransportZTCaseTypes> casetypes_ = child<TransportZTCaseTypes>("casetypes");
};

}  // namespace

std::shared_ptr<ZT> makeTransportZT(std::shared_ptr<ApiTransport> transport) {
    return std::make_shared<TransportZT>(Route(std::move(transport)));
}

}  // namespace orvane
