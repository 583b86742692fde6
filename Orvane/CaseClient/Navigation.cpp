#include "Orvane/CaseClient/Navigation.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

using Item = ZTChannelResponse::NavigationItem;

SeedTaskComposed::Mode rootMode(NavigationItemId id) {
    return SeedTaskComposed::Mode{true, id};
}

std::optional<std::string> text(const std::optional<URL>& url) {
    if (!url)
        return std::nullopt;
    return url->absoluteString();
}

SeedTaskComposed channelSeed(const Item& item, NavigationItemId id, const UrlResolver& resolver,
                             bool visible) {
    const auto mode = rootMode(id);
    if (const auto* web = std::get_if<Item::WebView>(&item.kind)) {
        const auto url =
            resolver.semanticUrlForShowView(resolver.appUrl(), web->streamName, web->className);
        if (!url) {
            Logger::companion().error(
                "ZTChannelResponseExt",
                "Could not build semantic URL for web navigation item: " + web->label +
                    ". Most probably server routing table is outdated.");
        }
        return SeedTaskComposed::buildLandingPage(mode, text(url), web->label, std::nullopt,
                                                  std::nullopt, visible);
    }
    if (const auto* mobile = std::get_if<Item::MobileView>(&item.kind)) {
        return SeedTaskComposed::buildLandingPage(mode, std::string(), mobile->label,
                                                  mobile->streamName, mobile->className, visible);
    }
    return SeedTaskComposed::buildSearch(mode, item.label(), visible);
}

const std::string& requiredText(const SerializablePage& page, std::string_view name) {
    return page.getString(name);
}

}  // namespace

ApplicationShellConfiguration toNavigationOutcome(const ZTChannelResponse& channel,
                                                  const UrlResolver& urlResolver) {
    ApplicationShellConfiguration shell;
    std::int32_t position = 0;
    for (const Item& item : channel.primaryNavigationItems) {
        const NavigationItemId id{position++};
        const bool action = std::holds_alternative<Item::Action>(item.kind);
        if (action && item.streamName() == "LogOff") {
            shell.items.emplace_back(NavigationLogOff{id, item.label(), item.image()});
        } else if (action && item.streamName() == "CreateCase") {
            std::vector<CreateCaseItem> entries;
            for (const auto& entry : channel.createCaseItems)
                entries.push_back({entry.label, entry.className, entry.flowType.value_or("")});
            shell.items.emplace_back(
                NavigationCreateCase{id, item.label(), item.image(), std::move(entries)});
        } else {
            SeedTaskComposed seed = channelSeed(item, id, urlResolver, shell.seeds.empty());
            shell.items.emplace_back(
                NavigationView{seed.viewId.navigationId(), item.label(), item.image()});
            shell.seeds.push_back(std::move(seed));
        }
    }
    return shell;
}

ApplicationShellConfiguration toNavigationOutcome(const ZTPortalResponse& portal,
                                                  const UrlResolver& urlResolver) {
    const SerializablePageElement* element = portal.data.get("qyPortal");
    if (!element || !element->page())
        throw IllegalStateException("Missing qyPortal page");
    const SerializablePage& page = **element->page();
    const auto listOf = [&](std::string_view name) -> ListRef {
        const SerializablePageElement* list = page.get(name);
        return list && list->list() ? *list->list() : nullptr;
    };
    const ListRef pages = listOf("qyPrimaryNavPages");
    const ListRef caseTypes = listOf("qyCaseTypesAvailableToCreate");
    const std::size_t pageCount = pages ? pages->size() : 0;
    const bool canCreate = caseTypes && !caseTypes->isEmpty();
    const std::int64_t createAt = !canCreate ? -1 : pageCount == 0 ? 0 : pageCount <= 2 ? 1 : 2;

    ApplicationShellConfiguration shell;
    const auto addCreateCase = [&](std::int32_t id) {
        std::vector<CreateCaseItem> entries;
        for (const auto& type : *caseTypes) {
            if (type && type->page()) {
                const SerializablePage& entry = **type->page();
                entries.push_back({requiredText(entry, "qyLabel"),
                                   requiredText(entry, "qyClassName"), "qyStartCase"});
            }
        }
        shell.items.emplace_back(
            NavigationCreateCase{NavigationItemId{id}, "", "pi pi-plus", std::move(entries)});
    };
    std::int32_t id = 0;
    for (std::size_t i = 0; i < pageCount; ++i) {
        if (createAt == id)
            addCreateCase(id++);
        const PageRef navPage = pages->getPage(i);
        const std::string& label = requiredText(*navPage, "qyLabel");
        const std::string& className = requiredText(*navPage, "qyClassName");
        const std::string& ruleName = requiredText(*navPage, "qyRuleName");
        const auto url =
            urlResolver.semanticUrlForShowView(urlResolver.appUrl(), ruleName, className);
        SeedTaskComposed seed = SeedTaskComposed::buildLandingPage(
            rootMode(NavigationItemId{id}), text(url), label, ruleName, className, true);
        shell.items.emplace_back(NavigationView{seed.viewId.navigationId(), label,
                                                requiredText(*navPage, "qxPageViewIcon")});
        shell.seeds.push_back(std::move(seed));
        ++id;
    }
    if (createAt == static_cast<std::int64_t>(pageCount))
        addCreateCase(static_cast<std::int32_t>(pageCount));
    shell.items.emplace_back(
        NavigationLogOff{NavigationItemId{static_cast<std::int32_t>(shell.items.size())}});
    return shell;
}

}  // namespace orvane
