#pragma once
// The page's client store, `window.vkt.plugins.clientstore`: items and queries, the queue of
// actions, synchronisation control and settings, two observable properties (`busy`, `lastError`)
// and the events of the store's notifications. Every method settles its promise once, on the main
// thread, with a page error named after the client-store code ("INTERNAL", "NETWORK_FAILURE",
// ...; the page has them as the frozen objects `Error` and `Progress`).

#include <boost/json/object.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

class VKDClientStoreService;
class VKDClientStoreStatus;
struct VKDClientStoreProgress;

class VKDClientStoreWebViewPlugin : public VKTWebViewPlugin {
  public:
    static constexpr const char* jsName = "clientstore";

    explicit VKDClientStoreWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~VKDClientStoreWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    // The frozen "Error" and "Progress" objects.
    std::vector<VKTWebViewPluginScript> customScripts() const override;

    // The page's names of the store's error codes and progress phases.
    static const std::map<int, std::string>& publicErrorNames();
    static const std::map<int, std::string>& publicPhaseNames();
    // "INTERNAL" for a code without a name.
    static std::string publicErrorName(int code);
    // The page's error of a native failure: the name of its client-store code (1 for any other
    // error) and its localised description.
    static VKTJSError pageError(const ErrorPtr& error);

    // Properties.
    VKTJSValue busy() const;
    void setBusy(const VKTJSValue& value);
    VKTJSValue lastError() const;
    void setLastError(const VKTJSValue& value);

    // Items and queries.
    void getItem(const VKTJSValue& type, const VKTJSValue& handle,
                 std::shared_ptr<VKTJSPromise> promise);
    void getItems(const VKTJSValue& items, std::shared_ptr<VKTJSPromise> promise);
    void getItemTypes(std::shared_ptr<VKTJSPromise> promise);
    void getItemsStats(std::shared_ptr<VKTJSPromise> promise);
    void getOfflineStorageCount(std::shared_ptr<VKTJSPromise> promise);
    void writeItems(const VKTJSValue& items, const VKTJSValue& actions,
                    std::shared_ptr<VKTJSPromise> promise);
    void deleteItem(const VKTJSValue& type, const VKTJSValue& handle, const VKTJSValue& actions,
                    std::shared_ptr<VKTJSPromise> promise);
    void clearItems(std::shared_ptr<VKTJSPromise> promise);
    void runQuery(const VKTJSValue& query, const VKTJSValue& args,
                  const VKTJSValue& targetTableName, std::shared_ptr<VKTJSPromise> promise);
    void getCustomTableSizes(const VKTJSValue& tableNames, std::shared_ptr<VKTJSPromise> promise);
    void getItemUrl(const VKTJSValue& type, const VKTJSValue& handle, const VKTJSValue& options,
                    std::shared_ptr<VKTJSPromise> promise);

    // Actions, synchronisation and settings.
    void listActions(const VKTJSValue& getDetails, const VKTJSValue& options,
                     std::shared_ptr<VKTJSPromise> promise);
    void getQueuedActionsCount(const VKTJSValue& options, std::shared_ptr<VKTJSPromise> promise);
    void addAction(const VKTJSValue& metadata, const VKTJSValue& data, const VKTJSValue& options,
                   std::shared_ptr<VKTJSPromise> promise);
    void removeAction(const VKTJSValue& actionId, std::shared_ptr<VKTJSPromise> promise);
    void clearActions(std::shared_ptr<VKTJSPromise> promise);
    void start(std::shared_ptr<VKTJSPromise> promise);
    void stop(std::shared_ptr<VKTJSPromise> promise);
    void getFileForwardingState(std::shared_ptr<VKTJSPromise> promise);
    void setFileForwardingState(const VKTJSValue& state, std::shared_ptr<VKTJSPromise> promise);
    void setReportedTypes(const VKTJSValue& types, std::shared_ptr<VKTJSPromise> promise);
    void setMaxNumberOfActionsPerRequest(const VKTJSValue& value,
                                         std::shared_ptr<VKTJSPromise> promise);
    void getActionUrl(const VKTJSValue& actionId, std::shared_ptr<VKTJSPromise> promise);

  private:
    // Argument errors that reach the page as a parse failure.
    struct ParseError {};

    // Rejects with code 9 ("ILLEGAL_ARGUMENTS") or 1 ("INTERNAL") and a fixed message, on the
    // calling (main) thread.
    static void rejectArguments(const std::shared_ptr<VKTJSPromise>& promise,
                                const std::string& message);
    static void rejectInternal(const std::shared_ptr<VKTJSPromise>& promise,
                               const std::string& message);
    // Moves a completion's settling onto the main queue.
    static void onMain(std::function<void()> settle);

    // The action object with its option flags copied to the top level; throws ParseError.
    static boost::json::object normalizeActionObject(boost::json::object action);
    static VKDClientStoreForwardAction forwardAction(const boost::json::object& action);
    // A batch action for `writeItems`: queued alone or for the item of `type` and `handle`.
    static VKDOfflineStorageActionPtr batchAction(const VKTJSValue& action, const std::string* type,
                                                  const std::string* handle);

    void statusDidUpdate(const VKDClientStoreStatus& status);
    void progressDidUpdate(const VKDClientStoreProgress& progress);
    // Observes a store notification; `handler` runs on the main thread while the plug-in lives.
    template <class Notification, class Handler>
    ObservationToken observe(Handler handler);

    std::shared_ptr<VKDClientStoreService> service_;
    VKTJSValue lastError_;
    VKTJSValue busy_;
    std::vector<ObservationToken> observations_;
};
