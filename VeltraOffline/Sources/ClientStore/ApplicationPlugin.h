#pragma once
// The offline library's application plug-in, "VeltraOffline.ApplicationPlugin": at launch it
// registers the page plug-ins "analytics" and "clientstore", the client store's analytics event
// filter and the feature "qxClientStore"; when the system wakes the application for a background
// URL session of the library ("Synchronization_..." or "FilesUpload_...") it restores the client
// store service and keeps the system's completion handler for the session's owner; when the
// application's data is cleared it removes the library's folders. When the application ends (the
// person quits it), a synchronisation under way is stopped, not failed: its next start continues
// it, and the server hears of no failure. A client store found damaged is told in an alert.

#include <map>
#include <optional>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"

namespace VeltraOffline {

class ApplicationPlugin : public VKTApplicationPlugin {
  public:
    static constexpr const char* registeredName = "VeltraOffline.ApplicationPlugin";
    static constexpr const char* featureName = "qxClientStore";
    static constexpr const char* synchronizationSessionPrefix = "Synchronization_";
    static constexpr const char* filesUploadSessionPrefix = "FilesUpload_";

    // The kind of a background session by its identifier; nothing for another owner's.
    static std::optional<VKDRestoredSessionType> sessionType(const std::string& identifier);

    // Main thread: the stored completion handler of a background session, taken out of the table
    // (an empty handler when there is none). The session's owner calls it once all its events were
    // delivered.
    static CompletionHandler<void()> takeBackgroundSessionCompletionHandler(
        const std::string& identifier);
    static bool hasBackgroundSessionCompletionHandler(const std::string& identifier);

    bool applicationWillFinishLaunching(UIApplication& application,
                                        const LaunchOptions& options) override;
    void applicationHandleEventsForBackgroundURLSession(
        UIApplication& application, const std::string& identifier,
        CompletionHandler<void()> completion) override;
    void applicationWillTerminate(UIApplication& application) override;
    // Removes Documents/com.veltra.VeltraOffline and Library/ClientStore.
    void clearData(CompletionHandler<void()> completion) override;

  private:
    ObservationToken damageObservation_;
};

}  // namespace VeltraOffline
