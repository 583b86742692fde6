#pragma once
// The visible part of the PIN screen: a prompt, a field with one circle per typed digit that
// shakes on a wrong PIN, a number pad with a log-off key (bottom left) and a biometric or clear
// key (bottom right), and the unlock button of device-passcode mode. PINView owns the typed
// digits and decides when a PIN is complete; everything else it asks its delegate.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITextField.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginSkin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

enum class BiometricAuthMode { none = 0, touchID = 1, faceID = 2 };
enum class PINViewState { initial, pinInput, passcodeLock, passcodeInput };
enum class PINNumPadMode { idle, editing };
enum class PINNumPadFunctionButtonStyle { empty, logOff, clear, biometricFaceID, biometricTouchID };

class PINView;
class PINNumPadView;

class PINViewDelegate {
  public:
    virtual ~PINViewDelegate() = default;
    virtual std::int64_t pinLengthFor(PINView&) = 0;
    virtual void userDidEnter(PINView&, const std::string& pin) = 0;
    virtual bool isPINValid(PINView&, const std::string& pin) = 0;
    virtual void correctPINWasEnteredIn(PINView&) = 0;
    virtual void incorrectPINWasEnteredIn(PINView&) = 0;
    virtual void logoutWasRequestedIn(PINView&) = 0;
    virtual void biometricAuthenticationWasRequestedIn(PINView&) = 0;
    virtual BiometricAuthMode biometricAuthenticationModeFor(PINView&) = 0;
};

class PINNumPadViewDelegate {
  public:
    virtual ~PINNumPadViewDelegate() = default;
    virtual BiometricAuthMode biometricAuthenticationModeFor(PINNumPadView&) = 0;
    virtual void numberTapped(PINNumPadView&, int number) = 0;
    virtual void biometricIdTapped(PINNumPadView&) = 0;
    virtual void logoutTapped(PINNumPadView&) = 0;
    virtual void clearTapped(PINNumPadView&) = 0;
};

// A key of the pad: its background takes the tint colour while a finger is down and fades back
// to clear in 0.3 seconds when it lifts.
class PINNumPadButton : public UIButton {
  public:
    static constexpr double touchFadeDuration = 0.3;

    using UIButton::UIButton;
    std::string kind() const override { return "PINNumPadButton"; }

  protected:
    void stateDidChange() override;

  private:
    bool wasHighlighted_ = false;
};

class PINNumPadNumericButton final : public PINNumPadButton {
  public:
    explicit PINNumPadNumericButton(int value) : value_(value) {}
    std::string kind() const override { return "PINNumPadNumericButton"; }
    int value() const { return value_; }

  private:
    int value_;
};

class PINNumPadFunctionButton final : public PINNumPadButton {
  public:
    std::string kind() const override { return "PINNumPadFunctionButton"; }
    PINNumPadFunctionButtonStyle style() const { return style_; }
    // The image of the style, from the client's bundle: "FaceID_small", "TouchID_small",
    // "Logout_large", "Backspace_large", none for the empty key.
    static std::optional<std::string> imageName(PINNumPadFunctionButtonStyle style);
    // Sets the image, drawn in the middle of the key in the keys' title colour, and whether the
    // key takes taps.
    void setStyle(PINNumPadFunctionButtonStyle style);
    const std::optional<std::string>& imageName() const { return imageName_; }
    // The image view that shows the style's image; made on first use.
    const std::shared_ptr<UIImageView>& iconView();
    void layoutSubviews() override;

  private:
    PINNumPadFunctionButtonStyle style_ = PINNumPadFunctionButtonStyle::empty;
    std::optional<std::string> imageName_;
    std::shared_ptr<UIImageView> iconView_;
};

class PINNumPadView final : public UIView {
  public:
    // The pad's size: four rows of three 75-point keys with gaps between them.
    static constexpr CGFloat key = 75;
    static constexpr CGFloat gap = 18;
    static constexpr CGFloat width = 3 * key + 2 * gap;
    static constexpr CGFloat height = 4 * key + 3 * gap;

    static std::shared_ptr<PINNumPadView> make();
    std::string kind() const override { return "PINNumPadView"; }
    // Places the keys in their grid.
    void layoutSubviews() override;

    void setDelegate(std::weak_ptr<PINNumPadViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    PINNumPadMode mode() const { return mode_; }
    void setMode(PINNumPadMode mode);
    void updateBottomRightButton();

    const std::shared_ptr<PINNumPadNumericButton>& digitButton(int digit) const {
        return digits_.at(static_cast<std::size_t>(digit));
    }
    const std::shared_ptr<PINNumPadFunctionButton>& bottomLeftButton() const { return left_; }
    const std::shared_ptr<PINNumPadFunctionButton>& bottomRightButton() const { return right_; }

    // The action of every key.
    void buttonTapped(UIControl& sender);

  private:
    void build();

    std::weak_ptr<PINNumPadViewDelegate> delegate_;
    std::vector<std::shared_ptr<PINNumPadNumericButton>> digits_;
    std::shared_ptr<PINNumPadFunctionButton> left_ = std::make_shared<PINNumPadFunctionButton>();
    std::shared_ptr<PINNumPadFunctionButton> right_ = std::make_shared<PINNumPadFunctionButton>();
    PINNumPadMode mode_ = PINNumPadMode::idle;
};

// The circles: one "●" per typed digit. Takes no touches.
class PINInputView final : public UITextField {
  public:
    std::string kind() const override { return "PINInputView"; }
    static constexpr int totalNumberOfShakes = 6;
    static constexpr double initialShakeAmplitude = 40;

    void appendCircle();
    void removeLastCircle();
    // Seven steps of decreasing amplitude, then `completion`.
    void shake(std::function<void()> completion);
    // The horizontal offsets of the last shake, in order.
    const std::vector<double>& shakeOffsets() const { return shakeOffsets_; }

  private:
    void shakeStep();

    int numShakes_ = 0;
    int shakeDirection_ = -1;
    double shakeAmplitude_ = initialShakeAmplitude;
    std::function<void()> shakeCompletionBlock_;
    std::vector<double> shakeOffsets_;
};

class PINUnlockButton final : public VKTRoundedButton, public LayerBorder<PINUnlockButton> {
  public:
    std::string kind() const override { return "PINUnlockButton"; }
    const std::optional<std::string>& imageName() const { return imageName_; }
    // Also shows the image of that name from the client's bundle, in the button's tint colour.
    void setImageName(std::optional<std::string> name);

  private:
    std::optional<std::string> imageName_;
};

class PINView final : public UIView, public PINNumPadViewDelegate {
  public:
    static std::shared_ptr<PINView> make();
    std::string kind() const override { return "PINView"; }

    PINViewState state() const { return state_; }
    void setState(PINViewState state);
    void setDelegate(std::weak_ptr<PINViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<std::string>& promptTitle() const { return promptTitle_; }
    void setPromptTitle(std::optional<std::string> title);

    // Clears the digits and circles; the number pad becomes idle.
    void reset();
    // While false, keys and the unlock button are ignored (a prompt is up, or a back-off runs).
    bool acceptsInput() const { return acceptsInput_; }
    void setAcceptsInput(bool accepts) { acceptsInput_ = accepts; }

    const std::string& input() const { return input_; }
    const std::shared_ptr<UILabel>& promptLabel() const { return promptLabel_; }
    const std::shared_ptr<PINInputView>& inputCirclesView() const { return circles_; }
    const std::shared_ptr<PINNumPadView>& numPadView() const { return numPad_; }
    const std::shared_ptr<PINUnlockButton>& biometricUnlockButton() const { return unlock_; }

    // --- PINNumPadViewDelegate
    BiometricAuthMode biometricAuthenticationModeFor(PINNumPadView&) override;
    void numberTapped(PINNumPadView&, int number) override;
    void biometricIdTapped(PINNumPadView&) override;
    void logoutTapped(PINNumPadView&) override;
    void clearTapped(PINNumPadView&) override;

  private:
    void build();
    void updateForState();
    void appendDigit(int digit);
    void removeLastDigit();
    void styleUnlockButton();

    PINViewState state_ = PINViewState::initial;
    std::weak_ptr<PINViewDelegate> delegate_;
    std::optional<std::string> promptTitle_;
    std::shared_ptr<UILabel> promptLabel_ = UILabel::make();
    std::shared_ptr<PINInputView> circles_ = std::make_shared<PINInputView>();
    std::shared_ptr<PINNumPadView> numPad_;
    std::shared_ptr<PINUnlockButton> unlock_ = std::make_shared<PINUnlockButton>();
    std::string input_;
    bool acceptsInput_ = true;
};
