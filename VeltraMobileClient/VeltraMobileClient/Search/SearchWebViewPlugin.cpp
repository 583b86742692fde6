/*
 * Lets a web page open the native search and turns the outcome into the settling of one script
 * promise. `show` stores the promise and presents a search controller, whose events come back
 * through a private listener. A selection takes the stored promise, builds the payload and
 * resolves once the controller is dismissed, while a dismissal that still finds a promise stored
 * rejects it as cancelled. The stored promise is thus the one marker of a search in progress.
 * Separately, the page's recent items are handed to the shared index coordinator on its queue.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchWebViewPlugin.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchAppPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSExport.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginContext.h"

// Takes both the choice and the dismissal in one object, so the plug-in's handlers for them can
// stay private.
class SearchWebViewPlugin::Listener final : public SearchViewControllerDelegate,
                                            public SearchControllerDelegate {
  public:
    explicit Listener(SearchWebViewPlugin& owner) : owner_(owner) {}
    void searchViewControllerDidSelect(SearchViewController&,
                                       const std::shared_ptr<SearchResult>& result) override {
        owner_.didSelect(result);
    }
    void didDismissSearchController(SearchController&) override { owner_.didDismiss(); }

  private:
    SearchWebViewPlugin& owner_;
};

SearchWebViewPlugin::SearchWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)), listener_(std::make_shared<Listener>(*this)) {}

SearchWebViewPlugin::~SearchWebViewPlugin() = default;

const VKTJSExport& SearchWebViewPlugin::exportTable() {
    static const VKTJSExport table = VKTJSExport::of<SearchWebViewPlugin>("search")
                                         .protocol("SearchWebViewPluginExport")
                                         .method<&SearchWebViewPlugin::show>("show:promise:")
                                         .property("recentlyOpened", "T@\"VKTJSValue\",&,N",
                                                   &SearchWebViewPlugin::recentlyOpened,
                                                   &SearchWebViewPlugin::setRecentlyOpened);
    return table;
}

void SearchWebViewPlugin::show(const VKTJSValue& options, std::shared_ptr<VKTJSPromise> promise) {
    // A stored promise means a search is pending: the newcomer's promise is rejected and the first
    // search keeps its own.
    if (promise_) {
        promise->reject(VKTJSError("Error", inUseMessage));
        return;
    }
    promise_ = std::move(promise);
    PropertyList::Dictionary optionsList;
    // Options that are no dictionary, a string for example, leave the list empty and the search
    // still opens.
    if (options.isDictionary()) {
        auto list = propertyListFromJSON(VKTJSValueToJSON(options));
        if (auto* dictionary = list.dictionaryValue())
            optionsList = *dictionary;
    }
    searchController_ = GlobalSearchController::make(
        SearchPreferences::make(optionsList, SearchAppPlugin::currentConfiguration()), listener_);
    searchController_->setHidesNavigationBarDuringPresentation(false);
    searchController_->setDelegate(listener_);
    // Without a screen to show it on, the promise stays pending.
    if (auto parent = context()->parentViewController())
        parent->present(searchController_, true);
}

void SearchWebViewPlugin::didSelect(const std::shared_ptr<SearchResult>& result) {
    // The promise leaves at once, so a dismissal heard before ours completes cannot cancel it.
    auto promise = std::move(promise_);
    promise_.reset();
    // Built before the dismissal starts, so the later settling needs neither the result nor the
    // indices.
    auto payload = searchChoicePayload(*result);
    auto settle = [promise = std::move(promise), payload = std::move(payload)] {
        if (promise)
            promise->resolve(payload);
    };
    if (!searchController_) {
        settle();
        return;
    }
    searchController_->dismiss(true, std::move(settle));
}

void SearchWebViewPlugin::didDismiss() {
    // After a choice the promise has already been moved out, so the dismissal that follows it ends
    // here; a dismissal without a choice goes on to the rejection.
    if (!promise_)
        return;
    auto promise = std::move(promise_);
    promise_.reset();
    promise->reject(VKTJSCancelledError("CancelledError", cancelledMessage));
}

void SearchWebViewPlugin::setRecentlyOpened(const VKTJSValue& value) {
    // Kept before any check, so the getter returns what the page set even when the steps below
    // turn it down.
    recentlyOpened_ = value;
    if (!value.isArray())
        return;
    boost::json::array objects;
    for (const auto& element : value.arrayValue()) {
        // Other elements are dropped one by one: of an array with a dictionary, a number and a
        // dictionary, two objects go on.
        if (element.isDictionary())
            objects.push_back(VKTJSValueToJSON(element));
    }
    auto items = SearchWorkItem::listFromJSON(objects);
    if (!items) {
        VKTLogError(*this, [&] {
            return "Search recentlyOpened casting error: " + items.error()->localizedDescription();
        });
        return;
    }
    // Without this the recents index would have its present items replaced by an empty list.
    if (items.value().empty())
        return;
    auto& coordinator = *SearchIndexCoordinator::shared();
    // The call waits for the block, which is why the block may capture `items` by reference.
    coordinator.queue()->sync([&] {
        for (const auto& index : coordinator.indices()) {
            if (auto recents = std::dynamic_pointer_cast<RecentsSearchIndex>(index)) {
                recents->replace(items.value());
                // Leaves the block, not just the loop: the first recents index takes the items and
                // later ones are not visited.
                return;
            }
        }
    });
}

VKTJSValue searchChoicePayload(const SearchResult& result) {
    std::optional<PropertyList> item;
    auto& coordinator = *SearchIndexCoordinator::shared();
    coordinator.queue()->sync([&] {
        for (const auto& index : coordinator.indices()) {
            // The assignment is also the test: the first index that returns user info ends the
            // search, and `item` stays empty when none does.
            if ((item = index->userInfo(result)))
                return;
        }
    });
    VKTJSValue::Dictionary payload;
    payload["item"] = item ? VKTJSValue::fromPage(*item) : VKTJSValue::null();
    payload["category"] = result.category
                              ? VKTJSValue::fromPage(PropertyList(result.category->userInfo))
                              : VKTJSValue::null();
    return VKTJSValue(std::move(payload));
}
