#pragma once
// The application lock: defines a new PIN (typed twice), unlocks with the stored PIN and, where
// configured, biometrics, or unlocks with the device owner's own authentication. Wrong PINs back
// off and finally log off (PINAttemptPolicy); a PIN store that cannot be read keeps the screen
// locked. Main thread only.
//
// The owner (the root view controller) adds it as a child filling its view, sets the delegate,
// and leaves the locked state on pinViewControllerDidFinish or ends the session on
// pinViewControllerDidRequestLogout. The screen never clears the stored PIN itself: the owner
// does once the session has ended, so that a log-off the user cancels leaves the lock in place.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/LocalAuthentication/LAContext.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINView.h"

class PINViewController;

class PINViewControllerDelegate {
  public:
    virtual ~PINViewControllerDelegate() = default;
    // Unlocked, or a new PIN was stored.
    virtual void pinViewControllerDidFinish(PINViewController&) = 0;
    // The user asked to log off (no reason), or too many wrong PINs were entered (the reason:
    // the session must end without asking).
    virtual void pinViewControllerDidRequestLogout(PINViewController&, const ErrorPtr& reason) = 0;
};

enum class PINLockMode {
    setupDefine,
    setupVerify,
    authenticateWithPin,
    authenticateWithPinAndBiometrics,
    authenticateWithPasscode,
};

// The PIN screen's root view; the skin styles it through its appearance proxy.
class PINRootView final : public UIView {
  public:
    std::string kind() const override { return "PINRootView"; }
};

class PINViewController final : public UIViewController, public PINViewDelegate {
  public:
    // Stops the process for pinMode none ("Cannot create PIN view controller when PIN is
    // disabled.").
    static std::shared_ptr<PINViewController> make(
        const VKAAuthenticationConfiguration& configuration);
    explicit PINViewController(const VKAAuthenticationConfiguration& configuration);
    ~PINViewController() override;

    void setDelegate(std::weak_ptr<PINViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    PINLockMode mode() const { return mode_; }
    // The prompt of the current mode; nothing in passcode mode.
    std::optional<std::string> prompt() const;
    BiometricAuthMode biometricAuthMode() const;
    const std::shared_ptr<PINView>& pinView() const { return pinView_; }
    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    UIStatusBarStyle preferredStatusBarStyle() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // --- PINViewDelegate
    std::int64_t pinLengthFor(PINView&) override;
    void userDidEnter(PINView&, const std::string& pin) override;
    bool isPINValid(PINView&, const std::string& pin) override;
    void correctPINWasEnteredIn(PINView&) override;
    void incorrectPINWasEnteredIn(PINView&) override;
    void logoutWasRequestedIn(PINView&) override;
    void biometricAuthenticationWasRequestedIn(PINView&) override;
    BiometricAuthMode biometricAuthenticationModeFor(PINView&) override;

  private:
    std::shared_ptr<PINViewController> self();
    void startDeviceAuthentication();
    void handleAuthenticationResult(bool success);
    void finish(bool success);
    void backOffAfterWrongPIN();
    void requestLogout(const ErrorPtr& reason);
    void reportFinished();
    LAPolicy policy() const;

    std::shared_ptr<UIImageView> backgroundImageView_ = UIImageView::make();
    PINLockMode mode_;
    std::optional<std::string> temporaryPIN_;
    std::weak_ptr<PINViewControllerDelegate> delegate_;
    std::shared_ptr<PINView> pinView_;
    bool biometricAuthenticationTriggered_ = false;
    std::shared_ptr<LAContext> authenticationContext_;
    VKAAuthenticationConfiguration configuration_;
    std::shared_ptr<DispatchWorkItem> backOff_;
};
