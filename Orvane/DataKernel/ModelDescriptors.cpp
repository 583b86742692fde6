/*
 * Resolves property type descriptors into types against a class map, and orders data models by
 * what they require. The getYType methods reach lookUpClass directly or through a nested
 * descriptor, so one missing class ends the whole resolution with an exception rather than a
 * partial type. The keyOf passed in has to form keys the way the map's keys were formed, or
 * lookups miss. The remaining methods check, hash, compare and print the records, and
 * sortByRequirements places models by counting their unmet requirements.
 */
#include "Orvane/DataKernel/ModelDescriptors.h"

#include <algorithm>

#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/UnifiedHashCode.h"

namespace orvane::kernel {

ClassPtr lookUpClass(const ClassMap& classMap, const KeyFunction& keyOf, const std::string& ns,
                     const std::string& name) {
    // Callers pass a namespace and a name, never a finished key; keyOf alone decides how the two
    // are joined.
    auto found = classMap.find(keyOf(ns, name));
    // A key that is present but maps to a null pointer counts as missing, so callers may use the
    // result without a null check.
    if (found == classMap.end() || !found->second) {
        throw UndefinedFieldException(Identifier(ns, name));
    }
    return found->second;
}

// The class itself is the type here, with no wrapper as for lists and groups.
YTypePtr RecordPropertyTypeDescriptor::getYType(const ClassMap& classMap,
                                                const KeyFunction& keyOf) const {
    return lookUpClass(classMap, keyOf, ns, type);
}

YTypePtr ListPropertyTypeDescriptor::getYType(const ClassMap& classMap,
                                              const KeyFunction& keyOf) const {
    return YListType::make(lookUpClass(classMap, keyOf, ns, type));
}

YTypePtr GroupPropertyTypeDescriptor::getYType(const ClassMap& classMap,
                                               const KeyFunction& keyOf) const {
    return YGroupType::make(lookUpClass(classMap, keyOf, ns, type));
}

// The element type comes from the nested descriptor, so the recursion builds from the inside out:
// a list of a list of a scalar resolves the scalar first, then wraps it twice.
YTypePtr V2ListPropertyTypeDescriptor::getYType(const ClassMap& classMap,
                                                const KeyFunction& keyOf) const {
    return YListType::make(requireNotNull(type.shared())->getYType(classMap, keyOf));
}

YTypePtr ReferenceTypeDescriptor::getYType(const ClassMap& classMap,
                                           const KeyFunction& keyOf) const {
    YTypePtr valueType = requireNotNull(type.shared())->getYType(classMap, keyOf);
    // The ns field locates the class the reference is defined on; the value type was resolved
    // above with whatever namespace its own descriptor carries.
    ClassPtr from = lookUpClass(classMap, keyOf, ns, definedOn);
    return std::make_shared<const YCalculatedType>(
        std::make_shared<const Reference>(name, valueType, from));
}

// Builds a calculated type in three steps: the value type, the rule parameters, then the strategy
// parameters with the class that describes them.
YTypePtr AutoPopulateTypeDescriptor::getYType(const ClassMap& classMap,
                                              const KeyFunction& keyOf) const {
    // An explicit valueType wins. Without one, propertyType and propertyNamespace are read as a
    // plain class, through a temporary record descriptor.
    YTypePtr valueTypeOf = valueType
                               ? requireNotNull(valueType->shared())->getYType(classMap, keyOf)
                               : RecordPropertyTypeDescriptor(propertyType, propertyNamespace)
                                     .getYType(classMap, keyOf);
    // Binds to a member without copying; an unset ns falls back to the namespace of the parameters
    // class, and that choice affects both the self-reference test and the property key.
    const std::string& propertyNs = ns ? *ns : paramsNamespace;
    const LoadStrategy strategy = loadStrategy.value_or(LoadStrategy::Default);
    auto ruleParams = std::make_shared<RuleParams>();
    // With the default strategy the parameters are taken over as they stand, self references
    // included.
    if (strategy == LoadStrategy::Default) {
        *ruleParams = params;
    } else {
        // Parameters that refer to the property itself are marked as self references.
        for (const auto& [parameter, reference] : params) {
            Ref<ValueReference> entry = reference;
            // With name "total" and namespace "A", a parameter whose subject equals keyOf("A",
            // "total") is a self reference; others are appended unchanged.
            if (requireNotNull(reference.shared())->subject() == keyOf(propertyNs, name)) {
                auto* indirect = dynamic_cast<const IndirectValueReference*>(reference.get());
                // Only an indirect reference can be rewrapped as a self reference, so another kind
                // pointing at its own property is refused.
                if (!indirect) {
                    throw TypeCastException(reference->toString() +
                                            " refers to its own property but is not indirect");
                }
                entry = Ref<ValueReference>(
                    std::make_shared<const AutoPopulate::IndirectValueSelfReference>(*indirect));
            }
            ruleParams->append(parameter, std::move(entry));
        }
    }
    std::string propertyKey = keyOf(propertyNs, name);
    ClassPtr paramsClass = lookUpClass(classMap, keyOf, paramsNamespace, paramsType);
    auto strategyParams = std::make_shared<const AutoPopulateStrategyParams>(
        std::move(propertyKey), dataPageName, std::move(ruleParams), std::move(paramsClass));
    return std::make_shared<const YCalculatedType>(std::make_shared<const AutoPopulate>(
        std::move(valueTypeOf), std::move(strategyParams), name, strategy, propertyNs));
}

// Leaves out expressionName and expressionRuleType because operator== ignores them: equal
// descriptors must hash alike. The sum runs in unsigned arithmetic, where overflow wraps instead
// of being undefined, and a null type adds 0.
std::int32_t ExpressionPropertyDescriptor::hashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(unifiedHashCode(name));
    h = 31 * h + static_cast<std::uint32_t>(type ? type->hashCode() : 0);
    h = 31 * h + static_cast<std::uint32_t>(unifiedHashCode(ns));
    h = 31 * h + static_cast<std::uint32_t>(unifiedHashCode(propertyNamespace));
    return static_cast<std::int32_t>(h);
}

std::string ExpressionPropertyDescriptor::toString() const {
    return "ExpressionPropertyDescriptor(name=" + name +
           ", type=" + (type ? type->toString() : "null") + ", namespace=" + ns +
           ", expressionName=" + expressionName.value_or("null") +
           ", expressionRuleType=" + expressionRuleType.value_or("null") +
           ", propertyNamespace=" + propertyNamespace + ")";
}

void ModelVersion::validate() const {
    if (major < 0) {
        throw IllegalStateException("major must be greater than or equal to zero");
    }
    if (minor < 0) {
        throw IllegalStateException("minor must be greater than or equal to zero");
    }
    if (patch < 0) {
        throw IllegalStateException("patch must be greater than or equal to zero");
    }
}

std::string ModelVersion::toString() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// Version 1.2.3 gives (1 * 31 + 2) * 31 + 3 = 1026.
std::int32_t ModelVersion::hashCode() const {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(major) * 31u + static_cast<std::uint32_t>(minor)) * 31u +
        static_cast<std::uint32_t>(patch));
}

// The namespace is checked first, so a model with both a blank namespace and a negative version
// part reports the namespace.
void DataModel::validate() const {
    if (isBlank(ns)) {
        throw IllegalArgumentException("Namespace for data model " + name + " cannot be blank");
    }
    version.validate();
}

namespace {
bool containsModel(const std::vector<ModelIdentifier>& list, const ModelIdentifier& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}
// True for empty items, which matters in compareTo: a model that requires nothing sorts before one
// that requires something.
bool containsAll(const std::vector<ModelIdentifier>& list,
                 const std::vector<ModelIdentifier>& items) {
    return std::all_of(items.begin(), items.end(),
                       [&](const ModelIdentifier& id) { return containsModel(list, id); });
}
}  // namespace

// Tests run from strongest to weakest: same identity, a requirement or a smaller set of
// requirements, then creation time. An earlier test settles the result even if a later one would
// disagree.
std::int32_t DataModel::compareTo(const DataModel& other) const {
    if (&other == this) {
        return 0;
    }
    // Versions are not looked at, so two versions of one model compare as 0.
    if (ns == other.ns && name == other.name) {
        return 0;
    }
    // The sizes are widened to signed values first; subtracting them as unsigned would wrap
    // instead of going negative.
    const auto d = static_cast<std::int64_t>(requires_.size()) -
                   static_cast<std::int64_t>(other.requires_.size());
    // If this model requires nothing and the other requires X, d is -1 and the result is -1 even
    // when the two are otherwise unrelated.
    if (containsModel(other.requires_, ModelIdentifier{ns, name}) ||
        (d < 0 && containsAll(other.requires_, requires_))) {
        return -1;
    }
    if (containsModel(requires_, ModelIdentifier{other.ns, other.name}) ||
        (d > 0 && containsAll(requires_, other.requires_))) {
        return 1;
    }
    auto a = std::make_pair(createdOn.epochSeconds(), createdOn.nanosecond());
    auto b = std::make_pair(other.createdOn.epochSeconds(), other.createdOn.nanosecond());
    return a < b ? -1 : (a == b ? 0 : 1);
}

std::string DataModel::toString() const {
    std::string classes;
    for (std::size_t i = 0; i < classDefinitions.size(); ++i) {
        classes += (i ? "," : "") + classDefinitions[i].name;
    }
    return "DataModel( name=" + name + ", version=" + version.toString() + ", classes=" + classes +
           " )";
}

std::vector<const DataModel*> sortByRequirements(const std::vector<const DataModel*>& models) {
    // Kahn's algorithm over "requires" edges among the given models, always taking the earliest
    // given model that is ready, so that unrelated models keep their order.
    const std::size_t n = models.size();
    // dependents[j] lists the models that require model j, and pending[i] counts the given models
    // that model i still waits for.
    std::vector<std::vector<std::size_t>> dependents(n);
    std::vector<std::size_t> pending(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // Requirements on models outside the input add no count, so they cannot block a model;
            // i != j does the same for a model that names itself.
            if (i != j && containsModel(models[i]->requires_,
                                        ModelIdentifier{models[j]->ns, models[j]->name})) {
                dependents[j].push_back(i);
                ++pending[i];
            }
        }
    }
    std::vector<const DataModel*> out;
    std::vector<bool> done(n, false);
    out.reserve(n);
    // Each round places exactly one model, so the loop ends after n rounds. For A requiring B,
    // then B, then C, the counts are 1, 0, 0: B goes first, which frees A, and the restarted scan
    // takes A before C.
    while (out.size() < n) {
        // The value n means that nothing has been found yet, and it also stops both scans.
        std::size_t next = n;
        for (std::size_t i = 0; i < n && next == n; ++i) {
            if (!done[i] && pending[i] == 0) {
                next = i;
            }
        }
        if (next == n) {
            // A cycle: take the earliest remaining model as it stands.
            for (std::size_t i = 0; i < n && next == n; ++i) {
                if (!done[i]) {
                    next = i;
                }
            }
        }
        done[next] = true;
        out.push_back(models[next]);
        for (std::size_t dependent : dependents[next]) {
            // A model placed through the cycle branch may still have a count; lowering it later
            // has no effect, since done is tested first.
            if (pending[dependent] > 0) {
                --pending[dependent];
            }
        }
    }
    return out;
}

}  // namespace orvane::kernel
