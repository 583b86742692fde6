#include "FENROCCaptureAppModule/Program/NotificationBanners.h"

#include <chrono>
#include <memory>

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
constexpr CGFloat margin = 8, height = 76, padding = 14;

// The banner lies in the key window, above everything the application put there.
void show(const UNNotification& notification) {
    auto window = UIApplication::shared()->keyWindow();
    if (!window)
        return;
    const auto& content = notification.request.content;
    const CGFloat width = window->bounds().size.width - 2 * margin;
    auto banner = std::make_shared<UIControl>();
    banner->setFrame(CGRect::make(margin, window->safeAreaInsets().top + margin, width, height));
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
    banner->addTarget(
        banner, "answer", UIControlEvent::touchUpInside, [weakBanner, notification](UIControl&) {
            if (auto shown = weakBanner.lock())
                shown->removeFromSuperview();
            auto application = UIApplication::shared();
            if (application->applicationState() == UIApplicationState::background) {
                application->enterForeground();
                application->becomeActive();
            }
            VKTLogInfo(logTag,
                       [&] { return "Notification answered: " + notification.request.identifier; });
            UNUserNotificationCenter::current()->respond(notification,
                                                         UNNotificationDefaultActionIdentifier);
        });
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
