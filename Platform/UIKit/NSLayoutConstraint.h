#pragma once
// Layout constraints, stored and never solved: items, attributes, relation, constant and priority,
// and whether the constraint is active. Tests read the active set; frames are set by hand where a
// screen reads them. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"

class NSLayoutConstraint;

enum class NSLayoutAttribute { top, bottom, leading, trailing, width, height, centerX, centerY };
enum class NSLayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;

// One attribute of a view or layout guide. Items are compared by identity only.
struct NSLayoutAnchor {
    const void* item = nullptr;
    NSLayoutAttribute attribute = NSLayoutAttribute::top;
    // How the item shows in descriptions ("UIView", "safeArea(UIView)").
    std::string itemName;

    std::shared_ptr<NSLayoutConstraint> constraintEqualTo(const NSLayoutAnchor& other,
                                                          CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualTo(const NSLayoutAnchor& other,
                                                                    CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualTo(const NSLayoutAnchor& other,
                                                                       CGFloat constant = 0) const;
};

// Always held by a shared pointer: an active constraint is kept by the registry of active ones.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
  public:
    NSLayoutConstraint(NSLayoutAnchor first, NSLayoutRelation relation, NSLayoutAnchor second,
                       CGFloat constant)
        : first_(std::move(first)),
          second_(std::move(second)),
          relation_(relation),
          constant_(constant) {}

    static void activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    // The active constraints in activation order.
    static std::vector<std::shared_ptr<NSLayoutConstraint>> activeConstraints();
    // Deactivates every active constraint with `item` as its first or second item.
    static void deactivateConstraints(const void* item);

    const void* firstItem() const { return first_.item; }
    const void* secondItem() const { return second_.item; }
    NSLayoutAttribute firstAttribute() const { return first_.attribute; }
    NSLayoutAttribute secondAttribute() const { return second_.attribute; }
    NSLayoutRelation relation() const { return relation_; }
    CGFloat constant() const { return constant_; }
    void setConstant(CGFloat constant) { constant_ = constant; }
    UILayoutPriority priority() const { return priority_; }
    void setPriority(UILayoutPriority priority) { priority_ = priority; }
    bool isActive() const { return active_; }
    void setActive(bool active);

    // "UIView.bottom <= UIView.bottom + 0 @750".
    std::string description() const;

  private:
    NSLayoutAnchor first_;
    NSLayoutAnchor second_;
    NSLayoutRelation relation_;
    CGFloat constant_;
    UILayoutPriority priority_ = UILayoutPriorityRequired;
    bool active_ = false;
};

// A rectangle that takes part in layout without being a view: the safe area of a view.
class UILayoutGuide {
  public:
    explicit UILayoutGuide(std::string name) : name_(std::move(name)) {}

    NSLayoutAnchor topAnchor() const { return anchor(NSLayoutAttribute::top); }
    NSLayoutAnchor bottomAnchor() const { return anchor(NSLayoutAttribute::bottom); }
    NSLayoutAnchor leadingAnchor() const { return anchor(NSLayoutAttribute::leading); }
    NSLayoutAnchor trailingAnchor() const { return anchor(NSLayoutAttribute::trailing); }

  private:
    NSLayoutAnchor anchor(NSLayoutAttribute attribute) const { return {this, attribute, name_}; }
    std::string name_;
};
