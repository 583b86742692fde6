/*
 * Shows a failure as an icon, a message and an optional button, either as a view or through a
 * controller that fills its own view with one. VKTErrorView::make constructs and then builds, so
 * the subviews exist before a caller can set anything. The setters store their value and bring the
 * subviews in line at once, and a tap runs the current action's handler before telling the weakly
 * held delegate. The controller makes its error view on first need, which lets message and icon be
 * set before its own view loads.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

#include <array>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIColor.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// The icon's side in the error view's column.
constexpr CGFloat iconSide = 64;

// Read in both directions by the two functions below. The names also serve as image names in
// setIcon, so changing one changes both the raw value and the image looked up.
constexpr std::array<std::pair<VKTErrorIcon, std::string_view>, 4> iconNames{{
    {VKTErrorIcon::accessDisabled, "accessDisabled"},
    {VKTErrorIcon::missingResource, "missingResource"},
    {VKTErrorIcon::connectionNotAvailable, "connectionNotAvailable"},
    {VKTErrorIcon::warning, "warning"},
}};

std::shared_ptr<UIImage> sdkImage(std::string_view name) {
    return UIImage::named(name, VKTVeltra::sdkBundle());
}

}  // namespace

std::string_view rawValue(VKTErrorIcon icon) {
    for (const auto& [value, name] : iconNames) {
        if (value == icon)
            return name;
    }
    // Reached only by a value that has no entry in the table.
    return {};
}

std::optional<VKTErrorIcon> errorIconFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : iconNames) {
        if (name == raw)
            return value;
    }
    return std::nullopt;
}

// No error at all counts as a missing connection; the null test has to come first because the
// error is dereferenced after it.
VKTErrorIcon VKTConnectionFailureIcon(const Error* error) {
    return error && VKTRefreshFailureWasAnswered(*error) ? VKTErrorIcon::warning
                                                         : VKTErrorIcon::connectionNotAvailable;
}

VKTRoundedButton::VKTRoundedButton(CGRect frame) : UIButton(frame) {
    veltra::checkOnMainThread();
    setCornerRadius(5);
    // Without clipping, content reaching into the corners would show outside the rounded shape.
    setClipsToBounds(true);
}

void VKTErrorViewButton::layoutSubviews() {
    veltra::checkOnMainThread();
    VKTRoundedButton::layoutSubviews();
    // Half the height makes the ends semicircles, 22 for the 44-point button built below. It is
    // set again on each layout pass because the height can change, and it replaces the fixed
    // radius from the base class.
    setCornerRadius(frame().height() / 2);
}

VKTErrorView::VKTErrorView(ConstructionKey, std::weak_ptr<VKTErrorViewDelegate> delegate)
    : UIView(CGRectZero), delegate_(std::move(delegate)) {}

// Building is a separate step because build calls shared_from_this, which works only once a
// shared_ptr owns the view, and so not inside the constructor.
std::shared_ptr<VKTErrorView> VKTErrorView::make(std::weak_ptr<VKTErrorViewDelegate> delegate) {
    veltra::checkOnMainThread();
    auto view = std::make_shared<VKTErrorView>(ConstructionKey(), std::move(delegate));
    view->build();
    return view;
}

void VKTErrorView::build() {
    // It takes the place of what failed: nothing of that screen shows through, nor is under its
    // icon or button to be tapped.
    setBackgroundColor(UIColor::whiteColor());
    // The content a designer would lay out: icon above message above the button, resizing with
    // the error view.
    auto content = UIView::make(bounds());
    // The error view starts at CGRectZero, so the content starts without size too and grows only
    // through this mask. It keeps its mask while the three parts inside it switch to constraints.
    content->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    imageView_ = UIImageView::make();
    imageView_->setAccessibilityIdentifier("VKTErrorView.image");
    messageLabel_ = UILabel::make();
    messageLabel_->setAccessibilityIdentifier("VKTErrorView.message");
    actionButton_ = std::make_shared<VKTErrorViewButton>(CGRect::make(0, 0, 200, 44));
    actionButton_->setAccessibilityIdentifier("VKTErrorView.action");
    content->addSubview(imageView_);
    content->addSubview(messageLabel_);
    content->addSubview(actionButton_);
    addSubview(content);
    // The interface document's layout: icon, message and button in a column centred on the
    // message.
    for (const std::shared_ptr<UIView>& part :
         {std::shared_ptr<UIView>(imageView_), std::shared_ptr<UIView>(messageLabel_),
          std::shared_ptr<UIView>(actionButton_)})
        part->setTranslatesAutoresizingMaskIntoConstraints(false);
    imageView_->setContentMode(UIViewContentMode::scaleAspectFit);
    // Zero means no limit, so a long message wraps instead of being cut after one line.
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(NSTextAlignment::center);
    // Only the message is tied to the vertical centre; the icon hangs above it and the button
    // below, so hiding either leaves the message in place. With a message 40 points high, the icon
    // ends 36 points above the centre and the button starts 44 below it. The side limits are
    // inequalities: a short message keeps its own width, and a long one wraps at 24 points from
    // each edge.
    NSLayoutConstraint::activate({
        imageView_->centerXAnchor().constraintEqualTo(content->centerXAnchor()),
        imageView_->widthAnchor().constraintEqualToConstant(iconSide),
        imageView_->heightAnchor().constraintEqualToConstant(iconSide),
        imageView_->bottomAnchor().constraintEqualTo(messageLabel_->topAnchor(), -16),
        messageLabel_->centerXAnchor().constraintEqualTo(content->centerXAnchor()),
        messageLabel_->centerYAnchor().constraintEqualTo(content->centerYAnchor()),
        messageLabel_->leadingAnchor().constraintGreaterThanOrEqualTo(content->leadingAnchor(), 24),
        messageLabel_->trailingAnchor().constraintLessThanOrEqualTo(content->trailingAnchor(), -24),
        actionButton_->topAnchor().constraintEqualTo(messageLabel_->bottomAnchor(), 24),
        actionButton_->centerXAnchor().constraintEqualTo(content->centerXAnchor()),
        actionButton_->widthAnchor().constraintEqualToConstant(200),
        actionButton_->heightAnchor().constraintEqualToConstant(44),
    });

    // The closure holds the view weakly because the view owns the button and the button owns the
    // closure; a strong capture would keep all of them alive for good.
    actionButton_->addTarget(weak_from_this(), "invokeAction", UIControlEvent::touchUpInside,
                             [weakSelf = std::weak_ptr(std::static_pointer_cast<VKTErrorView>(
                                  shared_from_this()))](UIControl&) {
                                 // The locked pointer keeps the view alive for the whole call,
                                 // even if the handler drops the last other reference to it.
                                 if (auto self = weakSelf.lock())
                                     self->invokeAction();
                             });
    messageLabel_->setText(message_);
    // Hides the button from the start as long as no action is set.
    updateActionButton();
}

void VKTErrorView::setMessage(std::optional<std::string> message) {
    veltra::checkOnMainThread();
    message_ = std::move(message);
    if (messageLabel_)
        messageLabel_->setText(message_);
}

// Needs the image view that build makes. Without an icon, or when the lookup yields no image, the
// image view is hidden, yet its constraints still hold its space.
void VKTErrorView::setIcon(std::optional<VKTErrorIcon> icon) {
    veltra::checkOnMainThread();
    icon_ = icon;
    auto image = icon ? sdkImage(rawValue(*icon)) : nullptr;
    imageView_->setImage(image);
    imageView_->setHidden(image == nullptr);
}

void VKTErrorView::setAction(std::string title, std::function<void()> completion) {
    veltra::checkOnMainThread();
    // A new action object replaces the old one instead of changing it, so an action that is just
    // being invoked stays as it was.
    action_ = VKTErrorViewAction::action(std::move(title), std::move(completion));
    updateActionButton();
}

void VKTErrorView::resetAction() {
    veltra::checkOnMainThread();
    action_.reset();
    updateActionButton();
}

// Keeps the button in step with action_ and has to run after each change to it. Without an action
// the old title stays on the button, which is hidden.
void VKTErrorView::updateActionButton() {
    if (action_)
        actionButton_->setTitle(action_->name());
    actionButton_->setHidden(action_ == nullptr);
}

void VKTErrorView::invokeAction() {
    veltra::checkOnMainThread();
    // This copy of the pointer also keeps the action alive if the handler resets it, and the
    // delegate is told of the action that was tapped, not of its successor.
    auto action = action_;  // the handler may replace it
    if (!action)
        return;
    // An action may have no handler; the delegate is told all the same.
    if (action->handler())
        action->handler()();
    if (auto delegate = delegate_.lock())
        delegate->errorViewDidInvokeAction(*this, *action);
}

// Both setters go through errorView(), so the error view is made here already, before the
// controller's view is loaded.
VKTErrorViewController::VKTErrorViewController(std::string message, VKTErrorIcon icon) {
    veltra::checkOnMainThread();
    setMessage(std::move(message));
    setIcon(icon);
}

const std::shared_ptr<VKTErrorView>& VKTErrorViewController::errorView() {
    veltra::checkOnMainThread();
    if (!errorView_)
        errorView_ = VKTErrorView::make();
    return errorView_;
}

void VKTErrorViewController::setMessage(std::string message) {
    veltra::checkOnMainThread();
    message_ = std::move(message);
    errorView()->setMessage(message_);
}

// Passing no icon hides the image and leaves the message as it is.
void VKTErrorViewController::setIcon(std::optional<VKTErrorIcon> icon) {
    veltra::checkOnMainThread();
    icon_ = icon;
    errorView()->setIcon(icon);
}

void VKTErrorViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const auto& content = errorView();
    // The content has to be in the hierarchy before the constraints are activated, since they need
    // a common ancestor.
    view()->addSubview(content);
    // Otherwise the view's initial zero frame would be turned into constraints of its own, which
    // conflict with the four edges pinned below.
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        content->topAnchor().constraintEqualTo(view()->topAnchor()),
        content->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
        content->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
        content->bottomAnchor().constraintEqualTo(view()->bottomAnchor()),
    });
}
