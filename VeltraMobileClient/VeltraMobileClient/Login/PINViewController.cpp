/*
 * Decides how the user gets past the PIN screen and carries that decision out. The lock mode,
 * chosen from the configuration and the state of the PIN store, steers everything: prompt text,
 * authentication policy, and how an entry is judged. Typed PINs arrive through the PINView
 * delegate calls and device authentication through an LAContext reply, and both end in finish(),
 * which reports success or moves the two-step setup on. Wrong PINs in the unlock modes lead to a
 * growing count in the store, read here to impose a wait or a log-off. The work on views and state
 * happens on the main thread.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

// The order of the tests matters: system mode never looks at the PIN store, and a missing PIN
// leads to setup whether or not biometrics are configured. With a PIN present, app gives PIN entry
// alone and any remaining mode adds biometrics.
PINLockMode initialMode(VKAPINMode pinMode) {
    veltra::precondition(pinMode != VKAPINMode::none,
                         "Cannot create PIN view controller when PIN is disabled.");
    if (pinMode == VKAPINMode::system)
        return PINLockMode::authenticateWithPasscode;
    // Only a PIN that is known not to exist may be defined anew: a keychain that cannot be read
    // stays locked (its entries never match) instead of accepting a new PIN.
    if (PINStore::state() == PINStore::State::notSet)
        return PINLockMode::setupDefine;
    return pinMode == VKAPINMode::app ? PINLockMode::authenticateWithPin
                                      : PINLockMode::authenticateWithPinAndBiometrics;
}

// True for the modes that check the user against something already set up, false for the two setup
// steps.
bool isUnlockMode(PINLockMode mode) {
    return mode == PINLockMode::authenticateWithPin ||
           mode == PINLockMode::authenticateWithPinAndBiometrics ||
           mode == PINLockMode::authenticateWithPasscode;
}

// The digits of an application PIN whose configuration gives it no length.
constexpr std::int64_t defaultPINLength = 4;

}  // namespace

std::shared_ptr<PINViewController> PINViewController::make(
    const VKAAuthenticationConfiguration& configuration) {
    return std::make_shared<PINViewController>(configuration);
}

// The length is corrected in the controller's own configuration_, which both the prompt and
// pinLengthFor read, so the text and the field agree: 0 or a negative length becomes 4. Left at 0,
// PINView would ignore every digit.
PINViewController::PINViewController(const VKAAuthenticationConfiguration& configuration)
    : mode_(initialMode(configuration.pinMode)), configuration_(configuration) {
    // A PIN of no digits could never be created: without a length it has the usual four.
    if (configuration_.pinLength < 1)
        configuration_.pinLength = defaultPINLength;
}

// Takes back a system prompt that is still open and stops a running wait. Their callbacks hold the
// controller weakly and would find it gone.
PINViewController::~PINViewController() {
    veltra::checkOnMainThread();
    if (authenticationContext_)
        authenticationContext_->invalidate();
    if (backOff_)
        backOff_->cancel();
}

// Works only while a shared_ptr owns the controller, so it must not be called from the constructor
// or destructor.
std::shared_ptr<PINViewController> PINViewController::self() {
    return std::static_pointer_cast<PINViewController>(shared_from_this());
}

// The text is derived from the current mode, so whoever changes mode_ has to set the prompt again
// afterwards. Passcode mode has none because the PIN view shows nothing of its own there.
std::optional<std::string> PINViewController::prompt() const {
    veltra::checkOnMainThread();
    switch (mode_) {
        case PINLockMode::authenticateWithPin:
        case PINLockMode::authenticateWithPinAndBiometrics:
            return VKTLocalizedString("Enter PIN");
        case PINLockMode::setupDefine:
            return VKTLocalizedFormat("Create a %d digit PIN", {configuration_.pinLength});
        case PINLockMode::setupVerify:
            return VKTLocalizedString("Confirm your PIN");
        case PINLockMode::authenticateWithPasscode:
            return std::nullopt;
    }
    return std::nullopt;
}

UIStatusBarStyle PINViewController::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    return statusBarStyleForLabelFormat(VKTSkinLabelFormat::Key::mobilePIN);
}

// Creates pinView_, which is null until then; methods that touch it need the view to be loaded.
// The background is added first so that it lies behind the PIN view, and both are added before the
// constraints that tie them to the root.
void PINViewController::loadView() {
    veltra::checkOnMainThread();
    auto root = std::make_shared<PINRootView>();
    root->setAccessibilityIdentifier("vka_pin_root");
    pinView_ = PINView::make();
    root->addSubview(backgroundImageView_);
    root->addSubview(pinView_);
    // The interface document's layout: the background fills the screen, the PIN view its safe
    // area.
    backgroundImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    backgroundImageView_->setContentMode(UIViewContentMode::scaleAspectFill);
    pinView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& safe = root->safeAreaLayoutGuide();
    NSLayoutConstraint::activate({
        backgroundImageView_->topAnchor().constraintEqualTo(root->topAnchor()),
        backgroundImageView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        backgroundImageView_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        backgroundImageView_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        pinView_->topAnchor().constraintEqualTo(safe.topAnchor()),
        pinView_->bottomAnchor().constraintEqualTo(safe.bottomAnchor()),
        pinView_->leadingAnchor().constraintEqualTo(safe.leadingAnchor()),
        pinView_->trailingAnchor().constraintEqualTo(safe.trailingAnchor()),
    });
    setView(root);
}

void PINViewController::viewDidLoad() {
    veltra::checkOnMainThread();
    // The launch logo behind the system prompt; the PIN modes show the pad instead.
    backgroundImageView_->setAccessibilityIdentifier("LaunchLogo");
    backgroundImageView_->setHidden(mode_ != PINLockMode::authenticateWithPasscode);
    if (mode_ == PINLockMode::authenticateWithPasscode)
        backgroundImageView_->setImage(UIImage::named("LaunchLogo", Bundle::main()));
    // The delegate has to be in place before the state, since entering pinInput asks it at once
    // which biometric key to show.
    pinView_->setDelegate(self());
    pinView_->setState(mode_ == PINLockMode::authenticateWithPasscode ? PINViewState::passcodeInput
                                                                      : PINViewState::pinInput);
    // Comes before the back-off check, which may replace this title with the waiting text.
    pinView_->setPromptTitle(prompt());
    // A back-off that began before this screen existed still holds.
    if (isUnlockMode(mode_) && mode_ != PINLockMode::authenticateWithPasscode)
        backOffAfterWrongPIN();
}

// Passcode mode lets the system fall back to the device passcode. The other modes accept
// biometrics only, so the device passcode cannot stand in for the application's PIN.
LAPolicy PINViewController::policy() const {
    return mode_ == PINLockMode::authenticateWithPasscode
               ? LAPolicy::deviceOwnerAuthentication
               : LAPolicy::deviceOwnerAuthenticationWithBiometrics;
}

// Uses a fresh context on each call, so the answer follows the device's present settings. The
// setup modes and plain PIN mode give none even on a device with biometrics.
BiometricAuthMode PINViewController::biometricAuthMode() const {
    veltra::checkOnMainThread();
    const auto context = LAContext::make();
    ErrorPtr error;
    if (!context->canEvaluatePolicy(policy(), &error) || error ||
        (mode_ != PINLockMode::authenticateWithPinAndBiometrics &&
         mode_ != PINLockMode::authenticateWithPasscode))
        return BiometricAuthMode::none;
    // The biometry type is only filled in by canEvaluatePolicy, so it has to be read after that
    // call. Everything other than Face ID is reported as touchID.
    return context->biometryType() == LABiometryType::faceID ? BiometricAuthMode::faceID
                                                             : BiometricAuthMode::touchID;
}

void PINViewController::viewDidAppear(bool) {
    veltra::checkOnMainThread();
    const auto biometric = biometricAuthMode();
    if (biometric == BiometricAuthMode::none && mode_ == PINLockMode::authenticateWithPasscode)
        return reportFinished();
    // The prompt comes up by itself only once per controller; later the user asks for it with a
    // key or the unlock button. The flag is set when the prompt is scheduled, not when it opens,
    // so appearing again within the 250 milliseconds does not schedule a second one.
    if (biometric != BiometricAuthMode::none && !biometricAuthenticationTriggered_) {
        std::weak_ptr<UIResponder> weak = weak_from_this();
        DispatchQueue::main()->asyncAfter(std::chrono::milliseconds{250}, [weak] {
            if (auto self = std::static_pointer_cast<PINViewController>(weak.lock()))
                self->startDeviceAuthentication();
        });
        biometricAuthenticationTriggered_ = true;
    }
}

// Opens the system prompt with the pad blocked behind it, and hands the outcome to
// handleAuthenticationResult. Both the automatic start and the user's request come through here.
void PINViewController::startDeviceAuthentication() {
    // Hides the unlock button while the prompt is up; a failure brings it back.
    if (pinView_->state() == PINViewState::passcodeLock)
        pinView_->setState(PINViewState::passcodeInput);
    backgroundImageView_->setHidden(true);
    // Remembers whether the pad was open. The automatic prompt can appear during a back-off, and
    // closing it must not end the wait early.
    const bool accepted = pinView_->acceptsInput();
    pinView_->setAcceptsInput(false);
    std::string reason;
    if (const auto value = Bundle::main()->objectForInfoDictionaryKey("NSFaceIDUsageDescription"))
        if (const auto* text = value->stringValue())
            reason = *text;
    // At most one context is live: the previous one is invalidated before it is replaced. Keeping
    // it in a member also lets the destructor withdraw the prompt.
    if (authenticationContext_)
        authenticationContext_->invalidate();
    authenticationContext_ = LAContext::make();
    std::weak_ptr<UIResponder> weak = weak_from_this();
    authenticationContext_->evaluatePolicy(
        policy(), reason, [weak, accepted](bool success, ErrorPtr) {
            // LAContext replies on a queue of its own, while views may only be touched on the main
            // one. The controller is locked inside the inner block, so its last reference cannot
            // be dropped on the reply's queue, where the destructor's thread check would fail.
            DispatchQueue::main()->async([weak, success, accepted] {
                auto self = std::static_pointer_cast<PINViewController>(weak.lock());
                if (!self)
                    return;
                // A back-off that ran out meanwhile has already opened the pad again.
                if (accepted || !self->backOff_)
                    self->pinView_->setAcceptsInput(true);
                self->handleAuthenticationResult(success);
            });
        });
}

// A failed passcode prompt shows the unlock button so that the user can try again; in the PIN
// modes the pad simply stays. A failed prompt does not start a back-off, which follows only from a
// wrong PIN.
void PINViewController::handleAuthenticationResult(bool success) {
    if (!success && pinView_->state() == PINViewState::passcodeInput)
        pinView_->setState(PINViewState::passcodeLock);
    if (mode_ == PINLockMode::authenticateWithPasscode)
        backgroundImageView_->setHidden(false);
    finish(success);
}

// In the unlock modes a failure changes nothing here, as the screen just waits for another
// attempt. In setup a success moves from define to verify and then to storing, and a mismatch goes
// back to define.
void PINViewController::finish(bool success) {
    switch (mode_) {
        case PINLockMode::authenticateWithPin:
        case PINLockMode::authenticateWithPinAndBiometrics:
        case PINLockMode::authenticateWithPasscode:
            if (success)
                reportFinished();
            return;
        case PINLockMode::setupDefine:
            // The field still holds the full first PIN and would ignore new digits, so it is
            // emptied before the confirmation. The mode changes before prompt() is called, since
            // the text depends on it.
            pinView_->reset();
            mode_ = PINLockMode::setupVerify;
            pinView_->setPromptTitle(prompt());
            return;
        case PINLockMode::setupVerify:
            if (success && temporaryPIN_) {
                const bool stored = PINStore::setPIN(*temporaryPIN_);
                // Dropped whether or not storing worked, so the PIN stays in memory no longer than
                // needed.
                temporaryPIN_.reset();
                if (stored)
                    return reportFinished();
                // Never unlock on a PIN that was not kept: define it again.
            }
            pinView_->reset();
            mode_ = PINLockMode::setupDefine;
            temporaryPIN_.reset();
            pinView_->setPromptTitle(prompt());
            return;
    }
}

// Called after each wrong PIN and when the screen loads, so closing and reopening the screen does
// not skip a wait. The log-off limit is tested first; below it, a delay of zero leaves the pad
// open.
void PINViewController::backOffAfterWrongPIN() {
    const auto failures = PINStore::failedAttempts();
    if (PINAttemptPolicy::requiresLogOff(failures)) {
        VKTLogWarning("PINViewController", "Too many wrong PIN entries: logging off.");
        return requestLogout(makeLocalizedAuthenticationError(
            VKTAuthenticationError::Code::authorizationFailed, "Too many wrong PIN entries."));
    }
    const auto delay = PINAttemptPolicy::delayAfter(failures);
    if (delay.count() <= 0)
        return;
    pinView_->setAcceptsInput(false);
    pinView_->setPromptTitle(VKTLocalizedFormat("Too many attempts. Try again in %d seconds.",
                                                {static_cast<std::int64_t>(delay.count())}));
    // An older timer left running would open the pad before the new delay is over.
    if (backOff_)
        backOff_->cancel();
    std::weak_ptr<UIResponder> weak = weak_from_this();
    backOff_ = DispatchQueue::main()->asyncAfter(delay, [weak] {
        auto self = std::static_pointer_cast<PINViewController>(weak.lock());
        if (!self)
            return;
        // An empty backOff_ tells the reply of a device prompt that no wait is running, so it must
        // be cleared when the wait ends.
        self->backOff_.reset();
        self->pinView_->setAcceptsInput(true);
        self->pinView_->setPromptTitle(self->prompt());
    });
}

// A null reason marks the user's own request from the log-off key; too many wrong entries pass an
// error instead.
void PINViewController::requestLogout(const ErrorPtr& reason) {
    if (auto delegate = delegate_.lock())
        delegate->pinViewControllerDidRequestLogout(*this, reason);
}

void PINViewController::reportFinished() {
    if (auto delegate = delegate_.lock())
        delegate->pinViewControllerDidFinish(*this);
}

std::int64_t PINViewController::pinLengthFor(PINView&) {
    veltra::checkOnMainThread();
    return configuration_.pinLength;
}

// PINView calls this before isPINValid. Only the first setup step stores the PIN: storing the
// confirmation too would overwrite it, and the comparison that follows would match any entry.
void PINViewController::userDidEnter(PINView&, const std::string& pin) {
    veltra::checkOnMainThread();
    if (mode_ == PINLockMode::setupDefine)
        temporaryPIN_ = pin;
}

bool PINViewController::isPINValid(PINView&, const std::string& pin) {
    veltra::checkOnMainThread();
    switch (mode_) {
        case PINLockMode::authenticateWithPin:
        case PINLockMode::authenticateWithPinAndBiometrics:
            // Every result other than valid counts as wrong, so a check that cannot be completed
            // does not unlock.
            return PINStore::checkPIN(pin) == PINStore::Check::valid;
        case PINLockMode::setupDefine:
            return true;
        case PINLockMode::setupVerify:
            // Without a remembered first PIN the confirmation fails and setup starts over.
            return temporaryPIN_ && *temporaryPIN_ == pin;
        case PINLockMode::authenticateWithPasscode:
            // The pad is hidden in passcode mode, so no PIN can be typed and reaching this point
            // is a programming error.
            break;
    }
    veltra::preconditionFailure(
        "This should never be called when in authenticateWithPasscode mode");
}

void PINViewController::correctPINWasEnteredIn(PINView&) {
    veltra::checkOnMainThread();
    finish(true);
}

void PINViewController::incorrectPINWasEnteredIn(PINView&) {
    veltra::checkOnMainThread();
    // In setupVerify this returns the mode to setupDefine, so the test below is false and a
    // mistyped confirmation costs no wait. In the PIN modes it does nothing and the back-off
    // follows.
    finish(false);
    if (mode_ == PINLockMode::authenticateWithPin ||
        mode_ == PINLockMode::authenticateWithPinAndBiometrics)
        backOffAfterWrongPIN();
}

void PINViewController::logoutWasRequestedIn(PINView&) {
    veltra::checkOnMainThread();
    requestLogout(nullptr);
}

// PINView drops this request while input is blocked, so a tap cannot open the prompt during a
// back-off.
void PINViewController::biometricAuthenticationWasRequestedIn(PINView&) {
    veltra::checkOnMainThread();
    startDeviceAuthentication();
}

// Evaluated anew each time the pad or the unlock button asks, and in the setup modes it leaves the
// right key empty.
BiometricAuthMode PINViewController::biometricAuthenticationModeFor(PINView&) {
    veltra::checkOnMainThread();
    return biometricAuthMode();
}
