#pragma once
// Auto-populated properties: an AutoPopulate is a calculation whose value is loaded from a data
// page named by a rule. It is a record type whose fields are the data page's parameters (declared
// by the indirect references among its rule parameters); a new instance of it is a calculation
// parameter page holding their values and, once loaded, the result.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/ComputedOnce.h"
#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/DataKernel/ValueReference.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Ref.h"

namespace orvane::kernel {

class ClassDefinition;

// Where each data-page parameter's value comes from, by parameter name, in insertion order.
using RuleParams = OrderedMap<std::string, Ref<ValueReference>>;

enum class LoadStrategy { Default, PerElement, Element };
std::string_view toString(LoadStrategy strategy);
LoadStrategy loadStrategyFromName(std::string_view name);

class CalculationStrategyParams {
  public:
    virtual ~CalculationStrategyParams() = default;
    virtual const std::string& ruleName() const = 0;
    virtual const RuleParams& ruleParams() const = 0;
    virtual const std::shared_ptr<const ClassDefinition>& ruleParamsType() const = 0;
    virtual bool equals(const CalculationStrategyParams& other) const = 0;
    virtual std::int32_t hashCode() const = 0;
    virtual std::string toString() const = 0;
};

class AutoPopulateStrategyParams final : public CalculationStrategyParams {
  public:
    // `propertyName` is the auto-populated property's key (namespace and name joined).
    AutoPopulateStrategyParams(std::string propertyName, std::string ruleName,
                               std::shared_ptr<const RuleParams> ruleParams,
                               std::shared_ptr<const ClassDefinition> ruleParamsType);

    const std::string& ruleName() const override { return ruleName_; }
    const RuleParams& ruleParams() const override { return *ruleParams_; }
    const std::shared_ptr<const RuleParams>& sharedRuleParams() const { return ruleParams_; }
    const std::shared_ptr<const ClassDefinition>& ruleParamsType() const override {
        return ruleParamsType_;
    }
    bool equals(const CalculationStrategyParams& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::string propertyName_;
    std::string ruleName_;
    std::shared_ptr<const RuleParams> ruleParams_;
    std::shared_ptr<const ClassDefinition> ruleParamsType_;
};

class AutoPopulate final : public YCalculationRecordType {
  public:
    // A data-page parameter that refers to the auto-populated property itself. It is the indirect
    // reference it was made from in every respect (equality, hash, text, visiting, JSON form).
    class IndirectValueSelfReference final : public IndirectValueReference {
      public:
        explicit IndirectValueSelfReference(const IndirectValueReference& other)
            : IndirectValueReference(other) {}
    };

    AutoPopulate(YTypePtr valueType,
                 std::shared_ptr<const CalculationStrategyParams> calculationStrategyParams,
                 std::string propertyName, LoadStrategy loadStrategy = LoadStrategy::Default,
                 std::optional<std::string> ns = std::nullopt);

    // The parameter class's name, not the property's.
    const std::string& name() const override;
    const YTypePtr& valueType() const override { return valueType_; }
    const std::shared_ptr<const CalculationStrategyParams>& calculationStrategyParams() const {
        return params_;
    }
    const std::string& propertyName() const { return propertyName_; }
    LoadStrategy loadStrategy() const { return loadStrategy_; }
    const std::optional<std::string>& ns() const { return namespace_; }

    // The property's identifier in the parameter class's format; NullValueException without a
    // namespace (nothing is kept, so the next use fails again).
    const Identifier& identifier() const override;
    // The parameter class's fields named by the declared field names, each once, in their order.
    std::vector<FieldPtr> fields() const override;
    using YRecordType::getField;
    // Only declared (qualified) names; others raise UndefinedFieldException.
    FieldPtr getField(std::string_view name) const override;
    // A new, empty CalculationParameterPage of this calculation.
    std::shared_ptr<MutableDataProvider> newInstance() const override;
    YTypePtr bind(const Bindings& bindings) const override;

    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    // The qualified names of the parameter-class fields that the indirect rule parameters name.
    const std::vector<std::string>& declaredFieldNames() const;

    YTypePtr valueType_;
    std::shared_ptr<const CalculationStrategyParams> params_;
    std::string propertyName_;
    LoadStrategy loadStrategy_;
    std::optional<std::string> namespace_;
    ComputedOnce<Identifier> identifier_;
    ComputedOnce<std::vector<std::string>> declaredFieldNames_;
};

}  // namespace orvane::kernel
