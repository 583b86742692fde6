#pragma once
// Types of calculated properties: a YCalculatedType wraps a calculation strategy, either a
// Reference (a value reached through another class) or a record-type strategy.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Orvane/DataKernel/YType.h"

namespace orvane::kernel {

class ClassDefinition;

class YCalculationStrategyType : public virtual YType {
  public:
    virtual const std::string& name() const = 0;
    virtual const YTypePtr& valueType() const = 0;
    void accept(YTypeVisitor& visitor) const override { visitor.visit(*this); }
    std::vector<YTypePtr> getYTypes() const override { return {self(), YValueType::instance()}; }
};

// A calculation strategy that is also a record type: its fields are the calculation's parameters
// and a new instance holds their values.
class YCalculationRecordType : public YCalculationStrategyType, public YRecordType {
  public:
    TypeWidth width() const override { return TypeWidth::POINTER; }
    void accept(YTypeVisitor& visitor) const override { YCalculationStrategyType::accept(visitor); }
    std::vector<YTypePtr> getYTypes() const override {
        return YCalculationStrategyType::getYTypes();
    }
    // UnsupportedOperationException: calculations take part in no inheritance.
    bool isAncestorOf(const YRecordType* other) const override;
};

class YCalculatedType final : public YType {
  public:
    explicit YCalculatedType(std::shared_ptr<const YCalculationStrategyType> strategy)
        : strategy_(std::move(strategy)) {}

    const std::shared_ptr<const YCalculationStrategyType>& calculationStrategy() const {
        return strategy_;
    }
    const YTypePtr& valueType() const { return strategy_->valueType(); }
    TypeWidth width() const override { return strategy_->width(); }
    bool isSubtypeOf(const YType& other) const override { return strategy_->isSubtypeOf(other); }
    bool isSupertypeOf(const YType& other) const override {
        return strategy_->isSupertypeOf(other);
    }
    YTypePtr bind(const Bindings& bindings) const override;
    std::vector<YTypePtr> getYTypes() const override { return {self(), YValueType::instance()}; }
    void accept(YTypeVisitor& visitor) const override { visitor.visit(*this); }
    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override { return strategy_->hashCode(); }
    std::string toString() const override {
        return "YCalculatedType( " + strategy_->toString() + " )";
    }

  private:
    std::shared_ptr<const YCalculationStrategyType> strategy_;
};

enum class Relationship { OneToMany, OneToOne };

class Reference final : public YCalculationStrategyType {
  public:
    Reference(std::string name, YTypePtr valueType,
              const std::shared_ptr<const ClassDefinition>& from);

    const std::string& name() const override { return name_; }
    const YTypePtr& valueType() const override { return valueType_; }
    // The class the reference is defined on. The reference is usually the type of one of that
    // class's own properties, so it holds the class weakly (as a property holds its class);
    // IllegalStateException once the class is gone.
    std::shared_ptr<const ClassDefinition> from() const;
    // The target class: the value type's class, or the class of a list's elements.
    std::shared_ptr<const ClassDefinition> to() const;
    Relationship relationship() const;
    TypeWidth width() const override { return TypeWidth::POINTER; }
    YTypePtr bind(const Bindings& bindings) const override;
    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::string name_;
    YTypePtr valueType_;
    std::weak_ptr<const ClassDefinition> from_;
    // What equality, hash and errors need of `from`, kept so they work without locking it.
    std::int32_t fromOrdinal_;
    std::string fromName_;
};

}  // namespace orvane::kernel
