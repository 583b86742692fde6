#include "HaldenCCProcessing/Sources/HaldenCCProcessingAppPlugin.h"

#include "HaldenCCProcessing/Sources/BluetoothChecker.h"
#include "HaldenCCProcessing/Sources/HaldenCCProcessingWebViewPlugin.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/TavrixLogRelay.h"
#include "Platform/Foundation/FileHandle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

VKT_REGISTER_APPLICATION_PLUGIN(HaldenCCProcessingAppPlugin,
                                HaldenCCProcessingAppPlugin::registeredName);

namespace {

constexpr const char* launchName = "application(_:didFinishLaunchingWithOptions:)";
constexpr const char* readTavrixLogName = "readTavrixLog()";

}  // namespace

HaldenCCProcessingAppPlugin::HaldenCCProcessingAppPlugin() : objcObject_(ConnectToDevice::make()) {}

HaldenCCProcessingAppPlugin::~HaldenCCProcessingAppPlugin() {
    VKTLogInfo("deinit.. observer is removed.");
    sessionObserver_ = {};
    // Ending the watch first: once the call returns, no chunk is being relayed and none will be.
    if (tavrixLogReadHandle_)
        tavrixLogReadHandle_->setReadabilityHandler(nullptr);
}

bool HaldenCCProcessingAppPlugin::applicationDidFinishLaunching(UIApplication& application,
                                                                const LaunchOptions& options) {
    const bool result = VKTApplicationPlugin::applicationDidFinishLaunching(application, options);
    VKTWebView::registerPluginClass<HaldenCCProcessingWebViewPlugin>();
    LogEnter("", launchName);
    readTavrixLog();
    LogInfo("Inside HaldenCCProcessingAppPlugin-1", launchName);
    LogInfo("Inside HaldenCCProcessingAppPlugin-2", launchName);
    if (!objcObject_->isDeviceConnected()) {
        LogInfo("Inside if condition", launchName);
        objcObject_->deviceInit();
        LogInfo("Inside HaldenCCProcessingAppPlugin-3", launchName);
    }
    BluetoothChecker::make()->checkBluetoothState();
    sessionObserver_ = NotificationCenter::defaultCenter()->addObserver(
        VKTAuthenticationSession::didBecomeInvalidNotification, nullptr,
        [this](const Notification& notification) { handleSessionInvalidation(notification); });
    return result;
}

void HaldenCCProcessingAppPlugin::handleSessionInvalidation(const Notification&) {
    if (objcObject_->isDeviceConnected()) {
        objcObject_->CloseSession();
        objcObject_->deinitializeSDK();
    }
    VKTLogInfo("HaldenCCProcessingAppPlugin", "Received notification: Session became invalid.");
}

void HaldenCCProcessingAppPlugin::readTavrixLog() {
    LogEnter("", readTavrixLogName);
    const auto paths = PaymentDeviceSDK::shared().logFilePaths();
    if (!paths || paths->empty()) {
        LogWarning("No Tavrix log to copy into device logs", readTavrixLogName);
        return;
    }
    const std::string& newest = paths->front();
    LogInfo("Reading Tavrix log from: " + newest, readTavrixLogName);
    if (tavrixLogReadHandle_)
        tavrixLogReadHandle_->setReadabilityHandler(nullptr);
    tavrixLogReadHandle_ = TavrixLogRelay::follow(
        newest,
        std::make_shared<TavrixLogRelay>([](std::string_view line) { logTavrixEntry(line); }));
    LogExit("", readTavrixLogName);
}

void HaldenCCProcessingAppPlugin::logTavrixEntry(std::string_view line) {
    using HaldenCCProcessing_Device::Log;
    auto text = [&] { return TavrixLogRelay::maskingCardNumbers(line); };
    if (line.find("[TRACE]") != std::string_view::npos)
        VKTLogVerbose(Log::TAVRIX_TAG, text);
    else if (line.find("[WARN ]") != std::string_view::npos)
        VKTLogWarning(Log::TAVRIX_TAG, text);
    else if (line.find("[INFO ]") != std::string_view::npos)
        VKTLogInfo(Log::TAVRIX_TAG, text);
    else if (line.find("[ERROR]") != std::string_view::npos)
        VKTLogError(Log::TAVRIX_TAG, text);
    else
        VKTLogDebug(Log::TAVRIX_TAG, text);
}
