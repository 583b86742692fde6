#include "Platform/UIKit/LayoutEngine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Platform/OSLog/OSLog.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UIView.h"

using cassowary::Expression;
using cassowary::Relation;

namespace {

const OSLog& constraintsLog() {
    static const OSLog log("UIKit", "LayoutConstraints");
    return log;
}

// The tags of the constraints the engine makes itself, per owning view; a layout constraint has
// tag 0.
enum Tag : std::uint32_t {
    layoutConstraintTag = 0,
    widthAtLeastIntrinsic,
    widthAtMostIntrinsic,
    heightAtLeastIntrinsic,
    heightAtMostIntrinsic,
    fittingWidth,
    fittingHeight,
    stackCanvas,
    stackFirst = 16,  // stack arrangements take tags from here on
};

bool isLeadingOrTrailing(NSLayoutAttribute attribute) {
    return attribute == NSLayoutAttribute::leading || attribute == NSLayoutAttribute::trailing;
}

Relation relationOf(NSLayoutRelation relation) {
    switch (relation) {
        case NSLayoutRelation::lessThanOrEqual:
            return Relation::lessOrEqual;
        case NSLayoutRelation::greaterThanOrEqual:
            return Relation::greaterOrEqual;
        case NSLayoutRelation::equal:
            break;
    }
    return Relation::equal;
}

// Terms merged per variable and sorted, so that two expressions of one shape compare equal.
void canonicalize(Expression& expression) {
    auto& terms = expression.terms;
    std::sort(terms.begin(), terms.end(),
              [](const auto& a, const auto& b) { return a.variable.id < b.variable.id; });
    std::vector<cassowary::Term> merged;
    for (const auto& term : terms) {
        if (!merged.empty() && merged.back().variable == term.variable)
            merged.back().coefficient += term.coefficient;
        else
            merged.push_back(term);
    }
    std::erase_if(merged, [](const auto& term) { return std::abs(term.coefficient) < 1e-12; });
    terms = std::move(merged);
}

bool isFinite(const Expression& expression) {
    return std::isfinite(expression.constant) &&
           std::all_of(expression.terms.begin(), expression.terms.end(),
                       [](const auto& term) { return std::isfinite(term.coefficient); });
}

bool sameShape(const cassowary::Constraint& a, const cassowary::Constraint& b) {
    if (a.relation != b.relation || a.priority != b.priority ||
        a.expression.terms.size() != b.expression.terms.size())
        return false;
    for (std::size_t i = 0; i < a.expression.terms.size(); ++i) {
        const auto& left = a.expression.terms[i];
        const auto& right = b.expression.terms[i];
        if (left.variable != right.variable || left.coefficient != right.coefficient)
            return false;
    }
    return true;
}

// Edges land on device pixels, as the platform rounds solved frames.
CGRect pixelAligned(CGFloat left, CGFloat top, CGFloat width, CGFloat height) {
    const CGFloat scale = UIScreen::mainScreenScale() > 0 ? UIScreen::mainScreenScale() : 1;
    // Adding 0 turns a negative zero into zero.
    const auto round = [scale](CGFloat value) { return std::round(value * scale) / scale + 0.0; };
    const CGFloat x = round(left), y = round(top);
    return CGRect::make(x, y, round(left + width) - x, round(top + height) - y);
}

}  // namespace

struct LayoutEngine::Entry {
    cassowary::Constraint constraint;
    std::optional<cassowary::ConstraintId> id;  // nothing while it conflicts
    const NSLayoutConstraint* source = nullptr;
    std::uint64_t generation = 0;
};

struct LayoutEngine::Node {
    const UIView* view = nullptr;
    const UIView* parent = nullptr;
    int depth = 0;
    bool placed = false;
};

// Turns anchors into expressions over the engine's variables for one update.
class LayoutEngine::Builder {
  public:
    explicit Builder(LayoutEngine& engine)
        : engine_(engine),
          rightToLeft_(UIApplication::shared()->userInterfaceLayoutDirection() ==
                       UIUserInterfaceLayoutDirection::rightToLeft) {
        add(engine.root_, nullptr, 0);
    }

    const std::vector<Node>& order() const { return order_; }
    const Node* node(const void* view) const {
        const auto found = index_.find(view);
        return found == index_.end() ? nullptr : &order_[found->second];
    }

    // `first relation multiplier × second + constant`; nothing when an item is not in the tree
    // or a number is not finite.
    std::optional<cassowary::Constraint> make(const void* first, NSLayoutAttribute firstAttribute,
                                              NSLayoutRelation relation, const void* second,
                                              NSLayoutAttribute secondAttribute, double multiplier,
                                              double constant, double priority) const {
        const Node* firstNode = nodeOfItem(first);
        const Node* secondNode = second ? nodeOfItem(second) : nullptr;
        if (!firstNode || (second && !secondNode))
            return std::nullopt;
        const Node* space = secondNode ? commonAncestor(firstNode, secondNode)
                                       : (firstNode->parent ? node(firstNode->parent) : firstNode);
        // Between a scroll view and its content, the scroll view's far edges are its content's.
        const bool scrolls = dynamic_cast<const UIScrollView*>(space->view) != nullptr;
        const bool firstIsContentEdge =
            scrolls && first == space->view && secondNode && secondNode != space;
        const bool secondIsContentEdge = scrolls && second == space->view && firstNode != space;
        const bool flip = rightToLeft_ && (isLeadingOrTrailing(firstAttribute) ||
                                           (second && isLeadingOrTrailing(secondAttribute)));
        Expression expression = value(first, firstAttribute, *space, firstIsContentEdge, flip);
        if (second) {
            expression -=
                value(second, secondAttribute, *space, secondIsContentEdge, flip) * multiplier;
        }
        expression -= constant;
        if (!isFinite(expression) || std::isnan(priority))
            return std::nullopt;
        canonicalize(expression);
        return cassowary::Constraint{std::move(expression), relationOf(relation), priority};
    }

  private:
    void add(const UIView& view, const UIView* parent, int depth) {
        const bool placed = parent && !view.translatesAutoresizingMaskIntoConstraints();
        index_.emplace(&view, order_.size());
        order_.push_back(Node{&view, parent, depth, placed});
        for (const auto* guide :
             {view.safeArea_.get(), view.marginsGuide_.get(), view.keyboardGuide_.get()}) {
            if (guide)
                guides_.emplace(guide, &view);
        }
        for (const auto& subview : view.subviews())
            add(*subview, &view, depth + 1);
    }

    const Node* nodeOfItem(const void* item) const {
        if (const Node* found = node(item))
            return found;
        const auto guide = guides_.find(item);
        return guide == guides_.end() ? nullptr : node(guide->second);
    }

    const Node* commonAncestor(const Node* a, const Node* b) const {
        while (a->depth > b->depth)
            a = node(a->parent);
        while (b->depth > a->depth)
            b = node(b->parent);
        while (a != b) {
            a = node(a->parent);
            b = node(b->parent);
        }
        return a;
    }

    Expression frameValue(const Node& node, int component) const {
        if (node.placed) {
            const auto& variables = engine_.variablesFor(*node.view);
            const cassowary::Variable list[] = {variables.x, variables.y, variables.width,
                                                variables.height};
            return list[component];
        }
        if (node.view == &engine_.root_ && engine_.fitting_) {
            if (component < 2)
                return 0.0;
            const auto& variables = engine_.variablesFor(*node.view);
            return component == 2 ? variables.width : variables.height;
        }
        const CGRect frame = node.view->frame();
        const CGFloat values[] = {frame.origin.x, frame.origin.y, frame.size.width,
                                  frame.size.height};
        return values[component];
    }

    // Where the node's frame origin lies in the coordinates of `space`, one of its ancestors.
    // A frame lies in its superview's bounds, so a scrolled view between them moves what it
    // holds.
    Expression position(const Node* node, const Node& space, bool horizontal) const {
        Expression sum;
        while (node && node != &space) {
            sum += frameValue(*node, horizontal ? 0 : 1);
            node = this->node(node->parent);
            if (node && node != &space) {
                const CGPoint origin = node->view->boundsOrigin();
                sum -= Expression(horizontal ? origin.x : origin.y);
            }
        }
        return sum;
    }

    struct Rect {
        Expression left, top, width, height;
    };

    Rect rectOf(const void* item, const Node& space) const {
        if (const Node* view = node(item)) {
            if (view == &space)
                return {0.0, 0.0, frameValue(*view, 2), frameValue(*view, 3)};
            return {position(view, space, true), position(view, space, false), frameValue(*view, 2),
                    frameValue(*view, 3)};
        }
        const UIView* owner = guides_.at(item);
        const auto* guide = static_cast<const UILayoutGuide*>(item);
        Rect rect = rectOf(owner, space);
        if (guide->kind() == UILayoutGuide::Kind::keyboard) {
            const CGFloat covered = keyboardHeight(*owner);
            rect.top += rect.height - covered;
            rect.height = covered;
            return rect;
        }
        const UIEdgeInsets insets = guide->kind() == UILayoutGuide::Kind::safeArea
                                        ? owner->safeAreaInsets()
                                        : owner->layoutMargins();
        rect.left += insets.left;
        rect.top += insets.top;
        rect.width -= insets.left + insets.right;
        rect.height -= insets.top + insets.bottom;
        return rect;
    }

    // How much of the view's bottom the keyboard covers; the bottom safe area while it is down.
    static CGFloat keyboardHeight(const UIView& view) {
        const auto keyboard = UIKeyboard::frameInScreen();
        if (!keyboard || keyboard->size.height <= 0)
            return view.safeAreaInsets().bottom;
        const CGRect inWindow = view.convertRect(view.bounds(), nullptr);
        const CGFloat bottom = inWindow.origin.y + inWindow.size.height;
        return std::clamp<CGFloat>(bottom - keyboard->origin.y, 0, view.frame().size.height);
    }

    Expression value(const void* item, NSLayoutAttribute attribute, const Node& space,
                     bool contentEdge, bool flip) const {
        const Rect rect = rectOf(item, space);
        const auto farX = [&] {
            return contentEdge ? Expression(engine_.contentVariable(*space.view, true))
                               : rect.left + rect.width;
        };
        const auto farY = [&] {
            return contentEdge ? Expression(engine_.contentVariable(*space.view, false))
                               : rect.top + rect.height;
        };
        const double sign = flip ? -1 : 1;
        switch (attribute) {
            case NSLayoutAttribute::top:
                return rect.top;
            case NSLayoutAttribute::bottom:
                return farY();
            case NSLayoutAttribute::height:
                return rect.height;
            case NSLayoutAttribute::centerY:
                return (rect.top + farY()) * 0.5;
            case NSLayoutAttribute::width:
                return rect.width;
            case NSLayoutAttribute::leading:
                return (flip ? farX() : rect.left) * sign;
            case NSLayoutAttribute::trailing:
                return (flip ? rect.left : farX()) * sign;
            case NSLayoutAttribute::centerX:
                return (rect.left + farX()) * (0.5 * sign);
        }
        return 0.0;
    }

    LayoutEngine& engine_;
    bool rightToLeft_;
    std::vector<Node> order_;
    std::unordered_map<const void*, std::size_t> index_;
    std::unordered_map<const void*, const UIView*> guides_;
};

LayoutEngine::LayoutEngine(UIView& root) : root_(root) {}

std::unordered_set<const void*> LayoutEngine::layoutItems(const UIView& root) {
    std::unordered_set<const void*> items;
    const auto collect = [&items](const UIView& view, const auto& self) -> void {
        items.insert(&view);
        for (const UILayoutGuide* guide :
             {view.safeArea_.get(), view.marginsGuide_.get(), view.keyboardGuide_.get()}) {
            if (guide)
                items.insert(guide);
        }
        for (const auto& subview : view.subviews())
            self(*subview, self);
    };
    collect(root, collect);
    return items;
}

LayoutEngine::LayoutEngine(UIView& root, CGSize fittingTarget, UILayoutPriority horizontalPriority,
                           UILayoutPriority verticalPriority)
    : root_(root),
      fitting_(true),
      fittingTarget_(fittingTarget),
      fittingPriorities_{horizontalPriority, verticalPriority} {}

LayoutEngine::~LayoutEngine() = default;

LayoutEngine::ViewVariables& LayoutEngine::variablesFor(const UIView& view) {
    auto found = variables_.find(&view);
    if (found == variables_.end()) {
        found = variables_
                    .emplace(&view, ViewVariables{solver_.makeVariable(), solver_.makeVariable(),
                                                  solver_.makeVariable(), solver_.makeVariable()})
                    .first;
    }
    return found->second;
}

cassowary::Variable LayoutEngine::contentVariable(const UIView& scrollView, bool horizontal) {
    auto& map = horizontal ? contentWidths_ : contentHeights_;
    auto found = map.find(&scrollView);
    if (found == map.end())
        found = map.emplace(&scrollView, solver_.makeVariable()).first;
    return found->second;
}

namespace {

// The generated constraints of one stack view, as the platform's stack view makes them.
void arrange(const UIStackView& stack, std::vector<std::optional<cassowary::Constraint>>& out,
             const auto& make) {
    std::vector<std::shared_ptr<UIView>> views;
    for (auto& view : stack.arrangedSubviews()) {
        if (!view->isHidden())
            views.push_back(std::move(view));
    }
    if (views.empty())
        return;
    using A = NSLayoutAttribute;
    using R = NSLayoutRelation;
    const bool horizontal = stack.axis() == UILayoutConstraintAxis::horizontal;
    const A leading = horizontal ? A::leading : A::top;
    const A trailing = horizontal ? A::trailing : A::bottom;
    const A length = horizontal ? A::width : A::height;
    const A center = horizontal ? A::centerX : A::centerY;
    const A crossLeading = horizontal ? A::top : A::leading;
    const A crossTrailing = horizontal ? A::bottom : A::trailing;
    const A crossCenter = horizontal ? A::centerY : A::centerX;
    const A crossLength = horizontal ? A::height : A::width;
    const double spacing = stack.spacing();
    const auto required = double(UILayoutPriorityRequired);
    const auto distribution = stack.distribution();
    const bool spreads = distribution == UIStackViewDistribution::equalSpacing ||
                         distribution == UIStackViewDistribution::equalCentering;
    // `later − earlier = first difference`, for the evenly spread distributions.
    const auto sameDifference = [&](const UIView* later, const UIView* earlier, A laterAttribute,
                                    A earlierAttribute) -> std::optional<cassowary::Constraint> {
        auto difference =
            make(later, laterAttribute, R::equal, earlier, earlierAttribute, 1, 0, 999);
        auto first = make(views[1].get(), laterAttribute, R::equal, views[0].get(),
                          earlierAttribute, 1, 0, 999);
        if (!difference || !first)
            return std::nullopt;
        difference->expression -= first->expression;
        return difference;
    };

    // Inside the layout margins when the stack arranges by them.
    const UIEdgeInsets margins =
        stack.isLayoutMarginsRelativeArrangement() ? stack.layoutMargins() : UIEdgeInsets{};
    const double axisStart = horizontal ? margins.left : margins.top;
    const double axisEnd = horizontal ? margins.right : margins.bottom;
    const double crossStart = horizontal ? margins.top : margins.left;
    const double crossEnd = horizontal ? margins.bottom : margins.right;
    out.push_back(
        make(views.front().get(), leading, R::equal, &stack, leading, 1, axisStart, required));
    out.push_back(
        make(views.back().get(), trailing, R::equal, &stack, trailing, 1, -axisEnd, required));
    for (std::size_t i = 1; i < views.size(); ++i) {
        const UIView* previous = views[i - 1].get();
        const UIView* view = views[i].get();
        out.push_back(make(view, leading, spreads ? R::greaterThanOrEqual : R::equal, previous,
                           trailing, 1, spacing, required));
        if (distribution == UIStackViewDistribution::fillEqually)
            out.push_back(
                make(view, length, R::equal, views.front().get(), length, 1, 0, required));
        if (i >= 2 && distribution == UIStackViewDistribution::equalSpacing)
            out.push_back(sameDifference(view, previous, leading, trailing));
        if (i >= 2 && distribution == UIStackViewDistribution::equalCentering)
            out.push_back(sameDifference(view, previous, center, center));
    }
    if (distribution == UIStackViewDistribution::fillProportionally) {
        double total = 0;
        std::vector<double> sizes;
        for (const auto& view : views) {
            const CGSize intrinsic = view->intrinsicContentSize();
            const double size = std::max(0.0, horizontal ? intrinsic.width : intrinsic.height);
            sizes.push_back(size);
            total += size;
        }
        const double spaces = spacing * double(views.size() - 1);
        for (std::size_t i = 0; total > 0 && i < views.size(); ++i) {
            // Each length its share of the stack's length less the spacing.
            const double share = sizes[i] / total;
            out.push_back(make(views[i].get(), length, R::equal, &stack, length, share,
                               -share * spaces, 999));
        }
    }
    for (const auto& view : views) {
        const auto pin = [&](A attribute, R relation) {
            const double inset = attribute == crossLeading    ? crossStart
                                 : attribute == crossTrailing ? -crossEnd
                                                              : 0;
            out.push_back(
                make(view.get(), attribute, relation, &stack, attribute, 1, inset, required));
        };
        switch (stack.alignment()) {
            case UIStackViewAlignment::fill:
                pin(crossLeading, R::equal);
                pin(crossTrailing, R::equal);
                break;
            case UIStackViewAlignment::leading:
                pin(crossLeading, R::equal);
                pin(crossTrailing, R::lessThanOrEqual);
                break;
            case UIStackViewAlignment::trailing:
                pin(crossTrailing, R::equal);
                pin(crossLeading, R::greaterThanOrEqual);
                break;
            case UIStackViewAlignment::center:
                pin(crossCenter, R::equal);
                pin(crossLeading, R::greaterThanOrEqual);
                break;
        }
    }
    if (stack.alignment() != UIStackViewAlignment::fill) {
        // The stack hugs its largest view across the axis, unless told otherwise.
        out.push_back(make(&stack, crossLength, R::equal, nullptr, crossLength, 1, 0, 1));
    }
}

}  // namespace

void LayoutEngine::collect(const Builder& builder, std::vector<Wanted>& wanted) {
    for (const auto& constraint : NSLayoutConstraint::activeConstraintList()) {
        auto made = builder.make(constraint->firstItem(), constraint->firstAttribute(),
                                 constraint->relation(), constraint->secondItem(),
                                 constraint->secondAttribute(), constraint->multiplier(),
                                 constraint->constant(), constraint->priority());
        if (made)
            wanted.push_back(
                {constraint.get(), layoutConstraintTag, std::move(*made), constraint.get()});
    }
    const auto make = [&builder](const void* first, NSLayoutAttribute firstAttribute,
                                 NSLayoutRelation relation, const void* second,
                                 NSLayoutAttribute secondAttribute, double multiplier,
                                 double constant, double priority) {
        return builder.make(first, firstAttribute, relation, second, secondAttribute, multiplier,
                            constant, priority);
    };
    for (const auto& node : builder.order()) {
        auto& view = const_cast<UIView&>(*node.view);
        if (node.placed) {
            const CGSize intrinsic = view.intrinsicContentSize();
            const auto sized = [&](NSLayoutAttribute attribute, CGFloat size,
                                   UILayoutConstraintAxis axis, Tag atLeast, Tag atMost) {
                if (size == UIView::noIntrinsicMetric || !std::isfinite(size))
                    return;
                if (auto made =
                        make(&view, attribute, NSLayoutRelation::greaterThanOrEqual, nullptr,
                             attribute, 1, size, view.contentCompressionResistancePriority(axis)))
                    wanted.push_back({&view, atLeast, std::move(*made)});
                if (auto made = make(&view, attribute, NSLayoutRelation::lessThanOrEqual, nullptr,
                                     attribute, 1, size, view.contentHuggingPriority(axis)))
                    wanted.push_back({&view, atMost, std::move(*made)});
            };
            sized(NSLayoutAttribute::width, intrinsic.width, UILayoutConstraintAxis::horizontal,
                  widthAtLeastIntrinsic, widthAtMostIntrinsic);
            sized(NSLayoutAttribute::height, intrinsic.height, UILayoutConstraintAxis::vertical,
                  heightAtLeastIntrinsic, heightAtMostIntrinsic);
        }
        if (const auto* stack = dynamic_cast<const UIStackView*>(node.view)) {
            std::vector<std::optional<cassowary::Constraint>> arranged;
            arrange(*stack, arranged, make);
            std::uint32_t tag = stackFirst;
            for (auto& constraint : arranged) {
                if (constraint)
                    wanted.push_back({stack, tag, std::move(*constraint)});
                ++tag;
            }
        }
    }
    if (fitting_) {
        const auto& variables = variablesFor(root_);
        wanted.push_back({&root_, fittingWidth,
                          cassowary::Constraint{Expression(variables.width) - fittingTarget_.width,
                                                Relation::equal, fittingPriorities_[0]}});
        wanted.push_back(
            {&root_, fittingHeight,
             cassowary::Constraint{Expression(variables.height) - fittingTarget_.height,
                                   Relation::equal, fittingPriorities_[1]}});
        // A size below zero means nothing.
        wanted.push_back({&root_, fittingWidth + 100,
                          cassowary::Constraint{Expression(variables.width),
                                                Relation::greaterOrEqual, cassowary::required}});
        wanted.push_back({&root_, fittingHeight + 100,
                          cassowary::Constraint{Expression(variables.height),
                                                Relation::greaterOrEqual, cassowary::required}});
    }
}

void LayoutEngine::apply(std::vector<Wanted>& wanted) {
    const std::uint64_t generation = ++generation_;
    std::vector<bool> kept(wanted.size(), false);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto found = entries_.find(Key{wanted[i].owner, wanted[i].tag});
        if (found == entries_.end())
            continue;
        if (sameShape(found->second.constraint, wanted[i].constraint)) {
            found->second.generation = generation;
            kept[i] = true;
        }
    }
    // What is no longer asked for (or changed shape) leaves first, so that a replacement does
    // not meet the constraint it replaces.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.generation == generation) {
            ++it;
            continue;
        }
        if (it->second.id)
            solver_.remove(*it->second.id);
        it = entries_.erase(it);
    }
    // A change that conflicts may only conflict with constants still waiting for their own
    // change in this update (a row that widens before the view holding it does): it is tried
    // again once the others are in, for as long as that helps.
    struct Failure {
        std::size_t index;
        std::vector<cassowary::ConstraintId> blocking;
        bool reported;  // left out before, with this constant
    };
    std::vector<Failure> failures;
    bool changed = false;
    const auto change = [this](Entry& entry, double constant,
                               std::vector<cassowary::ConstraintId>& blocking) {
        try {
            if (entry.id) {
                solver_.setConstant(*entry.id, constant);
            } else {
                cassowary::Constraint constraint = entry.constraint;
                constraint.expression.constant = constant;
                entry.id = solver_.add(constraint);
            }
        } catch (const cassowary::RequiredConflict& conflict) {
            blocking = conflict.constraints();
            return false;
        }
        entry.constraint.expression.constant = constant;
        return true;
    };
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        auto& want = wanted[i];
        const double constant = want.constraint.expression.constant;
        if (kept[i]) {
            Entry& entry = entries_.at(Key{want.owner, want.tag});
            entry.source = want.source;
            if (constant == entry.constraint.expression.constant) {
                if (!entry.id)
                    failures.push_back({i, {}, true});
                continue;
            }
            changed = true;
            std::vector<cassowary::ConstraintId> blocking;
            if (!change(entry, constant, blocking))
                failures.push_back({i, std::move(blocking), false});
            continue;
        }
        changed = true;
        Entry entry{want.constraint, std::nullopt, want.source, generation};
        std::vector<cassowary::ConstraintId> blocking;
        const bool added = change(entry, constant, blocking);
        entries_.insert_or_assign(Key{want.owner, want.tag}, std::move(entry));
        if (!added)
            failures.push_back({i, std::move(blocking), false});
    }
    for (bool progress = changed; progress && !failures.empty();) {
        progress = false;
        std::erase_if(failures, [&](Failure& failure) {
            const auto& want = wanted[failure.index];
            Entry& entry = entries_.at(Key{want.owner, want.tag});
            const bool held = change(entry, want.constraint.expression.constant, failure.blocking);
            progress = progress || held;
            return held;
        });
    }
    // What still conflicts is left out, and told once, until its constant changes.
    for (const auto& failure : failures) {
        const auto& want = wanted[failure.index];
        Entry& entry = entries_.at(Key{want.owner, want.tag});
        if (entry.id) {
            solver_.remove(*entry.id);
            entry.id.reset();
        }
        entry.constraint.expression.constant = want.constraint.expression.constant;
        if (!failure.reported)
            report(want, failure.blocking);
    }
}

void LayoutEngine::report(const Wanted& wanted,
                          const std::vector<cassowary::ConstraintId>& blocking) const {
    const auto describe = [](const void* owner, std::uint32_t tag,
                             const NSLayoutConstraint* source) -> std::string {
        if (source)
            return source->description();
        const auto* view = static_cast<const UIView*>(owner);
        switch (tag) {
            case widthAtLeastIntrinsic:
            case widthAtMostIntrinsic:
                return view->kind() + ".width (intrinsic content size)";
            case heightAtLeastIntrinsic:
            case heightAtMostIntrinsic:
                return view->kind() + ".height (intrinsic content size)";
            case fittingWidth:
            case fittingHeight:
                return view->kind() + " (fitting size)";
            default:
                return view->kind() + " (stack view arrangement)";
        }
    };
    std::string others;
    for (const auto id : blocking) {
        for (const auto& [key, entry] : entries_) {
            if (entry.id == id) {
                others += (others.empty() ? "" : "; ") + describe(key.owner, key.tag, entry.source);
                break;
            }
        }
    }
    os_log_with_type(
        constraintsLog(), OSLogType::error,
        fmt::format("Unable to satisfy the required constraint {}: it conflicts with {}. The "
                    "constraint is left out until it changes.",
                    describe(wanted.owner, wanted.tag, wanted.source),
                    others.empty() ? "the required constraints of its views" : others));
}

bool LayoutEngine::update() {
    const Builder builder(*this);
    std::vector<Wanted> wanted;
    collect(builder, wanted);
    apply(wanted);

    bool moved = false;
    frames_.clear();
    for (const auto& node : builder.order()) {
        if (!node.placed)
            continue;
        const auto& variables = variablesFor(*node.view);
        const CGRect frame =
            pixelAligned(solver_.value(variables.x), solver_.value(variables.y),
                         solver_.value(variables.width), solver_.value(variables.height));
        frames_.emplace(node.view, frame);
        if (frame != node.view->frame()) {
            moved = true;
            // A fitting engine only measures: the tree is left as it is.
            if (!fitting_)
                const_cast<UIView*>(node.parent)->setNeedsLayout();
        }
    }
    if (fitting_)
        return moved;
    // A scroll view that left the tree may be gone: only views still in it are looked at.
    for (auto& [view, width] : contentWidths_) {
        auto* scrollView =
            builder.node(view) ? dynamic_cast<UIScrollView*>(const_cast<UIView*>(view)) : nullptr;
        if (!scrollView)
            continue;
        CGSize size = scrollView->contentSize();
        size.width = std::round(solver_.value(width) * 2) / 2;
        if (const auto height = contentHeights_.find(view); height != contentHeights_.end())
            size.height = std::round(solver_.value(height->second) * 2) / 2;
        if (size != scrollView->contentSize())
            scrollView->setContentSize(size);
    }
    for (auto& [view, height] : contentHeights_) {
        auto* scrollView =
            builder.node(view) ? dynamic_cast<UIScrollView*>(const_cast<UIView*>(view)) : nullptr;
        if (!scrollView || contentWidths_.contains(view))
            continue;
        CGSize size = scrollView->contentSize();
        size.height = std::round(solver_.value(height) * 2) / 2;
        if (size != scrollView->contentSize())
            scrollView->setContentSize(size);
    }
    // Variables of views that left the tree go with them; their constraints left in apply().
    std::erase_if(variables_, [&](const auto& entry) {
        return !builder.node(entry.first) && entry.first != &root_;
    });
    std::erase_if(contentWidths_, [&](const auto& entry) { return !builder.node(entry.first); });
    std::erase_if(contentHeights_, [&](const auto& entry) { return !builder.node(entry.first); });
    return moved;
}

std::optional<CGRect> LayoutEngine::frame(const UIView& view) const {
    const auto found = frames_.find(&view);
    if (found == frames_.end())
        return std::nullopt;
    return found->second;
}

CGSize LayoutEngine::fittingSize() const {
    const auto found = variables_.find(&root_);
    if (found == variables_.end())
        return root_.frame().size;
    return {std::ceil(solver_.value(found->second.width) * 2) / 2,
            std::ceil(solver_.value(found->second.height) * 2) / 2};
}
