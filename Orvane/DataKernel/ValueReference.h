#pragma once
// Value references name a value of the data model by a path of property names: direct, indirect
// (a property and a further reference into it), indexed, unevaluated, or a literal (fixed).
//
// Equality is deliberately asymmetric: the base rule accepts any reference with an equal subject,
// so a direct reference equals an indirect one with the same subject while the indirect one does
// not equal the direct one. Never mix kinds as keys of one hash container.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/DataKernel/YType.h"

namespace orvane::kernel {

class ValueReference;
class DirectValueReference;
class IndirectValueReference;
class DirectIndexedValueReference;
class IndirectIndexedValueReference;
class UnevaluatedIndexValueReference;
class FixedValueReference;
using ValueReferencePtr = std::shared_ptr<ValueReference>;

class ValueReferenceVisitor {
  public:
    virtual ~ValueReferenceVisitor() = default;
    virtual Value visit(const DirectIndexedValueReference& reference) = 0;
    virtual Value visit(const DirectValueReference& reference) = 0;
    virtual Value visit(const FixedValueReference& reference) = 0;
    virtual Value visit(const IndirectIndexedValueReference& reference) = 0;
    virtual Value visit(const IndirectValueReference& reference) = 0;
    virtual Value visit(const UnevaluatedIndexValueReference& reference) = 0;
};

class ValueReference {
  public:
    static constexpr std::string_view kScopeName = "ValueReference";
    virtual ~ValueReference() = default;
    ValueReference(const ValueReference&) = delete;
    ValueReference& operator=(const ValueReference&) = delete;

    virtual const std::string& name() const { return name_; }
    const std::optional<std::string>& ns() const { return namespace_; }
    // Not synchronised with readers; a subject already computed keeps the old namespace.
    void setNamespace(std::optional<std::string> ns) { namespace_ = std::move(ns); }
    Identifier::Format identifierFormat() const { return format_; }

    // The qualified name of the head property, computed once (a failure is retried next time).
    const std::string& subject() const;
    // The number of links in the path, computed once.
    std::int32_t length() const;

    virtual Value accept(ValueReferenceVisitor& visitor) const = 0;
    virtual bool equals(const ValueReference& other) const;
    virtual std::int32_t hashCode() const;
    virtual std::string toString() const { return subject(); }
    virtual std::string_view serialName() const = 0;

  protected:
    ValueReference(std::string name, std::optional<std::string> ns, Identifier::Format format)
        : name_(std::move(name)), namespace_(std::move(ns)), format_(format) {}

    std::string name_;
    std::optional<std::string> namespace_;
    Identifier::Format format_;

  private:
    mutable std::mutex cacheMutex_;
    mutable std::atomic<bool> subjectReady_{false};
    mutable std::string subject_;
    mutable std::atomic<std::int32_t> length_{-1};
};

bool sameReference(const ValueReferencePtr& a, const ValueReferencePtr& b);

#define ORVANE_REFERENCE_SERIAL(Name)                         \
    static constexpr std::string_view kSerialName =           \
        "com.veltra.data.kernel.typesystem.reference." #Name; \
    std::string_view serialName() const override {            \
        return kSerialName;                                   \
    }

class DirectValueReference final : public ValueReference {
  public:
    ORVANE_REFERENCE_SERIAL(DirectValueReference)
    explicit DirectValueReference(std::string name, std::optional<std::string> ns = std::nullopt,
                                  Identifier::Format format = Identifier::Format::CAMEL_CASE)
        : ValueReference(std::move(name), std::move(ns), format) {}
    Value accept(ValueReferenceVisitor& visitor) const override { return visitor.visit(*this); }
};

class IndirectValueReference : public ValueReference {
  public:
    ORVANE_REFERENCE_SERIAL(IndirectValueReference)
    IndirectValueReference(std::string name, ValueReferencePtr next,
                           std::optional<std::string> ns = std::nullopt,
                           Identifier::Format format = Identifier::Format::CAMEL_CASE);
    const ValueReferencePtr& next() const { return next_; }
    Value accept(ValueReferenceVisitor& visitor) const override { return visitor.visit(*this); }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return subject() + "." + next_->toString(); }

  private:
    ValueReferencePtr next_;
};

class DirectIndexedValueReference final : public ValueReference {
  public:
    ORVANE_REFERENCE_SERIAL(DirectIndexedValueReference)
    DirectIndexedValueReference(std::string name, Value index,
                                std::optional<std::string> ns = std::nullopt,
                                Identifier::Format format = Identifier::Format::CAMEL_CASE);
    const Value& index() const { return index_; }
    Value accept(ValueReferenceVisitor& visitor) const override { return visitor.visit(*this); }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return subject() + "(" + index_.toString() + ")"; }

  private:
    Value index_;
};

class IndirectIndexedValueReference final : public ValueReference {
  public:
    ORVANE_REFERENCE_SERIAL(IndirectIndexedValueReference)
    IndirectIndexedValueReference(std::string name, Value index, ValueReferencePtr next,
                                  std::optional<std::string> ns = std::nullopt,
                                  Identifier::Format format = Identifier::Format::CAMEL_CASE);
    const Value& index() const { return index_; }
    const ValueReferencePtr& next() const { return next_; }
    Value accept(ValueReferenceVisitor& visitor) const override { return visitor.visit(*this); }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override {
        return subject() + "(" + index_.toString() + ")." + next_->toString();
    }

  private:
    Value index_;
    ValueReferencePtr next_;
};

class UnevaluatedIndexValueReference final : public ValueReference {
  public:
    ORVANE_REFERENCE_SERIAL(UnevaluatedIndexValueReference)
    // Namespace, name and format default to those of the indexed reference.
    explicit UnevaluatedIndexValueReference(
        ValueReferencePtr indexedReference,
        std::optional<std::optional<std::string>> ns = std::nullopt,
        std::optional<std::string> name = std::nullopt,
        std::optional<Identifier::Format> format = std::nullopt);
    const ValueReferencePtr& indexedReference() const { return indexedReference_; }
    Value accept(ValueReferenceVisitor& visitor) const override { return visitor.visit(*this); }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return indexedReference_->toString(); }

  private:
    ValueReferencePtr indexedReference_;
};

class FixedValueReference final : public ValueReference {
  public:
    ORVANE_REFERENCE_SERIAL(FixedValueReference)
    explicit FixedValueReference(Value value, std::optional<std::string> ns = std::nullopt,
                                 Identifier::Format format = Identifier::Format::CAMEL_CASE)
        : ValueReference(value.toString(), std::move(ns), format), value_(std::move(value)) {}
    const Value& value() const { return value_; }
    Value accept(ValueReferenceVisitor& visitor) const override { return visitor.visit(*this); }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return subject() + "=" + value_.toString(); }

  private:
    Value value_;
};

#undef ORVANE_REFERENCE_SERIAL

// The field of the record type named by the reference's subject.
FieldPtr getField(const ValueReference& reference, const YRecordType& recordType);
// The record type in which a reference whose head has the given type is resolved.
std::shared_ptr<const YRecordType> relevantRecordType(const YTypePtr& type);

}  // namespace orvane::kernel
