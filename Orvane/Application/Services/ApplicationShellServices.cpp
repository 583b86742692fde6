/*
 * Loads the bootstrap configuration for either server mode, converts it to one common form and
 * keeps it for later synchronous reads. In platform mode it arrives as JSON text inside a data
 * page and goes through decodeConfig(); in cloud mode it arrives as a typed response and is copied
 * over member by member. Both paths end in store(), so a fetchBootstrapConfig() must have
 * succeeded before bootstrapConfig() or routingInfo() can answer. Navigation is a separate
 * request, whose answer is converted with the help of the URL resolver.
 */
#include "Orvane/Application/Services/ApplicationShellServices.h"

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane {
namespace {

// The platform mode's "qyConfigJSON", as far as it is read.
struct ConfigEnvironmentInfo {
    PageRef qxApplication;
    PageRef qxLocale;
    PageRef qxOperator;
    // Not marked Required, unlike the three pages above; an empty list gives an application
    // without case types.
    std::vector<PageRef> qyCaseTypeList;
    static constexpr auto describe() {
        using namespace rec;
        return record<ConfigEnvironmentInfo>(
            "", "EnvironmentInfo",
            field<SerializablePageSerializer>("qxApplication",
                                              &ConfigEnvironmentInfo::qxApplication, Required),
            field<SerializablePageSerializer>("qxLocale", &ConfigEnvironmentInfo::qxLocale,
                                              Required),
            field<SerializablePageSerializer>("qxOperator", &ConfigEnvironmentInfo::qxOperator,
                                              Required),
            field<ListOf<SerializablePageSerializer>>("qyCaseTypeList",
                                                      &ConfigEnvironmentInfo::qyCaseTypeList));
    }
};

struct Config {
    std::string locale;
    std::string timezone;
    ConfigEnvironmentInfo environmentInfo;
    ZTChannelResponse::RoutingTable routingInfo;
    static constexpr auto describe() {
        using namespace rec;
        return record<Config>("", "Config", field("locale", &Config::locale, Required),
                              field("timezone", &Config::timezone, Required),
                              field("environmentInfo", &Config::environmentInfo, Required),
                              field("routingInfo", &Config::routingInfo, Required));
    }
};

// The flag defaults to true: a missing qyIsSearchActive, or one that is not a string, gives true,
// "TRUE" gives true and "false" gives false.
BootstrapConfiguration::CaseType toCaseType(const PageRef& page) {
    const SerializablePageElement* searchActive = page->get("qyIsSearchActive");
    const std::string* flag = searchActive ? searchActive->string() : nullptr;
    return BootstrapConfiguration::CaseType{!flag || equalsIgnoringASCIICase(*flag, "true"),
                                            page->getString("qyWorkTypeImplementationClassName"),
                                            page->getString("qyWorkTypeName")};
}

}  // namespace

// Fails while nothing has been stored. The returned pointer is a snapshot: a later fetch swaps the
// stored pointer and leaves this object as it was.
std::shared_ptr<const BootstrapConfiguration> ApplicationShellServiceBase::bootstrapConfig() const {
    return checkNotNull(bootstrapConfig_.load());
}

std::shared_ptr<const RoutingInfo> ApplicationShellServiceBase::routingInfo() const {
    auto configuration = bootstrapConfig();
    // The aliasing constructor points at the table inside the configuration but shares ownership
    // of the whole configuration, so the table stays valid after a later store() replaces it.
    return {configuration, &configuration->application.routingInfo};
}

std::optional<ApplicationTask> ApplicationShellServiceBase::openTask(const std::string& url) {
    return urlResolver_->applicationTask(url);
}

std::shared_ptr<const BootstrapConfiguration> ApplicationShellServiceBase::store(
    BootstrapConfiguration configuration) {
    auto stored = std::make_shared<const BootstrapConfiguration>(std::move(configuration));
    bootstrapConfig_.store(stored);
    // Returns the object just built instead of reading the atomic again, so a caller gets its own
    // result even if another fetch stores in between.
    return stored;
}

BootstrapConfiguration ApplicationShellServiceAurivo::decodeConfig(const std::string& configJson) {
    const Config config = decodeJson<Config, UnstringifyOf<Codec<Config>>>(parseJson(configJson));
    const ConfigEnvironmentInfo& environment = config.environmentInfo;

    BootstrapConfiguration::Application application;
    for (const PageRef& caseType : environment.qyCaseTypeList)
        application.caseTypeList.push_back(toCaseType(caseType));
    application.accessGroup = environment.qxOperator->getString("qyAccessGroup");
    application.label = environment.qxApplication->getString("qyLabel");
    application.name = environment.qxApplication->getString("qyRuleName");
    // Only these two members are taken over, so portalName keeps its default in platform mode.
    application.routingInfo.routesMeta = config.routingInfo.routesMeta;
    application.routingInfo.routes = config.routingInfo.routes;

    BootstrapConfiguration::User user;
    user.identifier = environment.qxOperator->getString("qyUserIdentifier");
    user.imageInsKey = environment.qxOperator->getString("qyImageInsKey");
    user.locale = config.locale;
    user.name = environment.qxOperator->getString("qyUserName");
    user.timezone = config.timezone;
    user.workGroup = environment.qxOperator->getString("qyWorkGroup");
    return BootstrapConfiguration{std::move(application), std::move(user)};
}

Task<std::shared_ptr<const BootstrapConfiguration>>
ApplicationShellServiceAurivo::fetchBootstrapConfig() {
    // The coroutine is static and takes the owning pointer by value, so its frame keeps the
    // service alive across the await even if the caller lets go of it. shared_from_this() requires
    // that a shared_ptr already owns the service.
    return fetch(shared_from_this());
}

Task<std::shared_ptr<const BootstrapConfiguration>> ApplicationShellServiceAurivo::fetch(
    std::shared_ptr<ApplicationShellServiceAurivo> self) {
    const auto response =
        co_await self->storage_->singlePageData("D_qxBootstrapConfig", std::nullopt);
    // A failed response raises in checkSuccess() and undecodable text in decodeConfig(), both
    // before store() runs, so the previous configuration stays in place.
    co_return self->store(decodeConfig(checkSuccess(response).value->getString("qyConfigJSON")));
}

Task<ApplicationShellConfiguration> ApplicationShellServiceAurivo::initNavigation() {
    return navigation(shared_from_this());
}

Task<ApplicationShellConfiguration> ApplicationShellServiceAurivo::navigation(
    std::shared_ptr<ApplicationShellServiceAurivo> self) {
    const auto response = co_await self->storage_->menu(self->channelId_);
    co_return toNavigationOutcome(checkSuccess(response).value, *self->urlResolver_);
}

// Access group, label, name, case types and work group are not assigned here and keep their
// defaults. The routing table is copied whole because initNavigation() may need its portalName.
BootstrapConfiguration ApplicationShellServiceSkyramp::toBootstrapConfiguration(
    const ZTEnvironmentInfoResponse& info) {
    const auto& operator_ = info.environmentInfo.operator_;
    BootstrapConfiguration::Application application;
    application.routingInfo = info.routingInfo;
    application.themeDefinition = info.theme.definition;
    BootstrapConfiguration::User user;
    user.identifier = operator_.identifier;
    user.imageInsKey = operator_.imageInsKey;
    user.locale = info.locale;
    user.name = operator_.name;
    user.timezone = info.timezone;
    return BootstrapConfiguration{std::move(application), std::move(user)};
}

Task<std::shared_ptr<const BootstrapConfiguration>>
ApplicationShellServiceSkyramp::fetchBootstrapConfig() {
    return fetch(shared_from_this());
}

Task<std::shared_ptr<const BootstrapConfiguration>> ApplicationShellServiceSkyramp::fetch(
    std::shared_ptr<ApplicationShellServiceSkyramp> self) {
    const auto response = co_await self->storage_->environmentInfo(self->portal_);
    co_return self->store(toBootstrapConfiguration(checkSuccess(response).value));
}

Task<ApplicationShellConfiguration> ApplicationShellServiceSkyramp::initNavigation() {
    // The configured portal wins: with "A" configured and "B" stored, "A" is used.
    // bootstrapConfig() is evaluated only when no portal is configured, so only then must a fetch
    // have succeeded first.
    std::optional<std::string> portal =
        portal_ ? portal_ : bootstrapConfig()->application.routingInfo.portalName;
    // This method is not a coroutine, so the exception leaves the call itself; thrown inside
    // navigation() it would surface through the task instead.
    if (!portal)
        throw IllegalArgumentException(
            "Either portal from AppShellConfiguration or envInfo should not be null at this point");
    return navigation(shared_from_this(), std::move(*portal));
}

Task<ApplicationShellConfiguration> ApplicationShellServiceSkyramp::navigation(
    std::shared_ptr<ApplicationShellServiceSkyramp> self, std::string portal) {
    const auto response = co_await self->storage_->portal(std::move(portal));
    co_return toNavigationOutcome(checkSuccess(response).value, *self->urlResolver_);
}

std::shared_ptr<ApplicationShellServiceBase> makeApplicationShellService(
    std::optional<std::string> channelId, std::shared_ptr<const UrlResolver> urlResolver,
    std::shared_ptr<const Storage> storage, bool skyramp, std::optional<std::string> portal) {
    // channelId is ignored in cloud mode and portal in platform mode. make_shared provides the
    // ownership that the services' shared_from_this() calls depend on.
    if (skyramp)
        return std::make_shared<ApplicationShellServiceSkyramp>(
            std::move(urlResolver), std::move(storage), std::move(portal));
    return std::make_shared<ApplicationShellServiceAurivo>(
        std::move(requireNotNull(channelId).value()), std::move(urlResolver), std::move(storage));
}

}  // namespace orvane
