// Portal pages and the mobile channel answered from the store: a page from its view rule
// ("RULE-UI-VIEW", class and name), the channel from its own item. Neither synchronises.

#include "Orvane/Model/SerializationException.h"
#include "Orvane/OfflineAPI/OfflineFailures.h"
#include "Orvane/OfflineAPI/Paths/Forwarding.h"
#include "Orvane/OfflineAPI/Paths/NZTIOPaths.h"
#include "Orvane/Utils/TextUtils.h"

namespace orvane {

namespace {

using PageResponse = Response<ZTCaseResponse, HeadersContainer::Empty>;
using ChannelResult = Response<ZTChannelResponse, HeadersContainer::Empty>;

constexpr const char* kChannelItemType = "RUDU-REDIZIV-ODAVIV";

// A stored rule's member that holds JSON text, parsed; "{}" when absent. Malformed text is a
// serialisation error; JSON of another shape an invalid argument.
JsonObject embeddedObject(const JsonObject& rule, std::string_view key) {
    const JsonElement* member = rule.find(key);
    if (!member)
        return {};
    if (!member->isString())
        throw IllegalArgumentException("\"" + std::string(key) + "\" of the view rule is no text");
    JsonElement parsed = parseJson(member->asString());
    if (!parsed.isObject())
        throw IllegalArgumentException("\"" + std::string(key) +
                                       "\" of the view rule is no object");
    return parsed.asObject();
}

ZTCaseResponse pageResponse(const std::string& pageClass, const std::string& pageName,
                            const std::string& content) {
    JsonElement rule = parseJson(content);
    if (!rule.isObject())
        throw IllegalArgumentException("The view rule is no object");
    JsonObject view = embeddedObject(rule.asObject(), "qxViewMetadata");
    view.insertOrAssign("qyPortal", JsonElement::fromString(pageClass));

    OrderedSet<std::string> components;
    JsonObject dependencies = embeddedObject(rule.asObject(), "qxDependencies");
    if (const JsonElement* listed = dependencies.find("components")) {
        if (!listed->isArray())
            throw IllegalArgumentException("The view rule's components are no array");
        for (const JsonElement& component : listed->asArray()) {
            if (component.isNull())
                continue;
            if (!component.isLiteral())
                throw IllegalArgumentException("A component of the view rule is no text");
            components.insert(component.literalContent());
        }
    }
    components.insert("View");

    Resources resources;
    resources.views.append(pageName, JsonElement(std::move(view)));
    ZTCaseResponse response;
    response.data.dataPages.append(
        "qyPortal",
        SerializablePage::make(SerializablePage::Map{{"classID", StringPrimitive(pageClass)}}));
    response.uiResources = UIResources::withEmptyContext(
        std::move(resources), std::move(components),
        ViewReference{ViewReferenceConfig{pageName, "qyPortal", "view"}, "reference"});
    return response;
}

Task<PageResponse> readStoredPage(NZTIOContext io, std::string pageName,
                                  std::shared_ptr<const ZTPageRequest> parameters,
                                  NZTIOEmptyHeaders headers) {
    const std::optional<std::string> pageClass =
        parameters ? parameters->pageClass() : std::nullopt;
    if (!pageClass) {
        io->logger->warn(
            "Unsupported GET pages(" + pageName + "), where pageClass is not specified", nullptr);
        auto fallback = executeFallback(io, false, [pageName, headers](auto zt) {
            return zt->pages()->id(pageName)->get(std::make_shared<const ZTPageRequest>(), headers);
        });
        co_return co_await std::move(fallback);
    }
    const std::string rule = "with Id \"" + pageName + "\" and Class \"" + *pageClass + "\"";
    try {
        auto result = co_await io->bridge->awaitItems("RULE-UI-VIEW",
                                                      uppercaseRoot(*pageClass + "!" + pageName));
        if (auto failure = result.failure()) {
            const std::string message =
                "Unable to get View rule " + rule + ": " + failure->message();
            io->logger->error(message, nullptr);
            co_return ruleFetchFailure(message, failure);
        }
        const auto& items = result.success()->value;
        if (items.empty()) {
            const std::string message = "Unable to find View rule " + rule;
            io->logger->warn(message, nullptr);
            co_return ruleNotFoundFailure(message);
        }
        if (!items.front().content) {
            const std::string message = "View rule " + rule + " has no content";
            io->logger->error(message, nullptr);
            co_return ruleFetchFailure(message);
        }
        co_return Success(pageResponse(*pageClass, pageName, *items.front().content));
    } catch (const SerializationException&) {
        const std::string message = "Unable to transform View rule " + rule;
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
}

Task<ChannelResult> readStoredChannel(NZTIOContext io, std::string channelId) {
    try {
        auto result = co_await io->bridge->awaitItems(kChannelItemType, channelId);
        if (auto failure = result.failure()) {
            const std::string message =
                "Unable to get Channel rule with Id " + channelId + ": " + failure->message();
            io->logger->error(message, nullptr);
            co_return ruleFetchFailure(message, failure);
        }
        const auto& items = result.success()->value;
        if (items.empty() || !items.front().content) {
            const std::string message =
                "Unable to find Channel data for channel with Id " + channelId;
            io->logger->error(message, nullptr);
            co_return ruleNotFoundFailure(message);
        }
        co_return Success(decodeJson<ZTChannelResponse>(*items.front().content));
    } catch (const SerializationException&) {
        const std::string message = "Unable to read Channel rule with Id " + channelId;
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
}

}  // namespace

class NZTIOPage final : public ZTPage {
  public:
    NZTIOPage(NZTIOContext io, std::string pageName)
        : io_(std::move(io)), pageName_(std::move(pageName)) {}
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> get(
        std::shared_ptr<const ZTPageRequest> parameters, NZTIOEmptyHeaders headers) const override {
        return readStoredPage(io_, pageName_, std::move(parameters), std::move(headers));
    }

  private:
    NZTIOContext io_;
    std::string pageName_;
};

class NZTIOPages final : public ZTPages {
  public:
    explicit NZTIOPages(NZTIOContext io) : io_(std::move(io)) {}
    std::shared_ptr<ZTPage> invoke(std::string pageName) const override {
        return std::make_shared<NZTIOPage>(io_, std::move(pageName));
    }

  private:
    NZTIOContext io_;
};

class NZTIOChannel final : public ZTChannel {
  public:
    NZTIOChannel(NZTIOContext io, std::string channelId)
        : io_(std::move(io)), channelId_(std::move(channelId)) {}
    Task<Response<ZTChannelResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters, NZTIOEmptyHeaders) const override {
        return readStoredChannel(io_, channelId_);
    }

  private:
    NZTIOContext io_;
    std::string channelId_;
};

class NZTIOChannels final : public ZTChannels {
  public:
    explicit NZTIOChannels(NZTIOContext io) : io_(std::move(io)) {}
    std::shared_ptr<ZTChannel> invoke(std::string channelId) const override {
        return std::make_shared<NZTIOChannel>(io_, std::move(channelId));
    }

  private:
    NZTIOContext io_;
};

std::shared_ptr<ZTPages> makeNZTIOPages(NZTIOContext io) {
    return std::make_shared<NZTIOPages>(std::move(io));
}
std::shared_ptr<ZTChannels> makeNZTIOChannels(NZTIOContext io) {
    return std::make_shared<NZTIOChannels>(std::move(io));
}

}  // namespace orvane
