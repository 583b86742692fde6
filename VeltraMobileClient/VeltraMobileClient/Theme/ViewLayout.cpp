/*
 * Turns declared constraints into real ones and adds subviews together with them; it also blends
 * colours. Both addSubview overloads run through addWithConstraints, which puts the subview into
 * its parent and then makes and activates each constraint. A declaration names no view of its own:
 * it is bound to the subview and its container only at that point.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

#include <utility>

#include "VeltraMobileClient/VeltraMobileClient/Theme/SlabAllocator.h"

namespace {

// A form makes a dozen and more constraints for each cell and releases them with the form, so
// they are carved out of slabs: from the heap, most took its slow path.
template <class... Arguments>
std::shared_ptr<NSLayoutConstraint> madeConstraint(Arguments&&... arguments) {
    // The constraint and its control block share one piece of memory, which goes back through the
    // same allocator once the last strong or weak reference is gone.
    return std::allocate_shared<NSLayoutConstraint>(SlabAllocator<NSLayoutConstraint>(),
                                                    std::forward<Arguments>(arguments)...);
}

std::shared_ptr<NSLayoutConstraint> fixedSize(const UIView& view, NSLayoutAttribute attribute,
                                              CGFloat size) {
    // The blank second anchor leaves the constant as the whole size.
    return madeConstraint(anchorOf(view, attribute), NSLayoutRelation::equal, NSLayoutAnchor{},
                          size);
}

struct LayoutRGBA {
    CGFloat r, g, b, a;
};

// Monochrome colours carry grey and alpha; any other colour is read as four components and must
// have them.
LayoutRGBA layoutRGBA(const UIColor& color) {
    const auto& c = color.components();
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome)
        return {c[0], c[0], c[0], c[1]};
    return {c[0], c[1], c[2], c[3]};
}

}  // namespace

NSLayoutAnchor anchorOf(const UIView& view, NSLayoutAttribute attribute) {
    return {&view, attribute, LayoutItemName::of(view), &view};
}

namespace {

// A view and its name, looked up once for all the constraints made on it.
struct NamedView {
    const UIView& view;
    LayoutItemName name;

    explicit NamedView(const UIView& view) : view(view), name(LayoutItemName::of(view)) {}
    NSLayoutAnchor anchor(NSLayoutAttribute attribute) const {
        return {&view, attribute, name, &view};
    }
};

// Without a target of its own, a constraint goes to the same attribute of the container:
// equal(top, 16) puts the view's top 16 below the container's top. The result is still inactive.
std::shared_ptr<NSLayoutConstraint> built(const Constraint& declared, const NamedView& view,
                                          const NamedView& container) {
    auto constraint = madeConstraint(
        view.anchor(declared.attribute), declared.relation,
        declared.to ? *declared.to : container.anchor(declared.attribute), declared.constant);
    if (declared.priority != UILayoutPriorityRequired)
        constraint->setPriority(declared.priority);
    return constraint;
}

}  // namespace

std::shared_ptr<NSLayoutConstraint> Constraint::build(const UIView& view,
                                                      const UIView& container) const {
    return built(*this, NamedView(view), NamedView(container));
}

Constraint Constraint::equal(NSLayoutAttribute anchor, CGFloat constant) {
    return {anchor, NSLayoutRelation::equal, constant, {}};
}

Constraint Constraint::greaterThanOrEqual(NSLayoutAttribute anchor, CGFloat constant) {
    return {anchor, NSLayoutRelation::greaterThanOrEqual, constant, {}};
}

// With trailing and -16, the view ends at least 16 before the container does.
Constraint Constraint::lessThanOrEqual(NSLayoutAttribute anchor, CGFloat constant) {
    return {anchor, NSLayoutRelation::lessThanOrEqual, constant, {}};
}

// The target may be on a sibling, which has to be in the same view tree when the constraint is
// activated.
Constraint Constraint::equal(NSLayoutAttribute anchor, NSLayoutAnchor to, CGFloat constant) {
    return {anchor, NSLayoutRelation::equal, constant, to};
}

const std::vector<Constraint>& Constraint::allEdges() {
    static const std::vector<Constraint> edges = {
        equal(NSLayoutAttribute::leading), equal(NSLayoutAttribute::bottom),
        equal(NSLayoutAttribute::trailing), equal(NSLayoutAttribute::top)};
    return edges;
}

namespace {

void addWithConstraints(UIView& parent, const std::shared_ptr<UIView>& subview,
                        std::optional<CGFloat> width, std::optional<CGFloat> height,
                        std::span<const Constraint> constraints,
                        const std::vector<std::shared_ptr<NSLayoutConstraint>>& otherConstraints) {
    // Otherwise the autoresizing mask would add constraints of its own that can conflict with
    // these.
    subview->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Activating a constraint between two views needs a common ancestor, so the subview goes in
    // first.
    parent.addSubview(subview);
    const NamedView view(*subview);
    const NamedView container(parent);
    for (const auto& constraint : constraints)
        built(constraint, view, container)->setActive(true);
    if (width)
        fixedSize(*subview, NSLayoutAttribute::width, *width)->setActive(true);
    if (height)
        fixedSize(*subview, NSLayoutAttribute::height, *height)->setActive(true);
    for (const auto& constraint : otherConstraints)
        constraint->setActive(true);
}

}  // namespace

void addSubview(UIView& parent, const std::shared_ptr<UIView>& subview,
                std::optional<CGFloat> width, std::optional<CGFloat> height,
                const std::vector<Constraint>& constraints,
                const std::vector<std::shared_ptr<NSLayoutConstraint>>& otherConstraints) {
    addWithConstraints(parent, subview, width, height, constraints, otherConstraints);
}

// A braced list picks this overload over the vector one, so its constraints are read in place
// through a span, without a vector being built. The list lives until the call returns.
void addSubview(UIView& parent, const std::shared_ptr<UIView>& subview,
                std::optional<CGFloat> width, std::optional<CGFloat> height,
                std::initializer_list<Constraint> constraints,
                const std::vector<std::shared_ptr<NSLayoutConstraint>>& otherConstraints) {
    addWithConstraints(parent, subview, width, height,
                       std::span<const Constraint>(constraints.begin(), constraints.size()),
                       otherConstraints);
}

// Fraction 0 keeps the first colour and 1 takes the other's channels, while alpha stays that of
// the first. At 0.25, a channel of 0.2 mixed with 1.0 gives 0.15 + 0.25 = 0.4. The fraction is not
// clamped, so callers keep it between 0 and 1.
UIColor blended(const UIColor& color, const UIColor& other, CGFloat fraction) {
    const LayoutRGBA own = layoutRGBA(color);
    const LayoutRGBA with = layoutRGBA(other);
    const auto mix = [fraction](CGFloat a, CGFloat b) { return (1 - fraction) * a + fraction * b; };
    return UIColor::rgba(mix(own.r, with.r), mix(own.g, with.g), mix(own.b, with.b), own.a);
}
