/*
 * Gives widget dependency records their equality, hashes and text forms, and lets a whole
 * ValueDependencies be merged with another, stripped of widgets or have its ids renamed. Merging,
 * stripping and renaming are const and return a new value, so the operands stay unchanged. They
 * are put together from the small container helpers at the top, which differ mainly in what
 * happens when keys collide or sets run empty. Hashes go through fold, and each covers the same
 * fields as the text form that follows it.
 */
#include "Orvane/Widgets/View/ValueDependencies.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Orvane/Model/Record.h"

namespace orvane::view {

namespace {

// Combines the hashes in order as 31 * h + next: fold({2, 3}) is 31 * 2 + 3 = 65, while fold({3,
// 2}) is 95. Reordering a caller's list therefore changes its hash. An empty list gives 0.
std::int32_t fold(std::initializer_list<std::int32_t> hashes) {
    std::uint32_t h = 0;
    bool first = true;
    for (std::int32_t next : hashes) {
        // The arithmetic is unsigned because it wraps on overflow, where the same sum in
        // std::int32_t would be undefined behaviour.
        h = (first ? 0u : 31u * h) + static_cast<std::uint32_t>(next);
        first = false;
    }
    return static_cast<std::int32_t>(h);
}

// The hashes below use this text and not the PropertyName value, so a property's hash follows its
// text.
std::string propertyText(PropertyName name) {
    return std::string(widgets::propertyNameText(name));
}

// Does a single lookup and doesn't follow chains: with a mapped to b and b to c, a becomes b. An
// id missing from the mapping comes back as it is.
IdRef replaced(const IdMapping& mapping, const IdRef& id) {
    const IdRef* to = mapping.get(id);
    return to ? *to : id;
}

// A map rebuilt entry by entry: an entry whose key repeats replaces the earlier one in its place.
template <class K, class V, class F>
OrderedMap<K, V> rebuilt(const OrderedMap<K, V>& map, F entry) {
    OrderedMap<K, V> out;
    for (const auto& [key, value] : map) {
        auto [newKey, newValue] = entry(key, value);
        // Values are not merged on a collision: {a: {x}, b: {y}} with b renamed to a ends as {a:
        // {y}}.
        out.insertOrAssign(std::move(newKey), std::move(newValue));
    }
    return out;
}

template <class T, class Keep>
OrderedSet<T> filtered(const OrderedSet<T>& set, Keep keep) {
    OrderedSet<T> out;
    for (const T& element : set) {
        if (keep(element))
            out.insert(element);
    }
    return out;
}

// The result can be smaller than the input, because elements that become equal after the transform
// collapse into one.
template <class T, class F>
OrderedSet<T> mapped(const OrderedSet<T>& set, F transform) {
    OrderedSet<T> out;
    for (const T& element : set)
        out.insert(transform(element));
    return out;
}

// Drops the keys `dropKey` accepts, filters each set with `keep`, drops entries left empty.
template <class K, class T, class DropKey, class Keep>
OrderedMap<K, OrderedSet<T>> pruned(const OrderedMap<K, OrderedSet<T>>& map, DropKey dropKey,
                                    Keep keep) {
    OrderedMap<K, OrderedSet<T>> out;
    for (const auto& [key, set] : map) {
        if (dropKey(key))
            continue;
        OrderedSet<T> kept = filtered(set, keep);
        // Also drops an entry whose set was already empty in the input.
        if (!kept.empty())
            out.append(key, std::move(kept));
    }
    return out;
}

// Merges sets key by key: {f: {x}} and {f: {y}, g: {z}} give {f: {x, y}, g: {z}}.
template <class K, class T>
OrderedMap<K, OrderedSet<T>> unionOf(const OrderedMap<K, OrderedSet<T>>& a,
                                     const OrderedMap<K, OrderedSet<T>>& b) {
    OrderedMap<K, OrderedSet<T>> out = a;
    for (const auto& [key, set] : b) {
        if (OrderedSet<T>* existing = out.get(key)) {
            for (const T& element : set)
                existing->insert(element);
        } else {
            out.append(key, set);
        }
    }
    return out;
}

// For a key in both maps, b's value replaces a's whole, even when that value is a set, so the
// argument order matters.
template <class K, class V>
OrderedMap<K, V> overlaid(const OrderedMap<K, V>& a, const OrderedMap<K, V>& b) {
    OrderedMap<K, V> out = a;
    for (const auto& [key, value] : b)
        out.insertOrAssign(key, value);
    return out;
}

// Searches the sets, not the keys: with {f: {x}}, x is affected and f is not.
bool isAffected(const OrderedMap<IdRef, IdSet>& widgetAffectingWidgets, const IdRef& id) {
    for (const auto& [field, affected] : widgetAffectingWidgets) {
        if (affected.contains(id))
            return true;
    }
    return false;
}

OrderedMap<IdRef, std::vector<DanglingDependency>> byWidget(
    const OrderedSet<DanglingDependency>& dangling) {
    OrderedMap<IdRef, std::vector<DanglingDependency>> out;
    // The index operator supplies an empty vector for a widget's first record, so a widget is
    // present in the result only if it has at least one record.
    for (const DanglingDependency& record : dangling)
        out[record.widgetId].push_back(record);
    return out;
}

}  // namespace

bool operator==(const ExpressionDependency& a, const ExpressionDependency& b) {
    // The cheap fields go first, so expressions are compared only for the same widget and
    // property.
    if (!(a.widgetId == b.widgetId) || a.propertyName != b.propertyName)
        return false;
    // Covers a shared expression object and also the case where both are null.
    if (a.expression == b.expression)
        return true;
    // Casting a null pointer gives null, so null against non-null is unequal. Expressions that are
    // not ExpressionImpl are equal only when they are the same object.
    const auto* left = dynamic_cast<const widgets::ExpressionImpl*>(a.expression.get());
    const auto* right = dynamic_cast<const widgets::ExpressionImpl*>(b.expression.get());
    return left && right && *left == *right;
}

std::int32_t ExpressionDependency::hashCode() const {
    // Equal compiled expressions are equal: hash the expression's text form.
    return fold({widgetId.hashCode(), expression ? hashOf(expression->toString()) : 0,
                 hashOf(propertyText(propertyName))});
}

std::string ExpressionDependency::toString() const {
    return "ExpressionDependency(widgetId=" + widgetId.toString() +
           ", expression=" + (expression ? expression->toString() : "null") +
           ", propertyName=" + propertyText(propertyName) + ")";
}

std::int32_t WhenDependency::hashCode() const {
    return fold({widgetId.hashCode(), hashOf(propertyText(propertyName))});
}

std::string WhenDependency::toString() const {
    return "WhenDependency(widgetId=" + widgetId.toString() +
           ", propertyName=" + propertyText(propertyName) + ")";
}

std::int32_t DanglingDependency::hashCode() const {
    return fold({widgetId.hashCode(), hashOf(referencedPropertyPath), hashOf(isDeclarative)});
}

std::string DanglingDependency::toString() const {
    return "DanglingDependency(widgetId=" + widgetId.toString() +
           ", referencedPropertyPath=" + referencedPropertyPath +
           ", isDeclarative=" + (isDeclarative ? "true" : "false") + ")";
}

std::int32_t ValueDependencies::hashCode() const {
    return fold({hashOf(widgetAffectingWidgets), hashOf(expressions), hashOf(whenConditions),
                 hashOf(declarativeWidgets), hashOf(duplicated), hashOf(addresses),
                 hashOf(dangling)});
}

std::string ValueDependencies::toString() const {
    return "ValueDependencies(widgetAffectingWidgets=" + textOf(widgetAffectingWidgets) +
           ", expressions=" + textOf(expressions) + ", whenConditions=" + textOf(whenConditions) +
           ", declarativeWidgets=" + textOf(declarativeWidgets) +
           ", duplicated=" + textOf(duplicated) + ", addresses=" + textOf(addresses) +
           ", dangling=" + textOf(dangling) + ")";
}

// Not symmetric: where the two sides disagree on a single value, other wins. The maps of
// dependencies are united, while dangling records are kept or dropped widget by widget.
ValueDependencies ValueDependencies::plus(const ValueDependencies& other) const {
    ValueDependencies out;
    out.widgetAffectingWidgets = unionOf(widgetAffectingWidgets, other.widgetAffectingWidgets);
    out.expressions = unionOf(expressions, other.expressions);
    out.whenConditions = unionOf(whenConditions, other.whenConditions);
    out.declarativeWidgets = declarativeWidgets;
    for (const IdRef& id : other.declarativeWidgets)
        out.declarativeWidgets.insert(id);
    // Here a shared key takes other's whole set; the two sets are not united as in the maps above.
    out.duplicated = overlaid(duplicated, other.duplicated);
    out.addresses = overlaid(addresses, other.addresses);

    const auto mine = byWidget(dangling);
    const auto theirs = byWidget(other.dangling);
    auto keep = [&](const IdRef& widget) {
        const auto* c = mine.get(widget);
        const auto* d = theirs.get(widget);
        // Both sides have dangling records for the widget, so only those found on both survive.
        // With paths p and q here and q and s in other, just q stays. isDeclarative is not
        // compared, and the record kept is other's, so its flag wins.
        if (c && d) {
            for (const DanglingDependency& record : *d) {
                for (const DanglingDependency& candidate : *c) {
                    if (candidate.widgetId == record.widgetId &&
                        candidate.referencedPropertyPath == record.referencedPropertyPath) {
                        out.dangling.insert(record);
                        break;
                    }
                }
            }
        } else if (c && !isAffected(other.widgetAffectingWidgets, widget)) {
            // Only this side has records for the widget, and they stay only if nothing in other
            // affects it. If other lists the widget among the affected ones, all its records here
            // are dropped.
            for (const DanglingDependency& record : *c)
                out.dangling.insert(record);
        } else if (d && !isAffected(widgetAffectingWidgets, widget)) {
            for (const DanglingDependency& record : *d)
                out.dangling.insert(record);
        }
    };
    for (const auto& entry : mine)
        keep(entry.first);
    // Widgets found on both sides were settled in the first loop, so only those new in other are
    // left.
    for (const auto& entry : theirs) {
        if (!mine.contains(entry.first))
            keep(entry.first);
    }
    return out;
}

ValueDependencies ValueDependencies::minus(const IdSet& ids) const {
    // The ids are copied into a hash set, because minusAll tests membership for every key and
    // element it visits.
    return minusAll(std::unordered_set<IdRef>(ids.begin(), ids.end()));
}

// Removes the ids wherever they stand as key, element or address. Taking a from {f: {a, b}, g:
// {a}} leaves {f: {b}}, since g's set runs empty.
ValueDependencies ValueDependencies::minusAll(const std::unordered_set<IdRef>& ids) const {
    auto removed = [&ids](const IdRef& id) { return ids.contains(id); };
    auto kept = [&ids](const IdRef& id) { return !ids.contains(id); };
    // whenConditions is keyed by strings, not widget ids, so no key is dropped for itself; an
    // entry goes only when its set ends up empty.
    auto never = [](const std::string&) { return false; };
    ValueDependencies out;
    out.widgetAffectingWidgets = pruned(widgetAffectingWidgets, removed, kept);
    out.expressions = pruned(expressions, removed, [&](const ExpressionDependency& dependency) {
        return kept(dependency.widgetId);
    });
    out.whenConditions = pruned(whenConditions, never, [&](const WhenDependency& dependency) {
        return kept(dependency.widgetId);
    });
    out.declarativeWidgets = filtered(declarativeWidgets, kept);
    out.duplicated = pruned(duplicated, removed, kept);
    for (const auto& [child, address] : addresses) {
        // An address needs both ends, so removing either the child or the widget it points to
        // drops the pair.
        if (kept(child) && kept(address))
            out.addresses.append(child, address);
    }
    out.dangling = filtered(
        dangling, [&](const DanglingDependency& dependency) { return kept(dependency.widgetId); });
    return out;
}

// Renames the owners of entries and leaves the ids inside the affected sets and expression records
// as they were. With a mapped to b, {a: {a, x}} in widgetAffectingWidgets becomes {b: {a, x}}.
ValueDependencies ValueDependencies::replaceKeyOnly(const IdMapping& mapping) const {
    auto r = [&mapping](const IdRef& id) { return replaced(mapping, id); };
    // The value parameter is generic because this lambda serves maps with three different value
    // types.
    auto keyOnly = [&r](const IdRef& key, const auto& value) { return std::pair(r(key), value); };
    ValueDependencies out;
    out.widgetAffectingWidgets = rebuilt(widgetAffectingWidgets, keyOnly);
    out.expressions = rebuilt(expressions, keyOnly);
    out.whenConditions = whenConditions;
    out.declarativeWidgets = declarativeWidgets;
    // Unlike the maps above, duplicated has the ids inside its sets renamed along with the key.
    out.duplicated = rebuilt(duplicated, [&r](const IdRef& key, const IdSet& set) {
        return std::pair(r(key), mapped(set, r));
    });
    out.addresses = rebuilt(addresses, keyOnly);
    out.dangling = mapped(dangling, [&r](const DanglingDependency& dependency) {
        return DanglingDependency{r(dependency.widgetId), dependency.referencedPropertyPath,
                                  dependency.isDeclarative};
    });
    return out;
}

// Renames ids in keys and values alike. The three set-valued widget maps may apply the mapping
// entry by entry, while the remaining fields get one lookup per id.
ValueDependencies ValueDependencies::replaceAll(const IdMapping& mapping) const {
    auto r = [&mapping](const IdRef& id) { return replaced(mapping, id); };
    // Starts as a full copy because replaceSets reads from out and writes back to it, which lets
    // repeated passes build on each other.
    ValueDependencies out = *this;
    // The three set-valued widget maps with every id passed through `step`.
    auto replaceSets = [&out](const auto& step) {
        auto idSets = [&](const IdRef& key, const IdSet& set) {
            return std::pair(step(key), mapped(set, step));
        };
        out.widgetAffectingWidgets = rebuilt(out.widgetAffectingWidgets, idSets);
        out.duplicated = rebuilt(out.duplicated, idSets);
        out.expressions = rebuilt(
            out.expressions, [&](const IdRef& key, const OrderedSet<ExpressionDependency>& set) {
                // The record is taken by value so it can be edited without touching the source
                // set. Only its widgetId changes; the expression is carried over as it is.
                return std::pair(step(key), mapped(set, [&](ExpressionDependency dependency) {
                                     dependency.widgetId = step(dependency.widgetId);
                                     return dependency;
                                 }));
            });
    };
    // When no target is itself replaced, one entry at a time is all entries at once: one pass.
    std::unordered_map<IdRef, IdRef> atOnce;
    for (const auto& [from, to] : mapping)
        atOnce.emplace(from, to);
    // True when some target is also a source, as with a to b and b to c. An empty mapping gives
    // false and skips both branches below, leaving the three maps as copied.
    const bool chained = std::any_of(mapping.begin(), mapping.end(), [&](const auto& entry) {
        return atOnce.contains(entry.second);
    });
    if (!chained && !mapping.empty()) {
        replaceSets([&atOnce](const IdRef& id) {
            auto found = atOnce.find(id);
            return found == atOnce.end() ? id : found->second;
        });
    } else if (chained) {
        // Passes run in mapping order, and the order shows in the result: a to b followed by b to
        // c turns a into c, while b to c followed by a to b leaves it at b.
        for (const auto& [from, to] : mapping)
            replaceSets([&](const IdRef& id) { return id == from ? to : id; });
    }
    // From here on the members are read instead of out, and r looks each id up once, so a to b and
    // b to c turns a into b in these fields. The string keys stay unchanged.
    out.whenConditions =
        rebuilt(whenConditions, [&](const std::string& key, const OrderedSet<WhenDependency>& set) {
            return std::pair(key, mapped(set, [&](WhenDependency dependency) {
                                 dependency.widgetId = r(dependency.widgetId);
                                 return dependency;
                             }));
        });
    out.declarativeWidgets = mapped(declarativeWidgets, r);
    // Both child and address are renamed, whereas replaceKeyOnly changes just the child.
    out.addresses = rebuilt(addresses, [&r](const IdRef& key, const IdRef& value) {
        return std::pair(r(key), r(value));
    });
    // Records that differ only in widgetId become one if their widgets map to the same id.
    out.dangling = mapped(dangling, [&r](DanglingDependency dependency) {
        dependency.widgetId = r(dependency.widgetId);
        return dependency;
    });
    return out;
}

}  // namespace orvane::view
