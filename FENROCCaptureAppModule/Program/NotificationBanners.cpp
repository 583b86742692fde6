#include "FENROCCaptureAppModule/Program/NotificationBanners.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace NotificationBanners {
namespace {

constexpr const char* logTag = "Screen";
constexpr auto shownFor = std::chrono::seconds(6);
constexpr CGFloat margin = 8, height = 76, padding = 14, actionHeight = 36, actionGap = 8;

// The buttons of the notification's category that answer at once: a text-input action needs a
// keyboard, which the banner has not.
std::vector<UNNotificationAction> plainActions(const UNNotificationContent& content) {
    std::vector<UNNotificationAction> actions;
    if (content.categoryIdentifier.empty())
        return actions;
    for (const auto& category : UNUserNotificationCenter::current()->notificationCategories()) {
        if (category.identifier != content.categoryIdentifier)
            continue;
        for (const auto& action : category.actions) {
            if (!action.isTextInputAction())
                actions.push_back(action);
        }
    }
    return actions;
}

// A tap on the banner or one of its buttons: the banner goes, the application comes back to the
// foreground when it was in the background, and the notification is answered with the action.
void answer(const std::weak_ptr<UIControl>& weakBanner, const UNNotification& notification,
            const std::string& actionIdentifier) {
    if (auto shown = weakBanner.lock())
        shown->removeFromSuperview();
    auto application = UIApplication::shared();
    if (application->applicationState() == UIApplicationState::background) {
        application->enterForeground();
        application->becomeActive();
    }
    VKTLogInfo(logTag, [&] {
        return "Notification answered: " + notification.request.identifier +
               (actionIdentifier == UNNotificationDefaultActionIdentifier
                    ? std::string()
                    : " with " + actionIdentifier);
    });
    UNUserNotificationCenter::current()->respond(notification, actionIdentifier);
}

// The banner lies in the key window, above everything the application put there.
void show(const UNNotification& notification) {
    auto window = UIApplication::shared()->keyWindow();
    if (!window)
        return;
    const auto& content = notification.request.content;
    const auto actions = plainActions(content);
    const CGFloat width = window->bounds().size.width - 2 * margin;
    const CGFloat bannerHeight = actions.empty() ? height : height + actionHeight + padding - 4;
    auto banner = std::make_shared<UIControl>();
    banner->setFrame(
        CGRect::make(margin, window->safeAreaInsets().top + margin, width, bannerHeight));
    banner->setBackgroundColor(UIColor::white(0.97));
    banner->layer().cornerRadius = 16;
    banner->setAccessibilityIdentifier(bannerIdentifier);
    auto title = UILabel::make();
    title->setFont(UIFont::systemFont(16, UIFontWeight::semibold));
    title->setText(content.title.empty() ? std::string("Notification") : content.title);
    title->setFrame(CGRect::make(padding, 12, width - 2 * padding, 22));
    auto body = UILabel::make();
    body->setFont(UIFont::systemFont(15));
    body->setText(content.body);
    body->setFrame(CGRect::make(padding, 38, width - 2 * padding, 24));
    banner->addSubview(title);
    banner->addSubview(body);

    const std::weak_ptr<UIControl> weakBanner = banner;
    banner->addTarget(banner, "answer", UIControlEvent::touchUpInside,
                      [weakBanner, notification](UIControl&) {
                          answer(weakBanner, notification, UNNotificationDefaultActionIdentifier);
                      });
    const auto count = static_cast<CGFloat>(actions.size());
    const CGFloat actionWidth = (width - 2 * padding - (count - 1) * actionGap) / count;
    for (std::size_t index = 0; index < actions.size(); ++index) {
        const auto& action = actions[index];
        auto button = UIButton::make(
            CGRect::make(padding + static_cast<CGFloat>(index) * (actionWidth + actionGap),
                         height - 4, actionWidth, actionHeight));
        button->setTitle(action.title);
        button->setTitleColor(action.options.contains(UNNotificationActionOption::destructive)
                                  ? UIColor::rgba(0.77, 0.13, 0.12)
                                  : UIColor::rgba(0.1, 0.34, 0.86));
        button->setBackgroundColor(UIColor::white(0.9));
        button->layer().cornerRadius = 10;
        button->setAccessibilityIdentifier(std::string(actionIdentifierPrefix) + action.identifier);
        button->addTarget(button, "answer", UIControlEvent::touchUpInside,
                          [weakBanner, notification, identifier = action.identifier](UIControl&) {
                              answer(weakBanner, notification, identifier);
                          });
        banner->addSubview(button);
    }
    window->addSubview(banner);
    window->bringSubviewToFront(banner);
    VKTLogInfo(logTag, [&] { return "Notification shown: " + notification.request.identifier; });
    DispatchQueue::main()->asyncAfter(shownFor, [weakBanner] {
        if (auto shown = weakBanner.lock())
            shown->removeFromSuperview();
    });
}

}  // namespace

void install() {
    auto center = UNUserNotificationCenter::current();
    center->setPresentationHandler([](const UNNotification& notification, auto options) {
        // In the foreground the application decides; in the background the system shows it.
        const bool inBackground =
            UIApplication::shared()->applicationState() == UIApplicationState::background;
        if (inBackground || options.contains(UNNotificationPresentationOption::alert))
            show(notification);
    });
    center->setDeliversWhenDue(true);
}

}  // namespace NotificationBanners
