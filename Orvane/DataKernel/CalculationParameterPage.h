#pragma once
// The value of an auto-populated property: the data page's parameter values, kept in a map by
// each field's qualified name, and, once the data page is loaded, the result under one generated
// property. Writing any parameter drops the loaded result.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/ComputedOnce.h"
#include "Orvane/DataKernel/DataProvider.h"
#include "Orvane/DataKernel/Slab.h"

namespace orvane::kernel {

class PropertyDefinition;

class ImmutableCalculationParameterPage : public virtual DataProvider {
  public:
    using ParamValues = std::unordered_map<std::string, Value>;

    // The page uses the map it is given, without copying it.
    ImmutableCalculationParameterPage(std::shared_ptr<ParamValues> paramValues,
                                      std::shared_ptr<const YCalculationRecordType> type);

    const ParamValues& paramValues() const { return *paramValues_; }
    RecordTypePtr type() const override { return type_; }
    const std::shared_ptr<const YCalculationRecordType>& calculation() const { return type_; }
    const Header& header() const { return header_; }

    Value getMetadata(Metadata metadata) const override { return header_.get(metadata); }
    bool hasMetadata(Metadata metadata) const override { return header_.contains(metadata); }
    // All four: whether the field's key is in the map (a key holding absent counts).
    bool hasBoolean(const FieldDefinition& field) const override { return holds(field); }
    bool hasDouble(const FieldDefinition& field) const override { return holds(field); }
    bool hasInteger(const FieldDefinition& field) const override { return holds(field); }
    bool hasPointer(const FieldDefinition& field) const override { return holds(field); }
    // false, 0.0 and 0 for a missing or absent value; TypeCastException for another kind.
    bool readBoolean(const FieldDefinition& field) const override;
    double readDouble(const FieldDefinition& field) const override;
    std::int32_t readInteger(const FieldDefinition& field) const override;
    Value readPointer(const FieldDefinition& field) const override;

    // The same concrete class, equal maps and equal types; header and result property do not
    // count.
    bool equals(const KernelObject& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
    std::string_view className() const override { return "ImmutableCalculationParameterPage"; }

  protected:
    static const std::string& keyOf(const FieldDefinition& field);
    bool holds(const FieldDefinition& field) const;
    template <class T>
    T readAs(const FieldDefinition& field, T absent) const;

    std::shared_ptr<ParamValues> paramValues_;
    std::shared_ptr<const YCalculationRecordType> type_;
    Header header_;
};

class CalculationParameterPage final : public ImmutableCalculationParameterPage,
                                       public MutableDataProvider {
  public:
    using ImmutableCalculationParameterPage::ImmutableCalculationParameterPage;

    // The generated property that holds the loaded result, built on first use from the class the
    // calculation's value type reaches.
    const std::shared_ptr<const PropertyDefinition>& calculatedPage() const;

    void putMetadata(Metadata metadata, Value value) override { header_.put(metadata, value); }
    // IllegalArgumentException for a field that is neither a parameter nor the result property;
    // a parameter write first drops the result.
    void writeBoolean(const FieldDefinition& field, bool value) override;
    void writeDouble(const FieldDefinition& field, double value) override;
    void writeInteger(const FieldDefinition& field, std::int32_t value) override;
    // NullValueException for an absent value.
    void writePointer(const FieldDefinition& field, Value value) override;
    void unsetBoolean(const FieldDefinition& field) override { remove(field); }
    void unsetDouble(const FieldDefinition& field) override { remove(field); }
    void unsetInteger(const FieldDefinition& field) override { remove(field); }
    void unsetPointer(const FieldDefinition& field) override { remove(field); }

    std::string_view className() const override { return "CalculationParameterPage"; }

  private:
    bool isParameter(const FieldDefinition& field) const;
    void requireAccepted(const FieldDefinition& field) const;
    void write(const FieldDefinition& field, Value value);
    void remove(const FieldDefinition& field);

    ComputedOnce<std::shared_ptr<const PropertyDefinition>> calculatedPage_;
};

}  // namespace orvane::kernel
