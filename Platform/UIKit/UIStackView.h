#pragma once
// A view that lines its arranged subviews up along one axis. The stand-in keeps the arranged
// list, the axis, the distribution and the spacing; like every constraint here, the layout they
// imply is recorded, not solved. Main thread only.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIView.h"

enum class UILayoutConstraintAxis { horizontal, vertical };

enum class UIStackViewDistribution {
    fill,
    fillEqually,
    fillProportionally,
    equalSpacing,
    equalCentering
};

class UIStackView : public UIView {
  public:
    using UIView::UIView;
    static std::shared_ptr<UIStackView> make() { return std::make_shared<UIStackView>(); }
    std::string kind() const override { return "UIStackView"; }

    UILayoutConstraintAxis axis() const { return axis_; }
    void setAxis(UILayoutConstraintAxis axis) { axis_ = axis; }
    UIStackViewDistribution distribution() const { return distribution_; }
    void setDistribution(UIStackViewDistribution distribution) { distribution_ = distribution; }
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat spacing) { spacing_ = spacing; }

    // In order. A view that has left the stack's subviews has left this list too, as on the
    // platform.
    std::vector<std::shared_ptr<UIView>> arrangedSubviews() const;
    // Appends the view to the arranged list and adds it as a subview (moving it from another
    // superview); a view already arranged here moves to the end.
    void addArrangedSubview(const std::shared_ptr<UIView>& view);
    // Clamped to the list's end.
    void insertArrangedSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    // Takes the view out of the arranged list only: it stays a subview until it is removed from
    // its superview.
    void removeArrangedSubview(const std::shared_ptr<UIView>& view);

  private:
    UILayoutConstraintAxis axis_ = UILayoutConstraintAxis::horizontal;
    UIStackViewDistribution distribution_ = UIStackViewDistribution::fill;
    CGFloat spacing_ = 0;
    std::vector<std::weak_ptr<UIView>> arranged_;
};
