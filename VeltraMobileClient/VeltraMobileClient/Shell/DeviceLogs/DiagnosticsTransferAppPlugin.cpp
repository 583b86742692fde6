/*
 * Decides when the log check may run and for which user, then leaves the exchange itself to
 * DiagnosticsTransferSender. Launch, return to the foreground and a configuration change all meet
 * in checkForLogRequest, which filters on the current configuration and queues transfer on the
 * main queue. The transfer then looks at the server, the stored session and the user at the moment
 * it runs, and gives up silently when one of them rules the check out.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/DeviceLogs/DiagnosticsTransferAppPlugin.h"

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/DeviceLogs/DiagnosticsTransferSender.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

VKT_REGISTER_APPLICATION_PLUGIN(DiagnosticsTransferAppPlugin, "DiagnosticsTransferAppPlugin");

DiagnosticsTransferAppPlugin::DiagnosticsTransferAppPlugin()
    : DiagnosticsTransferAppPlugin(Dependencies{}) {}

DiagnosticsTransferAppPlugin::DiagnosticsTransferAppPlugin(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
    // Only the dependencies left empty are filled in, so a caller can replace some and keep the
    // defaults for the rest. This has to come before the configuration is read and the observer is
    // added, since both use the filled values.
    auto& d = dependencies_;
    if (!d.configurationManager)
        d.configurationManager = VKAConfigurationManager::defaultManager();
    if (!d.notificationCenter)
        d.notificationCenter = NotificationCenter::defaultCenter();
    if (!d.session)
        d.session = VKTAuthenticationSession::defaultSession();
    if (!d.httpSession)
        d.httpSession = VKTHTTPSession::shared();
    if (!d.veltra)
        d.veltra = VKTVeltra::shared();
    if (!d.diagnostics)
        d.diagnostics = VKTDiagnostics::shared();
    if (!d.lastKnownUser)
        d.lastKnownUser = [] { return lastKnownUserToken(); };
    // The starting configuration is only stored. A check cannot start here, because
    // checkForLogRequest calls shared_from_this, which needs a shared_ptr that already owns the
    // object.
    currentConfiguration_ = d.configurationManager->configuration();
    // The plug-in lives as long as the process; the token ends the observation with it.
    observer_ = d.notificationCenter->addObserver(
        VKAConfigurationManager::didChangeConfigurationNotification, nullptr,
        [this](const Notification&) { onConfigurationChanged(); });
}

UIApplicationDelegateMethods DiagnosticsTransferAppPlugin::implementedMethods() const {
    return {UIApplicationDelegateMethod::didFinishLaunching,
            UIApplicationDelegateMethod::willEnterForeground};
}

bool DiagnosticsTransferAppPlugin::applicationDidFinishLaunching(UIApplication& application,
                                                                 const LaunchOptions& options) {
    checkForLogRequest();
    return VKTApplicationPlugin::applicationDidFinishLaunching(application, options);
}

void DiagnosticsTransferAppPlugin::applicationWillEnterForeground(UIApplication& application) {
    VKTApplicationPlugin::applicationWillEnterForeground(application);
    checkForLogRequest();
}

void DiagnosticsTransferAppPlugin::onConfigurationChanged() {
    // The stored configuration is replaced first, because the check below judges the mode by it.
    currentConfiguration_ = dependencies_.configurationManager->configuration();
    checkForLogRequest();
}

void DiagnosticsTransferAppPlugin::checkForLogRequest() {
    if (!currentConfiguration_ || currentConfiguration_->skyramp()->enabled)
        return;
    // A weak reference lets the plug-in go away while the block is queued; the block then does
    // nothing.
    const std::weak_ptr<DiagnosticsTransferAppPlugin> weakSelf =
        std::static_pointer_cast<DiagnosticsTransferAppPlugin>(shared_from_this());
    DispatchQueue::main()->async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->transfer();
    });
}

void DiagnosticsTransferAppPlugin::transfer() {
    const auto& d = dependencies_;
    // A configuration that names no server leaves nobody to ask, nor a server to compare the
    // stored session's with.
    if (!d.veltra->serverURL())
        return;
    // A session kept from a run against another server names no user of this one; the root
    // sets it aside and forgets that server's last user.
    const auto stored = d.session->configuration();
    // The comparison needs both a stored session configuration and an authentication section in
    // the current one. When either is absent, nothing contradicts the session and the check goes
    // on.
    if (stored && currentConfiguration_ && currentConfiguration_->authentication() &&
        isOfAnotherServer(*stored, *currentConfiguration_->authentication()))
        return;
    // The "sub" claim of the session wins. The last known user is consulted only when there are no
    // claims or they hold no such value.
    std::optional<std::string> user;
    if (const auto claims = d.session->claims())
        user = claims->value<std::string>(VKTAuthenticationClaims::Key::sub);
    if (!user)
        user = d.lastKnownUser();
    if (!user)
        return;
    // The session's secrets travel with the request so that they can be masked in the log text
    // before it is uploaded.
    auto secrets = d.session->secrets();
    auto sender = DiagnosticsTransferSender::make(d.httpSession, d.veltra, d.diagnostics);
    // The local sender may go out of scope at once, since its pending callbacks hold it. The
    // completion captures nothing of the plug-in.
    sender->transferLogs(*user, std::move(secrets), [](ErrorPtr error) {
        if (error)
            VKTLogError(className, [&] {
                return "Diagnostics transfer failed: " + error->localizedDescription();
            });
        else
            VKTLogDebug(className, "Diagnostics transfer completed.");
    });
}
