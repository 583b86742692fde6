#include "Platform/UIKit/NSLayoutConstraint.h"

#include <fmt/format.h>

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/LayoutEngine.h"
#include "Platform/UIKit/UIView.h"

// The active constraints in activation order, with holes where constraints were deactivated
// (closed up when the list is read), and by item, so that deactivating one or finding those of a
// view does not read them all. Main thread only, as every layout call.
struct ActiveConstraints {
    std::vector<std::shared_ptr<NSLayoutConstraint>> list;
    std::size_t holes = 0;
    // An item rarely has more than a few constraints: those live in place.
    boost::unordered_flat_map<const void*, boost::container::small_vector<NSLayoutConstraint*, 4>>
        byItem;
    std::uint64_t nextSerial = 1;
    boost::unordered_flat_map<const void*, const UIView*> guides;  // layout guide -> owner

    void closeHoles() {
        if (holes == 0)
            return;
        std::erase(list, nullptr);
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i]->slot_ = i;
        holes = 0;
    }
};

namespace {

ActiveConstraints& registry() {
    veltra::checkOnMainThread();
    static NoDestructor<ActiveConstraints> constraints;
    return *constraints;
}

// The view of an item: the item itself or the view owning the guide.
const UIView* viewOfItem(const void* item) {
    if (!item)
        return nullptr;
    if (const UIView* owner = UILayoutGuide::owningViewOf(item))
        return owner;
    return static_cast<const UIView*>(item);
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
    return activeConstraintList();
}

const std::vector<std::shared_ptr<NSLayoutConstraint>>& NSLayoutConstraint::activeConstraintList() {
    auto& active = registry();
    active.closeHoles();
    return active.list;
}

void NSLayoutConstraint::deactivateConstraints(const void* item) {
    // Released here, after the registry is consistent again.
    for (const auto& constraint : constraintsOf(item))
        constraint->setActive(false);
}

std::vector<std::shared_ptr<NSLayoutConstraint>> NSLayoutConstraint::constraintsOf(
    const void* item) {
    std::vector<std::shared_ptr<NSLayoutConstraint>> found;
    forEachConstraintOf(item, [&found](const NSLayoutConstraint& constraint) {
        found.push_back(const_cast<NSLayoutConstraint&>(constraint).shared_from_this());
    });
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a->serial_ < b->serial_; });
    return found;
}

void NSLayoutConstraint::forEachConstraintOf(
    const void* item, const std::function<void(const NSLayoutConstraint&)>& visit) {
    auto& active = registry();
    const auto found = active.byItem.find(item);
    if (found == active.byItem.end())
        return;
    for (const NSLayoutConstraint* constraint : found->second)
        visit(*constraint);
}

void NSLayoutConstraint::setActive(bool isActive) {
    if (active_ == isActive)
        return;
    auto& active = registry();
    auto keep = shared_from_this();
    active_ = isActive;
    const void* items[] = {first_.item, second_.item == first_.item ? nullptr : second_.item};
    if (isActive) {
        serial_ = active.nextSerial++;
        slot_ = active.list.size();
        active.list.push_back(keep);
        for (const void* item : items) {
            if (item)
                active.byItem[item].push_back(this);
        }
        noteChanged(false);
        return;
    }
    active.list[slot_] = nullptr;
    ++active.holes;
    for (const void* item : items) {
        const auto found = item ? active.byItem.find(item) : active.byItem.end();
        if (found == active.byItem.end())
            continue;
        auto& constraints = found->second;
        constraints.erase(std::remove(constraints.begin(), constraints.end(), this),
                          constraints.end());
        if (found->second.empty())
            active.byItem.erase(found);
    }
    // Closed up now and then, so that holes never outnumber constraints.
    if (active.holes > 64 && active.holes > active.list.size() / 2)
        active.closeHoles();
    noteChanged(true);
}

void NSLayoutConstraint::setConstant(CGFloat constant) {
    if (constant == constant_)
        return;
    constant_ = constant;
    if (active_)
        noteChanged(false);
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
    if (priority == priority_)
        return;
    priority_ = priority;
    if (active_)
        noteChanged(false);
}

void NSLayoutConstraint::noteChanged(bool deactivated) const {
    LayoutEngine* told = nullptr;
    for (const void* item : {first_.item, second_.item}) {
        const UIView* view = viewOfItem(item);
        LayoutEngine* engine = view ? view->treeEngine_ : nullptr;
        if (!engine || engine == told)
            continue;
        told = engine;
        if (deactivated)
            engine->constraintDeactivated(*this);
        else
            engine->constraintChanged(*this);
    }
}

UILayoutGuide::UILayoutGuide(std::string name, const UIView* owningView, Kind kind)
    : name_(std::move(name)), owningView_(owningView), kind_(kind) {
    if (owningView_)
        registry().guides.emplace(this, owningView_);
}

UILayoutGuide::~UILayoutGuide() {
    if (owningView_)
        registry().guides.erase(this);
}

const UIView* UILayoutGuide::owningViewOf(const void* item) {
    auto& guides = registry().guides;
    const auto found = guides.find(item);
    return found == guides.end() ? nullptr : found->second;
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
