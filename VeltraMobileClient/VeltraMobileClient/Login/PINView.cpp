/*
 * Builds the PIN screen's views and turns taps on them into a typed PIN. A tap on a key goes from
 * the pad's single action to its delegate, PINView, which stores the digit, adds a circle and
 * switches the pad to editing. When the digits reach the length given by PINView's own delegate,
 * that delegate judges them: a right PIN is reported a moment later, a wrong one only after the
 * circles have shaken. Typed digits, circles and pad mode change together, and a flag on PINView
 * blocks digits, deletion and biometric requests while an answer is pending. Pad and screen are
 * created through their make functions, because their wiring needs an object that is already
 * shared.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/PINView.h"

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

void PINNumPadButton::stateDidChange() {
    UIButton::stateDidChange();
    // The exchange stores the new highlight value and returns the old one, so a state change that
    // leaves the highlight as it was stops here and starts no second fade.
    if (isHighlighted() == std::exchange(wasHighlighted_, isHighlighted()))
        return;
    if (isHighlighted()) {
        setBackgroundColor(tintColor());
        return;
    }
    // The fade lets the next key take a touch at once and starts from where the colour is.
    constexpr UIViewAnimationOptions allowUserInteractionFromCurrentState{(1u << 1) | (1u << 2)};
    // The block holds the key weakly, so a fade does not keep a removed key alive.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    UIView::animate(touchFadeDuration, 0, allowUserInteractionFromCurrentState, [weak] {
        if (auto button = std::static_pointer_cast<PINNumPadButton>(weak.lock()))
            button->setBackgroundColor(UIColor::clearColor());
    });
}

namespace {

constexpr std::string_view circle = "\u25CF";

// Gives a reference its owning pointer back in its own type. The object must already be owned by a
// shared_ptr, otherwise shared_from_this throws.
template <class T>
std::shared_ptr<T> sharedFrom(T& object) {
    return std::static_pointer_cast<T>(object.shared_from_this());
}

}  // namespace

namespace {

// A template image of the client's bundle, which takes the colour of the view that shows it.
std::shared_ptr<UIImage> templateImage(const std::optional<std::string>& name) {
    // No name is a normal case and gives no image silently; a name without an image is logged.
    // Callers get null in both cases and show nothing.
    if (!name)
        return nullptr;
    const auto image = UIImage::named(*name, clientBundle());
    if (!image) {
        VKTLogError("PINView",
                    [&] { return "The client's bundle has no image \"" + *name + "\"."; });
        return nullptr;
    }
    return image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
}

}  // namespace

// --- PINNumPadFunctionButton

std::optional<std::string> PINNumPadFunctionButton::imageName(PINNumPadFunctionButtonStyle style) {
    switch (style) {
        case PINNumPadFunctionButtonStyle::biometricFaceID:
            return "FaceID_small";
        case PINNumPadFunctionButtonStyle::biometricTouchID:
            return "TouchID_small";
        case PINNumPadFunctionButtonStyle::logOff:
            return "Logout_large";
        case PINNumPadFunctionButtonStyle::clear:
            return "Backspace_large";
        case PINNumPadFunctionButtonStyle::empty:
            return std::nullopt;
    }
    return std::nullopt;
}

// Changes image, spoken label and enabled state together, so that the right key can turn from
// clear into biometric or empty while the pad is in use. The left key gets its style here too.
void PINNumPadFunctionButton::setStyle(PINNumPadFunctionButtonStyle style) {
    style_ = style;
    imageName_ = imageName(style);
    // What the image means, for those who do not see it (and the keyboard's Backspace).
    static constexpr std::pair<PINNumPadFunctionButtonStyle, const char*> labels[] = {
        {PINNumPadFunctionButtonStyle::logOff, "Log off"},
        {PINNumPadFunctionButtonStyle::clear, "Delete"},
        {PINNumPadFunctionButtonStyle::biometricFaceID, "Face ID"},
        {PINNumPadFunctionButtonStyle::biometricTouchID, "Touch ID"},
    };
    // Stays without a value for a style missing from the table, so an empty key also loses the
    // label of its previous style.
    std::optional<std::string> label;
    for (const auto& [labelled, text] : labels) {
        if (labelled == style)
            label = VKTLocalizedString(text);
    }
    setAccessibilityLabel(std::move(label));
    iconView()->setImage(templateImage(imageName_));
    // The new image may differ in size, and the icon's frame is computed from that size only in
    // layoutSubviews.
    setNeedsLayout();
    // An empty key stays in the grid but is disabled, so its place is kept and it takes no taps.
    setEnabled(style != PINNumPadFunctionButtonStyle::empty);
}

const std::shared_ptr<UIImageView>& PINNumPadFunctionButton::iconView() {
    if (!iconView_) {
        // An image view inside the key, as the skin's appearance for images in keys expects.
        iconView_ = std::make_shared<UIImageView>();
        // Touches on the icon must reach the key beneath it, or a tap on the middle of the key
        // would be lost.
        iconView_->setUserInteractionEnabled(false);
        addSubview(iconView_);
    }
    return iconView_;
}

void PINNumPadFunctionButton::layoutSubviews() {
    PINNumPadButton::layoutSubviews();
    const auto& icon = iconView();
    // Without an image the size is zero and the icon shrinks to a point in the middle. With one it
    // keeps its own size: a 25-point image in a 75-point key starts at (75 - 25) / 2 = 25 on both
    // axes.
    const CGSize size = icon->image() ? icon->image()->size() : CGSize{};
    const CGRect area = bounds();
    icon->setFrame(CGRect::make(area.origin.x + (area.size.width - size.width) / 2,
                                area.origin.y + (area.size.height - size.height) / 2, size.width,
                                size.height));
}

// --- PINUnlockButton

void PINUnlockButton::setImageName(std::optional<std::string> name) {
    // The name is kept even when the bundle has no such image, so imageName() tells what was asked
    // for, not what is shown.
    imageName_ = std::move(name);
    setImage(templateImage(imageName_), UIControlState::normal);
}

// --- PINNumPadView

std::shared_ptr<PINNumPadView> PINNumPadView::make() {
    auto view = std::make_shared<PINNumPadView>();
    view->build();
    return view;
}

void PINNumPadView::build() {
    std::weak_ptr<UIResponder> weak = weak_from_this();
    // The same wiring serves digits and function keys. The pad owns its keys and the keys own this
    // closure, so the pad is captured weakly; a strong pointer would form a cycle that is never
    // released.
    auto connect = [&](const std::shared_ptr<UIButton>& button, std::string identifier) {
        button->setAccessibilityIdentifier(std::move(identifier));
        button->addTarget(weak, "buttonTapped:", UIControlEvent::touchUpInside,
                          [weak](UIControl& sender) {
                              if (auto self = std::static_pointer_cast<PINNumPadView>(weak.lock()))
                                  self->buttonTapped(sender);
                          });
        addSubview(button);
    };
    // Keys are added in ascending order so that the index in digits_ equals the digit.
    // digitButton() and the layout rely on it.
    for (int digit = 0; digit <= 9; ++digit) {
        digits_.push_back(std::make_shared<PINNumPadNumericButton>(digit));
        digits_.back()->setTitle(std::to_string(digit));
        connect(digits_.back(), "vka_pin_key_" + std::to_string(digit));
    }
    connect(left_, "vka_pin_key_left");
    connect(right_, "vka_pin_key_right");
}

void PINNumPadView::layoutSubviews() {
    UIView::layoutSubviews();
    // Three columns of round keys, four rows: 1 2 3, 4 5 6, 7 8 9, left 0 right.
    const std::shared_ptr<PINNumPadButton> keys[] = {digits_[1], digits_[2], digits_[3], digits_[4],
                                                     digits_[5], digits_[6], digits_[7], digits_[8],
                                                     digits_[9], left_,      digits_[0], right_};
    const CGSize size = bounds().size;
    // These are the sizes of one key and hide the class constants of the same name, which measure
    // the whole pad. At the pad's own size of 261 by 354 they give (261 - 36) / 3 = 75 and (354 -
    // 54) / 4 = 75.
    const CGFloat width = (size.width - 2 * gap) / 3, height = (size.height - 3 * gap) / 4;
    for (std::size_t index = 0; index < std::size(keys); ++index) {
        // The index runs row by row. Key 0 has index 10, thus column 1 and row 3, and at full size
        // starts at x = 93 and y = 279.
        const auto column = CGFloat(index % 3), row = CGFloat(index / 3);
        keys[index]->setFrame(
            CGRect::make(column * (width + gap), row * (height + gap), width, height));
        // Half of the shorter side makes a square key a circle and an oblong one a capsule.
        keys[index]->setCornerRadius(std::min(width, height) / 2);
    }
}

// Only the right key depends on the mode: it deletes while there are digits and otherwise offers
// biometrics. Returning to idle asks the delegate again, so a change in what is available shows up
// then.
void PINNumPadView::setMode(PINNumPadMode mode) {
    mode_ = mode;
    if (mode == PINNumPadMode::idle)
        updateBottomRightButton();
    else
        right_->setStyle(PINNumPadFunctionButtonStyle::clear);
}

void PINNumPadView::updateBottomRightButton() {
    const auto delegate = delegate_.lock();
    // With no delegate the answer is none, which leaves an empty, disabled key.
    switch (delegate ? delegate->biometricAuthenticationModeFor(*this) : BiometricAuthMode::none) {
        case BiometricAuthMode::faceID:
            right_->setStyle(PINNumPadFunctionButtonStyle::biometricFaceID);
            break;
        case BiometricAuthMode::touchID:
            right_->setStyle(PINNumPadFunctionButtonStyle::biometricTouchID);
            break;
        case BiometricAuthMode::none:
            right_->setStyle(PINNumPadFunctionButtonStyle::empty);
            break;
    }
}

// The strong pointer keeps the delegate alive for the length of the call. Digits are told apart by
// the key's class and function keys by their current style, so a key whose style changed acts by
// the new one.
void PINNumPadView::buttonTapped(UIControl& sender) {
    const auto delegate = delegate_.lock();
    if (!delegate)
        return;
    if (const auto* numeric = dynamic_cast<PINNumPadNumericButton*>(&sender))
        return delegate->numberTapped(*this, numeric->value());
    const auto* function = dynamic_cast<PINNumPadFunctionButton*>(&sender);
    if (!function)
        return;
    switch (function->style()) {
        case PINNumPadFunctionButtonStyle::logOff:
            return delegate->logoutTapped(*this);
        case PINNumPadFunctionButtonStyle::clear:
            return delegate->clearTapped(*this);
        case PINNumPadFunctionButtonStyle::biometricFaceID:
        case PINNumPadFunctionButtonStyle::biometricTouchID:
            return delegate->biometricIdTapped(*this);
        case PINNumPadFunctionButtonStyle::empty:
            return;
    }
}

// --- PINInputView

void PINInputView::appendCircle() {
    // The circle takes three bytes in UTF-8, so the text grows by three bytes for each digit.
    setText(text() + std::string(circle));
}

void PINInputView::removeLastCircle() {
    auto current = text();
    // A whole circle has to go at once: two circles are 6 bytes and become 3. Dropping a single
    // byte would leave a broken character, so that branch serves only text that does not end in a
    // circle. Empty text stays empty.
    if (current.size() >= circle.size() && current.ends_with(circle))
        current.resize(current.size() - circle.size());
    else if (!current.empty())
        current.pop_back();
    setText(std::move(current));
}

// Every run starts from the full amplitude to the left and forgets the offsets of the run before.
// The completion is kept in a member because the steps follow one another through separate
// animation callbacks.
void PINInputView::shake(std::function<void()> completion) {
    numShakes_ = 0;
    shakeDirection_ = -1;
    shakeAmplitude_ = initialShakeAmplitude;
    shakeCompletionBlock_ = std::move(completion);
    shakeOffsets_.clear();
    shakeStep();
}

void PINInputView::shakeStep() {
    std::weak_ptr<UIResponder> weak = weak_from_this();
    // The sign alternates while the amplitude falls by a sixth of 40 each time, giving about -40,
    // 33.3, -26.7, 20, -13.3, 6.7 and 0. The seventh step ends at rest, and at 0.03 seconds each
    // they take about 0.21 seconds.
    const double offset = shakeAmplitude_ * shakeDirection_;
    UIView::animate(
        0.03, [this, offset] { shakeOffsets_.push_back(offset); },
        [weak](bool) {
            // If the field is gone the chain ends here and the completion is never called.
            auto self = std::static_pointer_cast<PINInputView>(weak.lock());
            if (!self)
                return;
            if (self->numShakes_ < totalNumberOfShakes) {
                ++self->numShakes_;
                self->shakeDirection_ = -self->shakeDirection_;
                self->shakeAmplitude_ = (totalNumberOfShakes - self->numShakes_) *
                                        initialShakeAmplitude / totalNumberOfShakes;
                return self->shakeStep();
            }
            // The member is emptied before the call, so a completion that starts another shake
            // does not have its new block overwritten, and whatever the old block captured is
            // released.
            if (auto completion = std::exchange(self->shakeCompletionBlock_, nullptr))
                completion();
        });
}

// --- PINView

std::shared_ptr<PINView> PINView::make() {
    auto view = std::make_shared<PINView>();
    view->build();
    return view;
}

// Runs once, before anyone sees the view. The pad holds this view only weakly as its delegate,
// since this view owns the pad.
void PINView::build() {
    numPad_ = PINNumPadView::make();
    numPad_->setDelegate(std::static_pointer_cast<PINView>(shared_from_this()));
    promptLabel_->setAccessibilityIdentifier("vka_pin_prompt");
    circles_->setAccessibilityIdentifier("vka_pin_circles");
    unlock_->setAccessibilityIdentifier("vka_pin_unlock");
    std::weak_ptr<UIResponder> weak = weak_from_this();
    unlock_->addTarget(weak, "unlock:", UIControlEvent::touchUpInside, [weak](UIControl&) {
        auto self = std::static_pointer_cast<PINView>(weak.lock());
        // The unlock button obeys the same lock as the keys, so it cannot start a second prompt
        // while one is up.
        if (!self || !self->acceptsInput_)
            return;
        if (auto delegate = self->delegate_.lock())
            delegate->biometricAuthenticationWasRequestedIn(*self);
    });
    for (const auto& view :
         std::initializer_list<std::shared_ptr<UIView>>{promptLabel_, circles_, numPad_, unlock_}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    unlock_->setHidden(true);
    unlock_->setCornerRadius(4);
    // The interface document's layout: the prompt and the circles above the pad, centred; the
    // unlock button in the middle.
    promptLabel_->setTextAlignment(NSTextAlignment::center);
    promptLabel_->setNumberOfLines(0);
    circles_->setTextAlignment(NSTextAlignment::center);
    // The column hangs from the prompt, whose height is free: a prompt that wraps onto more lines
    // pushes circles and pad down. The unlock button is centred on its own and does not depend on
    // them.
    NSLayoutConstraint::activate({
        promptLabel_->topAnchor().constraintEqualTo(topAnchor(), 56),
        promptLabel_->leadingAnchor().constraintEqualTo(leadingAnchor(), 24),
        promptLabel_->trailingAnchor().constraintEqualTo(trailingAnchor(), -24),
        circles_->topAnchor().constraintEqualTo(promptLabel_->bottomAnchor(), 20),
        circles_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        circles_->widthAnchor().constraintEqualToConstant(200),
        circles_->heightAnchor().constraintEqualToConstant(32),
        numPad_->topAnchor().constraintEqualTo(circles_->bottomAnchor(), 40),
        numPad_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        numPad_->widthAnchor().constraintEqualToConstant(PINNumPadView::width),
        numPad_->heightAnchor().constraintEqualToConstant(PINNumPadView::height),
        unlock_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        unlock_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        unlock_->widthAnchor().constraintEqualToConstant(200),
        unlock_->heightAnchor().constraintEqualToConstant(50),
    });
}

// Setting the same state again is not skipped; it reapplies the visibility and asks again for the
// biometric mode. The delegate should be set first, as both pinInput and passcodeLock query it.
void PINView::setState(PINViewState state) {
    state_ = state;
    updateForState();
}

void PINView::setPromptTitle(std::optional<std::string> title) {
    promptTitle_ = std::move(title);
    promptLabel_->setText(promptTitle_);
}

void PINView::updateForState() {
    switch (state_) {
        case PINViewState::initial:
            return;
        case PINViewState::pinInput:
            numPad_->setHidden(false);
            circles_->setHidden(false);
            promptLabel_->setHidden(false);
            unlock_->setHidden(true);
            numPad_->bottomLeftButton()->setStyle(PINNumPadFunctionButtonStyle::logOff);
            numPad_->updateBottomRightButton();
            return;
        case PINViewState::passcodeLock:
            styleUnlockButton();
            numPad_->setHidden(true);
            circles_->setHidden(true);
            promptLabel_->setHidden(true);
            unlock_->setHidden(false);
            return;
        // Nothing of this view is shown in this state, not even the unlock button.
        case PINViewState::passcodeInput:
            numPad_->setHidden(true);
            circles_->setHidden(true);
            promptLabel_->setHidden(true);
            unlock_->setHidden(true);
            return;
    }
}

// Without a biometric mode only the white tint is applied and the button keeps the image it had.
// In orvaneUIMode the tint is replaced by the contrast colour of the PIN container, which also
// draws the border, on a clear background.
void PINView::styleUnlockButton() {
    unlock_->setTintColor(UIColor::whiteColor());
    const auto delegate = delegate_.lock();
    const auto mode =
        delegate ? delegate->biometricAuthenticationModeFor(*this) : BiometricAuthMode::none;
    if (mode == BiometricAuthMode::none)
        return;
    unlock_->setImageName(mode == BiometricAuthMode::faceID ? "FaceID_small" : "TouchID_small");
    if (!VKTVeltra::shared()->orvaneUIMode())
        return;
    const auto foreground = contrastColorForContainer(VKTSkinContainerFormat::Key::mobilePIN);
    unlock_->setBackgroundColor(UIColor::clearColor());
    unlock_->setBorder(foreground, 2);
    unlock_->setTintColor(foreground);
    unlock_->setCornerRadius(4);
}

// Digits, circles and pad mode must be emptied together. The input lock is left alone, so a reset
// does not open a blocked pad.
void PINView::reset() {
    input_.clear();
    circles_->setText("");
    numPad_->setMode(PINNumPadMode::idle);
}

BiometricAuthMode PINView::biometricAuthenticationModeFor(PINNumPadView&) {
    const auto delegate = delegate_.lock();
    return delegate ? delegate->biometricAuthenticationModeFor(*this) : BiometricAuthMode::none;
}

void PINView::numberTapped(PINNumPadView&, int number) {
    if (acceptsInput_)
        appendDigit(number);
}

void PINView::biometricIdTapped(PINNumPadView&) {
    if (!acceptsInput_)
        return;
    if (auto delegate = delegate_.lock())
        delegate->biometricAuthenticationWasRequestedIn(*this);
}

// Unlike the other keys this one ignores the input lock, so the user can still log off while
// digits are blocked.
void PINView::logoutTapped(PINNumPadView&) {
    if (auto delegate = delegate_.lock())
        delegate->logoutWasRequestedIn(*this);
}

void PINView::clearTapped(PINNumPadView&) {
    if (acceptsInput_)
        removeLastDigit();
}

// Adds one digit and, when it is the last one, has the whole PIN judged. With a length of 4 the
// first three taps end after the mode change, and the fourth goes on to userDidEnter and
// isPINValid.
void PINView::appendDigit(int digit) {
    const auto delegate = delegate_.lock();
    if (!delegate)
        return;
    const auto length = delegate->pinLengthFor(*this);
    // A full field drops further digits, which covers taps made between a right PIN and its
    // delayed report. Without a positive length nothing can be typed.
    if (length <= 0 || static_cast<std::int64_t>(input_.size()) >= length)
        return;
    input_ += std::to_string(digit);
    circles_->appendCircle();
    numPad_->setMode(PINNumPadMode::editing);
    if (static_cast<std::int64_t>(input_.size()) < length)
        return;
    // The delegate hears of the PIN before it is asked to judge it, and may rely on that order to
    // remember the PIN first.
    delegate->userDidEnter(*this, input_);
    if (delegate->isPINValid(*this, input_)) {
        // The block owns both view and delegate, so the report arrives even if the screen is
        // released in between. It runs after the current tap has been handled.
        auto self = sharedFrom(*this);
        DispatchQueue::main()->asyncAfter(std::chrono::milliseconds{10}, [self, delegate] {
            delegate->correctPINWasEnteredIn(*self);
        });
        return;
    }
    // Taps during the shake would complete another PIN against a half-cleared field.
    acceptsInput_ = false;
    std::weak_ptr<UIResponder> weak = weak_from_this();
    circles_->shake([weak] {
        auto self = std::static_pointer_cast<PINView>(weak.lock());
        if (!self)
            return;
        // Input is opened before the delegate is told, because the delegate may block it again for
        // a back-off; in the other order that block would be undone at once.
        self->acceptsInput_ = true;
        self->reset();
        if (auto delegate = self->delegate_.lock())
            delegate->incorrectPINWasEnteredIn(*self);
    });
}

// Removes one digit and one circle so their numbers stay equal. Deleting the last remaining digit
// sets the pad to idle, which brings the biometric key back in place of the clear key.
void PINView::removeLastDigit() {
    if (input_.empty())
        return;
    input_.pop_back();
    circles_->removeLastCircle();
    numPad_->setMode(input_.empty() ? PINNumPadMode::idle : PINNumPadMode::editing);
}
