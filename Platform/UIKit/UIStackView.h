#pragma once
// A view that lines its arranged subviews up along one axis: the layout engine places the visible
// arranged views by the axis, distribution, alignment and spacing (the platform's generated
// constraints); hidden ones take no room. Arranged views are laid out by the engine. Main thread
// only.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIView.h"

enum class UIStackViewDistribution {
    fill,
    fillEqually,
    fillProportionally,
    equalSpacing,
    equalCentering
};

// Where arranged views sit across the axis.
enum class UIStackViewAlignment { fill, leading, center, trailing };

class UIStackView : public UIView {
  public:
    using UIView::UIView;
    static std::shared_ptr<UIStackView> make() { return std::make_shared<UIStackView>(); }
    std::string kind() const override { return "UIStackView"; }
    const UIStackView* asStackView() const override { return this; }

    UILayoutConstraintAxis axis() const { return axis_; }
    void setAxis(UILayoutConstraintAxis axis);
    UIStackViewDistribution distribution() const { return distribution_; }
    void setDistribution(UIStackViewDistribution distribution);
    // Top for a horizontal stack, leading for a vertical one; likewise trailing and bottom.
    UIStackViewAlignment alignment() const { return alignment_; }
    void setAlignment(UIStackViewAlignment alignment);
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat spacing);
    // Whether the arranged views sit inside the layout margins rather than the bounds.
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool relative);

    // In order. A view that has left the stack's subviews has left this list too, as on the
    // platform.
    std::vector<std::shared_ptr<UIView>> arrangedSubviews() const;
    // Appends the view to the arranged list and adds it as a subview (moving it from another
    // superview), laid out by the engine from then on; a view already arranged here moves to the
    // end.
    void addArrangedSubview(const std::shared_ptr<UIView>& view);
    // Clamped to the list's end.
    void insertArrangedSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    // Takes the view out of the arranged list only: it stays a subview until it is removed from
    // its superview.
    void removeArrangedSubview(const std::shared_ptr<UIView>& view);

    void willRemoveSubview(UIView& subview) override;

  private:
    UILayoutConstraintAxis axis_ = UILayoutConstraintAxis::horizontal;
    UIStackViewDistribution distribution_ = UIStackViewDistribution::fill;
    UIStackViewAlignment alignment_ = UIStackViewAlignment::fill;
    CGFloat spacing_ = 0;
    bool marginsRelative_ = false;
    // Only subviews of this stack: one that leaves is dropped as it goes.
    std::vector<std::weak_ptr<UIView>> arranged_;
};
