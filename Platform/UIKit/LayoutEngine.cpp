#include "Platform/UIKit/LayoutEngine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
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
    const auto byVariable = [](const cassowary::Term& a, const cassowary::Term& b) {
        return a.variable.id < b.variable.id;
    };
    // Nearly every expression is short: sorted by insertion in place, as std::sort sorts up to
    // 16 elements, so that equal variables keep their order and merge in the same sums.
    if (terms.size() <= 16) {
        for (std::size_t i = 1; i < terms.size(); ++i) {
            const cassowary::Term term = terms[i];
            std::size_t at = i;
            for (; at > 0 && byVariable(term, terms[at - 1]); --at)
                terms[at] = terms[at - 1];
            terms[at] = term;
        }
    } else {
        std::sort(terms.begin(), terms.end(), byVariable);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < terms.size();) {
        cassowary::Term merged = terms[i];
        for (++i; i < terms.size() && terms[i].variable == merged.variable; ++i)
            merged.coefficient += terms[i].coefficient;
        if (!(std::abs(merged.coefficient) < 1e-12))
            terms[kept++] = merged;
    }
    terms.resize(kept);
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

// How much of the view's bottom the keyboard covers; the bottom safe area while it is down.
CGFloat keyboardCoverage(const UIView& view) {
    const auto keyboard = UIKeyboard::frameInScreen();
    if (!keyboard || keyboard->size.height <= 0)
        return view.safeAreaInsets().bottom;
    const CGRect inWindow = view.convertRect(view.bounds(), nullptr);
    const CGFloat bottom = inWindow.origin.y + inWindow.size.height;
    return std::clamp<CGFloat>(bottom - keyboard->origin.y, 0, view.frame().size.height);
}

// The records of `pairs` (serial, record), no two serials the same, into the front of `out` in
// the order of their serials. Constraints activated together have serials close together: those
// are put in place by serial in one pass, rather than sorted.
void sortedBySerial(std::vector<std::pair<std::uint64_t, std::uint32_t>>& pairs,
                    std::vector<std::uint32_t>& out) {
    const auto [lowest, highest] = std::minmax_element(pairs.begin(), pairs.end());
    const std::uint64_t span = highest->first - lowest->first;
    if (span >= 4 * pairs.size()) {
        std::sort(pairs.begin(), pairs.end());
        std::transform(pairs.begin(), pairs.end(), out.begin(),
                       [](const auto& pair) { return pair.second; });
        return;
    }
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> bySerial(span + 1, none);
    const std::uint64_t base = lowest->first;
    for (const auto& [serial, record] : pairs)
        bySerial[serial - base] = record;
    std::size_t at = 0;
    for (const std::uint32_t record : bySerial) {
        if (record != none)
            out[at++] = record;
    }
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

// Turns anchors into expressions over the engine's variables, noting what each reads.
class LayoutEngine::Builder {
  public:
    Builder(LayoutEngine& engine, SourceState& state)
        : engine_(engine),
          state_(state),
          rightToLeft_(engine.rightToLeft_),
          collection_(++engine.collections_) {}

    // `first relation multiplier × second + constant`, built into `made` (as made by default);
    // false when an item is not in the tree or a number is not finite. The nodes of the items,
    // where the caller has them, spare looking them up.
    bool make(cassowary::Constraint& made, const void* first, NSLayoutAttribute firstAttribute,
              NSLayoutRelation relation, const void* second, NSLayoutAttribute secondAttribute,
              double multiplier, double constant, double priority, const Node* firstNode = nullptr,
              const Node* secondNode = nullptr) {
        if (!firstNode)
            firstNode = nodeOfItem(first);
        if (second && !secondNode)
            secondNode = nodeOfItem(second);
        if (!firstNode || (second && !secondNode))
            return false;
        const Node* space = secondNode ? commonAncestor(firstNode, secondNode)
                                       : (firstNode->parent ? firstNode->parent : firstNode);
        // Between a scroll view and its content, the scroll view's far edges are its content's.
        const bool scrolls = space->scroll;
        const bool firstIsContentEdge =
            scrolls && first == space->view && secondNode && secondNode != space;
        const bool secondIsContentEdge = scrolls && second == space->view && firstNode != space;
        const bool flip = rightToLeft_ && (isLeadingOrTrailing(firstAttribute) ||
                                           (second && isLeadingOrTrailing(secondAttribute)));
        Expression& expression = made.expression;
        Sum firstSum{expression, 1, false};
        valueInto(firstSum, first, *firstNode, firstAttribute, *space, firstIsContentEdge, flip);
        expression.constant = firstSum.constant;
        if (second) {
            // `expression -= value × multiplier`, term by term, with the same arithmetic.
            Sum secondSum{expression, multiplier, true};
            valueInto(secondSum, second, *secondNode, secondAttribute, *space, secondIsContentEdge,
                      flip);
            expression.constant += -(secondSum.constant * multiplier);
        }
        expression.constant += -constant;
        if (!isFinite(expression) || std::isnan(priority))
            return false;
        canonicalize(expression);
        made.relation = relationOf(relation);
        made.priority = priority;
        return true;
    }

    // The generated constraints of one stack view, as the platform's stack view makes them,
    // each handed to `emit` as a function that builds it (the stack's tags count them, built or
    // not). A stack that `sums` has its views' leading edges worked out by the engine as sums of
    // the lengths before them, so that neither the first view's pin nor the chain between views
    // is a constraint.
    void arrange(const Node& stackNode, bool sums, const auto& emit) {
        const auto& stack = static_cast<const UIStackView&>(*stackNode.view);
        auto views = stack.arrangedSubviews();
        std::erase_if(views, [](const auto& view) { return view->isHidden(); });
        if (views.empty())
            return;
        using A = NSLayoutAttribute;
        using R = NSLayoutRelation;
        const auto make = [&](const UIView* first, A firstAttribute, R relation,
                              const UIView* second, A secondAttribute, double multiplier,
                              double constant, double priority) {
            emit([&](cassowary::Constraint& made) {
                return this->make(made, first, firstAttribute, relation, second, secondAttribute,
                                  multiplier, constant, priority,
                                  first == &stack ? &stackNode : nullptr,
                                  second == &stack ? &stackNode : nullptr);
            });
        };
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
        const auto sameDifference = [&](const UIView* later, const UIView* earlier,
                                        A laterAttribute, A earlierAttribute) {
            emit([&](cassowary::Constraint& made) {
                cassowary::Constraint first;
                const bool difference = this->make(made, later, laterAttribute, R::equal, earlier,
                                                   earlierAttribute, 1, 0, 999);
                const bool firstMade = this->make(first, views[1].get(), laterAttribute, R::equal,
                                                  views[0].get(), earlierAttribute, 1, 0, 999);
                if (!difference || !firstMade)
                    return false;
                made.expression -= first.expression;
                return true;
            });
        };

        // Inside the layout margins when the stack arranges by them.
        const UIEdgeInsets margins =
            stack.isLayoutMarginsRelativeArrangement() ? stack.layoutMargins() : UIEdgeInsets{};
        const double axisStart = horizontal ? margins.left : margins.top;
        const double axisEnd = horizontal ? margins.right : margins.bottom;
        const double crossStart = horizontal ? margins.top : margins.left;
        const double crossEnd = horizontal ? margins.bottom : margins.right;
        if (!sums)
            make(views.front().get(), leading, R::equal, &stack, leading, 1, axisStart, required);
        make(views.back().get(), trailing, R::equal, &stack, trailing, 1, -axisEnd, required);
        for (std::size_t i = 1; i < views.size(); ++i) {
            const UIView* previous = views[i - 1].get();
            const UIView* view = views[i].get();
            if (!sums)
                make(view, leading, spreads ? R::greaterThanOrEqual : R::equal, previous, trailing,
                     1, spacing, required);
            if (distribution == UIStackViewDistribution::fillEqually)
                make(view, length, R::equal, views.front().get(), length, 1, 0, required);
            if (i >= 2 && distribution == UIStackViewDistribution::equalSpacing)
                sameDifference(view, previous, leading, trailing);
            if (i >= 2 && distribution == UIStackViewDistribution::equalCentering)
                sameDifference(view, previous, center, center);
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
                make(views[i].get(), length, R::equal, &stack, length, share, -share * spaces, 999);
            }
        }
        for (const auto& view : views) {
            const auto pin = [&](A attribute, R relation) {
                const double inset = attribute == crossLeading    ? crossStart
                                     : attribute == crossTrailing ? -crossEnd
                                                                  : 0;
                make(view.get(), attribute, relation, &stack, attribute, 1, inset, required);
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
            make(&stack, crossLength, R::equal, nullptr, crossLength, 1, 0, 1);
        }
    }

  private:
    // Where one item's terms go: straight into the constraint's expression, the second item's
    // times −multiplier, while its constant is summed apart, as a value of its own would be.
    struct Sum {
        Expression& out;
        double multiplier;
        bool subtracted;
        double constant = 0;

        void add(cassowary::Variable variable) {
            out.terms.push_back({variable, subtracted ? -multiplier : 1.0});
            constant += 0.0;  // as adding the variable's expression would
        }
        // A value built apart.
        void add(Expression&& value) {
            constant = value.constant;
            if (!subtracted) {
                out = std::move(value);
                return;
            }
            for (const auto& term : value.terms)
                out.terms.push_back({term.variable, -(term.coefficient * multiplier)});
        }
    };

    // A view of the tree, else a guide of one.
    const Node* nodeOfItem(const void* item) const {
        if (const Node* found = engine_.node(static_cast<const UIView*>(item)))
            return found;
        const UIView* owner = UILayoutGuide::owningViewOf(item);
        return owner ? engine_.node(owner) : nullptr;
    }

    static const Node* commonAncestor(const Node* a, const Node* b) {
        while (a->depth > b->depth)
            a = a->parent;
        while (b->depth > a->depth)
            b = b->parent;
        while (a != b) {
            a = a->parent;
            b = b->parent;
        }
        return a;
    }

    // One edge or length of a view's frame: a variable of a view the engine places (or of the
    // size a fitting engine measures), else a number.
    struct Component {
        cassowary::Variable variable;
        double number = 0;
    };
    Component component(const Node& node, int index) {
        if (node.placed || (index >= 2 && madeBySolution(node))) {
            const auto& variables = engine_.variablesOf(node);
            switch (index) {
                case 0:
                    return {variables.x};
                case 1:
                    return {variables.y};
                case 2:
                    return {variables.width};
                default:
                    return {variables.height};
            }
        }
        if (madeBySolution(node))
            return {};
        const CGRect frame = node.view->frame();
        const CGFloat values[] = {frame.origin.x, frame.origin.y, frame.size.width,
                                  frame.size.height};
        return {{}, values[index]};
    }
    // The root a fitting engine measures: its size is solved, its origin is 0.
    bool madeBySolution(const Node& node) const {
        return node.view == engine_.root_ && engine_.fitting_;
    }
    // Makes the view's variables where reading its size would.
    void makeVariables(const Node& node) {
        if (node.placed || madeBySolution(node))
            engine_.variablesOf(node);
    }
    void read(const Node& node) {
        if (node.readIn != collection_) {
            node.readIn = collection_;
            state_.reads.push_back({&node, node.stamp});
        }
    }
    static void addComponent(Sum& sum, const Component& value) {
        if (value.variable)
            sum.add(value.variable);
        else
            sum.constant += value.number;
    }

    // Adds the node's frame component, read, to `sum`.
    void addFrameValue(Sum& sum, const Node& node, int index) {
        read(node);
        if (node.placed && index == 1 && node.parent && node.parent->stack) {
            if (const Arrangement& arrangement = engine_.arrangementOf(*node.parent);
                arrangement.sums) {
                if (const auto found = arrangement.find(node)) {
                    addTop(sum, arrangement, *node.parent, *found);
                    return;
                }
            }
        }
        addComponent(sum, component(node, index));
    }
    Expression frameValue(const Node& node, int index) {
        read(node);
        const Component value = component(node, index);
        return value.variable ? Expression(value.variable) : Expression(value.number);
    }

    // Adds the top of the stack's arranged view `index`: the start, the heights above and the
    // spaces between them.
    void addTop(Sum& sum, const Arrangement& arrangement, const Node& stack, std::size_t index) {
        read(stack);
        // A long stack's last view sums hundreds of heights: the room is made once.
        sum.out.terms.reserve(sum.out.terms.size() + index);
        Sum top{sum.out, sum.multiplier, sum.subtracted,
                arrangement.start + double(index) * arrangement.spacing};
        for (std::size_t i = 0; i < index; ++i)
            addFrameValue(top, *arrangement.views[i], 3);
        sum.constant += top.constant;
    }

    // Where the node's frame origin lies in the coordinates of `space`, one of its ancestors.
    // A frame lies in its superview's bounds, so a scrolled view between them moves what it
    // holds.
    Expression position(const Node* node, const Node& space, bool horizontal) {
        Expression position;
        Sum sum{position, 1, false};
        addPosition(sum, node, space, horizontal);
        position.constant = sum.constant;
        return position;
    }
    void addPosition(Sum& sum, const Node* node, const Node& space, bool horizontal) {
        while (node && node != &space) {
            addFrameValue(sum, *node, horizontal ? 0 : 1);
            node = node->parent;
            if (node && node != &space) {
                const CGPoint origin = node->view->boundsOrigin();
                sum.constant -= horizontal ? origin.x : origin.y;
            }
        }
    }

    struct Rect {
        Expression left, top, width, height;
    };

    // The item's rectangle in the coordinates of `space`; its left and top only when asked for.
    Rect rectOf(const void* item, const Node& space, bool left, bool top) {
        if (const Node* view = engine_.node(static_cast<const UIView*>(item))) {
            if (view == &space)
                return {0.0, 0.0, frameValue(*view, 2), frameValue(*view, 3)};
            return {left ? position(view, space, true) : Expression(),
                    top ? position(view, space, false) : Expression(), frameValue(*view, 2),
                    frameValue(*view, 3)};
        }
        const auto* guide = static_cast<const UILayoutGuide*>(item);
        const UIView* owner = guide->owningView();
        Rect rect = rectOf(owner, space, left, top);
        if (guide->kind() == UILayoutGuide::Kind::keyboard) {
            const CGFloat covered = keyboardCoverage(*owner);
            state_.guides.push_back({owner, static_cast<int>(guide->kind()), {}, covered});
            rect.top += rect.height - covered;
            rect.height = covered;
            return rect;
        }
        UIEdgeInsets insets;
        if (guide->kind() == UILayoutGuide::Kind::safeArea) {
            insets = owner->safeAreaInsets();
            state_.guides.push_back({owner, static_cast<int>(guide->kind()), insets, 0});
        } else {
            insets = owner->layoutMargins();
        }
        rect.left += insets.left;
        rect.top += insets.top;
        rect.width -= insets.left + insets.right;
        rect.height -= insets.top + insets.bottom;
        return rect;
    }

    // Adds value(…) of the item, whose node (or its owner's) is `node`, to `sum`. A view's edge
    // or length, read left to right, is built in place: only the parts it names, in the order
    // value() meets them, with the same sums. Its width and height are read whichever it names,
    // so that what a source reads and the order variables are made in stay those of value().
    void valueInto(Sum& sum, const void* item, const Node& node, NSLayoutAttribute attribute,
                   const Node& space, bool contentEdge, bool flip) {
        using A = NSLayoutAttribute;
        if (node.view != item || flip || attribute == A::centerX || attribute == A::centerY) {
            sum.add(value(item, attribute, space, contentEdge, flip));
            return;
        }
        const bool horizontal = attribute == A::leading || attribute == A::trailing;
        const bool vertical = attribute == A::top || attribute == A::bottom;
        if (&node != &space && (horizontal || vertical))
            addPosition(sum, &node, space, horizontal);
        read(node);
        switch (attribute) {
            case A::top:
            case A::leading:
                makeVariables(node);
                return;
            case A::bottom:
            case A::trailing:
                // A content edge is the space's own (the view is the space): nothing came before.
                if (contentEdge) {
                    makeVariables(node);
                    sum.add(engine_.contentVariable(*space.view, horizontal));
                } else {
                    addComponent(sum, component(node, horizontal ? 2 : 3));
                }
                return;
            case A::width:
                addComponent(sum, component(node, 2));
                return;
            case A::height:
                addComponent(sum, component(node, 3));
                return;
            case A::centerX:
            case A::centerY:
                break;
        }
    }

    Expression value(const void* item, NSLayoutAttribute attribute, const Node& space,
                     bool contentEdge, bool flip) {
        using A = NSLayoutAttribute;
        const bool horizontal =
            attribute == A::leading || attribute == A::trailing || attribute == A::centerX;
        const bool vertical =
            attribute == A::top || attribute == A::bottom || attribute == A::centerY;
        const Rect rect = rectOf(item, space, horizontal, vertical);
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
    SourceState& state_;
    bool rightToLeft_;
    std::uint64_t collection_;
};

LayoutEngine::LayoutEngine(UIView& root) : root_(&root) {}

LayoutEngine::LayoutEngine(UIView& root, CGSize fittingTarget, UILayoutPriority horizontalPriority,
                           UILayoutPriority verticalPriority)
    : root_(&root),
      fitting_(true),
      fittingTarget_(fittingTarget),
      fittingPriorities_{horizontalPriority, verticalPriority} {}

CGSize LayoutEngine::measureFitting(UIView& root, CGSize fittingTarget,
                                    UILayoutPriority horizontalPriority,
                                    UILayoutPriority verticalPriority) {
    veltra::checkOnMainThread();
    // A view's intrinsic size may measure another tree while this one is measured: one engine
    // per depth.
    thread_local std::vector<std::unique_ptr<LayoutEngine>> engines;
    thread_local std::size_t depth = 0;
    struct Level {
        std::size_t& depth;
        explicit Level(std::size_t& at) : depth(at) { ++depth; }
        ~Level() { --depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    };
    const std::size_t at = depth;
    const Level level(depth);
    if (at == engines.size()) {
        engines.push_back(std::make_unique<LayoutEngine>(root, fittingTarget, horizontalPriority,
                                                         verticalPriority));
    } else {
        engines[at]->resetFitting(root, fittingTarget, horizontalPriority, verticalPriority);
    }
    LayoutEngine& engine = *engines[at];
    engine.update();
    return engine.fittingSize();
}

void LayoutEngine::resetFitting(UIView& root, CGSize fittingTarget,
                                UILayoutPriority horizontalPriority,
                                UILayoutPriority verticalPriority) {
    veltra::checkOnMainThread();
    veltra::precondition(fitting_, "only a fitting engine is reset");
    root_ = &root;
    fittingTarget_ = fittingTarget;
    fittingPriorities_[0] = horizontalPriority;
    fittingPriorities_[1] = verticalPriority;
    built_ = false;
    rightToLeft_ = false;
    solver_.reset();
    nodes_.clear();
    recent_ = {};
    nodeBlocks_.clear();
    freeNodes_.clear();
    variableNodes_.clear();
    laterVariableNodes_.clear();
    arrangements_.clear();
    contentWidths_.clear();
    contentHeights_.clear();
    entries_.clear();
    leftOut_.clear();
    records_.clear();
    freeRecords_.clear();
    sources_.clear();
    polled_.clear();
    dirty_.clear();
    leaving_.clear();
    recheck_.clear();
    restack_.clear();
    collected_ = 0;
    entrySerial_ = 0;
}

LayoutEngine::~LayoutEngine() {
    veltra::checkOnMainThread();
    if (!persistent())
        return;
    for (const auto& [view, node] : nodes_)
        node->view->treeEngine_ = nullptr;
}

const LayoutEngine::Node* LayoutEngine::findNode(const UIView* view) const {
    const auto found = nodes_.find(view);
    if (found == nodes_.end())
        return nullptr;
    recent_[1] = recent_[0];
    recent_[0] = {view, found->second};
    return found->second;
}

LayoutEngine::ViewVariables& LayoutEngine::variablesFor(const UIView& view) {
    const Node* found = node(&view);
    veltra::precondition(found != nullptr, "only a view of the tree has variables");
    variablesOf(*found);
    return found->variables;
}

void LayoutEngine::newVariables(const Node& node) {
    node.variables = {solver_.makeVariable(), solver_.makeVariable(), solver_.makeVariable(),
                      solver_.makeVariable()};
    for (const auto variable :
         {node.variables.x, node.variables.y, node.variables.width, node.variables.height})
        setVariableNode(variable, &node);
}

void LayoutEngine::setVariableNode(cassowary::Variable variable, const Node* node) {
    const std::uint32_t id = variable.id;
    if (id >= denseVariables) [[unlikely]] {
        if (node)
            laterVariableNodes_[id] = node;
        else
            laterVariableNodes_.erase(id);
        return;
    }
    if (id >= variableNodes_.size()) {
        if (!node)
            return;
        variableNodes_.resize(std::min<std::size_t>(
            std::max<std::size_t>(id + 1, 2 * variableNodes_.size()), denseVariables));
    }
    variableNodes_[id] = node;
}

const LayoutEngine::Node* LayoutEngine::variableNode(cassowary::Variable variable) const {
    const std::uint32_t id = variable.id;
    if (id >= denseVariables) [[unlikely]] {
        const auto found = laterVariableNodes_.find(id);
        return found == laterVariableNodes_.end() ? nullptr : found->second;
    }
    return id < variableNodes_.size() ? variableNodes_[id] : nullptr;
}

cassowary::Variable LayoutEngine::contentVariable(const UIView& scrollView, bool horizontal) {
    auto& map = horizontal ? contentWidths_ : contentHeights_;
    auto found = map.find(&scrollView);
    if (found == map.end())
        found = map.emplace(&scrollView, solver_.makeVariable()).first;
    return found->second;
}

// The tree.

void LayoutEngine::build() {
    built_ = true;
    rightToLeft_ = UIApplication::shared()->userInterfaceLayoutDirection() ==
                   UIUserInterfaceLayoutDirection::rightToLeft;
    join(*root_, nullptr);
    if (fitting_)
        markDirty({root_, SourceKind::fitting});
}

void LayoutEngine::join(UIView& view, Node* parent) {
    // Depth first, each view before its subviews, as the constraints were once collected.
    // A cell joining holds a few levels of a few views: those wait in place.
    boost::container::small_vector<std::pair<UIView*, Node*>, 16> pending{{&view, parent}};
    while (!pending.empty()) {
        auto [current, above] = pending.back();
        pending.pop_back();
        auto [found, made] = nodes_.try_emplace(current, nullptr);
        if (made) {
            if (freeNodes_.empty()) {
                found->second = &nodeBlocks_[nodeBlocks_.add()];
            } else {
                found->second = freeNodes_.back();
                freeNodes_.pop_back();
            }
        }
        Node& added = *found->second;
        Node joined{current,
                    above,
                    above ? above->depth + 1 : 0,
                    above && !current->translatesAutoresizingMaskIntoConstraints(),
                    current->asStackView() != nullptr,
                    current->asScrollView() != nullptr};
        if (made) {
            joined.stamp = ++joins_;
        } else {
            // A view met again is the node it was: read by what read it, with its variables,
            // its arrangement and the frame it was given.
            joined.stamp = added.stamp;
            joined.dependents = std::move(added.dependents);
            joined.variables = added.variables;
            joined.arrangement = added.arrangement;
            joined.solved = added.solved;
        }
        added = std::move(joined);
        if (persistent())
            current->treeEngine_ = this;
        if (added.placed)
            recheck_.push_back(current);
        markDirty(added, SourceKind::intrinsic);
        if (added.stack)
            markDirty(added, SourceKind::stack);
        if (above && above->stack)
            arrangementMoved(*above);
        for (const void* item : current->layoutItems()) {
            if (!item)
                continue;
            NSLayoutConstraint::forEachConstraintOf(
                item, [this](const NSLayoutConstraint& c) { markDirty(c); });
        }
        const auto& subviews = current->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
            pending.emplace_back(it->get(), &added);
    }
}

void LayoutEngine::leave(UIView& view) {
    if (const Node* left = node(&view); left && left->parent && left->parent->stack)
        arrangementMoved(*left->parent);
    std::vector<UIView*> pending{&view};
    std::vector<UIView*> gone;
    while (!pending.empty()) {
        UIView* current = pending.back();
        pending.pop_back();
        if (!node(current))
            continue;
        gone.push_back(current);
        for (const void* item : current->layoutItems()) {
            if (!item)
                continue;
            NSLayoutConstraint::forEachConstraintOf(item, [this](const NSLayoutConstraint& c) {
                markLeaving({&c, SourceKind::constraint});
            });
        }
        markLeaving({current, SourceKind::intrinsic});
        markLeaving({current, SourceKind::stack});
        for (const auto& subview : current->subviews())
            pending.push_back(subview.get());
    }
    // What stays and read the views that go (a stack they were arranged in) is made again.
    for (const UIView* current : gone)
        markDependentsDirty(*node(current));
    for (UIView* current : gone) {
        if (const auto found = nodes_.find(current); found != nodes_.end()) {
            if (const ViewVariables& variables = found->second->variables; variables.x) {
                for (const auto variable :
                     {variables.x, variables.y, variables.width, variables.height})
                    setVariableNode(variable, nullptr);
            }
            found->second->dependents.clear();
            freeNodes_.push_back(found->second);
            nodes_.erase(found);
            recent_ = {};
        }
        if (persistent())
            current->treeEngine_ = nullptr;
        contentWidths_.erase(current);
        contentHeights_.erase(current);
        arrangements_.erase(current);
    }
}

void LayoutEngine::subtreeDidJoin(UIView& view) {
    veltra::checkOnMainThread();
    const auto parent = view.superview();
    if (Node* above = node(parent.get()); above && !node(&view))
        join(view, above);
}

void LayoutEngine::subtreeWillLeave(UIView& view) {
    veltra::checkOnMainThread();
    leave(view);
}

std::uint32_t LayoutEngine::recordOf(Source source) {
    const auto [found, added] = sources_.try_emplace(source, 0);
    if (!added)
        return found->second;
    std::uint32_t index;
    if (freeRecords_.empty()) {
        index = records_.add();
    } else {
        index = freeRecords_.back();
        freeRecords_.pop_back();
    }
    records_[index].source = source;
    found->second = index;
    return index;
}

// Only once nothing names the record: its reads are no one's dependents any more and no list
// of the update holds it still marked.
void LayoutEngine::freeRecord(std::uint32_t index) {
    SourceRecord& record = records_[index];
    sources_.erase(record.source);
    if (record.polled)
        std::erase(polled_, index);
    // Emptied rather than made anew: what it holds in place stays where it is.
    record.source = Source{nullptr, SourceKind::constraint};
    record.dirty = record.leaving = record.collected = record.polled = false;
    record.state.tags.clear();
    record.state.reads.clear();
    record.state.guides.clear();
    freeRecords_.push_back(index);
}

void LayoutEngine::markDirty(Source source) {
    markRecordDirty(recordOf(source));
}

void LayoutEngine::markDependentsDirty(const Node& node) {
    for (const std::uint32_t index : node.dependents) {
        // A source whose owner left is only removed.
        SourceRecord& record = records_[index];
        if (!record.leaving && !record.dirty) {
            record.dirty = true;
            dirty_.push_back(index);
        }
    }
}

void LayoutEngine::markLeaving(Source source) {
    const auto found = sources_.find(source);
    if (found == sources_.end())
        return;
    SourceRecord& record = records_[found->second];
    record.dirty = false;
    if (record.leaving)
        return;
    // One never worked out has nothing to take out: only its record goes.
    if (record.collected)
        record.leaving = true;
    leaving_.push_back(found->second);
}

void LayoutEngine::viewNeedsLayout(const UIView& view) {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    if (!found)
        return;
    markDirty(*found, SourceKind::intrinsic);
    // A proportional stack shares its length by its views' intrinsic sizes.
    if (found->parent) {
        if (const auto* stack = found->parent->view->asStackView();
            stack && stack->distribution() == UIStackViewDistribution::fillProportionally)
            markDirty(*found->parent, SourceKind::stack);
    }
}

void LayoutEngine::viewFrameChanged(const UIView& view, CGRect old) {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    if (!found)
        return;
    if (found->placed)
        recheck_.push_back(&view);
    else
        markDependentsDirty(*found);
    // A label that wraps asks for the height of its new width.
    if (old.size != view.frame().size && view.intrinsicContentSizeFollowsFrame())
        markDirty(*found, SourceKind::intrinsic);
}

void LayoutEngine::viewPlacementChanged(const UIView& view) {
    veltra::checkOnMainThread();
    Node* found = node(&view);
    if (!found)
        return;
    // A stack's margins, or whether an arranged view is placed, move its arrangement.
    if (found->stack)
        arrangementMoved(*found);
    if (found->parent && found->parent->stack)
        arrangementMoved(*found->parent);
    const bool placed = found->parent && !view.translatesAutoresizingMaskIntoConstraints();
    if (placed != found->placed) {
        found->placed = placed;
        if (placed)
            recheck_.push_back(&view);
        else
            found->solved.reset();
        markDirty(*found, SourceKind::intrinsic);
    }
    markDependentsDirty(*found);
}

void LayoutEngine::viewHiddenChanged(const UIView& view) {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    if (found && found->parent && found->parent->stack)
        arrangementMoved(*found->parent);
}

void LayoutEngine::arrangementChanged(const UIView& stack) {
    veltra::checkOnMainThread();
    if (const Node* found = node(&stack); found && found->stack)
        arrangementMoved(*found);
}

void LayoutEngine::arrangementMoved(const Node& stack) {
    if (stack.arrangement)
        stack.arrangement->stale = true;
    if (std::find(restack_.begin(), restack_.end(), stack.view) == restack_.end())
        restack_.push_back(stack.view);
    markDirty(stack, SourceKind::stack);
    // What summed the tops of its views is worked out again.
    markDependentsDirty(stack);
}

LayoutEngine::Arrangement& LayoutEngine::arrangementOf(const Node& stackNode) {
    if (!stackNode.arrangement)
        stackNode.arrangement = &arrangements_[stackNode.view];
    Arrangement& arrangement = *stackNode.arrangement;
    if (!arrangement.stale)
        return arrangement;
    arrangement = Arrangement{};
    arrangement.stale = false;
    const auto& stack = static_cast<const UIStackView&>(*stackNode.view);
    const auto distribution = stack.distribution();
    arrangement.sums = stack.axis() == UILayoutConstraintAxis::vertical &&
                       (distribution == UIStackViewDistribution::fill ||
                        distribution == UIStackViewDistribution::fillEqually ||
                        distribution == UIStackViewDistribution::fillProportionally);
    if (!arrangement.sums)
        return arrangement;
    for (const auto& view : stack.arrangedSubviews()) {
        if (view->isHidden())
            continue;
        const Node* arranged = node(view.get());
        // A view that keeps its own frame is chained by constraints, as the platform does.
        if (!arranged || !arranged->placed) {
            arrangement.sums = false;
            break;
        }
        arranged->arrangedAt = arrangement.views.size();
        arrangement.views.push_back(arranged);
    }
    if (!arrangement.sums) {
        arrangement.views.clear();
        return arrangement;
    }
    arrangement.start = stack.isLayoutMarginsRelativeArrangement() ? stack.layoutMargins().top : 0;
    arrangement.spacing = stack.spacing();
    return arrangement;
}

void LayoutEngine::constraintChanged(const NSLayoutConstraint& constraint) {
    veltra::checkOnMainThread();
    if (built_)
        markDirty(constraint);
}

void LayoutEngine::constraintDeactivated(const NSLayoutConstraint& constraint) {
    veltra::checkOnMainThread();
    markLeaving({&constraint, SourceKind::constraint});
}

// What the sources ask for.

void LayoutEngine::collect(Source source, std::vector<Wanted>& wanted, SourceState& state) {
    Builder builder(*this, state);
    // Each constraint is built where it is asked for: its terms are copied nowhere on the way.
    const auto emit = [&](const void* owner, std::uint32_t tag,
                          const NSLayoutConstraint* layoutConstraint, const auto& build) {
        Wanted& want = wanted.emplace_back();
        if (!build(want.constraint)) {
            wanted.pop_back();
            return;
        }
        want.owner = owner;
        want.tag = tag;
        want.source = layoutConstraint;
        state.tags.push_back(tag);
    };
    const auto add = [&](const void* owner, std::uint32_t tag, cassowary::Constraint&& constraint) {
        emit(owner, tag, nullptr, [&](cassowary::Constraint& made) {
            made = std::move(constraint);
            return true;
        });
    };
    switch (source.kind) {
        case SourceKind::constraint: {
            const auto* constraint = static_cast<const NSLayoutConstraint*>(source.owner);
            emit(constraint, layoutConstraintTag, constraint, [&](cassowary::Constraint& made) {
                return builder.make(made, constraint->firstItem(), constraint->firstAttribute(),
                                    constraint->relation(), constraint->secondItem(),
                                    constraint->secondAttribute(), constraint->multiplier(),
                                    constraint->constant(), constraint->priority());
            });
            break;
        }
        case SourceKind::intrinsic: {
            const Node* found = node(static_cast<const UIView*>(source.owner));
            if (!found || !found->placed)
                break;
            UIView& view = *found->view;
            const CGSize intrinsic = view.intrinsicContentSize();
            const auto sized = [&](NSLayoutAttribute attribute, CGFloat size,
                                   UILayoutConstraintAxis axis, Tag atLeast, Tag atMost) {
                if (size == UIView::noIntrinsicMetric || !std::isfinite(size))
                    return;
                const auto bound = [&](Tag tag, NSLayoutRelation relation, double priority) {
                    emit(&view, tag, nullptr, [&](cassowary::Constraint& made) {
                        return builder.make(made, &view, attribute, relation, nullptr, attribute, 1,
                                            size, priority, found);
                    });
                };
                const std::size_t atLeastAt = wanted.size();
                bound(atLeast, NSLayoutRelation::greaterThanOrEqual,
                      view.contentCompressionResistancePriority(axis));
                const double hugging = view.contentHuggingPriority(axis);
                if (wanted.size() == atLeastAt || std::isnan(hugging)) {
                    bound(atMost, NSLayoutRelation::lessThanOrEqual, hugging);
                    return;
                }
                // The same length against the same size: the bound below is built once.
                emit(&view, atMost, nullptr, [&](cassowary::Constraint& made) {
                    made.expression = wanted[atLeastAt].constraint.expression;
                    made.relation = Relation::lessOrEqual;
                    made.priority = hugging;
                    return true;
                });
            };
            sized(NSLayoutAttribute::width, intrinsic.width, UILayoutConstraintAxis::horizontal,
                  widthAtLeastIntrinsic, widthAtMostIntrinsic);
            sized(NSLayoutAttribute::height, intrinsic.height, UILayoutConstraintAxis::vertical,
                  heightAtLeastIntrinsic, heightAtMostIntrinsic);
            break;
        }
        case SourceKind::stack: {
            const Node* found = node(static_cast<const UIView*>(source.owner));
            if (!found)
                break;
            std::uint32_t tag = stackFirst;
            builder.arrange(*found, arrangementOf(*found).sums,
                            [&](const auto& build) { emit(source.owner, tag++, nullptr, build); });
            break;
        }
        case SourceKind::fitting: {
            const auto& variables = variablesFor(*root_);
            add(root_, fittingWidth,
                {Expression(variables.width) - fittingTarget_.width, Relation::equal,
                 fittingPriorities_[0]});
            add(root_, fittingHeight,
                {Expression(variables.height) - fittingTarget_.height, Relation::equal,
                 fittingPriorities_[1]});
            // A size below zero means nothing.
            add(root_, fittingWidth + 100,
                {Expression(variables.width), Relation::greaterOrEqual, cassowary::required});
            add(root_, fittingHeight + 100,
                {Expression(variables.height), Relation::greaterOrEqual, cassowary::required});
            break;
        }
    }
}

void LayoutEngine::removeEntry(const void* owner, std::uint32_t tag) {
    const auto found = entries_.find(Key{owner, tag});
    if (found == entries_.end())
        return;
    if (found->second.id)
        solver_.remove(*found->second.id);
    leftOut_.erase(found->first);
    entries_.erase(found);
}

void LayoutEngine::rebuildSolver() {
    solver_.clear();
    std::vector<std::pair<std::uint64_t, Entry*>> order;
    order.reserve(entries_.size());
    for (auto& [key, entry] : entries_) {
        entry.id.reset();
        // What conflicted stays left out, and is tried again as before.
        if (!leftOut_.contains(key))
            order.emplace_back(entry.serial, &entry);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [serial, entry] : order) {
        try {
            entry->id = solver_.add(entry->constraint);
        } catch (const cassowary::RequiredConflict&) {
        }
    }
    for (auto& [key, entry] : entries_) {
        if (!entry.id)
            leftOut_.insert(key);
    }
    // Every placed view is looked at again: a variable no constraint holds now is 0.
    for (const auto& [view, node] : nodes_) {
        if (node->placed)
            recheck_.push_back(view);
    }
}

void LayoutEngine::apply(std::vector<Wanted>& wanted, const std::vector<std::uint32_t>& records,
                         const std::vector<std::size_t>& wantedEnds,
                         const std::vector<std::pair<std::size_t, SourceState>>& before) {
    // A source's entries are the tags it made last: one new to the engine has none to keep or to
    // take out.
    boost::unordered_flat_set<Key, KeyHash> kept;
    for (const auto& [i, state] : before) {
        for (std::size_t w = i == 0 ? 0 : wantedEnds[i - 1]; w < wantedEnds[i]; ++w) {
            const Wanted& want = wanted[w];
            const auto found = entries_.find(Key{want.owner, want.tag});
            if (found != entries_.end() && sameShape(found->second.constraint, want.constraint))
                kept.insert(found->first);
        }
    }
    // What is new grows no table on its way in.
    entries_.reserve(entries_.size() + wanted.size() - kept.size());
    solver_.reserve(wanted.size() - kept.size());
    // What is no longer asked for (or changed shape) leaves first, so that a replacement does
    // not meet the constraint it replaces.
    for (const auto& [i, state] : before) {
        const void* owner = records_[records[i]].source.owner;
        for (const auto tag : state.tags) {
            if (!kept.contains(Key{owner, tag}))
                removeEntry(owner, tag);
        }
    }
    // A change that conflicts may only conflict with constants still waiting for their own
    // change in this update (a row that widens before the view holding it does): it is tried
    // again once the others are in, for as long as that helps.
    struct Failure {
        Key key;
        double constant;
        const Wanted* want;  // null for an entry left out before and asked for as it was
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
            } else if (constant == entry.constraint.expression.constant) {
                entry.id = solver_.add(entry.constraint);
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
    // Only what was left out before is looked for among what was asked.
    const bool retry = !leftOut_.empty();
    boost::unordered_flat_set<Key, KeyHash> asked;
    if (retry)
        asked.reserve(wanted.size());
    for (auto& want : wanted) {
        const Key key{want.owner, want.tag};
        if (retry)
            asked.insert(key);
        const double constant = want.constraint.expression.constant;
        if (!kept.empty() && kept.contains(key)) {
            Entry& entry = entries_.at(key);
            entry.source = want.source;
            if (constant == entry.constraint.expression.constant) {
                if (!entry.id)
                    failures.push_back({key, constant, &want, {}, true});
                continue;
            }
            changed = true;
            std::vector<cassowary::ConstraintId> blocking;
            if (!change(entry, constant, blocking))
                failures.push_back({key, constant, &want, std::move(blocking), false});
            continue;
        }
        changed = true;
        // What a failure reports of `want` is its owner, tag and source: the constraint moves.
        // Filled in place: the constraint moves once.
        Entry& entry = entries_[key];
        entry.constraint = std::move(want.constraint);
        entry.id.reset();
        entry.source = want.source;
        entry.serial = ++entrySerial_;
        std::vector<cassowary::ConstraintId> blocking;
        const bool added = change(entry, constant, blocking);
        if (!added)
            failures.push_back({key, constant, &want, std::move(blocking), false});
    }
    // Entries left out before, whose sources did not change, are tried again too.
    for (const Key& key : leftOut_) {
        if (!asked.contains(key))
            failures.push_back(
                {key, entries_.at(key).constraint.expression.constant, nullptr, {}, true});
    }
    for (bool progress = changed; progress && !failures.empty();) {
        progress = false;
        std::erase_if(failures, [&](Failure& failure) {
            const bool held = change(entries_.at(failure.key), failure.constant, failure.blocking);
            progress = progress || held;
            return held;
        });
    }
    leftOut_.clear();
    // What still conflicts is left out, and told once, until its constant changes.
    for (const auto& failure : failures) {
        Entry& entry = entries_.at(failure.key);
        if (entry.id) {
            solver_.remove(*entry.id);
            entry.id.reset();
        }
        entry.constraint.expression.constant = failure.constant;
        leftOut_.insert(failure.key);
        if (!failure.reported)
            report(*failure.want, failure.blocking);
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

void LayoutEngine::updateReads(std::uint32_t source, const SourceState& before,
                               const SourceState& after) {
    if (before.reads.empty()) {
        for (const Read& read : after.reads)
            read.node->dependents.push_back(source);
        return;
    }
    // Reads come in the order they were met: sorted only for a source worked out again.
    auto was = before.reads, now = after.reads;
    std::sort(was.begin(), was.end());
    std::sort(now.begin(), now.end());
    boost::container::small_vector<Read, 8> gone, added;
    std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(added));
    for (const Read& read : gone) {
        // A view that left took what read it: its node may be another view's by now.
        if (read.node->stamp != read.stamp)
            continue;
        auto& sources = read.node->dependents;
        sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
    }
    for (const Read& read : added)
        read.node->dependents.push_back(source);
}

bool LayoutEngine::guidesMoved(const SourceState& state) const {
    for (const auto& read : state.guides) {
        if (!node(read.owner))
            return true;
        GuideRead now = read;
        if (read.kind == static_cast<int>(UILayoutGuide::Kind::keyboard))
            now.height = keyboardCoverage(*read.owner);
        else
            now.insets = read.owner->safeAreaInsets();
        if (!(now == read))
            return true;
    }
    return false;
}

bool LayoutEngine::update() {
    veltra::checkOnMainThread();
    if (!built_)
        build();
    const bool rightToLeft = UIApplication::shared()->userInterfaceLayoutDirection() ==
                             UIUserInterfaceLayoutDirection::rightToLeft;
    if (rightToLeft != rightToLeft_) {
        rightToLeft_ = rightToLeft;
        for (std::uint32_t index = 0; index < records_.size(); ++index) {
            if (records_[index].collected && !records_[index].leaving)
                markRecordDirty(index);
        }
    }
    // Safe areas and the keyboard come from the frames around them, not from one view.
    std::erase_if(polled_, [this](std::uint32_t index) {
        SourceRecord& record = records_[index];
        if (record.state.guides.empty()) {
            record.polled = false;
            return true;
        }
        if (!record.leaving && guidesMoved(record.state))
            markRecordDirty(index);
        return false;
    });
    // The constraints of what left go first. When most of the tree left (a screen closed), the
    // solver is made anew with what stays rather than taken apart one constraint at a time.
    std::size_t leavingEntries = 0;
    for (const std::uint32_t index : leaving_) {
        if (records_[index].leaving)
            leavingEntries += records_[index].state.tags.size();
    }
    const bool rebuild = leavingEntries > rebuildThreshold && 2 * leavingEntries > entries_.size();
    for (const std::uint32_t index : std::exchange(leaving_, {})) {
        const SourceRecord& record = records_[index];
        if (!record.leaving) {
            if (record.source.owner && !record.collected && !record.dirty)
                freeRecord(index);
            continue;
        }
        const void* owner = record.source.owner;
        for (const auto tag : record.state.tags) {
            if (rebuild) {
                leftOut_.erase(Key{owner, tag});
                entries_.erase(Key{owner, tag});
            } else {
                removeEntry(owner, tag);
            }
        }
        updateReads(index, record.state, {});
        freeRecord(index);
    }
    if (rebuild)
        rebuildSolver();
    // Layout constraints in the order they were activated, then the intrinsic sizes, then the
    // rest, each in the order they changed, as a collection of the whole tree would meet them.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byActivation;
    std::vector<std::uint32_t> sources, others;
    for (const std::uint32_t index : std::exchange(dirty_, {})) {
        SourceRecord& record = records_[index];
        if (!record.dirty)
            continue;
        record.dirty = false;
        switch (record.source.kind) {
            case SourceKind::constraint:
                byActivation.emplace_back(
                    static_cast<const NSLayoutConstraint*>(record.source.owner)->activationSerial(),
                    index);
                break;
            case SourceKind::intrinsic:
                sources.push_back(index);
                break;
            case SourceKind::stack:
            case SourceKind::fitting:
                others.push_back(index);
                break;
        }
    }
    // The serials are read once, not on each comparison; no two are the same, and mostly they
    // come in order already.
    if (std::is_sorted(byActivation.begin(), byActivation.end())) {
        sources.insert(sources.begin(), byActivation.size(), 0);
        std::transform(byActivation.begin(), byActivation.end(), sources.begin(),
                       [](const auto& pair) { return pair.second; });
    } else {
        sources.insert(sources.begin(), byActivation.size(), 0);
        sortedBySerial(byActivation, sources);
    }
    sources.insert(sources.end(), others.begin(), others.end());
    // What a source asks for now is collected into its record; one worked out before keeps
    // what it made last beside it.
    std::vector<std::pair<std::size_t, SourceState>> before;
    std::vector<Wanted> wanted;
    std::vector<std::size_t> wantedEnds(sources.size());
    // Most sources make one or two constraints.
    wanted.reserve(2 * sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SourceRecord& record = records_[sources[i]];
        if (record.collected) {
            before.emplace_back(i, std::move(record.state));
            record.state = SourceState{};
        }
        collect(record.source, wanted, record.state);
        wantedEnds[i] = wanted.size();
    }
    collected_ += sources.size();
    apply(wanted, sources, wantedEnds, before);
    const SourceState none;
    for (std::size_t i = 0, made = 0; i < sources.size(); ++i) {
        const bool worked = made < before.size() && before[made].first == i;
        SourceRecord& record = records_[sources[i]];
        updateReads(sources[i], worked ? before[made++].second : none, record.state);
        if (record.state.tags.empty() && record.state.reads.empty()) {
            // Marked again while it was worked out (a size measured on the way): it waits as
            // one not worked out yet.
            if (record.dirty)
                record.collected = false;
            else
                freeRecord(sources[i]);
            continue;
        }
        record.collected = true;
        if (!record.state.guides.empty() && !record.polled) {
            record.polled = true;
            polled_.push_back(sources[i]);
        }
    }

    bool moved = false;
    placeFrames(moved);
    if (fitting_)
        return moved;
    // A scroll view that left the tree went with its variables: only views still in it are here.
    for (auto& [view, width] : contentWidths_) {
        auto* scrollView = dynamic_cast<UIScrollView*>(const_cast<UIView*>(view));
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
        auto* scrollView = dynamic_cast<UIScrollView*>(const_cast<UIView*>(view));
        if (!scrollView || contentWidths_.contains(view))
            continue;
        CGSize size = scrollView->contentSize();
        size.height = std::round(solver_.value(height) * 2) / 2;
        if (size != scrollView->contentSize())
            scrollView->setContentSize(size);
    }
    return moved;
}

void LayoutEngine::placeFrames(bool& moved) {
    // The views whose variables the solution moved, and those whose frames were set since. In a
    // stack that sums, a height that moved moves the tops of the views below it too.
    std::vector<const Node*> views;
    const std::uint64_t placing = ++placings_;
    struct Stacked {
        std::size_t from;                 // the first view whose top moved
        std::vector<std::size_t> others;  // views whose own edges moved
    };
    std::vector<const Node*> stacks;
    boost::unordered_flat_map<const Node*, Stacked> stacked;
    const auto noteStack = [&](const Node& stack, std::size_t from) -> Stacked& {
        const auto [entry, added] = stacked.try_emplace(&stack, Stacked{from, {}});
        if (added)
            stacks.push_back(&stack);
        entry->second.from = std::min(entry->second.from, from);
        return entry->second;
    };
    // `height`: the variable that moved is the view's height.
    const auto note = [&](const Node* found, bool height) {
        if (!found || !found->placed)
            return;
        if (found->parent && found->parent->stack) {
            const Arrangement& arrangement = arrangementOf(*found->parent);
            if (const auto at = arrangement.find(*found)) {
                const std::size_t index = *at;
                // A height the solver went over without moving it moves no top below it.
                const auto& tops = arrangement.tops;
                const bool moves =
                    height &&
                    (tops.size() != arrangement.views.size() || index + 1 >= tops.size() ||
                     tops[index] + solver_.value(variablesOf(*found).height) +
                             arrangement.spacing !=
                         tops[index + 1]);
                noteStack(*found->parent, moves ? index + 1 : SIZE_MAX).others.push_back(index);
                return;
            }
        }
        if (found->notedIn != placing) {
            found->notedIn = placing;
            views.push_back(found);
        }
    };
    for (const auto variable : solver_.takeChangedVariables()) {
        if (const Node* found = variableNode(variable))
            note(found, variable == found->variables.height);
    }
    for (const UIView* view : std::exchange(recheck_, {}))
        note(node(view), false);
    // A stack whose arrangement changed places all its views again, hidden ones by their
    // variables.
    for (const UIView* view : std::exchange(restack_, {})) {
        const Node* stack = node(view);
        if (!stack || !stack->stack)
            continue;
        if (arrangementOf(*stack).sums)
            noteStack(*stack, 0);
        for (const auto& arranged : static_cast<const UIStackView*>(view)->arrangedSubviews()) {
            if (arranged->isHidden())
                note(node(arranged.get()), false);
        }
    }
    for (const Node* found : views)
        place(*found, solver_.value(variablesOf(*found).y), moved);
    for (const Node* stack : stacks) {
        Arrangement& arrangement = *stack->arrangement;
        const Stacked& changed = stacked.at(stack);
        const std::size_t count = arrangement.views.size();
        std::size_t from = changed.from;
        if (arrangement.tops.size() != count) {
            arrangement.tops.assign(count, 0);
            from = 0;
        }
        for (std::size_t i = from; i < count; ++i) {
            arrangement.tops[i] =
                i == 0 ? arrangement.start
                       : arrangement.tops[i - 1] +
                             solver_.value(variablesOf(*arrangement.views[i - 1]).height) +
                             arrangement.spacing;
            place(*arrangement.views[i], arrangement.tops[i], moved);
        }
        for (const std::size_t i : changed.others) {
            if (i < from)
                place(*arrangement.views[i], arrangement.tops[i], moved);
        }
    }
}

void LayoutEngine::place(const Node& node, CGFloat top, bool& moved) {
    const auto& variables = variablesOf(node);
    const CGRect frame =
        pixelAligned(solver_.value(variables.x), top, solver_.value(variables.width),
                     solver_.value(variables.height));
    node.solved = frame;
    if (frame != node.view->frame()) {
        moved = true;
        // A fitting engine only measures: the tree is left as it is. A superview is told once
        // in a placing (telling it again changes nothing).
        if (!fitting_ && node.parent->toldIn != placings_) {
            node.parent->toldIn = placings_;
            node.parent->view->setNeedsLayout();
        }
    }
}

std::optional<CGRect> LayoutEngine::frame(const UIView& view) const {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    return found ? found->solved : std::nullopt;
}

CGSize LayoutEngine::fittingSize() const {
    veltra::checkOnMainThread();
    const Node* found = node(root_);
    if (!found || !found->variables.x)
        return root_->frame().size;
    return {std::ceil(solver_.value(found->variables.width) * 2) / 2,
            std::ceil(solver_.value(found->variables.height) * 2) / 2};
}
