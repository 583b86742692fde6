#include "Platform/UIKit/NSLayoutConstraint.h"

#include <fmt/format.h>

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <unordered_set>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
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
    // An item rarely has more than eight constraints (a view pinned by its four edges to its
    // superview and to a neighbour, with a size): those live in place, with no allocation.
    boost::unordered_flat_map<const void*, boost::container::small_vector<NSLayoutConstraint*, 8>>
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
    static const LayoutItemName constant("constant");
    return {nullptr, first.attribute, constant};
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

struct ViewClass {
    const std::type_info* type;
    LayoutItemName name;
};

// Every item name ever given, each text where it was first put (a node set never moves them),
// and the classes of views met with their kinds, kept for good. Anchors may be made on any
// thread.
struct ItemNames {
    veltra::Mutex mutex;
    std::unordered_set<std::string, NameHash, std::equal_to<>> texts GUARDED_BY(mutex);
    boost::unordered_flat_map<const std::type_info*, std::unique_ptr<ViewClass>> classes
        GUARDED_BY(mutex);
};

ItemNames& itemNames() {
    static NoDestructor<ItemNames> names;
    return *names;
}

std::string_view interned(std::string_view name) {
    if (name.empty())
        return {};
    auto& names = itemNames();
    veltra::MutexLock lock(names.mutex);
    auto found = names.texts.find(name);
    if (found == names.texts.end())
        found = names.texts.emplace(name).first;
    return *found;
}

}  // namespace

LayoutItemName::LayoutItemName(std::string_view name) : text_(interned(name)) {}

LayoutItemName LayoutItemName::of(const UIView& view) {
    // A view's kind names its class, so one look at `kind()` serves every view of the class. The
    // classes met fill an open table that only grows, read without a lock; past its size they are
    // found in the map.
    static std::array<std::atomic<const ViewClass*>, 256> table{};
    const std::type_info* type = &typeid(view);
    const std::size_t start =
        (reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 56;
    for (std::size_t probe = 0; probe < table.size(); ++probe) {
        const ViewClass* met =
            table[(start + probe) % table.size()].load(std::memory_order_acquire);
        if (!met)
            break;
        if (met->type == type)
            return met->name;
    }
    const LayoutItemName name(view.kind());
    auto& names = itemNames();
    veltra::MutexLock lock(names.mutex);
    auto& known = names.classes[type];
    if (known)
        return known->name;
    known = std::make_unique<ViewClass>(ViewClass{type, name});
    // Filled only under the lock, so a free slot stays free until stored here.
    for (std::size_t probe = 0; probe < table.size(); ++probe) {
        auto& slot = table[(start + probe) % table.size()];
        if (!slot.load(std::memory_order_relaxed)) {
            slot.store(known.get(), std::memory_order_release);
            break;
        }
    }
    return known->name;
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintEqualTo(const NSLayoutAnchor& other,
                                                                      CGFloat constant) const {
    veltra::checkOnMainThread();
    return make(*this, NSLayoutRelation::equal, other, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualTo(
    const NSLayoutAnchor& other, CGFloat constant) const {
    veltra::checkOnMainThread();
    return make(*this, NSLayoutRelation::lessThanOrEqual, other, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualTo(
    const NSLayoutAnchor& other, CGFloat constant) const {
    veltra::checkOnMainThread();
    return make(*this, NSLayoutRelation::greaterThanOrEqual, other, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToMultiplier(
    const NSLayoutAnchor& other, CGFloat multiplier, CGFloat constant) const {
    veltra::checkOnMainThread();
    return make(*this, NSLayoutRelation::equal, other, constant, multiplier);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToConstant(
    CGFloat constant) const {
    veltra::checkOnMainThread();
    return make(*this, NSLayoutRelation::equal, constantAnchor(*this), constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualToConstant(
    CGFloat constant) const {
    veltra::checkOnMainThread();
    return make(*this, NSLayoutRelation::lessThanOrEqual, constantAnchor(*this), constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualToConstant(
    CGFloat constant) const {
    veltra::checkOnMainThread();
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

std::span<NSLayoutConstraint* const> NSLayoutConstraint::constraintListOf(const void* item) {
    auto& active = registry();
    const auto found = active.byItem.find(item);
    if (found == active.byItem.end())
        return {};
    return {found->second.data(), found->second.size()};
}

void NSLayoutConstraint::setActive(bool isActive) {
    veltra::checkOnMainThread();
    if (active_ == isActive)
        return;
    auto& active = registry();
    active_ = isActive;
    const void* items[] = {first_.item, second_.item == first_.item ? nullptr : second_.item};
    if (isActive) {
        serial_ = active.nextSerial++;
        slot_ = active.list.size();
        active.list.push_back(shared_from_this());
        for (const void* item : items) {
            if (!item)
                continue;
            auto& held = active.byItem[item];
            // Past the few in place an item holds many (a cell, a stack): grown in big steps.
            if (held.size() == held.capacity())
                held.reserve(std::max<std::size_t>(16, held.size() * 2));
            held.push_back(this);
        }
        noteChanged(false);
        return;
    }
    // Held until the engines heard of it: the list may have held the last reference.
    auto keep = std::move(active.list[slot_]);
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
    veltra::checkOnMainThread();
    if (constant == constant_)
        return;
    constant_ = constant;
    if (active_)
        noteChanged(false);
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
    veltra::checkOnMainThread();
    if (priority == priority_)
        return;
    priority_ = priority;
    if (active_)
        noteChanged(false);
}

void NSLayoutConstraint::noteChanged(bool deactivated) const {
    LayoutEngine* told = nullptr;
    for (const NSLayoutAnchor* anchor : {&first_, &second_}) {
        const UIView* view = anchor->view ? anchor->view : viewOfItem(anchor->item);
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
    : name_(std::move(name)), itemName_(name_), owningView_(owningView), kind_(kind) {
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
    veltra::checkOnMainThread();
    const char* relation = relation_ == NSLayoutRelation::equal             ? "=="
                           : relation_ == NSLayoutRelation::lessThanOrEqual ? "<="
                                                                            : ">=";
    const std::string name = identifier_.empty() ? "" : "'" + identifier_ + "' ";
    const std::string times = multiplier_ == 1 ? "" : fmt::format(" * {}", multiplier_);
    return fmt::format("{}{}.{} {} {}.{}{} + {} @{}", name, first_.itemName.text(),
                       attributeName(first_.attribute), relation, second_.itemName.text(),
                       attributeName(second_.attribute), times, constant_, priority_);
}
