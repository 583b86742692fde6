#pragma once
// A table's section header or footer view: its text label inset from the sides over its
// background view.

#include <memory>
#include <string>

#include "Platform/UIKit/UIControl.h"

// A table's section header or footer: a text label over a background view.
class UITableViewHeaderFooterView : public UIView {
  public:
    explicit UITableViewHeaderFooterView(std::string reuseIdentifier)
        : reuseIdentifier_(std::move(reuseIdentifier)), textLabel_(UILabel::make()) {}
    std::string kind() const override { return "UITableViewHeaderFooterView"; }
    // The label joins the view once the view is held by a shared pointer.
    template <class View>
    static std::shared_ptr<View> adopt(std::shared_ptr<View> view) {
        view->addSubview(view->textLabel_);
        return view;
    }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGRect bounds = this->bounds();
        if (backgroundView_ && backgroundView_->translatesAutoresizingMaskIntoConstraints())
            backgroundView_->setFrame(bounds);
        if (textLabel_->translatesAutoresizingMaskIntoConstraints())
            textLabel_->setFrame(UIEdgeInsetsInsetRect(bounds, {0, 16, 0, 16}));
    }
    void setBackgroundView(std::shared_ptr<UIView> view) {
        if (backgroundView_)
            backgroundView_->removeFromSuperview();
        backgroundView_ = std::move(view);
        if (backgroundView_)
            insertSubview(backgroundView_, 0);
    }

  private:
    std::string reuseIdentifier_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UIView> backgroundView_;
};
