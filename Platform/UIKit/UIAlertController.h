#pragma once
// An alert or action sheet with buttons and text fields, drawn as the platform draws them over a
// dimmed window: an alert in a box in the middle, an action sheet at the bottom with its cancel
// button apart. A button tapped (or a test's tap by title) dismisses the alert and runs the
// button's handler once the dismissal has ended, as on the platform.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewController.h"

class UIAlertAction {
  public:
    enum class Style { defaultStyle = 0, cancel = 1, destructive = 2 };
    using Handler = std::function<void(const std::shared_ptr<UIAlertAction>&)>;

    UIAlertAction(std::optional<std::string> title, Style style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static std::shared_ptr<UIAlertAction> make(std::optional<std::string> title, Style style,
                                               Handler handler = nullptr) {
        return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
    }

    const std::optional<std::string>& title() const { return title_; }
    Style style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const Handler& handler() const { return handler_; }

  private:
    std::optional<std::string> title_;
    Style style_;
    Handler handler_;
    bool enabled_ = true;
};

// Where an action sheet points from on a large screen.
class UIPopoverPresentationController {
  public:
    std::shared_ptr<UIView> sourceView() const { return sourceView_.lock(); }
    void setSourceView(const std::shared_ptr<UIView>& view) { sourceView_ = view; }
    CGRect sourceRect() const { return sourceRect_; }
    void setSourceRect(CGRect rect) { sourceRect_ = rect; }
    std::shared_ptr<UIBarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
    void setBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item) { barButtonItem_ = item; }

  private:
    std::weak_ptr<UIView> sourceView_;
    CGRect sourceRect_;
    std::weak_ptr<UIBarButtonItem> barButtonItem_;
};

class UIAlertController : public UIViewController {
  public:
    enum class Style { actionSheet = 0, alert = 1 };

    UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                      Style preferredStyle);
    static std::shared_ptr<UIAlertController> make(std::optional<std::string> title,
                                                   std::optional<std::string> message,
                                                   Style preferredStyle) {
        return std::make_shared<UIAlertController>(std::move(title), std::move(message),
                                                   preferredStyle);
    }

    std::optional<std::string> message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    Style preferredStyle() const { return preferredStyle_; }

    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    void addAction(std::shared_ptr<UIAlertAction> action);
    // Only alerts take text fields.
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return textFields_; }
    void addTextField(std::function<void(UITextField&)> configuration = nullptr);

    // Present for action sheets, absent for alerts.
    std::shared_ptr<UIPopoverPresentationController> popoverPresentationController() const {
        return popover_;
    }

    // Test driver: taps the first enabled button with this title while the alert is shown.
    // False when the alert is not shown or has no such button.
    bool tapAction(std::string_view title);

    // Told, on the main thread, of every alert or action sheet that appears on screen (a program
    // without a screen logs them); null for none.
    using AppearanceObserver = std::function<void(const UIAlertController&)>;
    static void setAppearanceObserver(AppearanceObserver observer);

    // The views that stand for the actions, in the order of `actions()`; made with the view.
    static constexpr const char* actionKind = "UIAlertController.Action";

  protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;
    // The backdrop covers the whole window.
    CGRect presentedFrame(const UIView& window) const override;

  private:
    class AlertView;
    class ActionView;
    // Dismisses the alert and then runs the action's handler; false when the alert is not shown
    // or the action is disabled.
    bool perform(const std::shared_ptr<UIAlertAction>& action);

    std::optional<std::string> message_;
    Style preferredStyle_;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
    std::shared_ptr<UIPopoverPresentationController> popover_;
};
