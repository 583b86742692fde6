/*
 * Works out where a navigation bar's buttons lie, places the custom views among them and turns
 * touches into taps. buttons() computes the frames afresh from the top item on each call, and
 * layout and hit testing both use it, so they agree on positions. A touch is remembered in
 * pressed_ from landing to lifting and then goes to tapButton(), which sends the item's action or,
 * for the back button, pops the navigation controller that owns the bar.
 */
#include <algorithm>
#include <utility>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITouch.h"

namespace {

// The width an item takes in the bar: its view's, else its image's, else its title's.
CGFloat navigationBarItemWidth(const UIBarButtonItem& item) {
    if (const auto& view = item.customView()) {
        // A frame width already set wins over the intrinsic one. Since layoutSubviews() sets the
        // frame to the width returned here, a view once laid out with a width keeps it until
        // something else resizes it.
        if (view->frame().size.width > 0)
            return view->frame().size.width;
        const CGFloat intrinsic = view->intrinsicContentSize().width;
        return intrinsic == UIView::noIntrinsicMetric ? 0 : std::max<CGFloat>(0, intrinsic);
    }
    if (item.image())
        return item.image()->size().width;
    if (item.title()) {
        TextStyle style;
        style.font = UINavigationBar::buttonFont();
        return TextLayout::measure(NSAttributedString(*item.title()), style).width;
    }
    return 0;
}

// buttons() builds new values on each call, so identity rests on the item; back buttons carry a
// null item and so match each other.
bool isSameNavigationBarButton(const UINavigationBarButton& a, const UINavigationBarButton& b) {
    return a.item == b.item;
}

}  // namespace

bool UINavigationBar::showsBackButton() const {
    const auto top = topItem();
    if (!top || !backItem() || top->hidesBackButton())
        return false;
    // A screen's own leading items replace the back button unless it asks for both.
    return top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton();
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items) {
    items_ = std::move(items);
    // lock() yields null instead of throwing when no shared_ptr owns the bar.
    const auto self = std::static_pointer_cast<UIView>(weak_from_this().lock());
    for (const auto& item : items_)
        item->bar_ = self;
    setNeedsLayout();
}

void UINavigationBar::setBarPosition(UIBarPosition position) {
    if (position == position_)
        return;
    position_ = position;
    setNeedsDisplay();
}

std::shared_ptr<UIFont> UINavigationBar::buttonFont() {
    return UIFont::systemFont(17);
}

std::vector<UINavigationBarButton> UINavigationBar::buttons() const {
    std::vector<UINavigationBarButton> placed;
    const auto top = topItem();
    if (!top || !showsItems_)
        return placed;
    const CGFloat width = bounds().size.width;
    // The bar grows taller when it holds a search bar; the cap keeps the buttons in the top row.
    const CGFloat height =
        std::min<CGFloat>(bounds().size.height, UINavigationController::barHeight);
    CGFloat leading = buttonMargin;
    if (showsBackButton()) {
        const auto back = backItem();
        placed.push_back({nullptr, back && back->title() ? *back->title() : std::string("Back"),
                          CGRect::make(leading, 0, backButtonWidth, height)});
        leading += backButtonWidth;
    }
    // A screen's own leading items, such as its back action, after the platform's back button.
    for (const auto& item : top->leftBarButtonItems()) {
        const CGFloat itemWidth = navigationBarItemWidth(*item);
        placed.push_back({item, {}, CGRect::make(leading, 0, itemWidth, height)});
        leading += itemWidth + buttonSpacing;
    }
    // Trailing items are laid from the edge inwards, so the first in the list ends up outermost.
    CGFloat trailing = width - buttonMargin;
    for (const auto& item : top->rightBarButtonItems()) {
        const CGFloat itemWidth = navigationBarItemWidth(*item);
        trailing -= itemWidth;
        placed.push_back({item, {}, CGRect::make(trailing, 0, itemWidth, height)});
        trailing -= buttonSpacing;
    }
    if (UIApplication::shared()->userInterfaceLayoutDirection() ==
        UIUserInterfaceLayoutDirection::rightToLeft) {
        // Mirrors the finished frames about the bar's middle: in a bar 390 wide, a button at x 16
        // with width 44 moves to 390 - 16 - 44 = 330.
        for (auto& button : placed)
            button.frame.origin.x = width - button.frame.origin.x - button.frame.size.width;
    }
    return placed;
}

std::optional<UINavigationBarButton> UINavigationBar::buttonAt(CGPoint point) const {
    for (const auto& button : buttons()) {
        if (CGRectContainsPoint(button.frame, point))
            return button;
    }
    return std::nullopt;
}

bool UINavigationBar::tapButton(const UINavigationBarButton& button) {
    if (!button.isEnabled() || !isUserInteractionEnabled())
        return false;
    if (!button.isBack())
        return button.item->sendAction();
    // Finds the controller by climbing until a view's owner is a navigation controller using this
    // very bar. popViewController() gives null when only the root is left, and the tap then
    // reports false.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto navigation =
                std::dynamic_pointer_cast<UINavigationController>(view->owningViewController());
            navigation && navigation->navigationBar().get() == this)
            return navigation->popViewController(true) != nullptr;
    }
    return false;
}

void UINavigationBar::layoutSubviews() {
    UIBar::layoutSubviews();
    // When the bar shows no items, buttons() is empty, so the custom views placed earlier are
    // removed below.
    std::vector<std::weak_ptr<UIView>> placed;
    for (const auto& button : buttons()) {
        if (button.isBack() || !button.item->customView())
            continue;
        const auto& view = button.item->customView();
        if (view->superview().get() != this)
            addSubview(view);
        view->setFrame(button.frame);
        placed.push_back(view);
    }
    // Views of items that left the bar leave with them.
    for (const auto& weak : placedCustomViews_) {
        const auto view = weak.lock();
        if (!view || view->superview().get() != this)
            continue;
        const bool stays = std::any_of(placed.begin(), placed.end(),
                                       [&](const auto& kept) { return kept.lock() == view; });
        if (!stays)
            view->removeFromSuperview();
    }
    placedCustomViews_ = std::move(placed);
}

// A button takes the tap when the finger lifts on the button it landed on, as the platform's do.
void UINavigationBar::touchesBegan(const UITouches& touches, const UIEvent& event) {
    // While pressed_ is set, the base class sees none of the touch; when no button is hit, it gets
    // the sequence instead.
    pressed_ = touches.empty() ? std::nullopt : buttonAt(touches.front()->locationInView(this));
    if (!pressed_)
        UIBar::touchesBegan(touches, event);
}

void UINavigationBar::touchesMoved(const UITouches& touches, const UIEvent& event) {
    if (!pressed_)
        UIBar::touchesMoved(touches, event);
}

void UINavigationBar::touchesEnded(const UITouches& touches, const UIEvent& event) {
    // Cleared before the tap runs, so no press is left over whatever the action does.
    auto pressed = std::exchange(pressed_, std::nullopt);
    if (!pressed) {
        UIBar::touchesEnded(touches, event);
        return;
    }
    if (touches.empty())
        return;
    const auto lifted = buttonAt(touches.front()->locationInView(this));
    if (lifted && isSameNavigationBarButton(*lifted, *pressed))
        tapButton(*lifted);
}

void UINavigationBar::touchesCancelled(const UITouches& touches, const UIEvent& event) {
    if (!std::exchange(pressed_, std::nullopt))
        UIBar::touchesCancelled(touches, event);
}
