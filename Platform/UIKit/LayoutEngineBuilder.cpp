// What the layout engine's sources ask for: a layout constraint, a view's intrinsic size, a stack
// view's arrangement or a fitting size, each turned into constraints over the engine's variables,
// with what each one reads noted so that a change of it makes the source dirty.
#include "Platform/UIKit/LayoutEngine.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UIView.h"

using cassowary::Expression;
using cassowary::Relation;

namespace {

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
