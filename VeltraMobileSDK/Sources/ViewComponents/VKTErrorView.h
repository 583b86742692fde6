#pragma once
// The error view that covers a screen whose content cannot be shown: an icon, a message and at
// most one action button; the full-screen controller that shows one; and the rounded buttons.
// The icons are images of the SDK's bundle named by the icon's raw value. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIViewController.h"

enum class VKTErrorIcon { accessDisabled, missingResource, connectionNotAvailable, warning };

std::string_view rawValue(VKTErrorIcon icon);
// Exactly the four raw values, case-sensitive.
std::optional<VKTErrorIcon> errorIconFromRawValue(std::string_view raw);
// The picture of a request that failed (`error` may be null): no connection, unless the sign-in
// server answered the renewal of the sign-in that failed, which is its fault, not the network's.
VKTErrorIcon VKTConnectionFailureIcon(const Error* error);

class VKTErrorViewAction {
  public:
    static std::shared_ptr<VKTErrorViewAction> action(std::string name,
                                                      std::function<void()> handler) {
        return std::shared_ptr<VKTErrorViewAction>(
            new VKTErrorViewAction(std::move(name), std::move(handler)));
    }

    const std::string& name() const { return name_; }
    const std::function<void()>& handler() const { return handler_; }

  private:
    VKTErrorViewAction(std::string name, std::function<void()> handler)
        : name_(std::move(name)), handler_(std::move(handler)) {}

    std::string name_;
    std::function<void()> handler_;
};

class VKTErrorView;

class VKTErrorViewDelegate {
  public:
    virtual ~VKTErrorViewDelegate() = default;
    virtual void errorViewDidInvokeAction(VKTErrorView& errorView,
                                          const VKTErrorViewAction& action) = 0;
};

// Corner radius 5 and clipped from the start.
class VKTRoundedButton : public UIButton {
  public:
    explicit VKTRoundedButton(CGRect frame = CGRectZero);
    std::string kind() const override { return "VKTRoundedButton"; }
};

// A capsule: the corner radius follows half the height at each layout pass.
class VKTErrorViewButton : public VKTRoundedButton {
  public:
    using VKTRoundedButton::VKTRoundedButton;
    std::string kind() const override { return "VKTErrorViewButton"; }
    void layoutSubviews() override;
};

class VKTErrorView : public UIView {
  public:
    // The only way to make one: the content is built after construction.
    static std::shared_ptr<VKTErrorView> make(std::weak_ptr<VKTErrorViewDelegate> delegate = {});
    std::string kind() const override { return "VKTErrorView"; }

    std::shared_ptr<VKTErrorViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VKTErrorViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<VKTErrorViewButton>& actionButton() const { return actionButton_; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }

    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    const std::optional<VKTErrorIcon>& icon() const { return icon_; }
    // Shows the icon's image, or hides the image view when there is no icon or no image.
    void setIcon(std::optional<VKTErrorIcon> icon);
    // Replaces the action and shows the button with its title.
    void setAction(std::string title, std::function<void()> completion);
    // Drops the action and hides the button.
    void resetAction();
    const std::shared_ptr<VKTErrorViewAction>& action() const { return action_; }
    // The button's tap: the handler, then the delegate.
    void invokeAction();

    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };
    VKTErrorView(ConstructionKey, std::weak_ptr<VKTErrorViewDelegate> delegate);

  private:
    void build();
    void updateActionButton();

    std::weak_ptr<VKTErrorViewDelegate> delegate_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<VKTErrorViewButton> actionButton_;
    std::shared_ptr<UILabel> messageLabel_;
    std::optional<std::string> message_;
    std::shared_ptr<VKTErrorViewAction> action_;
    std::optional<VKTErrorIcon> icon_;
};

// A full-screen controller that shows one error view, pinned to its view's edges.
class VKTErrorViewController : public UIViewController {
  public:
    VKTErrorViewController(std::string message, VKTErrorIcon icon);
    static std::shared_ptr<VKTErrorViewController> make(std::string message, VKTErrorIcon icon) {
        return std::make_shared<VKTErrorViewController>(std::move(message), icon);
    }

    const std::shared_ptr<VKTErrorView>& errorView();
    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    const std::optional<VKTErrorIcon>& icon() const { return icon_; }
    void setIcon(std::optional<VKTErrorIcon> icon);
    void setAction(std::string title, std::function<void()> completion) {
        errorView()->setAction(std::move(title), std::move(completion));
    }

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<VKTErrorView> errorView_;
    std::string message_;
    std::optional<VKTErrorIcon> icon_;
};
