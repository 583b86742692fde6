#include "Platform/UIKit/UIAlertController.h"

#include <algorithm>

#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"

namespace {

UIAlertController::AppearanceObserver& appearanceObserver() {
    static UIAlertController::AppearanceObserver observer;
    return observer;
}

}  // namespace

void UIAlertController::setAppearanceObserver(AppearanceObserver observer) {
    appearanceObserver() = std::move(observer);
}

void UIAlertController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (const auto& observer = appearanceObserver())
        observer(*this);
}

namespace {

constexpr CGFloat alertWidth = 270;
constexpr CGFloat sheetMargin = 8;
constexpr CGFloat buttonHeight = 44;
constexpr CGFloat cardPadding = 16;
constexpr CGFloat cardRadius = 13;
const UIColor alertTint = UIColor::rgba(0, 0.48, 1);
const UIColor destructiveTint = UIColor::rgba(1, 0.23, 0.19);

std::shared_ptr<UILabel> alertLabel(const std::string& text, std::shared_ptr<UIFont> font) {
    auto label = UILabel::make();
    label->setText(text);
    label->setFont(std::move(font));
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignment::center);
    return label;
}

}  // namespace

// The dimmed window, the card with the texts, fields and buttons, and a card of its own for an
// action sheet's cancel button.
class UIAlertController::AlertView final : public UIView {
  public:
    AlertView(bool sheet, std::vector<std::shared_ptr<UILabel>> texts,
              std::vector<std::shared_ptr<UITextField>> fields,
              std::vector<std::shared_ptr<UIButton>> buttons, std::shared_ptr<UIButton> cancel)
        : sheet_(sheet),
          texts_(std::move(texts)),
          fields_(std::move(fields)),
          buttons_(std::move(buttons)),
          cancel_(std::move(cancel)) {}

    // Subviews join once the view is owned, as joining needs the view's own pointer.
    void install() {
        setBackgroundColor(UIColor::white(0, 0.4));
        card_->setBackgroundColor(UIColor::white(0.97));
        card_->layer().cornerRadius = cardRadius;
        card_->layer().masksToBounds = true;
        addSubview(card_);
        for (const auto& text : texts_)
            card_->addSubview(text);
        for (const auto& field : fields_)
            card_->addSubview(field);
        for (const auto& button : buttons_)
            card_->addSubview(button);
        if (cancel_) {
            cancelCard_->setBackgroundColor(UIColor::whiteColor());
            cancelCard_->layer().cornerRadius = cardRadius;
            cancelCard_->addSubview(cancel_);
            addSubview(cancelCard_);
        }
    }

    std::string kind() const override { return "UIAlertControllerView"; }

    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        const CGFloat width = sheet_ ? std::max<CGFloat>(0, size.width - 2 * sheetMargin)
                                     : std::min(alertWidth, size.width);
        const CGFloat inner = std::max<CGFloat>(0, width - 2 * cardPadding);
        CGFloat y = texts_.empty() ? 0 : cardPadding;
        for (const auto& text : texts_) {
            const CGFloat height =
                UILabel::textBoundingSize(text->text().value_or(""), *text->font(), inner).height;
            text->setFrame(CGRect::make(cardPadding, y, inner, height));
            y += height + 4;
        }
        for (const auto& field : fields_) {
            field->setFrame(CGRect::make(cardPadding, y + 4, inner, 28));
            y += 36;
        }
        if (!texts_.empty() || !fields_.empty())
            y += cardPadding - 4;
        for (const auto& button : buttons_) {
            button->setFrame(CGRect::make(0, y, width, buttonHeight));
            y += buttonHeight;
        }
        const CGFloat cancelHeight = cancel_ ? buttonHeight + sheetMargin : 0;
        const CGFloat bottom = size.height - safeAreaInsets().bottom - sheetMargin;
        const CGFloat x = (size.width - width) / 2;
        const CGFloat top = sheet_ ? bottom - cancelHeight - y : (size.height - y) / 2;
        card_->setFrame(CGRect::make(x, top, width, y));
        if (cancel_) {
            cancelCard_->setFrame(CGRect::make(x, bottom - buttonHeight, width, buttonHeight));
            cancel_->setFrame(CGRect::make(0, 0, width, buttonHeight));
        }
    }

  private:
    bool sheet_;
    std::shared_ptr<UIView> card_ = UIView::make();
    std::shared_ptr<UIView> cancelCard_ = UIView::make();
    std::vector<std::shared_ptr<UILabel>> texts_;
    std::vector<std::shared_ptr<UITextField>> fields_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
    std::shared_ptr<UIButton> cancel_;
};

void UIAlertController::loadView() {
    const bool sheet = preferredStyle_ == Style::actionSheet;
    std::vector<std::shared_ptr<UILabel>> texts;
    if (title())
        texts.push_back(alertLabel(
            *title(), UIFont::systemFont(sheet ? 13 : 17,
                                         sheet ? UIFontWeight::regular : UIFontWeight::semibold)));
    if (message_)
        texts.push_back(alertLabel(*message_, UIFont::systemFont(13)));
    std::vector<std::shared_ptr<UIButton>> buttons;
    std::shared_ptr<UIButton> cancel;
    std::weak_ptr<UIAlertController> weak =
        std::static_pointer_cast<UIAlertController>(shared_from_this());
    for (const auto& action : actions_) {
        auto button = UIButton::make();
        button->setTitle(action->title().value_or(""));
        button->setAccessibilityIdentifier(action->title().value_or(""));
        const bool isCancel = action->style() == UIAlertAction::Style::cancel;
        button->setTitleColor(action->style() == UIAlertAction::Style::destructive ? destructiveTint
                                                                                   : alertTint);
        button->titleLabel()->setFont(UIFont::systemFont(
            sheet ? 20 : 17, isCancel ? UIFontWeight::semibold : UIFontWeight::regular));
        button->setEnabled(action->isEnabled());
        button->addTarget(weak, "choose", UIControlEvent::touchUpInside,
                          [weak, chosen = std::weak_ptr<UIAlertAction>(action)](UIControl&) {
                              auto self = weak.lock();
                              auto action = chosen.lock();
                              if (self && action && action->isEnabled())
                                  self->choose(action);
                          });
        if (sheet && isCancel && !cancel)
            cancel = std::move(button);
        else
            buttons.push_back(std::move(button));
    }
    auto view = std::make_shared<AlertView>(sheet, std::move(texts), textFields_,
                                            std::move(buttons), std::move(cancel));
    view->install();
    setView(std::move(view));
}

UIAlertController::UIAlertController(std::optional<std::string> title,
                                     std::optional<std::string> message, Style preferredStyle)
    : message_(std::move(message)), preferredStyle_(preferredStyle) {
    setTitle(std::move(title));
    setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    if (preferredStyle_ == Style::actionSheet) {
        popover_ = std::make_shared<UIPopoverPresentationController>();
    }
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
    veltra::precondition(action != nullptr, "An alert action is required");
    actions_.push_back(std::move(action));
}

void UIAlertController::addTextField(std::function<void(UITextField&)> configuration) {
    veltra::precondition(preferredStyle_ == Style::alert,
                         "Text fields can only be added to an alert controller of style alert");
    auto field = UITextField::make();
    if (configuration)
        configuration(*field);
    textFields_.push_back(std::move(field));
}

bool UIAlertController::tapAction(std::string_view title) {
    if (!presentingViewController() || isBeingDismissed())
        return false;
    for (const auto& action : actions_) {
        if (action->isEnabled() && action->title() == title)
            return choose(action);
    }
    return false;
}

bool UIAlertController::choose(const std::shared_ptr<UIAlertAction>& action) {
    if (!presentingViewController() || isBeingDismissed())
        return false;
    dismiss(true, [action] {
        if (action->handler())
            action->handler()(action);
    });
    return true;
}
