#pragma once
// The card-payment plug-in's application plug-in: at launch it registers the page plug-in
// "Halden", relays the reader SDK's own log into the application's log (tag "SDK-TAVRIX"),
// prepares its reader controller when no reader is connected, prints the Bluetooth state, and
// from then on closes the reader session and deinitialises the SDK when the user's session ends.

#include <memory>
#include <string_view>

#include "HaldenCCProcessing/Sources/ConnectToDevice.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

class FileHandle;
struct Notification;

class HaldenCCProcessingAppPlugin : public VKTApplicationPlugin {
  public:
    static constexpr const char* registeredName = "HaldenCCProcessingAppPlugin";

    HaldenCCProcessingAppPlugin();
    ~HaldenCCProcessingAppPlugin() override;

    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;

    void handleSessionInvalidation(const Notification& notification);
    // Starts relaying the newest log file of the SDK from its end. Once, at launch.
    void readTavrixLog();
    // One line of the SDK's log into the application's log, at the level its marker names, with
    // card numbers cut to their last four digits.
    static void logTavrixEntry(std::string_view line);

    const std::shared_ptr<ConnectToDevice>& objcObject() const { return objcObject_; }
    const std::shared_ptr<FileHandle>& tavrixLogReadHandle() const { return tavrixLogReadHandle_; }

    std::string description() const override { return registeredName; }

  private:
    const std::shared_ptr<ConnectToDevice> objcObject_;
    std::shared_ptr<FileHandle> tavrixLogReadHandle_;
    ObservationToken sessionObserver_;
};
