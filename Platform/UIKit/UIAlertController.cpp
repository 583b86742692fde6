/*
 * Lays out and runs a modal alert or action sheet: one view fills the window as the dimmed
 * backdrop and holds the boxes with text, fields and buttons. The controller keeps the actions and
 * text fields; the view reads them afresh on every layout pass, so labels, button looks and frames
 * follow the controller's present state. A touch on a button, a tap on a sheet's backdrop and
 * tapAction() all end in perform(), which dismisses the alert and runs the action's handler from
 * the dismissal's completion. The views point back at the controller weakly, so the controller
 * must be owned by a shared_ptr before its view is loaded.
 */
#include "Platform/UIKit/UIAlertController.h"

#include <algorithm>

#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"

namespace {

// The platform's measures: an alert's box and buttons, an action sheet's margins and rows.
constexpr CGFloat alertBoxWidth = 270;
constexpr CGFloat alertSidePadding = 16;
constexpr CGFloat alertTopPadding = 20;
constexpr CGFloat alertTextGap = 4;
constexpr CGFloat alertFieldHeight = 26;
constexpr CGFloat alertFieldGap = 8;
constexpr CGFloat alertButtonHeight = 44;
constexpr CGFloat alertCornerRadius = 14;
constexpr CGFloat sheetMargin = 8;
constexpr CGFloat sheetHeaderPadding = 14;
constexpr CGFloat sheetButtonHeight = 57;
constexpr CGFloat sheetCornerRadius = 13;
constexpr CGFloat alertHairline = 0.5;

// Disabled wins over the style: a disabled destructive action is grey, not red. An enabled cancel
// action has the same blue as a default one and differs only by its heavier font.
UIColor alertActionColor(UIAlertAction::Style style, bool enabled) {
    if (!enabled)
        return UIColor::white(0.6);
    return style == UIAlertAction::Style::destructive ? UIColor::rgba(1, 0.23, 0.19)
                                                      : UIColor::rgba(0, 0.48, 1);
}

// Any number of lines with word wrapping, so that the label can fill the whole height
// alertTextHeight() measures for it.
std::shared_ptr<UILabel> alertTextLabel() {
    auto label = UILabel::make();
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignment::center);
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    return label;
}

// Measures with the label's present text and font, so both must be set before. A missing or empty
// text takes no height at all, which layOutText() relies on to leave out gaps and padding.
CGFloat alertTextHeight(const UILabel& label, CGFloat width) {
    const auto& text = label.text();
    if (!text || text->empty())
        return 0;
    return UILabel::textBoundingSize(*text, *label.font(), width).height;
}

// Hands out the next separator from a pool, making one only when the pool is used up. `used`
// counts those taken in this pass. The reference returned stays good when the vector grows, since
// the vector holds pointers and the views themselves don't move.
UIView& alertSeparatorIn(UIView& box, std::vector<std::shared_ptr<UIView>>& separators,
                         std::size_t& used) {
    if (used == separators.size()) {
        separators.push_back(UIView::make());
        separators.back()->setBackgroundColor(UIColor::white(0.78));
        separators.back()->setUserInteractionEnabled(false);
    }
    auto& separator = separators[used++];
    // A separator left over from an earlier pass was taken out of its box, so it has to be added
    // again here.
    if (separator->superview().get() != &box)
        box.addSubview(separator);
    return *separator;
}

// One observer shared by all alerts. Being a local static, it is built at the first call, so it
// can be set even while other statics are still being initialised.
UIAlertController::AppearanceObserver& appearanceObserver() {
    static UIAlertController::AppearanceObserver observer;
    return observer;
}

}  // namespace

// Replaces the observer set before; an empty function turns the notice off.
void UIAlertController::setAppearanceObserver(AppearanceObserver observer) {
    appearanceObserver() = std::move(observer);
}

// One button of the alert: its title in a label, a lighter background while a finger is on it.
class UIAlertController::ActionView final : public UIControl {
  public:
    static std::shared_ptr<ActionView> make() {
        auto view = std::make_shared<ActionView>();
        view->label_->setTextAlignment(NSTextAlignment::center);
        view->addSubview(view->label_);
        return view;
    }
    std::string kind() const override { return actionKind; }

    // Runs on every layout pass, so a changed title, style or enabled state reaches an existing
    // button without the view being rebuilt.
    void show(const UIAlertAction& action, std::shared_ptr<UIFont> font) {
        label_->setText(action.title());
        label_->setFont(std::move(font));
        label_->setTextColor(alertActionColor(action.style(), action.isEnabled()));
        setAccessibilityLabel(action.title().value_or(""));
        setEnabled(action.isEnabled());
    }
    void layoutSubviews() override {
        UIControl::layoutSubviews();
        label_->setFrame(UIEdgeInsetsInsetRect(bounds(), {0, 8, 0, 8}));
    }

  protected:
    void stateDidChange() override {
        // Without a highlight there is no background of its own, and the box's colour shows
        // through.
        setBackgroundColor(isHighlighted() ? std::optional(UIColor::white(0, 0.08)) : std::nullopt);
    }

  private:
    std::shared_ptr<UILabel> label_ = UILabel::make();
};

// The dimmed backdrop over the window with the alert's box, or the action sheet's two boxes, laid
// out anew from the alert's title, message, fields and actions on every pass.
class UIAlertController::AlertView final : public UIView {
  public:
    explicit AlertView(std::weak_ptr<UIAlertController> alert) : alert_(std::move(alert)) {}
    static std::shared_ptr<AlertView> make(std::weak_ptr<UIAlertController> alert) {
        auto view = std::make_shared<AlertView>(std::move(alert));
        view->setBackgroundColor(UIColor::white(0, 0.2));
        for (const auto& box : {view->box_, view->cancelBox_}) {
            box->setBackgroundColor(UIColor::white(0.97));
            // Clipping keeps a highlighted button's square background inside the box's rounded
            // corners.
            box->setClipsToBounds(true);
            view->addSubview(box);
        }
        view->box_->addSubview(view->title_);
        view->box_->addSubview(view->message_);
        return view;
    }
    std::string kind() const override { return "UIAlertController"; }

    // Texts and fonts are set first because the layout below measures the labels; the action views
    // must match the actions one for one before either layout indexes them.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        auto alert = alert_.lock();
        // The controller can be gone while its view still lives; the last layout then stays as it
        // is.
        if (!alert)
            return;
        const bool isAlert = alert->preferredStyle() == Style::alert;
        title_->setText(alert->title());
        message_->setText(alert->message());
        title_->setFont(UIFont::systemFont(isAlert ? 17 : 13, UIFontWeight::semibold));
        message_->setFont(UIFont::systemFont(13));
        const UIColor textColor = isAlert ? UIColor::blackColor() : UIColor::white(0.45);
        title_->setTextColor(textColor);
        message_->setTextColor(textColor);
        const auto& actions = alert->actions();
        // addAction() only appends, so a differing count is enough to tell that an action is new.
        // What changes within an action is picked up by show() instead.
        if (actionViews_.size() != actions.size()) {
            for (const auto& view : actionViews_)
                view->removeFromSuperview();
            actionViews_.clear();
            for (const auto& action : actions)
                actionViews_.push_back(makeActionView(alert, action));
        }
        separatorsUsed_ = 0;
        if (isAlert)
            layOutAlert(*alert);
        else
            layOutSheet(*alert);
        // Separators this pass didn't need leave the box but stay in the pool: after a pass with
        // three and one with two, the third is detached and waits for reuse.
        for (std::size_t i = separatorsUsed_; i < separators_.size(); ++i)
            separators_[i]->removeFromSuperview();
    }

    // The backdrop keeps touches from what it covers; a tap on it cancels an action sheet that
    // has a cancel button.
    void touchesBegan(const UITouches&, const UIEvent&) override {}
    void touchesMoved(const UITouches&, const UIEvent&) override {}
    void touchesCancelled(const UITouches&, const UIEvent&) override {}
    void touchesEnded(const UITouches&, const UIEvent&) override {
        auto alert = alert_.lock();
        if (!alert || alert->preferredStyle() != Style::actionSheet)
            return;
        for (const auto& action : alert->actions()) {
            // The first cancel action decides. If it is disabled, perform() refuses it and the tap
            // does nothing.
            if (action->style() == UIAlertAction::Style::cancel) {
                alert->perform(action);
                return;
            }
        }
    }

  private:
    static std::shared_ptr<ActionView> makeActionView(
        const std::shared_ptr<UIAlertController>& alert,
        const std::shared_ptr<UIAlertAction>& action) {
        auto view = ActionView::make();
        // The view that keeps this handler hangs in the alert's own view tree, so a strong pointer
        // to the alert in it would keep the alert alive through itself.
        std::weak_ptr<UIAlertController> weakAlert = alert;
        std::weak_ptr<UIAlertAction> weakAction = action;
        view->addTarget(alert, "performAction:", UIControlEvent::touchUpInside,
                        [weakAlert, weakAction](UIControl&) {
                            auto alert = weakAlert.lock();
                            auto action = weakAction.lock();
                            if (alert && action)
                                alert->perform(action);
                        });
        return view;
    }

    // Adds the view only when it is not yet in this box, so repeated passes merely move it.
    void place(UIView& box, const std::shared_ptr<UIView>& view, CGRect frame) {
        if (view->superview().get() != &box)
            box.addSubview(view);
        view->setFrame(frame);
    }

    // Title, message and fields from the top of `box`, `width` wide; the height they take.
    CGFloat layOutText(UIAlertController& alert, CGFloat width, CGFloat padding) {
        const CGFloat textWidth = width - 2 * alertSidePadding;
        CGFloat y = padding;
        const CGFloat titleHeight = alertTextHeight(*title_, textWidth);
        const CGFloat messageHeight = alertTextHeight(*message_, textWidth);
        title_->setFrame(CGRect::make(alertSidePadding, y, textWidth, titleHeight));
        y += titleHeight;
        // The gap separates title from message, so it is left out when either is empty.
        if (titleHeight > 0 && messageHeight > 0)
            y += alertTextGap;
        message_->setFrame(CGRect::make(alertSidePadding, y, textWidth, messageHeight));
        y += messageHeight;
        for (const auto& field : alert.textFields()) {
            field->setBackgroundColor(UIColor::whiteColor());
            field->layer().borderWidth = alertHairline;
            field->layer().borderColor = UIColor::white(0.7);
            y += alertFieldGap;
            place(*box_, field, CGRect::make(alertSidePadding, y, textWidth, alertFieldHeight));
            y += alertFieldHeight;
        }
        // With nothing placed, y still equals the padding and the text block takes no room.
        // Otherwise the padding is repeated below: in an alert, a title 21 high, a message 16 high
        // and one field give 20 + 21 + 4 + 16 + 8 + 26 + 20 = 115.
        return y == padding ? 0 : y + padding;
    }

    void layOutAlert(UIAlertController& alert) {
        const CGSize size = bounds().size;
        // Narrow windows shrink the box: 320 points leave the full 270, while 200 points give 184.
        const CGFloat width = std::min(alertBoxWidth, size.width - 2 * sheetMargin);
        CGFloat y = layOutText(alert, width, alertTopPadding);
        const auto& actions = alert.actions();
        // Two buttons sit side by side, the cancel one first; more stack, the cancel one last.
        std::vector<std::size_t> order(actions.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const bool sideBySide = actions.size() == 2;
        // The predicate picks what goes to the front: cancel actions for a pair, all others for a
        // stack. Cancel, Delete, Save therefore becomes the order 1, 2, 0; the partition is
        // stable, so the rest keep the order they were added in.
        std::stable_partition(order.begin(), order.end(), [&](std::size_t i) {
            return (actions[i]->style() == UIAlertAction::Style::cancel) == sideBySide;
        });
        if (sideBySide) {
            alertSeparatorIn(*box_, separators_, separatorsUsed_)
                .setFrame(CGRect::make(0, y, width, alertHairline));
            alertSeparatorIn(*box_, separators_, separatorsUsed_)
                .setFrame(CGRect::make(width / 2, y, alertHairline, alertButtonHeight));
        }
        for (std::size_t n = 0; n < order.size(); ++n) {
            const auto& action = actions[order[n]];
            // Action views run parallel to the actions, not to the display order, so both are
            // looked up through order[n].
            const auto& view = actionViews_[order[n]];
            view->show(*action,
                       UIFont::systemFont(17, action->style() == UIAlertAction::Style::cancel
                                                  ? UIFontWeight::semibold
                                                  : UIFontWeight::regular));
            if (sideBySide) {
                // Both buttons share one row, at x = 0 and 135 in a box 270 wide; y therefore
                // moves on once, after the loop.
                place(*box_, view,
                      CGRect::make(width / 2 * CGFloat(n), y, width / 2, alertButtonHeight));
                continue;
            }
            alertSeparatorIn(*box_, separators_, separatorsUsed_)
                .setFrame(CGRect::make(0, y, width, alertHairline));
            place(*box_, view, CGRect::make(0, y, width, alertButtonHeight));
            y += alertButtonHeight;
        }
        if (sideBySide)
            y += alertButtonHeight;
        box_->layer().cornerRadius = alertCornerRadius;
        // Centred in the window: a box 159 high in a window 800 high starts at 320.5. One taller
        // than the window starts at the top and runs off the bottom.
        box_->setFrame(CGRect::make((size.width - width) / 2,
                                    std::max<CGFloat>(0, (size.height - y) / 2), width, y));
        cancelBox_->setHidden(true);
    }

    void layOutSheet(UIAlertController& alert) {
        const CGSize size = bounds().size;
        const CGFloat width = std::max<CGFloat>(0, size.width - 2 * sheetMargin);
        CGFloat y = layOutText(alert, width, sheetHeaderPadding);
        const auto& actions = alert.actions();
        std::shared_ptr<ActionView> cancel;
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const auto& action = actions[i];
            const auto& view = actionViews_[i];
            const bool isCancel = action->style() == UIAlertAction::Style::cancel;
            view->show(*action, UIFont::systemFont(
                                    20, isCancel ? UIFontWeight::semibold : UIFontWeight::regular));
            // Only the first cancel action gets the separate box; a further one becomes an
            // ordinary row, though still in semibold.
            if (isCancel && !cancel) {
                cancel = view;
                place(*cancelBox_, view, CGRect::make(0, 0, width, sheetButtonHeight));
                continue;
            }
            // Without a text block the first row touches the box's top edge and needs no line
            // above it.
            if (y > 0) {
                alertSeparatorIn(*box_, separators_, separatorsUsed_)
                    .setFrame(CGRect::make(0, y, width, alertHairline));
            }
            place(*box_, view, CGRect::make(0, y, width, sheetButtonHeight));
            y += sheetButtonHeight;
        }
        // Boxes are stacked upwards from the bottom safe area. With a height of 844 and an inset
        // of 34, bottom is 802 and the cancel box starts at 745; bottom then drops to 737, so two
        // rows without text (114) start at 623.
        CGFloat bottom = size.height - safeAreaInsets().bottom - sheetMargin;
        cancelBox_->setHidden(!cancel);
        if (cancel) {
            cancelBox_->layer().cornerRadius = sheetCornerRadius;
            cancelBox_->setFrame(
                CGRect::make(sheetMargin, bottom - sheetButtonHeight, width, sheetButtonHeight));
            bottom -= sheetButtonHeight + sheetMargin;
        }
        // With neither text nor a row besides cancel, the box would be empty, so it is hidden.
        box_->setHidden(y == 0);
        box_->layer().cornerRadius = sheetCornerRadius;
        box_->setFrame(CGRect::make(sheetMargin, std::max<CGFloat>(0, bottom - y), width, y));
    }

    // Weak, since the controller is given this view as its own in loadView().
    std::weak_ptr<UIAlertController> alert_;
    std::shared_ptr<UIView> box_ = UIView::make();
    std::shared_ptr<UIView> cancelBox_ = UIView::make();
    std::shared_ptr<UILabel> title_ = alertTextLabel();
    std::shared_ptr<UILabel> message_ = alertTextLabel();
    // Index i shows the alert's action i; layoutSubviews() keeps the lengths equal.
    std::vector<std::shared_ptr<ActionView>> actionViews_;
    std::vector<std::shared_ptr<UIView>> separators_;
    std::size_t separatorsUsed_ = 0;
};

void UIAlertController::loadView() {
    setView(AlertView::make(std::static_pointer_cast<UIAlertController>(shared_from_this())));
}

CGRect UIAlertController::presentedFrame(const UIView& window) const {
    return window.bounds();
}

void UIAlertController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (const auto& observer = appearanceObserver())
        observer(*this);
}

UIAlertController::UIAlertController(std::optional<std::string> title,
                                     std::optional<std::string> message, Style preferredStyle)
    : message_(std::move(message)), preferredStyle_(preferredStyle) {
    setTitle(std::move(title));
    // Over the whole window, and never taken down by a swipe.
    setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    // Only an action sheet has a popover controller; for an alert the pointer stays unset.
    if (preferredStyle_ == Style::actionSheet) {
        popover_ = std::make_shared<UIPopoverPresentationController>();
    }
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
    veltra::precondition(action != nullptr, "An alert action is required");
    actions_.push_back(std::move(action));
}

// The configuration, if there is one, runs at once, before the field joins the alert's list.
void UIAlertController::addTextField(std::function<void(UITextField&)> configuration) {
    veltra::precondition(preferredStyle_ == Style::alert,
                         "Text fields can only be added to an alert controller of style alert");
    auto field = UITextField::make();
    if (configuration)
        configuration(*field);
    textFields_.push_back(std::move(field));
}

// Takes the first enabled action with this title, passing over disabled ones that share it. An
// action without a title never matches, not even an empty string.
bool UIAlertController::tapAction(std::string_view title) {
    for (const auto& action : actions_) {
        if (action->isEnabled() && action->title() == title)
            return perform(action);
    }
    return false;
}

// Refuses when the alert isn't presented, is already on its way out or the action is disabled, so
// a second tap during the dismissal has no effect. True means the dismissal was started, whether
// or not the action has a handler.
bool UIAlertController::perform(const std::shared_ptr<UIAlertAction>& action) {
    if (!presentingViewController() || isBeingDismissed() || !action->isEnabled())
        return false;
    // The lambda holds its own pointer to the action, which keeps the action and its handler alive
    // until the completion has run.
    dismiss(true, [action] {
        if (action->handler())
            action->handler()(action);
    });
    return true;
}
