#pragma once
// A toast: a short message in a rounded box with a close button, and the buttons of what the
// person may do about it ("Open", "Share") between the two.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIStackView.h"

struct VKTToastStyle {
    int numberOfLines = 2;
    UIColor tintColor = UIColor::whiteColor();
    std::shared_ptr<UIFont> textFont;
    CGFloat shadowOffset = 2;
    CGFloat viewCornerRadius = 4;
    UIColor viewBackgroundColor = UIColor::blackColor();

    // From the theme current at first use; later themes do not reach it.
    static const VKTToastStyle& defaultStyle();
};

// A button of the toast: its title and what its tap does.
struct VKTToastAction {
    std::string title;
    std::function<void()> handler;
};

struct VKTToastViewModel {
    std::string text;
    std::function<void()> closeAction;
    std::vector<VKTToastAction> actions = {};
};

class VKTToastView : public UIView {
  public:
    static constexpr CGFloat labelMargin = 16;
    static constexpr CGFloat iconMargin = 12;
    static constexpr CGFloat iconSize = 32;

    static std::shared_ptr<VKTToastView> make(const VKTToastStyle& style);
    explicit VKTToastView(const VKTToastStyle& style);

    void update(const VKTToastViewModel& model);
    // The text wraps at what the toast's width leaves it beside its buttons.
    void fitWidth(CGFloat width);
    // The close button's action.
    void tap();

    const VKTToastStyle& style() const { return style_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    // The actions' buttons, in the model's order.
    const std::vector<std::shared_ptr<UIButton>>& actionButtons() const { return actionButtons_; }

  private:
    VKTToastStyle style_;
    std::function<void()> closeAction_;
    std::shared_ptr<UILabel> textLabel_ = UILabel::make();
    std::shared_ptr<UIButton> closeButton_ = UIButton::make();
    std::shared_ptr<UIStackView> actionsView_ = UIStackView::make();
    std::shared_ptr<NSLayoutConstraint> actionsGap_;
    std::vector<std::shared_ptr<UIButton>> actionButtons_;
};
