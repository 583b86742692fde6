#pragma once
// A text button whose title wraps at the button's width and whose size is its title's. An empty
// title shows two em dashes. Main thread only.

#include "Platform/UIKit/UIControl.h"

class LinkButton : public UIButton {
  public:
    explicit LinkButton(CGRect frame = CGRectZero);
    static std::shared_ptr<LinkButton> make(CGRect frame = CGRectZero) {
        return std::make_shared<LinkButton>(frame);
    }
    // Content at the leading edge, a title of any number of lines that follows the text size.
    static std::shared_ptr<LinkButton> makeMultiline();
    std::string kind() const override { return "LinkButton"; }

    static constexpr const char* emptyTitle = "\u2014\u2014";

    void setTitle(std::optional<std::string> title) override;
    CGSize intrinsicContentSize() override;
    void layoutSubviews() override;

  private:
    std::shared_ptr<UILabel> multilineTitleLabel();
};
