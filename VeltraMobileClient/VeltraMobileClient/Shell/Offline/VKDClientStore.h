#pragma once
// The offline client store as the client shell drives it: open, synchronise, stop and close it,
// read its last status, and ask the user's consent to the first download. The store announces the
// status and progress of each synchronisation run through two notifications. The shell holds the
// store through this interface; the store itself is installed with setShared().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.h"

class UIViewController;
struct Notification;
class VKTWebResourceHandler;
class VKTWebViewProxy;

enum class VKDClientStoreErrorCode : std::int32_t {
    internalError = 1,
    networkFailure = 2,
    serverFailure = 3,
    clientDatabaseFailure = 4,
    clientParsingFailure = 5,
    alreadyStarted = 6,
    notConfigured = 7,
    authenticationError = 8,
    illegalArgumentsError = 9,
    sessionExpired = 10,
    itemNotFound = 11,
    protocolVersionTooHigh = 12,
    insufficientPermissions = 13,
};

struct VKDClientStoreError {
    VKDClientStoreErrorCode errorCode = VKDClientStoreErrorCode::internalError;
    bool operator==(const VKDClientStoreError&) const = default;
};

enum class VKDClientStoreEvent { started, stopped, succeeded, failed, undefined };
// The case name: "started", "stopped", ...
std::string_view description(VKDClientStoreEvent event);

struct VKDClientStoreStatus {
    VKDClientStoreEvent event = VKDClientStoreEvent::undefined;
    std::optional<VKDClientStoreError> lastError;
    bool operator==(const VKDClientStoreStatus&) const = default;
};

enum class VKDClientStoreProgressPhase { requestOutgoing, responseIncoming, processing };
std::string_view description(VKDClientStoreProgressPhase phase);

struct VKDClientStoreProgress {
    // Percent, 0 to 100.
    double value = 0;
    VKDClientStoreProgressPhase phase = VKDClientStoreProgressPhase::requestOutgoing;
    bool operator==(const VKDClientStoreProgress&) const = default;
};

// Posted by the store on any thread; the user info holds the value under the given key.
struct VKDClientStoreDidUpdateStatusNotification {
    static constexpr const char* name = "VKDClientStoreDidUpdateStatusNotification";
    static constexpr const char* statusKey = "status";  // a VKDClientStoreStatus
    // The notification's status; null when it carries none.
    static const VKDClientStoreStatus* status(const Notification& notification);
};
struct VKDClientStoreDidUpdateProgressNotification {
    static constexpr const char* name = "VKDClientStoreDidUpdateProgressNotification";
    static constexpr const char* progressKey = "progress";  // a VKDClientStoreProgress
    static const VKDClientStoreProgress* progress(const Notification& notification);
};

// Where the store talks to the server.
struct VKDClientStoreNiceConfiguration {
    std::optional<URL> serviceURL;
    // Appended to each of the store's service URLs.
    std::vector<URLQueryItem> additionalQueryItems;
    bool operator==(const VKDClientStoreNiceConfiguration&) const = default;
};

class VKDClientStore {
  public:
    using OpenCompletion = std::function<void(std::optional<VKDClientStoreErrorCode>)>;

    // The store installed for the process; until one is, a store that is never ready and
    // answers every open with notConfigured.
    static std::shared_ptr<VKDClientStore> shared();
    static void setShared(std::shared_ptr<VKDClientStore> store);

    virtual ~VKDClientStore() = default;

    // Null configuration: not configured. The completion runs on the store's thread.
    virtual void open(std::optional<VKDClientStoreNiceConfiguration> configuration,
                      bool isOfflineEnabled, OpenCompletion completion) = 0;
    // A synchronisation run; its outcome arrives as notifications.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    // Whether the store reports itself initialised.
    virtual bool isReady() const = 0;
    virtual VKDClientStoreStatus lastSyncStatus() const = 0;
    // Asks, from `presentationContext`, to accept the first download; true when accepted. The
    // answer may arrive on any thread.
    virtual void askForUserConsent(std::shared_ptr<UIViewController> presentationContext,
                                   std::function<void(bool)> completion) = 0;
};

// Serves the offline web application from the client store.
class VKDClientStoreBasedWebAppProvider {
  public:
    // The provider installed for the process; until one is, one without an entry point whose
    // handler declines every request.
    static std::shared_ptr<VKDClientStoreBasedWebAppProvider> shared();
    static void setShared(std::shared_ptr<VKDClientStoreBasedWebAppProvider> provider);

    virtual ~VKDClientStoreBasedWebAppProvider() = default;
    virtual std::optional<URL> entryPointURL() const = 0;
    virtual std::shared_ptr<VKTWebResourceHandler> webResourceHandler() const = 0;
};
