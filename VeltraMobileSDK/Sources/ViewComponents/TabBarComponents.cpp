/*
 * Subviews of a tab bar are picked out by tag: one hook hands a tagged subview to the shared
 * instance, which sorts it in by tag and sets its frame, and the other hook asks the same instance
 * whether a touch lands on one. That instance serves one bar at a time, held weakly, while the
 * stacked views are held strongly until another bar takes over. Frames depend on which views are
 * hidden, so each entry carries an observation that runs the layout again.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/TabBarComponents.h"

#include <algorithm>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

// Every tab bar stacks its tagged subviews and lets them take touches, once the SDK is loaded.
[[maybe_unused]] const bool tabBarHooksInstalled = [] {
    UITabBar::setHooks({
        .didAddSubview =
            [](UITabBar& tabBar, const std::shared_ptr<UIView>& subview) {
                if (TabBarComponents::isStackedTag(subview->tag())) {
                    TabBarComponents::shared().add(
                        subview, std::static_pointer_cast<UITabBar>(tabBar.shared_from_this()));
                }
            },
        .pointInside =
            [](const UITabBar& tabBar, CGPoint point) {
                return TabBarComponents::shared().containsPoint(tabBar, point);
            },
    });
    return true;
}();

}  // namespace

TabBarComponents& TabBarComponents::shared() {
    static NoDestructor<TabBarComponents> instance;
    return *instance;
}

std::vector<std::shared_ptr<UIView>> TabBarComponents::views() const {
    veltra::checkOnMainThread();
    std::vector<std::shared_ptr<UIView>> result;
    result.reserve(views_.size());
    for (const auto& stacked : views_)
        result.push_back(stacked.view);
    return result;
}

void TabBarComponents::add(const std::shared_ptr<UIView>& view,
                           const std::shared_ptr<UITabBar>& tabBar) {
    VKTPreconditionIsMainThread();
    // A bar that no longer exists locks to null and so differs from the new one, which drops its
    // leftover views too.
    if (tabBar_.lock() != tabBar) {
        views_.clear();
        tabBar_ = tabBar;
    }
    // A view removed from the bar and added again would otherwise take room twice.
    std::erase_if(views_, [&](const Stacked& stacked) { return stacked.view == view; });
    // The first strictly greater tag marks the place: with 1000 and 1100 stacked, another 1000
    // goes between them.
    auto after = std::find_if(views_.begin(), views_.end(), [&](const Stacked& stacked) {
        return stacked.view->tag() > view->tag();
    });
    views_.insert(after, Stacked{view, view->observeHidden([] { shared().layoutViews(); })});
    layoutViews();
}

void TabBarComponents::layoutViews() {
    veltra::checkOnMainThread();
    CGFloat y = 0;
    for (const auto& stacked : views_) {
        if (stacked.view->isHidden())
            continue;
        auto frame = stacked.view->frame();
        // Zero is the bar's top edge and y grows downwards: visible heights of 40 and 56 give
        // origins of -40 and -96.
        frame.origin.y = y - frame.size.height;
        stacked.view->setFrame(frame);
        y = frame.origin.y;
    }
}

bool TabBarComponents::containsPoint(const UITabBar& tabBar, CGPoint point) const {
    VKTPreconditionIsMainThread();
    // Only the bar the views belong to: another bar would take touches where it shows nothing.
    if (tabBar_.lock().get() != &tabBar)
        return false;
    return std::any_of(views_.begin(), views_.end(), [&](const Stacked& stacked) {
        return !stacked.view->isHidden() && CGRectContainsPoint(stacked.view->frame(), point);
    });
}
