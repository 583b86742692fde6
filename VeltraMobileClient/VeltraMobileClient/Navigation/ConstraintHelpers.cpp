#include "VeltraMobileClient/VeltraMobileClient/Navigation/ConstraintHelpers.h"

void pinEdges(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& to) {
    NSLayoutConstraint::activate({
        view->topAnchor().constraintEqualTo(to->topAnchor()),
        view->bottomAnchor().constraintEqualTo(to->bottomAnchor()),
        view->leadingAnchor().constraintEqualTo(to->leadingAnchor()),
        view->trailingAnchor().constraintEqualTo(to->trailingAnchor()),
    });
}

std::shared_ptr<NSLayoutConstraint> fixedDimension(const NSLayoutAnchor& anchor, CGFloat points) {
    return std::make_shared<NSLayoutConstraint>(anchor, NSLayoutRelation::equal, NSLayoutAnchor{},
                                                points);
}
