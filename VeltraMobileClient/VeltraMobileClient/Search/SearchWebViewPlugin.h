#pragma once
// The page plug-in "search" (window.vkt.plugins.search): `show` presents the global search over
// the page and settles with the user's choice; `recentlyOpened` lists the page's recent items in
// the search's history. At most one search is pending. Main thread.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class GlobalSearchController;
class SearchResult;
class VKTJSPromise;

class SearchWebViewPlugin : public VKTWebViewPlugin {
  public:
    static constexpr const char* inUseMessage = "Search control already in use.";
    static constexpr const char* cancelledMessage = "User cancelled the operation.";

    explicit SearchWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~SearchWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    // Options: "categories" (ids, in order) and "defaultCategory" (an id).
    void show(const VKTJSValue& options, std::shared_ptr<VKTJSPromise> promise);

    VKTJSValue recentlyOpened() const { return recentlyOpened_; }
    // A non-empty array of items replaces the recents index's items; anything else is only kept.
    void setRecentlyOpened(const VKTJSValue& value);

    const std::shared_ptr<GlobalSearchController>& searchController() const {
        return searchController_;
    }

  private:
    class Listener;
    void didSelect(const std::shared_ptr<SearchResult>& result);
    void didDismiss();

    VKTJSValue recentlyOpened_ = VKTJSValue(VKTJSValue::Array{});
    std::shared_ptr<GlobalSearchController> searchController_;
    std::shared_ptr<VKTJSPromise> promise_;
    std::shared_ptr<Listener> listener_;
};

// What a choice sends to the page: "item", the index's user info of the result (null when no
// index knows it), and "category", the user info of its category.
VKTJSValue searchChoicePayload(const SearchResult& result);
