#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationViewPresenter.h"

#include <any>
#include <optional>
#include <string>

#include "Orvane/Application/Facade/OrvaneApplication.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachments.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

namespace {

// A user-info value as text: a string, or an optional string that holds one.
std::optional<std::string> text(const UserInfo& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    if (const auto* value = std::any_cast<std::string>(&found->second))
        return *value;
    if (const auto* value = std::any_cast<std::optional<std::string>>(&found->second))
        return *value;
    if (const auto* value = std::any_cast<const char*>(&found->second); value && *value)
        return std::string(*value);
    return std::nullopt;
}

}  // namespace

std::shared_ptr<NavigationViewPresenter> NavigationViewPresenter::make(
    const std::shared_ptr<OrvaneLayout>& layout) {
    auto presenter = std::make_shared<NavigationViewPresenter>(layout);
    std::weak_ptr<NavigationViewPresenter> weak = presenter;
    presenter->actionObservation_ = NotificationCenter::defaultCenter()->addObserver(
        OrvaneNotification::didReceiveActionNotification, nullptr,
        [weak](const Notification& notification) {
            if (auto self = weak.lock())
                self->didReceiveActionNotification(notification);
        });
    return presenter;
}

NavigationViewPresenter::NavigationViewPresenter(const std::shared_ptr<OrvaneLayout>& layout)
    : layout_(layout), operationQueue_(VKTOperationQueue::make()) {}

const std::shared_ptr<ErrorViewPresenter>& NavigationViewPresenter::errorViewPresenter() {
    veltra::checkOnMainThread();
    if (!errorViewPresenter_) {
        std::shared_ptr<OrvaneErrorPresenting> context = layout_.lock();
        errorViewPresenter_ = ErrorViewPresenter::make(context);
    }
    return errorViewPresenter_;
}

void NavigationViewPresenter::render(const orvane::ApplicationShellState& state) {
    veltra::checkOnMainThread();
    if (!state)
        return;
    std::weak_ptr<NavigationViewPresenter> weak = weak_from_this();
    state->subscribeError([weak](const std::optional<OrvaneOrvaneError>& error) {
        auto self = weak.lock();
        if (!self || !error)
            return;
        VKTLogError(
            [&] { return "Error while rendering NavigationViewPresenter: " + error->toString(); });
        self->errorViewPresenter()->present(*error);
    });
    auto ready = std::dynamic_pointer_cast<OrvaneApplicationShellModelReady>(state);
    if (!ready)
        return;
    if (!initialized_) {
        if (auto layout = layout_.lock())
            layout->initialize(ready->items());
        replayPendingPush();
        initialized_ = true;
    }
    ready->subscribeSelectedItemId([weak](const OrvaneNavigationItemId& id) {
        DispatchQueue::main()->async([weak, id] {
            auto self = weak.lock();
            auto layout = self ? self->layout_.lock() : nullptr;
            if (layout)
                layout->selectItem(id);
        });
    });
}

void NavigationViewPresenter::apply(const OrvaneApplicationShellEffect& effect) {
    veltra::checkOnMainThread();
    if (std::holds_alternative<OrvaneApplicationShellEffectLogoutAlertDialog>(effect)) {
        // The root view controller reacts to the ended session; nothing is asked.
        VKTAuthenticationSession::defaultSession()->invalidate(nullptr, nullptr);
    } else if (const auto* sheet =
                   std::get_if<OrvaneApplicationShellEffectCreateCaseActionSheet>(&effect)) {
        showCreateCaseSheet(*sheet);
    }
}

void NavigationViewPresenter::showCreateCaseSheet(
    const OrvaneApplicationShellEffectCreateCaseActionSheet& sheet) {
    auto layout = layout_.lock();
    if (!layout)
        return;
    auto title = VKTLocalizedString(sheet.items.empty() ? "No case types defined" : "Create new");
    auto alert = layout->createAlertOperation(std::move(title), std::nullopt,
                                              UIAlertController::Style::actionSheet);
    std::weak_ptr<NavigationViewPresenter> weak = weak_from_this();
    for (const auto& item : sheet.items) {
        alert->addAction(item.label, UIAlertAction::Style::defaultStyle,
                         [weak, className = item.className, flowType = item.flowType](auto&&...) {
                             if (auto self = weak.lock())
                                 self->createCase(className, flowType);
                         });
    }
    alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel);
    operationQueue_->addOperation(alert);
}

void NavigationViewPresenter::didReceiveActionNotification(const Notification& notification) {
    const auto& info = notification.userInfo;
    const auto action = text(info, OrvaneNotification::actionNameKey);
    auto self = shared_from_this();
    auto main = DispatchQueue::main();
    if (action == OrvaneNotification::createAction) {
        auto className = text(info, OrvaneNotification::classNameKey);
        auto flowType = text(info, OrvaneNotification::flowTypeKey);
        if (!className || !flowType) {
            VKTLogError("Creating work failed: The expected Case ID value is invalid.");
            return;
        }
        main->async([self, className = *className, flowType = *flowType] {
            self->createCase(className, flowType);
        });
    } else if (action == OrvaneNotification::openAssignmentAction ||
               action == OrvaneNotification::openCaseAction) {
        auto insHandle = text(info, OrvaneNotification::insHandleKey);
        if (!insHandle) {
            VKTLogError(
                "Opening case/assignment failed: The expected InsHandle/ActionName value is "
                "invalid.");
            return;
        }
        main->async([self, insHandle = *insHandle, actionName = *action,
                     caseId = text(info, OrvaneNotification::caseIdKey)] {
            self->openCase(insHandle, actionName, caseId);
        });
    } else if (action == OrvaneNotification::downloadAttachmentAction ||
               action == OrvaneNotification::cancelDownloadAttachmentAction) {
        const bool download = action == OrvaneNotification::downloadAttachmentAction;
        auto attachmentId = text(info, OrvaneNotification::attachmentKey);
        if (!attachmentId) {
            VKTLogError(download ? "Downloading attachment failed: The expected Attachment ID "
                                   "value is invalid."
                                 : "Canceling download attachment failed: The expected "
                                   "Attachment ID value is invalid.");
            return;
        }
        std::weak_ptr<NavigationViewPresenter> weak = self;
        main->async([weak, download, attachmentId = *attachmentId] {
            auto presenter = weak.lock();
            if (!presenter)
                return;
            if (download)
                WebAttachments::shared()->download(
                    attachmentId,
                    [presenter](const std::string& id, auto callback) {
                        presenter->downloadAttachment(id, std::move(callback));
                    },
                    [weak](const std::string& url) {
                        auto shell = weak.lock();
                        auto layout = shell ? shell->layout() : nullptr;
                        const auto& presenter = layout ? layout->layoutPresenter() : nullptr;
                        return presenter && presenter->orvane() &&
                               presenter->orvane()->tryOpen(url);
                    });
            else
                presenter->cancelDownloadAttachment(attachmentId);
        });
    } else {
        VKTLogError(unexpectedActionMessage);
    }
}

void NavigationViewPresenter::replayPendingPush() {
    auto manager = VKTApplicationPluginManager::sharedIfCreated();
    auto plugin = manager ? manager->plugin<NotificationsApplicationPlugin>() : nullptr;
    if (!plugin)
        return;
    for (const auto& handler : plugin->notificationHandlers()) {
        if (auto shell = std::dynamic_pointer_cast<OrvaneNotificationHandler>(handler)) {
            if (const auto& response = shell->cachedResponse())
                shell->handleCachedResponse(*response);
            return;
        }
    }
}
