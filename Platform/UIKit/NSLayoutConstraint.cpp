#include "Platform/UIKit/NSLayoutConstraint.h"

#include <fmt/format.h>

#include <algorithm>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"

namespace {

// Main thread only, as every layout call.
std::vector<std::shared_ptr<NSLayoutConstraint>>& active() {
    veltra::dcheckOnMainThread();
    static NoDestructor<std::vector<std::shared_ptr<NSLayoutConstraint>>> constraints;
    return *constraints;
}

const char* attributeName(NSLayoutAttribute attribute) {
    switch (attribute) {
        case NSLayoutAttribute::top:
            return "top";
        case NSLayoutAttribute::bottom:
            return "bottom";
        case NSLayoutAttribute::leading:
            return "leading";
        case NSLayoutAttribute::trailing:
            return "trailing";
        case NSLayoutAttribute::width:
            return "width";
        case NSLayoutAttribute::height:
            return "height";
        case NSLayoutAttribute::centerX:
            return "centerX";
        case NSLayoutAttribute::centerY:
            return "centerY";
    }
    return "?";
}

std::shared_ptr<NSLayoutConstraint> make(const NSLayoutAnchor& first, NSLayoutRelation relation,
                                         const NSLayoutAnchor& second, CGFloat constant,
                                         CGFloat multiplier = 1) {
    return std::make_shared<NSLayoutConstraint>(first, relation, second, constant, multiplier);
}

// The anchor a constant-only constraint is made against.
NSLayoutAnchor constantAnchor(const NSLayoutAnchor& first) {
    return {nullptr, first.attribute, "constant"};
}

}  // namespace

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintEqualTo(const NSLayoutAnchor& other,
                                                                      CGFloat constant) const {
    return make(*this, NSLayoutRelation::equal, other, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualTo(
    const NSLayoutAnchor& other, CGFloat constant) const {
    return make(*this, NSLayoutRelation::lessThanOrEqual, other, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualTo(
    const NSLayoutAnchor& other, CGFloat constant) const {
    return make(*this, NSLayoutRelation::greaterThanOrEqual, other, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToMultiplier(
    const NSLayoutAnchor& other, CGFloat multiplier, CGFloat constant) const {
    return make(*this, NSLayoutRelation::equal, other, constant, multiplier);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToConstant(
    CGFloat constant) const {
    return make(*this, NSLayoutRelation::equal, constantAnchor(*this), constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualToConstant(
    CGFloat constant) const {
    return make(*this, NSLayoutRelation::lessThanOrEqual, constantAnchor(*this), constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualToConstant(
    CGFloat constant) const {
    return make(*this, NSLayoutRelation::greaterThanOrEqual, constantAnchor(*this), constant);
}

void NSLayoutConstraint::activate(
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints)
        constraint->setActive(true);
}

void NSLayoutConstraint::deactivate(
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints)
        constraint->setActive(false);
}

std::vector<std::shared_ptr<NSLayoutConstraint>> NSLayoutConstraint::activeConstraints() {
    return active();
}

const std::vector<std::shared_ptr<NSLayoutConstraint>>& NSLayoutConstraint::activeConstraintList() {
    return active();
}

void NSLayoutConstraint::deactivateConstraints(const void* item) {
    auto& list = active();
    std::vector<std::shared_ptr<NSLayoutConstraint>> leaving;
    std::erase_if(list, [&](const auto& constraint) {
        if (constraint->firstItem() != item && constraint->secondItem() != item)
            return false;
        constraint->active_ = false;
        leaving.push_back(constraint);
        return true;
    });
    // Released here, after the list is consistent again.
    leaving.clear();
}

void NSLayoutConstraint::setActive(bool isActive) {
    if (active_ == isActive)
        return;
    active_ = isActive;
    auto& list = active();
    if (isActive) {
        list.push_back(shared_from_this());
        return;
    }
    auto keep = shared_from_this();
    std::erase_if(list, [this](const auto& constraint) { return constraint.get() == this; });
}

std::string NSLayoutConstraint::description() const {
    const char* relation = relation_ == NSLayoutRelation::equal             ? "=="
                           : relation_ == NSLayoutRelation::lessThanOrEqual ? "<="
                                                                            : ">=";
    const std::string name = identifier_.empty() ? "" : "'" + identifier_ + "' ";
    const std::string times = multiplier_ == 1 ? "" : fmt::format(" * {}", multiplier_);
    return fmt::format("{}{}.{} {} {}.{}{} + {} @{}", name, first_.itemName,
                       attributeName(first_.attribute), relation, second_.itemName,
                       attributeName(second_.attribute), times, constant_, priority_);
}
