#pragma once
// The provider contract through which every holder of record values (pages, frames, parameter
// pages) is read and written: typed per-kind operations supplied by the implementer, and access
// by key, assignment by key with type checking, and merging on top of them.

#include <memory>
#include <string>
#include <string_view>

#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/DataKernel/Slab.h"
#include "Orvane/DataKernel/YType.h"

namespace orvane::kernel {

class MergeStrategy;
using RecordTypePtr = std::shared_ptr<const YRecordType>;

class DataProvider : public virtual KernelObject {
  public:
    virtual RecordTypePtr type() const = 0;

    // The field named `key`, read in the kind its type selects (integer, boolean, double, else
    // pointer). The record type's lookup failure passes unchanged.
    Value get(std::string_view key) const;
    bool hasKey(std::string_view key) const;
    // Whether the field holds a value of the kind its type selects.
    bool has(const FieldDefinition& field) const;

    // Providers without a header refuse metadata with UnsupportedOperationException.
    virtual Value getMetadata(Metadata metadata) const;
    virtual bool hasMetadata(Metadata metadata) const;

    virtual bool hasBoolean(const FieldDefinition& field) const = 0;
    virtual bool hasDouble(const FieldDefinition& field) const = 0;
    virtual bool hasInteger(const FieldDefinition& field) const = 0;
    virtual bool hasPointer(const FieldDefinition& field) const = 0;
    virtual bool readBoolean(const FieldDefinition& field) const = 0;
    virtual double readDouble(const FieldDefinition& field) const = 0;
    virtual std::int32_t readInteger(const FieldDefinition& field) const = 0;
    virtual Value readPointer(const FieldDefinition& field) const = 0;
};

class MutableDataProvider : public virtual DataProvider {
  public:
    // Merges with a new DefaultMergeStrategy: field values first, then metadata.
    void merge(const DataProvider& other);
    void merge(const DataProvider& other, MergeStrategy& strategy);
    // Validates the value against the field's type and writes it; a value that does not suit
    // the type raises WrongTypeException.
    void put(std::string_view key, Value value);

    virtual void putMetadata(Metadata metadata, Value value);

    virtual void unsetBoolean(const FieldDefinition& field) = 0;
    virtual void unsetDouble(const FieldDefinition& field) = 0;
    virtual void unsetInteger(const FieldDefinition& field) = 0;
    virtual void unsetPointer(const FieldDefinition& field) = 0;
    virtual void writeBoolean(const FieldDefinition& field, bool value) = 0;
    virtual void writeDouble(const FieldDefinition& field, double value) = 0;
    virtual void writeInteger(const FieldDefinition& field, std::int32_t value) = 0;
    virtual void writePointer(const FieldDefinition& field, Value value) = 0;
};

// A failed assignment by key.
class WrongTypeException : public ThrowableKind<WrongTypeException, IllegalArgumentException> {
  public:
    static constexpr const char* kName = "WrongTypeException";
    using ThrowableKind::ThrowableKind;
    WrongTypeException(const FieldDefinition& field, std::string_view valueClass);
    static std::string exceptionMessage(const FieldDefinition& field, std::string_view valueClass);
};

// Validates a value against the visited type and makes the one matching write on the provider.
// Type mismatches raise TypeCastException, missing values NullValueException.
class AssignValueToFieldYTypeVisitor final : public ExceptionThrowingYTypeVisitor {
  public:
    AssignValueToFieldYTypeVisitor(MutableDataProvider& provider, const FieldDefinition& field,
                                   Value value)
        : provider_(provider), field_(field), value_(std::move(value)) {}

    const FieldDefinition& field() const { return field_; }
    const Value& value() const { return value_; }

    using ExceptionThrowingYTypeVisitor::visit;
    void visit(const YScalarType& type) override;
    void visit(const YValueType& type) override;
    void visit(const YCalculationStrategyType& type) override;
    void visit(const YGroupType& type) override;
    void visit(const YListType& type) override;
    void visit(const ClassDefinition& type) override;
    void visit(const YParamRecordType& type) override;

  private:
    template <class Collection>
    void assignCollection(const YCollectionType& type);

    MutableDataProvider& provider_;
    const FieldDefinition& field_;
    Value value_;
};

}  // namespace orvane::kernel
