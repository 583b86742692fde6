/*
 * Builds the floating button's content, draws and animates the button, and routes its taps. A
 * configuration comes from an icon name or a page's dictionary. The shared item hands it to its
 * single view as a show action, and an empty one becomes a hide action. The view runs one
 * animation at a time and keeps at most one waiting action. A tap travels from the view's touch
 * handling through the item to the handler in the stored configuration, so a caller that shows a
 * button must also store its configuration for taps to arrive.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UITouch.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ConstraintHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/TabBarComponents.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

constexpr CGSize iconImageSize{45, 45};

CGPath circlePath(CGFloat side) {
    return CGPath::oval(CGRect::make(0, 0, side, side));
}

// An image that is missing and one that is empty both come back as null, so callers need a single
// test.
std::shared_ptr<UIImage> glyph(const std::string& name, const UIColor& color) {
    auto image = imageWithVeltraIcon(name, iconImageSize, color);
    return image && !image->isEmpty() ? image : nullptr;
}

// The black glyph as a template, so that it takes the icon view's tint.
std::shared_ptr<UIImage> templateGlyph(const std::string& name) {
    auto image = glyph(name, UIColor::blackColor());
    return image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr;
}

// Gives the background first and the tint second. The format is matched in lower case, so
// "Primary" finds the key "primary". The result is all or nothing: a style that lacks either
// colour counts as no style, and the caller falls back to the template glyph.
std::optional<std::pair<UIColor, UIColor>> buttonColors(const VKTJSValue::Dictionary& dictionary) {
    auto format = dictionary.find("format");
    auto skin = VKTSkinManager::shared()->skin();
    if (format == dictionary.end() || !format->second.isString() || !skin)
        return std::nullopt;
    std::string key = asciiLowercase(format->second.stringValue());
    auto found = skin->buttons.find(VKTSkinButtonFormat::Key(key));
    if (found == skin->buttons.end())
        return std::nullopt;
    const auto& style = found->second.defaultStyle;
    if (!style.backgroundColor || !style.tintColor)
        return std::nullopt;
    return std::pair{*style.backgroundColor, *style.tintColor};
}

}  // namespace

std::optional<FABConfiguration> FABConfiguration::withIconName(
    const std::string& iconName, std::weak_ptr<FABEventHandling> handler) {
    auto icon = templateGlyph(iconName);
    if (!icon)
        return std::nullopt;
    // The values go in by position: background, tint, icon, user info, handler. Reordering the
    // struct's fields means reordering them here.
    return FABConfiguration{std::nullopt, std::nullopt, icon, std::nullopt, std::move(handler)};
}

std::optional<FABConfiguration> FABConfiguration::fromDictionary(
    const VKTJSValue::Dictionary& dictionary, std::weak_ptr<FABEventHandling> handler) {
    auto iconName = dictionary.find("icon");
    if (iconName == dictionary.end() || !iconName->second.isString())
        return std::nullopt;
    FABConfiguration configuration;
    if (auto colors = buttonColors(dictionary)) {
        // Drawn in the style's own tint and not marked as a template, unlike the glyph in the
        // other branch, which takes its colour from the icon view.
        configuration.icon = glyph(iconName->second.stringValue(), colors->second);
        configuration.backgroundColor = colors->first;
        configuration.tintColor = colors->second;
    } else {
        configuration.icon = templateGlyph(iconName->second.stringValue());
    }
    // One test for both branches: an icon name that yields no glyph gives no configuration at all,
    // not a button without an icon.
    if (!configuration.icon)
        return std::nullopt;
    if (auto userInfo = dictionary.find("userInfo"); userInfo != dictionary.end())
        configuration.userInfo = userInfo->second;
    configuration.handler = std::move(handler);
    return configuration;
}

// Setup runs after construction because the other methods use the subviews it creates without a
// null check. Create the view here, under a shared pointer, since perform and attach call
// shared_from_this.
std::shared_ptr<FABView> FABView::make() {
    auto view = std::make_shared<FABView>();
    view->setUp();
    return view;
}

// The sizes nest around one centre: the 56-point circle leaves (88 - 56) / 2 = 16 points free on
// each side of the view, and the 30-point icon leaves 13 inside the circle.
void FABView::setUp() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    // The size its constraints give it; the stand-in does not solve them.
    setFrame(CGRect::make(0, 0, viewSide, viewSide));
    NSLayoutConstraint::activate(
        {fixedDimension(widthAnchor(), viewSide), fixedDimension(heightAnchor(), viewSide)});
    circleView_ = UIView::make();
    iconView_ = UIImageView::make();
    tapEffectView_ = UIView::make();
    auto& shadow = circleView_->layer();
    shadow.shadowOpacity = 0.3F;
    shadow.shadowOffset = {4, 4};
    shadow.shadowPath = circlePath(circleSide);
    circleSize_ = {fixedDimension(circleView_->widthAnchor(), circleSide),
                   fixedDimension(circleView_->heightAnchor(), circleSide)};
    iconSize_ = {fixedDimension(iconView_->widthAnchor(), iconSide),
                 fixedDimension(iconView_->heightAnchor(), iconSide)};
    // The icon is a sibling of the circle, not its child, so it is added second to lie on top, and
    // its alpha has to be changed separately.
    for (const std::shared_ptr<UIView>& part : {circleView_, std::shared_ptr<UIView>(iconView_)}) {
        part->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(part);
        // Centred, so that the icon sits in the middle of the circle as both grow.
        NSLayoutConstraint::activate({part->centerXAnchor().constraintEqualTo(centerXAnchor()),
                                      part->centerYAnchor().constraintEqualTo(centerYAnchor())});
    }
    NSLayoutConstraint::activate(circleSize_);
    NSLayoutConstraint::activate(iconSize_);
    // Needs both constraint lists filled, as it writes their constants. It leaves the button in
    // the state from which the first show expands.
    collapse();
    setHidden(true);
    setTag(TabBarComponents::lastTag);
    circleView_->setAccessibilityIdentifier("vka_fab_view");
}

void FABView::setButtonColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    buttonColor_ = color;
    circleView_->setBackgroundColor(std::move(color));
}

// Alpha must become 1 before the layout call, because layoutSubviews reads it to tell growing from
// shrinking. The radius is 56 * 0.5 = 28, which makes the square a full circle.
void FABView::expand() {
    circleView_->setAlpha(1);
    for (const auto& constraint : circleSize_)
        constraint->setConstant(circleSide);
    circleView_->layer().cornerRadius = circleSide * 0.5;
    iconView_->setAlpha(1);
    for (const auto& constraint : iconSize_)
        constraint->setConstant(iconSide);
    // Laying out here, inside the caller's animation block, is what makes the new constraint
    // constants animate instead of jumping at the next layout pass.
    layoutIfNeeded();
}

// Mirrors expand, with alpha 0 telling layoutSubviews that the circle shrinks. It is also called
// outside an animation block, in setUp and before a visible button is shown anew, to reset the
// state at once.
void FABView::collapse() {
    circleView_->setAlpha(0);
    for (const auto& constraint : circleSize_)
        constraint->setConstant(0);
    circleView_->layer().cornerRadius = 0;
    iconView_->setAlpha(0);
    for (const auto& constraint : iconSize_)
        constraint->setConstant(1);
    layoutIfNeeded();
}

// The waiting slot holds one action, and a newer one overwrites it. If Hide and then Show B arrive
// while Show A runs, Hide is dropped. When A ends, B finds the button visible, collapses it
// without animation and expands it with its own icon.
void FABView::perform(Action action) {
    veltra::checkOnMainThread();
    if (isAnimated_) {
        queuedAction_ = std::move(action);
        return;
    }
    // The animation blocks hold the view weakly, so a running animation does not keep it alive,
    // and each block does nothing once the view is gone.
    std::weak_ptr<FABView> weak = std::static_pointer_cast<FABView>(shared_from_this());
    if (auto* show = std::get_if<Show>(&action)) {
        // A visible button is reset first so that the expansion starts from zero size with the new
        // icon.
        if (!isHidden()) {
            collapse();
            setHidden(true);
        }
        // A configuration without a background colour leaves the last one set in place.
        if (show->configuration.backgroundColor)
            setButtonColor(show->configuration.backgroundColor);
        iconView_->setImage(show->configuration.icon);
        // Set before the animation starts, so that a request made from here on is queued, and so
        // that the completion's reset to false comes after it.
        isAnimated_ = true;
        setHidden(false);
        // The platform's delayed start, recorded as one animation of the delay and the expansion.
        UIView::animate(
            showDelay + showDuration,
            [weak] {
                if (auto view = weak.lock())
                    view->expand();
            },
            [weak](bool) {
                if (auto view = weak.lock()) {
                    // The flag must be cleared first, otherwise perform would put the waiting
                    // action straight back into the queue.
                    view->isAnimated_ = false;
                    view->performQueuedAction();
                }
            });
        return;
    }
    // Hide also runs its full animation when the button is already hidden, so a show requested in
    // that time waits for its end.
    isAnimated_ = true;
    UIView::animate(
        hideDuration,
        [weak] {
            if (auto view = weak.lock())
                view->collapse();
        },
        [weak](bool) {
            if (auto view = weak.lock()) {
                view->isAnimated_ = false;
                // Hidden before the waiting action runs. A queued Show makes the view visible
                // again, and hiding afterwards would undo it.
                view->setHidden(true);
                view->performQueuedAction();
            }
        });
}

void FABView::performQueuedAction() {
    // The slot is emptied before the action runs, so the same action cannot run a second time at
    // the end of its own animation.
    if (auto action = std::exchange(queuedAction_, std::nullopt))
        perform(std::move(*action));
}

// The shadow has an explicit path that does not follow the circle's constraints, so it gets its
// own animation. Layout outside an animation leaves the shadow alone.
void FABView::layoutSubviews() {
    veltra::checkOnMainThread();
    UIView::layoutSubviews();
    if (!UIView::inheritedAnimationDuration())
        return;
    // The exact comparison holds because expand and collapse write exactly 1 and 0 before they ask
    // for layout.
    const bool expanding = circleView_->alpha() == 1;
    CABasicAnimation animation;
    animation.keyPath = "shadowPath";
    if (expanding) {
        // The view's show animation lasts 0.1 + 0.1 = 0.2 seconds. The shadow waits the first 0.1
        // and grows during the second, so both end together.
        animation.beginTimeOffset = showDelay;
        animation.duration = showDuration;
        animation.fromValue = circlePath(0);
        animation.toValue = circlePath(circleSide);
    } else {
        animation.duration = hideDuration;
        animation.fromValue = circlePath(circleSide);
        animation.toValue = circlePath(0);
    }
    circleView_->layer().addAnimation(std::move(animation), "shadowPath");
}

// The view becomes a subview of the bar but is constrained to the bar's superview, because it
// stands above the bar's own bounds. For a bar at y = 700, the button's bottom is at 700 and its
// top at 612.
void FABView::attach(const std::shared_ptr<UITabBar>& tabBar, bool centered) {
    veltra::checkOnMainThread();
    // A null bar, or one not yet in a superview, changes nothing: an earlier attachment stays as
    // it was.
    auto container = tabBar ? tabBar->superview() : nullptr;
    if (!container)
        return;
    // Drops the previous bar's observation and top constraint, so that only the new bar moves the
    // button.
    detach();
    // The button follows the bar when the bars hide or show; neither holds the other.
    std::weak_ptr<FABView> weakSelf = std::static_pointer_cast<FABView>(shared_from_this());
    std::weak_ptr<UITabBar> weakBar = tabBar;
    tabBarObservations_.push_back(tabBar->observeFrame([weakSelf, weakBar] {
        auto view = weakSelf.lock();
        auto bar = weakBar.lock();
        if (!view || !bar || !view->tabBarTop_)
            return;
        view->tabBarTop_->setConstant(bar->frame().origin.y);
        // Lays the bar out at once, so the button, its subview, takes the new position together
        // with the bar.
        bar->layoutIfNeeded();
    }));
    auto horizontal =
        centered
            ? std::make_shared<NSLayoutConstraint>(
                  NSLayoutAnchor{this, NSLayoutAttribute::centerX, kind()}, NSLayoutRelation::equal,
                  NSLayoutAnchor{container.get(), NSLayoutAttribute::centerX, container->kind()}, 0)
            : trailingAnchor().constraintEqualTo(container->trailingAnchor());
    tabBarTop_ = bottomAnchor().constraintEqualTo(container->topAnchor(), tabBar->frame().origin.y);
    // The view must be in the hierarchy before activation, since constraints between views need a
    // common ancestor.
    tabBar->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    NSLayoutConstraint::activate({horizontal, tabBarTop_});
}

void FABView::detach() {
    veltra::checkOnMainThread();
    removeFromSuperview();
    tabBarObservations_.clear();
    // The frame observer returns early while this is null, so a late call after detaching has no
    // effect.
    tabBarTop_ = nullptr;
}

void FABView::touchesBegan(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    // The overlay's place in the hierarchy marks a press in progress, so a second finger does not
    // restart the darkening.
    if (tapEffectView_->superview())
        return;
    // Frame and corner radius are copied at each press because the circle's size changes with
    // expand and collapse.
    tapEffectView_->setFrame(circleView_->bounds());
    tapEffectView_->setBackgroundColor(UIColor::blackColor());
    tapEffectView_->setAlpha(0);
    tapEffectView_->layer().cornerRadius = circleView_->layer().cornerRadius;
    circleView_->addSubview(tapEffectView_);
    std::weak_ptr<UIView> effect = tapEffectView_;
    UIView::animate(tapEffectDuration, [effect] {
        if (auto view = effect.lock())
            view->setAlpha(0.25);
    });
}

void FABView::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    std::weak_ptr<UIView> effect = tapEffectView_;
    // The overlay fades out whether or not the tap counts, and is removed only at the end so that
    // the fade stays visible.
    UIView::animate(
        tapEffectDuration,
        [effect] {
            if (auto view = effect.lock())
                view->setAlpha(0);
        },
        [effect](bool) {
            if (auto view = effect.lock())
                view->removeFromSuperview();
        });
    if (touches.empty() || !tapAction_)
        return;
    // The rectangle test includes the left and top edges but not the right and bottom ones: in the
    // 88-point view, x = 0 is inside and x = 88 is outside.
    if (CGRectContainsPoint(bounds(), touches.front()->locationInView(this)))
        tapAction_();
}

void FABView::tap(CGPoint point) {
    veltra::checkOnMainThread();
    auto touch = std::make_shared<UITouch>();
    // The window's origin in the view's coordinates, so that the touch lands on `point`.
    const CGPoint windowOrigin = touch->locationInView(this);
    // For a view whose corner is at (200, 600) in the window, windowOrigin is (-200, -600), so the
    // point (44, 44) becomes the window location (244, 644).
    touch->setLocationInWindow({point.x - windowOrigin.x, point.y - windowOrigin.y});
    touchesBegan({touch}, UIEvent{});
    touch->setPhase(UITouchPhase::ended);
    touchesEnded({touch}, UIEvent{});
}

bool FABItem::isCenteredByConfiguration() {
    const auto configuration = VKAConfigurationManager::defaultManager()->configuration();
    return configuration && configuration->layout() && configuration->layout()->fab.centered;
}

FABItem& FABItem::shared() {
    static NoDestructor<FABItem> item;
    return *item;
}

FABItem::FABItem() : view_(FABView::make()) {
    // The closure asks for the shared item when a tap arrives. Calling shared() directly in this
    // constructor would re-enter the initialisation of its static.
    view_->setTapAction([] { FABItem::shared().handleTap(); });
}

void FABItem::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    const bool changed = enabled_ != enabled;
    // The hide comes before the configuration is cleared, since update ignores a hide when the
    // item is off and holds no configuration. Switching off an item that is already off and empty
    // therefore starts no animation.
    if (!enabled) {
        update(std::nullopt);
        configuration_ = std::nullopt;
    }
    // Stored before the observers are told, so they read the new state. Setting the same value
    // again notifies nobody.
    enabled_ = enabled;
    if (changed)
        observers_.notify(0);
}

ObservationToken FABItem::observeEnabled(std::function<void()> observer) {
    veltra::checkOnMainThread();
    // The key 0 has to match the one setEnabled notifies with.
    return observers_.add(0, std::move(observer));
}

void FABItem::update(const std::optional<FABConfiguration>& configuration) {
    veltra::checkOnMainThread();
    // Only a hide with nothing to hide is skipped. While the item is off but still holds a
    // configuration, the hide goes through.
    if (!enabled_ && !configuration && !configuration_)
        return;
    if (configuration)
        view_->perform(FABView::Show{*configuration});
    else
        view_->perform(FABView::Hide{});
}

void FABItem::handleTap() {
    veltra::checkOnMainThread();
    if (!configuration_)
        return;
    // The handler is held weakly, so a tap after its owner is gone is dropped.
    if (auto handler = configuration_->handler.lock())
        handler->fabItemDidSelect(configuration_->userInfo);
}
