/*
 * Models a calculated property as a record type whose fields are found through its rule
 * parameters. The indirect references among those parameters are resolved against the parameter
 * class to qualified names, which fields and getField then turn back into field definitions. The
 * names and the identifier are computed on first use and kept per object. newInstance creates a
 * page typed by this calculation, so that page's parameters are the fields computed here. Equality
 * and hash work on the same constructor values and leave the kept results out.
 */
#include "Orvane/DataKernel/AutoPopulate.h"

#include <algorithm>

#include "Orvane/DataKernel/CalculationParameterPage.h"
#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/EnumNames.h"
#include "Orvane/DataKernel/UnifiedHashCode.h"

namespace orvane::kernel {

namespace {
// A map hashes as the sum of its entries' key hash xor value hash.
std::int32_t ruleParamsHash(const RuleParams& params) {
    // Summing makes the hash independent of entry order, and unsigned arithmetic lets it wrap
    // without undefined behaviour. A null reference contributes 0, leaving just the key's hash for
    // that entry.
    std::uint32_t h = 0;
    for (const auto& [name, reference] : params) {
        h += hashBits(unifiedHashCode(name)) ^ (reference ? hashBits(reference->hashCode()) : 0);
    }
    return static_cast<std::int32_t>(h);
}

// A class holds its properties by plain name, while references and the declared field names may
// name them by qualified name: either finds the property.
FieldPtr parameterField(const ClassDefinition& paramsType, std::string_view name) {
    // The plain name wins. The scan by qualified name runs only when that fails, and its first
    // match is taken; a name unknown to both goes to the class's own getField.
    if (const PropertyPtr* byName = paramsType.allProperties().get(name)) {
        return *byName;
    }
    auto byQualifiedName =
        paramsType.getField([&](const Identifier& id) { return id.qualifiedName() == name; });
    return byQualifiedName.empty() ? paramsType.getField(name) : byQualifiedName.front();
}

std::string ruleParamsText(const RuleParams& params) {
    std::string text = "{";
    for (const auto& [name, reference] : params) {
        // The text starts as a lone brace, so a size above 1 means an entry has been written and a
        // separator is due: {a=..., b=null}.
        if (text.size() > 1) {
            text += ", ";
        }
        text += name + "=" + (reference ? reference->toString() : "null");
    }
    return text + "}";
}
}  // namespace

namespace {
// Listed in the order of the enumerators: Default 0, PerElement 1, Element 2. Keep both lists in
// step; the ordinal also enters AutoPopulate's hash.
constexpr std::string_view kLoadStrategyNames[] = {"Default", "PerElement", "Element"};
}  // namespace

std::string_view toString(LoadStrategy strategy) {
    return enumName(strategy, kLoadStrategyNames);
}

LoadStrategy loadStrategyFromName(std::string_view name) {
    return enumFromName<LoadStrategy>(
        name, kLoadStrategyNames,
        "com.veltra.data.kernel.typesystem.calculations.AutoPopulate.LoadStrategy");
}

// Both pointers are checked here because the accessors, equals, hashCode and toString dereference
// them without a further test.
AutoPopulateStrategyParams::AutoPopulateStrategyParams(
    std::string propertyName, std::string ruleName, std::shared_ptr<const RuleParams> ruleParams,
    std::shared_ptr<const ClassDefinition> ruleParamsType)
    : propertyName_(std::move(propertyName)),
      ruleName_(std::move(ruleName)),
      ruleParams_(requireNotNull(std::move(ruleParams))),
      ruleParamsType_(requireNotNull(std::move(ruleParamsType))) {}

bool AutoPopulateStrategyParams::equals(const CalculationStrategyParams& other) const {
    auto* o = dynamic_cast<const AutoPopulateStrategyParams*>(&other);
    // Another implementation of the interface fails the cast and is unequal. The same object is
    // accepted without comparing further; otherwise the maps themselves are compared, not the
    // pointers to them.
    return o && (o == this ||
                 (o->propertyName_ == propertyName_ && o->ruleName_ == ruleName_ &&
                  *o->ruleParams_ == *ruleParams_ && o->ruleParamsType_->equals(*ruleParamsType_)));
}

std::int32_t AutoPopulateStrategyParams::hashCode() const {
    // Covers the four values that equals compares, so a value added to one must be considered for
    // the other. The steps are order-sensitive: with part hashes 1 and 2, the first two give 31 *
    // 1 + 2 = 33.
    std::uint32_t h = hashBits(unifiedHashCode(propertyName_));
    h = 31 * h + hashBits(unifiedHashCode(ruleName_));
    h = 31 * h + hashBits(ruleParamsHash(*ruleParams_));
    h = 31 * h + hashBits(ruleParamsType_->hashCode());
    return static_cast<std::int32_t>(h);
}

std::string AutoPopulateStrategyParams::toString() const {
    return "AutoPopulateStrategyParams(propertyName=" + propertyName_ + ", ruleName=" + ruleName_ +
           ", ruleParams=" + ruleParamsText(*ruleParams_) +
           ", ruleParamsType=" + ruleParamsType_->toString() + ")";
}

// ---------------------------------------------------------------------------------------------

AutoPopulate::AutoPopulate(
    YTypePtr valueType, std::shared_ptr<const CalculationStrategyParams> calculationStrategyParams,
    std::string propertyName, LoadStrategy loadStrategy, std::optional<std::string> ns)
    : valueType_(requireNotNull(std::move(valueType))),
      params_(requireNotNull(std::move(calculationStrategyParams))),
      propertyName_(std::move(propertyName)),
      loadStrategy_(loadStrategy),
      namespace_(std::move(ns)) {}

const std::string& AutoPopulate::name() const {
    return params_->ruleParamsType()->name();
}

const Identifier& AutoPopulate::identifier() const {
    return identifier_.get([&] {
        // The test sits inside the computation, so a calculation without a namespace can still be
        // built, compared and printed; it fails only when its identifier is asked for.
        if (!namespace_) {
            throw NullValueException(kRequiredValueWasNull);
        }
        return Identifier(*namespace_, propertyName_,
                          params_->ruleParamsType()->identifier().format());
    });
}

const std::vector<std::string>& AutoPopulate::declaredFieldNames() const {
    return declaredFieldNames_.get([&] {
        std::vector<std::string> names;
        const ClassDefinition& paramsType = *params_->ruleParamsType();
        for (const auto& [parameter, reference] : params_->ruleParams()) {
            // Only indirect references declare a field. Other kinds and null references fail the
            // cast and are skipped.
            auto* indirect = dynamic_cast<const IndirectValueReference*>(reference.get());
            if (!indirect) {
                continue;
            }
            // The field is named by the subject of the reference's next element, not by the
            // parameter's key in the map. A subject that resolves to no field, or to one without
            // identifier, fails here.
            FieldPtr field = parameterField(paramsType, indirect->next()->subject());
            const Identifier* id = requireNotNull(field)->identifier();
            // Storing the qualified name gives one spelling whichever form the reference used.
            // Repeats stay: two parameters that refer to the same property yield its name twice.
            names.push_back(requireNotNull(id)->qualifiedName());
        }
        return names;
    });
}

std::vector<FieldPtr> AutoPopulate::fields() const {
    std::vector<FieldPtr> result;
    for (const std::string& name : declaredFieldNames()) {
        FieldPtr field = parameterField(*params_->ruleParamsType(), name);
        // Drops those repeats by field equality, keeping the first occurrence and with it the
        // order of the rule parameters.
        if (std::none_of(result.begin(), result.end(),
                         [&](const FieldPtr& f) { return f->equals(*field); })) {
            result.push_back(std::move(field));
        }
    }
    return result;
}

FieldPtr AutoPopulate::getField(std::string_view name) const {
    const auto& names = declaredFieldNames();
    // This test must come before the lookup, since parameterField would also find properties of
    // the class that no rule parameter declares. The match is exact, so a plain name is refused
    // where the declared one is qualified.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        throw UndefinedFieldException(name, params_->ruleParamsType()->identifier());
    }
    return parameterField(*params_->ruleParamsType(), name);
}

std::shared_ptr<MutableDataProvider> AutoPopulate::newInstance() const {
    auto values = std::make_shared<CalculationParameterPage::ParamValues>();
    // Room for one value per parameter; the map itself starts empty.
    values->reserve(fields().size());
    return std::make_shared<CalculationParameterPage>(
        std::move(values), std::dynamic_pointer_cast<const AutoPopulate>(self()));
}

YTypePtr AutoPopulate::bind(const Bindings& bindings) const {
    // Only the value type is bound; the strategy parameters are shared with the new object. The
    // names and identifier kept by this object are not handed over, so the new one computes its
    // own.
    return std::make_shared<const AutoPopulate>(valueType_->bind(bindings), params_, propertyName_,
                                                loadStrategy_, namespace_);
}

bool AutoPopulate::equals(const YType& other) const {
    auto* o = dynamic_cast<const AutoPopulate*>(&other);
    // Two absent namespaces are equal, while an absent one differs from an empty one.
    return o && (o == this || (o->valueType_->equals(*valueType_) && o->params_->equals(*params_) &&
                               o->propertyName_ == propertyName_ &&
                               o->loadStrategy_ == loadStrategy_ && o->namespace_ == namespace_));
}

std::int32_t AutoPopulate::hashCode() const {
    std::uint32_t h = hashBits(valueType_->hashCode());
    h = 31 * h + hashBits(params_->hashCode());
    h = 31 * h + hashBits(unifiedHashCode(propertyName_));
    // An enumeration entry hashes as its ordinal, fixed for the entry.
    h = 31 * h + static_cast<std::uint32_t>(loadStrategy_);
    // An absent namespace adds 0, but the multiplication by 31 still takes place.
    h = 31 * h + (namespace_ ? hashBits(unifiedHashCode(*namespace_)) : 0);
    return static_cast<std::int32_t>(h);
}

std::string AutoPopulate::toString() const {
    // The free toString for the strategy is called with its namespace because the member of the
    // same name hides it here.
    return "AutoPopulate(valueType=" + valueType_->toString() +
           ", calculationStrategyParams=" + params_->toString() +
           ", propertyName=" + propertyName_ +
           ", loadStrategy=" + std::string(kernel::toString(loadStrategy_)) +
           ", namespace=" + namespace_.value_or("null") + ")";
}

}  // namespace orvane::kernel
