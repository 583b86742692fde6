#pragma once
// Layout constraints: items, attributes, relation, multiplier, constant and priority, and whether
// the constraint is active. The active ones are solved by the layout engine of the view tree that
// holds their items (LayoutEngine) when the tree lays out; activating, deactivating or changing a
// constraint tells that engine. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"

class NSLayoutConstraint;
class UIView;

enum class NSLayoutAttribute { top, bottom, leading, trailing, width, height, centerX, centerY };
enum class NSLayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

enum class UILayoutConstraintAxis { horizontal, vertical };

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
// The priority at which systemLayoutSizeFitting asks for the target size by default.
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

// How an item shows in descriptions ("UIView", "safeArea(UIView)"): kept once for the life of
// the program, so that an anchor and each constraint made from it copy a pointer, not the text.
class LayoutItemName {
  public:
    LayoutItemName() = default;
    LayoutItemName(std::string_view name);
    LayoutItemName(const std::string& name) : LayoutItemName(std::string_view(name)) {}
    LayoutItemName(const char* name) : LayoutItemName(std::string_view(name)) {}
    // The view's kind, looked up by its class after the first time.
    static LayoutItemName of(const UIView& view);

    std::string_view text() const { return text_; }

  private:
    std::string_view text_;
};

// One attribute of a view or layout guide. Items are compared by identity only.
struct NSLayoutAnchor {
    const void* item = nullptr;
    NSLayoutAttribute attribute = NSLayoutAttribute::top;
    LayoutItemName itemName;
    // The view the item is or belongs to, when the maker knew it; else it is looked up.
    const UIView* view = nullptr;

    std::shared_ptr<NSLayoutConstraint> constraintEqualTo(const NSLayoutAnchor& other,
                                                          CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualTo(const NSLayoutAnchor& other,
                                                                    CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualTo(const NSLayoutAnchor& other,
                                                                       CGFloat constant = 0) const;
    // Dimension anchors: this = multiplier × other + constant.
    std::shared_ptr<NSLayoutConstraint> constraintEqualToMultiplier(const NSLayoutAnchor& other,
                                                                    CGFloat multiplier,
                                                                    CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintEqualToConstant(CGFloat constant) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat constant) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(
        CGFloat constant) const;
};

// Always held by a shared pointer: an active constraint is kept by the registry of active ones.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
  public:
    // `first relation multiplier × second + constant`; a second anchor without item reads as 0.
    NSLayoutConstraint(NSLayoutAnchor first, NSLayoutRelation relation, NSLayoutAnchor second,
                       CGFloat constant, CGFloat multiplier = 1)
        : first_(std::move(first)),
          second_(std::move(second)),
          relation_(relation),
          constant_(constant),
          multiplier_(multiplier) {}

    static void activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    // The active constraints in activation order.
    static std::vector<std::shared_ptr<NSLayoutConstraint>> activeConstraints();
    // The same list without a copy, for the layout engine; valid until the next activation.
    static const std::vector<std::shared_ptr<NSLayoutConstraint>>& activeConstraintList();
    // Deactivates every active constraint with `item` as its first or second item.
    static void deactivateConstraints(const void* item);
    // The active constraints with `item` as their first or second item, in activation order.
    static std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsOf(const void* item);
    // The same without copies, for the layout engine; `visit` must not activate or deactivate.
    template <class Visit>
    static void forEachConstraintOf(const void* item, Visit&& visit) {
        for (const NSLayoutConstraint* constraint : constraintListOf(item))
            visit(*constraint);
    }
    // The active constraints of `item` as they are kept, in no set order; valid until the next
    // activation or deactivation.
    static std::span<NSLayoutConstraint* const> constraintListOf(const void* item);

    const NSLayoutAnchor& firstAnchor() const { return first_; }
    const NSLayoutAnchor& secondAnchor() const { return second_; }
    const void* firstItem() const { return first_.item; }
    const void* secondItem() const { return second_.item; }
    NSLayoutAttribute firstAttribute() const { return first_.attribute; }
    NSLayoutAttribute secondAttribute() const { return second_.attribute; }
    NSLayoutRelation relation() const { return relation_; }
    CGFloat multiplier() const { return multiplier_; }
    CGFloat constant() const { return constant_; }
    void setConstant(CGFloat constant);
    UILayoutPriority priority() const { return priority_; }
    void setPriority(UILayoutPriority priority);
    bool isActive() const { return active_; }
    void setActive(bool active);
    // Grows with each activation of any constraint: orders the active ones by activation.
    std::uint64_t activationSerial() const { return serial_; }

    // Names the constraint in descriptions, as the platform's identifier does.
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // "UIView.bottom <= UIView.bottom + 0 @750", with " * 0.5" for a multiplier and the
    // identifier in front.
    std::string description() const;

  private:
    friend struct ActiveConstraints;
    friend class LayoutEngine;

    NSLayoutAnchor first_;
    NSLayoutAnchor second_;
    NSLayoutRelation relation_;
    CGFloat constant_;
    CGFloat multiplier_;
    std::string identifier_;
    // Tells the layout engines of the items' trees that the constraint changed.
    void noteChanged(bool deactivated) const;

    UILayoutPriority priority_ = UILayoutPriorityRequired;
    bool active_ = false;
    std::uint64_t serial_ = 0;
    std::size_t slot_ = 0;  // in the list of active constraints
    // Where a layout engine last found its record of the constraint: a hint it checks, so that
    // marking the constraint again costs no lookup.
    mutable std::uint32_t engineRecord_ = UINT32_MAX;
};

// A rectangle that takes part in layout without being a view, owned by a view: its safe area,
// its layout margins, or the part of it the keyboard does not cover.
class UILayoutGuide {
  public:
    enum class Kind { safeArea, layoutMargins, keyboard };

    UILayoutGuide(std::string name, const UIView* owningView = nullptr, Kind kind = Kind::safeArea);
    ~UILayoutGuide();
    UILayoutGuide(const UILayoutGuide&) = delete;
    UILayoutGuide& operator=(const UILayoutGuide&) = delete;

    const UIView* owningView() const { return owningView_; }
    // The view owning `item` when it is a layout guide; null for anything else (a view).
    static const UIView* owningViewOf(const void* item);
    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }

    NSLayoutAnchor topAnchor() const { return anchor(NSLayoutAttribute::top); }
    NSLayoutAnchor bottomAnchor() const { return anchor(NSLayoutAttribute::bottom); }
    NSLayoutAnchor leadingAnchor() const { return anchor(NSLayoutAttribute::leading); }
    NSLayoutAnchor trailingAnchor() const { return anchor(NSLayoutAttribute::trailing); }
    NSLayoutAnchor widthAnchor() const { return anchor(NSLayoutAttribute::width); }
    NSLayoutAnchor heightAnchor() const { return anchor(NSLayoutAttribute::height); }
    NSLayoutAnchor centerXAnchor() const { return anchor(NSLayoutAttribute::centerX); }
    NSLayoutAnchor centerYAnchor() const { return anchor(NSLayoutAttribute::centerY); }

  private:
    NSLayoutAnchor anchor(NSLayoutAttribute attribute) const {
        return {this, attribute, itemName_, owningView_};
    }
    std::string name_;
    LayoutItemName itemName_;
    const UIView* owningView_;
    Kind kind_;
};
