#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"

namespace {

using OptionalColor = std::optional<UIColor>;

bool isLightColor(const OptionalColor& color) {
    return color && brightness(*color) > 0.5;
}

// The attributes with a default paragraph style when they name none.
TextAttributes withParagraphStyle(TextAttributes attributes) {
    attributes.try_emplace(NSParagraphStyleAttributeName,
                           NSParagraphStyle::defaultParagraphStyle());
    return attributes;
}

}  // namespace

namespace {

// Never destroyed, as the SDK's other shared objects.
ResettableShared<VKTSkinManager>& sharedSkinManager() {
    static NoDestructor<ResettableShared<VKTSkinManager>> instance;
    return *instance;
}

}  // namespace

std::shared_ptr<VKTSkinManager> VKTSkinManager::shared() {
    return sharedSkinManager().get([] { return std::make_shared<VKTSkinManager>(); });
}

void resetSharedSkinManagerForTesting() {
    sharedSkinManager().reset();
}

std::shared_ptr<VKTSkin> VKTSkinManager::skin() const {
    veltra::MutexLock lock(mutex_);
    return skin_;
}

void VKTSkinManager::setSkin(std::shared_ptr<VKTSkin> skin) {
    VKTPreconditionIsMainThread();
    veltra::MutexLock lock(mutex_);
    skin_ = std::move(skin);
}

void VKTSkinManager::apply(std::shared_ptr<VKTSkin> skin) {
    VKTPreconditionIsMainThread();
    auto center = NotificationCenter::defaultCenter();
    center->post(willApplySkinNotification, this);
    setSkin(skin);
    if (!skin)
        skin = std::make_shared<VKTSkin>();

    styleWebViews(*skin);
    const auto* header = skin->container(VKTSkinContainerFormat::Key::mobileHeader);
    styleNavigationBar(header ? header->header : VKTSkinStyle());
    std::optional<VKTSkinStyle> inactive;
    std::optional<VKTSkinStyle> active;
    if (auto menu = skin->menus.find(VKTSkinMenuFormat::Key::mobileBottomNavigation);
        menu != skin->menus.end()) {
        const auto& levels = menu->second.primaryLevel;
        if (auto it = levels.find(VKTSkinMenuFormat::State::inactive); it != levels.end())
            inactive = it->second;
        if (auto it = levels.find(VKTSkinMenuFormat::State::active); it != levels.end())
            active = it->second;
    }
    styleTabBar(inactive, active);
    center->post(didApplySkinNotification, this);

    auto window = UIApplication::shared()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root)
        return;
    auto rootView = root->view();
    rootView->removeFromSuperview();
    window->addSubview(rootView);
    root->setNeedsStatusBarAppearanceUpdate();
}

void VKTSkinManager::styleWebViews(const VKTSkin& skin) {
    auto webView = UIAppearance::appearanceWhenContainedIn<VKTWebView, VKTWebViewComponent>();
    const auto* workarea = skin.container(VKTSkinContainerFormat::Key::workarea);
    OptionalColor background = workarea && workarea->box.backgroundColor
                                   ? workarea->box.backgroundColor
                                   : OptionalColor(UIColor::whiteColor());
    webView.set<OptionalColor>(
        "backgroundColor", background,
        [](VKTWebView& view, const OptionalColor& color) { view.setBackgroundColor(color); });
    const auto readBack = webView.get<OptionalColor>("backgroundColor").value_or(std::nullopt);
    const bool lightBackground = !readBack || brightness(*readBack) > 0.5;
    UIAppearance::appearanceWhenContainedIn<UIActivityIndicatorView, VKTWebViewComponent>()
        .set<OptionalColor>("color", lightBackground ? UIColor::grayColor() : UIColor::whiteColor(),
                            [](UIActivityIndicatorView& view, const OptionalColor& color) {
                                view.setColor(color);
                            });
}

void VKTSkinManager::styleNavigationBar(const VKTSkinStyle& style) {
    auto bar = UIAppearance::appearanceWhenContainedIn<UINavigationBar, VKTViewController>();
    bar.set<UIBarStyle>(
        "barStyle", isLightColor(style.tintColor) ? UIBarStyle::black : UIBarStyle::defaultStyle,
        [](UINavigationBar& view, const UIBarStyle& value) { view.setBarStyle(value); });
    bar.set<OptionalColor>(
        "barTintColor", style.backgroundColor,
        [](UINavigationBar& view, const OptionalColor& value) { view.setBarTintColor(value); });
    const auto barTint = bar.get<OptionalColor>("barTintColor").value_or(std::nullopt);
    bar.set<bool>("translucent", barTint && isTranslucent(*barTint),
                  [](UINavigationBar& view, const bool& value) { view.setTranslucent(value); });
    bar.set<OptionalColor>(
        "tintColor", style.tintColor.value_or(UIColor::whiteColor()),
        [](UINavigationBar& view, const OptionalColor& value) { view.setTintColor(value); });
    TextAttributes title = style.textAttributes;
    title.try_emplace(NSForegroundColorAttributeName, UIColor::whiteColor());
    TextAttributes largeTitle = title;
    if (auto font = largeTitle.find(NSFontAttributeName); font != largeTitle.end()) {
        if (const auto* value = std::any_cast<std::shared_ptr<UIFont>>(&font->second);
            value && *value) {
            font->second = (*value)->withSize((*value)->pointSize() * 2);
        }
    }
    bar.set<TextAttributes>("titleTextAttributes", title,
                            [](UINavigationBar& view, const TextAttributes& value) {
                                view.setTitleTextAttributes(value);
                            });
    bar.set<TextAttributes>("largeTitleTextAttributes", largeTitle,
                            [](UINavigationBar& view, const TextAttributes& value) {
                                view.setLargeTitleTextAttributes(value);
                            });
    bar.set<std::shared_ptr<UIImage>>(
        "shadowImage", UIImage::make(),
        [](UINavigationBar& view, const std::shared_ptr<UIImage>& value) {
            view.setShadowImage(value);
        });
    UINavigationBarAppearance appearance;
    appearance.configureWithOpaqueBackground();
    appearance.shadowColor = UIColor::clearColor();
    appearance.backgroundColor = style.backgroundColor;
    appearance.titleTextAttributes = title;
    appearance.largeTitleTextAttributes = largeTitle;
    using Appearance = std::optional<UINavigationBarAppearance>;
    bar.set<Appearance>(
        "standardAppearance", appearance,
        [](UINavigationBar& view, const Appearance& value) { view.setStandardAppearance(value); });
    bar.set<Appearance>("scrollEdgeAppearance", appearance,
                        [](UINavigationBar& view, const Appearance& value) {
                            view.setScrollEdgeAppearance(value);
                        });
    bar.set<Appearance>(
        "compactAppearance", appearance,
        [](UINavigationBar& view, const Appearance& value) { view.setCompactAppearance(value); });
}

void VKTSkinManager::styleTabBar(const std::optional<VKTSkinStyle>& inactive,
                                 const std::optional<VKTSkinStyle>& active) {
    auto bar = UIAppearance::appearanceWhenContainedIn<UITabBar, VKTViewController>();
    bar.set<UIBarStyle>("barStyle",
                        inactive && isLightColor(inactive->tintColor) ? UIBarStyle::black
                                                                      : UIBarStyle::defaultStyle,
                        [](UITabBar& view, const UIBarStyle& value) { view.setBarStyle(value); });
    bar.set<OptionalColor>(
        "barTintColor", inactive ? inactive->backgroundColor : std::nullopt,
        [](UITabBar& view, const OptionalColor& value) { view.setBarTintColor(value); });
    const auto barTint = bar.get<OptionalColor>("barTintColor").value_or(std::nullopt);
    bar.set<bool>("translucent", barTint && isTranslucent(*barTint),
                  [](UITabBar& view, const bool& value) { view.setTranslucent(value); });
    bar.set<OptionalColor>(
        "tintColor", active ? active->tintColor : std::nullopt,
        [](UITabBar& view, const OptionalColor& value) { view.setTintColor(value); });
    bar.set<OptionalColor>(
        "unselectedItemTintColor", inactive ? inactive->tintColor : std::nullopt,
        [](UITabBar& view, const OptionalColor& value) { view.setUnselectedItemTintColor(value); });

    using Attributes = std::optional<TextAttributes>;
    auto item = UIAppearance::appearanceWhenContainedIn<UITabBarItem, VKTViewController>();
    item.set<Attributes>("titleTextAttributes.selected",
                         active ? Attributes(active->textAttributes) : std::nullopt);
    item.set<Attributes>("titleTextAttributes.normal",
                         inactive ? Attributes(inactive->textAttributes) : std::nullopt);

    UITabBarAppearance appearance;
    appearance.configureWithOpaqueBackground();
    appearance.hasBackgroundEffect = false;
    appearance.backgroundColor = inactive ? inactive->backgroundColor : std::nullopt;
    for (auto* layout : {&appearance.compactInlineLayoutAppearance,
                         &appearance.inlineLayoutAppearance, &appearance.stackedLayoutAppearance}) {
        if (active) {
            layout->selected.iconColor = active->tintColor;
            layout->selected.titleTextAttributes = withParagraphStyle(active->textAttributes);
        }
        if (inactive) {
            layout->normal.iconColor = inactive->tintColor;
            layout->normal.titleTextAttributes = withParagraphStyle(inactive->textAttributes);
        }
    }
    using Appearance = std::optional<UITabBarAppearance>;
    bar.set<Appearance>(
        "standardAppearance", appearance,
        [](UITabBar& view, const Appearance& value) { view.setStandardAppearance(value); });
    bar.set<Appearance>(
        "scrollEdgeAppearance", appearance,
        [](UITabBar& view, const Appearance& value) { view.setScrollEdgeAppearance(value); });
}
