#pragma once
// The typed application URL of the cloud mode: the text (kept trimmed), whether it looks usable
// (the field's border), and the one outcome callback: a URL, or nothing when the user gave up.
// Only https (or http where the server is configured with it) with a host is passed on.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewController.h"

class URLInputViewModel {
  public:
    using DismissAction = std::function<void(std::optional<URL>)>;

    URLInputViewModel(DismissAction dismissAction, bool allowsHTTP = false);

    static const UIColor& defaultBorderColor();  // "#8296AB"
    static const UIColor& errorBorderColor();

    const std::string& url() const { return url_; }
    // Trims white space and newlines and recolours the border.
    void setURL(std::string text);
    const UIColor& textInputBorderColor() const { return borderColor_; }
    bool isDismissed() const { return isDismissed_; }

    // The submit button: passes a usable URL on; otherwise the border turns red and the screen
    // stays.
    void submit();
    // The close button and the screen's disappearance: reports nothing, once.
    void dismissWithoutURL();

  private:
    bool looksUsable() const;

    std::string url_;
    UIColor borderColor_;
    DismissAction dismissAction_;
    bool allowsHTTP_;
    bool isDismissed_ = false;
};

// The modal screen around the model: a title, the field ("vka_application_url") and the submit
// button ("vka_application_url_submit").
class URLInputViewController final : public UIViewController {
  public:
    explicit URLInputViewController(std::shared_ptr<URLInputViewModel> model)
        : model_(std::move(model)) {}
    const std::shared_ptr<URLInputViewModel>& model() const { return model_; }
    const std::shared_ptr<UITextField>& textField() const { return textField_; }
    const std::shared_ptr<UIButton>& submitButton() const { return submitButton_; }
    void loadView() override;
    void viewDidDisappear(bool animated) override;

  private:
    std::shared_ptr<URLInputViewModel> model_;
    std::shared_ptr<UITextField> textField_ = UITextField::make();
    std::shared_ptr<UIButton> submitButton_ = UIButton::make();
};
