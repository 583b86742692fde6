#pragma once
// The case screen, as far as the skin and the theme reach it: its header, the tab switcher over
// its pages, and the titles of gadgets and fields. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIViewController.h"

class CaseTabSwitcherView;

// The case's title over the brand colour.
class CaseHeaderView : public UIView {
  public:
    static std::shared_ptr<CaseHeaderView> make();
    std::string kind() const override { return "CaseHeaderView"; }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIFont>& titleFont() const { return titleLabel_->font(); }
    void setTitleFont(std::shared_ptr<UIFont> font) { titleLabel_->setFont(std::move(font)); }
    const std::optional<UIColor>& textColor() const { return titleLabel_->textColor(); }
    void setTextColor(std::optional<UIColor> color) { titleLabel_->setTextColor(std::move(color)); }

  private:
    std::shared_ptr<UILabel> titleLabel_ = UILabel::make();
};

// The title of a gadget (`Main`) or of a field (`Field`).
class GadgetTitleLabel : public UILabel {
  public:
    class Main;
    class Field;
};
class GadgetTitleLabel::Main : public GadgetTitleLabel {
  public:
    std::string kind() const override { return "GadgetTitleLabel.Main"; }
};
class GadgetTitleLabel::Field : public GadgetTitleLabel {
  public:
    std::string kind() const override { return "GadgetTitleLabel.Field"; }
};

class CaseViewController : public UIViewController {
  public:
    static std::shared_ptr<CaseViewController> make() {
        return std::make_shared<CaseViewController>();
    }
    const std::shared_ptr<CaseHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<CaseTabSwitcherView>& tabSwitcher() const { return tabSwitcher_; }

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<CaseHeaderView> headerView_;
    std::shared_ptr<CaseTabSwitcherView> tabSwitcher_;
};
