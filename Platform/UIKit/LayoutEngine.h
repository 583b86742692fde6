#pragma once
// The layout engine of one view tree: it keeps a Cassowary solver in step with the tree's active
// constraints, the intrinsic sizes of its views and the arrangements of its stack views, and gives
// the frames of the views whose layout it owns (those that do not translate their autoresizing
// mask). Each view has four variables, its frame in its superview's coordinates; a view that keeps
// its own frame contributes numbers instead, and a layout guide is its view's rectangle inset.
// Each update compares what the tree asks for with what the solver holds and changes only the
// difference, so a changed constant or text costs a few pivots. A required constraint that cannot
// hold is reported once, with the constraints it conflicts with, and left out. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/Cassowary/Solver.h"
#include "Platform/UIKit/NSLayoutConstraint.h"

class UIView;

class LayoutEngine {
  public:
    // Lays out the tree under `root`, whose own frame stays as it is. In fitting mode the root's
    // size is solved too, pulled towards `fittingTarget` at the given priorities.
    explicit LayoutEngine(UIView& root);
    LayoutEngine(UIView& root, CGSize fittingTarget, UILayoutPriority horizontalPriority,
                 UILayoutPriority verticalPriority);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Brings the solver in line with the tree and solves. Marks as needing layout the superview
    // of every view whose solved frame differs from its frame, and sets the content size of
    // scroll views whose content the constraints size. True when any solved frame moved.
    bool update();
    // The frame solved for a view the engine places; nothing for other views.
    std::optional<CGRect> frame(const UIView& view) const;
    // In fitting mode, the root's solved size.
    CGSize fittingSize() const;

    // The views of the subtree and their layout guides: what constraints name.
    static std::unordered_set<const void*> layoutItems(const UIView& root);

    // What the solver holds, for tests of incrementality.
    std::size_t constraintCount() const { return entries_.size(); }
    std::size_t pivotCount() const { return solver_.pivotCount(); }

  private:
    struct ViewVariables {
        cassowary::Variable x, y, width, height;
    };
    // What one constraint of the tree asks for; `source` names the layout constraint, if any.
    struct Wanted {
        const void* owner;
        std::uint32_t tag;
        cassowary::Constraint constraint;
        const NSLayoutConstraint* source = nullptr;
    };
    struct Entry;
    struct Node;
    class Builder;

    void collect(const Builder& builder, std::vector<Wanted>& wanted);
    void apply(std::vector<Wanted>& wanted);
    void report(const Wanted& wanted, const std::vector<cassowary::ConstraintId>& blocking) const;
    ViewVariables& variablesFor(const UIView& view);
    cassowary::Variable contentVariable(const UIView& scrollView, bool horizontal);

    UIView& root_;
    bool fitting_ = false;
    CGSize fittingTarget_;
    UILayoutPriority fittingPriorities_[2] = {};
    cassowary::Solver solver_;
    std::unordered_map<const UIView*, ViewVariables> variables_;
    std::unordered_map<const UIView*, cassowary::Variable> contentWidths_;
    std::unordered_map<const UIView*, cassowary::Variable> contentHeights_;
    // What the solver holds, by owner and tag.
    struct Key {
        const void* owner;
        std::uint32_t tag;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<const void*>()(key.owner) * 31 + key.tag;
        }
    };
    std::unordered_map<Key, Entry, KeyHash> entries_;
    std::unordered_map<const UIView*, CGRect> frames_;
    std::vector<const UIView*> placed_;  // the views whose frames the last update solved
    std::uint64_t generation_ = 0;
};
