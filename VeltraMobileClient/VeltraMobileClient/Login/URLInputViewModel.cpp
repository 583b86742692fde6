/*
 * Runs the manual entry screen. The controller builds the views, and a tap on submit copies the
 * field's text into the model, which either turns the border to the error colour or passes the
 * parsed URL to the dismiss action. Giving up reports an empty optional through the same action.
 * The isDismissed_ flag links both paths, so the disappearance that follows a submission reports
 * nothing more.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/URLInputViewModel.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/SkyrampURLProvider.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

URLInputViewModel::URLInputViewModel(DismissAction dismissAction, bool allowsHTTP)
    : borderColor_(defaultBorderColor()),
      dismissAction_(std::move(dismissAction)),
      allowsHTTP_(allowsHTTP) {}

const UIColor& URLInputViewModel::defaultBorderColor() {
    static const UIColor color = colorWith("#8296AB");
    return color;
}

const UIColor& URLInputViewModel::errorBorderColor() {
    static const UIColor color = UIColor::rgba(1, 0.231, 0.188);
    return color;
}

// Applies the same scheme and host rule that SkyrampURLProvider::runtimeURL later applies to the
// reduced URL.
bool URLInputViewModel::looksUsable() const {
    const auto url = URL::make(url_);
    return url && SkyrampURLProvider::isAcceptable(*url, allowsHTTP_);
}

void URLInputViewModel::setURL(std::string text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto begin = text.find_first_not_of(space);
    // Blank input becomes an empty string; substr would throw if it started at npos.
    url_ = begin == std::string::npos
               ? std::string()
               : text.substr(begin, text.find_last_not_of(space) - begin + 1);
    borderColor_ = looksUsable() ? defaultBorderColor() : errorBorderColor();
}

void URLInputViewModel::submit() {
    // A refused text leaves isDismissed_ false, so the user can correct it and submit again, or
    // still close the screen.
    if (!looksUsable()) {
        borderColor_ = errorBorderColor();
        return;
    }
    borderColor_ = defaultBorderColor();
    // Set before the callback, because the callback may take the screen down and its disappearance
    // calls dismissWithoutURL.
    isDismissed_ = true;
    dismissAction_(URL::make(url_));
}

void URLInputViewModel::dismissWithoutURL() {
    // The close button is followed by the screen's disappearance, which ends here the second time.
    if (isDismissed_)
        return;
    isDismissed_ = true;
    dismissAction_(std::nullopt);
}

void URLInputViewController::loadView() {
    auto root = UIView::make();
    auto title = UILabel::make();
    title->setText(VKTLocalizedString("Manual Entry"));
    auto instruction = UILabel::make();
    instruction->setText(VKTLocalizedString("Enter your application URL"));
    auto label = UILabel::make();
    label->setText(VKTLocalizedString("Application URL"));
    textField_->setPlaceholder("https://");
    textField_->setAccessibilityIdentifier("vka_application_url");
    const auto& submit = submitButton_;
    submit->setAccessibilityIdentifier("vka_application_url_submit");
    // Weak, so that the button handlers do not extend the life of the model or the field.
    std::weak_ptr<URLInputViewModel> weakModel = model_;
    std::weak_ptr<UITextField> weakField = textField_;
    submit->addTarget(model_, "submit", UIControlEvent::touchUpInside,
                      [weakModel, weakField](UIControl&) {
                          auto model = weakModel.lock();
                          auto field = weakField.lock();
                          if (!model || !field)
                              return;
                          // The text reaches the model only at this tap, so setURL has to come
                          // before submit, which checks the stored text.
                          model->setURL(field->text());
                          model->submit();
                      });
    auto close = UIButton::make();
    close->setAccessibilityIdentifier("vka_application_url_close");
    close->addTarget(model_, "dismissWithoutURL", UIControlEvent::touchUpInside,
                     [weakModel](UIControl&) {
                         if (auto model = weakModel.lock())
                             model->dismissWithoutURL();
                     });
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             close, title, submit, instruction, label, textField_})
        root->addSubview(view);
    setView(root);
}

void URLInputViewController::viewDidDisappear(bool) {
    // Also covers a screen that goes away without either button, such as by a swipe down.
    model_->dismissWithoutURL();
}
