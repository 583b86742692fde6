#pragma once
// Declarative layout of the client's views: a subview is added together with constraints that
// each know which anchor of the view they tie to the same anchor of the parent (or of another
// item); and the colour blend the drawer's buttons use.

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIView.h"

struct Constraint {
    NSLayoutAttribute attribute = NSLayoutAttribute::top;
    NSLayoutRelation relation = NSLayoutRelation::equal;
    CGFloat constant = 0;
    // The anchor tied to; none: the same attribute of the container.
    std::optional<NSLayoutAnchor> to;
    UILayoutPriority priority = UILayoutPriorityRequired;

    Constraint withPriority(UILayoutPriority value) const {
        Constraint changed = *this;
        changed.priority = value;
        return changed;
    }

    // The constraint between `view` and `container` (or `to`), not yet active.
    std::shared_ptr<NSLayoutConstraint> build(const UIView& view, const UIView& container) const;

    // The anchor of the view against the same anchor of the container, plus the constant (an
    // inset from a trailing or bottom edge is negative).
    static Constraint equal(NSLayoutAttribute anchor, CGFloat constant = 0);
    static Constraint greaterThanOrEqual(NSLayoutAttribute anchor, CGFloat constant = 0);
    static Constraint lessThanOrEqual(NSLayoutAttribute anchor, CGFloat constant = 0);
    // Against a given anchor (of a sibling, say); the container is not used.
    static Constraint equal(NSLayoutAttribute anchor, NSLayoutAnchor to, CGFloat constant = 0);
    // Leading, bottom, trailing, top: pinned to every edge.
    static const std::vector<Constraint>& allEdges();
};

NSLayoutAnchor anchorOf(const UIView& view, NSLayoutAttribute attribute);

// Adds `subview` to `parent` with autoresizing translation off, then activates, in order, the
// built constraints, the fixed width, the fixed height and the ready-made constraints.
void addSubview(UIView& parent, const std::shared_ptr<UIView>& subview,
                std::optional<CGFloat> width = {}, std::optional<CGFloat> height = {},
                const std::vector<Constraint>& constraints = {},
                const std::vector<std::shared_ptr<NSLayoutConstraint>>& otherConstraints = {});
// The same for constraints written out at the call, which need no vector of their own.
void addSubview(UIView& parent, const std::shared_ptr<UIView>& subview,
                std::optional<CGFloat> width, std::optional<CGFloat> height,
                std::initializer_list<Constraint> constraints,
                const std::vector<std::shared_ptr<NSLayoutConstraint>>& otherConstraints = {});

// Red, green and blue moved `fraction` of the way to `other` (not clamped); the receiver's
// alpha. Components are read in RGB, so a white-space colour blends like its grey.
UIColor blended(const UIColor& color, const UIColor& other, CGFloat fraction);
