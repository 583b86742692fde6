#pragma once
// The graph of a widget-host screen that says which widgets react when a field's value changes,
// and which data-source references no widget of the tree resolves. Immutable: every operation
// returns a new graph. Maps and sets keep insertion order; their equality ignores it.

#include <memory>
#include <string>
#include <unordered_set>

#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Widgets/Tree/Expression.h"
#include "Orvane/Widgets/Tree/WidgetTree.h"
#include "Orvane/Widgets/View/ViewIds.h"

namespace orvane::view {

using PropertyName = widgets::PropertyName;

// Property `propertyName` of widget `widgetId` is the result of `expression`.
struct ExpressionDependency {
    IdRef widgetId;
    std::shared_ptr<widgets::Expression> expression;
    PropertyName propertyName = PropertyName::VISIBLE;

    // The expression compares as the same object or as an equal compiled expression.
    friend bool operator==(const ExpressionDependency& a, const ExpressionDependency& b);
    std::int32_t hashCode() const;
    std::string toString() const;
};

// Property `propertyName` of widget `widgetId` follows the when-condition it is filed under.
struct WhenDependency {
    IdRef widgetId;
    PropertyName propertyName = PropertyName::VISIBLE;

    bool operator==(const WhenDependency&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;
};

// The data source of `widgetId` references the property at `referencedPropertyPath`, which no
// field widget holds.
struct DanglingDependency {
    IdRef widgetId;
    std::string referencedPropertyPath;
    bool isDeclarative = false;

    bool operator==(const DanglingDependency&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;
};

using IdSet = OrderedSet<IdRef>;
using IdMapping = OrderedMap<IdRef, IdRef>;

struct ValueDependencies {
    OrderedMap<IdRef, IdSet> widgetAffectingWidgets;
    OrderedMap<IdRef, OrderedSet<ExpressionDependency>> expressions;
    OrderedMap<std::string, OrderedSet<WhenDependency>> whenConditions;
    IdSet declarativeWidgets;
    OrderedMap<IdRef, IdSet> duplicated;
    OrderedMap<IdRef, IdRef> addresses;
    OrderedSet<DanglingDependency> dangling;

    bool operator==(const ValueDependencies&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;

    // The union of two graphs; a reference stays dangling only while both leave it unresolved.
    ValueDependencies plus(const ValueDependencies& other) const;
    // The graph without the given widgets.
    ValueDependencies minus(const IdSet& ids) const;
    // The same for a hashed set, for many ids.
    ValueDependencies minusAll(const std::unordered_set<IdRef>& ids) const;
    // Ids replaced where they are keys (and in `duplicated` and `dangling`).
    ValueDependencies replaceKeyOnly(const IdMapping& mapping) const;
    // Ids replaced everywhere; in the three set-valued widget maps one mapping entry at a time.
    ValueDependencies replaceAll(const IdMapping& mapping) const;
};

}  // namespace orvane::view
