/*
 * Opens a link outside the application on the main thread, either in a mail composer or through
 * the system, and decides through a static check which links belong outside at all. execute()
 * picks a presenter, tries the composer for mailto links and falls back to the system whenever
 * presentMailComposer() returns false. Each path records its outcome in opened_ before it calls
 * finish(), because callers read that flag once the operation has ended. Several callbacks may ask
 * to finish; the base class lets only the first one count.
 */
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

std::optional<URLOrigin> originOf(const std::optional<URL>& url) {
    return url ? URLOrigin::of(*url) : std::nullopt;
}

// Whether the path leads into the application named by the alias: ".../app/<alias>[_]/...".
bool isInsideApplication(const URL& url, const std::string& alias) {
    // Only the first "app" component counts, and the comparison is case-sensitive. With alias
    // "Shop", the paths /app/Shop/x and /app/Shop_/x are inside, while /app/Shop__/x is not, since
    // one underscore at most is dropped.
    const auto components = url.pathComponents();
    auto app = std::find(components.begin(), components.end(), "app");
    if (app == components.end() || std::next(app) == components.end())
        return false;
    std::string name = *std::next(app);
    if (!name.empty() && name.back() == '_')
        name.pop_back();
    return name == alias;
}

}  // namespace

VKTOpenExternalURLOperation::VKTOpenExternalURLOperation(
    const URL& url, const std::shared_ptr<UIViewController>& context)
    : url_(removingActionQueryItems(url)), context_(context) {
    // Keeps operations that carry this same condition, on whatever queue, from presenting over
    // each other.
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
}

VKTOpenExternalURLOperation::~VKTOpenExternalURLOperation() {
    // The composer's observation belongs to the main thread; the queue may release us anywhere.
    releaseOnMainThread(std::move(composerObservation_));
}

void VKTOpenExternalURLOperation::execute() {
    auto operation = openSelf();
    // The closure owns the operation, so it survives until the main queue gets to it. The
    // presenter is looked up only then, because the context may have gone in the meantime.
    DispatchQueue::main()->async([operation] {
        auto presenter = operation->context_.lock();
        if (!presenter)
            presenter = keyWindowTopController();
        // Without a presenter nothing is opened, not even a link that the system could take;
        // opened_ stays false.
        if (!presenter) {
            operation->finish();
            return;
        }
        const bool mail = equalsIgnoringASCIICase(operation->url_.scheme().value_or(""), "mailto");
        if (mail && operation->presentMailComposer(presenter))
            return;
        operation->openWithSystem();
    });
}

// Returns false when no composer came up, which sends the caller to the system instead. Returning
// true means that the composer's end will finish the operation.
bool VKTOpenExternalURLOperation::presentMailComposer(
    const std::shared_ptr<UIViewController>& presenter) {
    if (!allowsMailComposer_ || !MFMailComposeViewController::canSendMail())
        return false;
    auto message = MFMailComposeViewController::Message::fromMailtoURL(url_);
    if (!message)
        return false;
    auto composer = std::make_shared<MFMailComposeViewController>(*message);
    VKTLogInfo(description(), "Presenting mail composer.");
    composer->setMailComposeDelegate(
        std::static_pointer_cast<MFMailComposeViewControllerDelegate>(openSelf()));
    presenter->present(composer, true);
    // The platform refuses to present on a controller that already presents one.
    if (!composer->presentingViewController())
        return false;
    // Set as soon as the composer is showing, so a draft that the user abandons still counts as
    // opened.
    opened_ = true;
    // The operation owns the observation, so a strong capture here would form a cycle and keep it
    // alive.
    std::weak_ptr<VKTOpenExternalURLOperation> weakSelf = openSelf();
    std::weak_ptr<MFMailComposeViewController> weakComposer = composer;
    composerObservation_ = composer->observe(
        UIViewController::ObservedKey::presentingViewController, [weakSelf, weakComposer] {
            auto operation = weakSelf.lock();
            auto composer = weakComposer.lock();
            if (operation && (!composer || !composer->presentingViewController()))
                operation->finish();
        });
    return true;
}

void VKTOpenExternalURLOperation::openWithSystem() {
    auto operation = openSelf();
    // The handler's strong capture keeps the operation alive until the system answers. A refusal
    // shows only in opened_, not as an error.
    UIApplication::shared()->open(url_, {}, [operation](bool success) {
        VKTLogInfo(operation->description(), [&] {
            return "Opening '" + operation->url_.scheme().value_or("") + "' resource " +
                   (success ? "succeeded" : "failed") + ".";
        });
        operation->opened_ = success;
        operation->finish();
    });
}

void VKTOpenExternalURLOperation::mailComposeControllerDidFinish(
    MFMailComposeViewController& controller, Result /*result*/, const ErrorPtr& error) {
    VKTLogInfo(description(), [&] {
        return "Mail composer finished with error: " +
               (error ? error->localizedDescription() : std::string("nil"));
    });
    auto operation = openSelf();
    // Finishing waits for the dismissal to complete, so an operation excluded by the shared
    // condition does not start while the composer is still on screen. The error is logged and not
    // passed on.
    controller.dismiss(true, [operation] { operation->finish(); });
}

bool VKTOpenExternalURLOperation::canOpen(const URL& url, const VKTVeltra& config) {
    // The application is its server's origin: another scheme or port of the same host is
    // another site's.
    const auto origin = originOf(url);
    if (VKTVeltra::shared()->skyrampMode()) {
        const auto runtime = originOf(config.runtimeURL());
        // In this mode origins alone decide and the path is ignored. A missing origin on just one
        // side counts as outside; missing on both sides counts as inside.
        if (!origin)
            return runtime.has_value();
        if (!runtime)
            return true;
        return *origin != *runtime;
    }
    const auto server = originOf(config.serverURL());
    // Exactly one side having an origin means they cannot match. When neither has one, the alias
    // check below decides.
    if (origin.has_value() != server.has_value())
        return true;
    if (origin && *origin != *server)
        return true;
    const auto alias = config.applicationAlias();
    // Without an alias, the whole server origin counts as the application.
    if (!alias)
        return false;
    return !isInsideApplication(url, *alias);
}
