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
#include "Platform/Foundation/Mutex.h"

namespace orvane {
template <class T>
class Task;
}  // namespace orvane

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

// The typed visitors: a fixed reference is passed as it is, whatever its value's kind; an
// unevaluated reference refuses them all with NotImplementedError.
template <class R>
class TypedValueReferenceVisitor {
  public:
    virtual ~TypedValueReferenceVisitor() = default;
    virtual R visit(const DirectIndexedValueReference& reference) = 0;
    virtual R visit(const DirectValueReference& reference) = 0;
    virtual R visit(const FixedValueReference& reference) = 0;
    virtual R visit(const IndirectIndexedValueReference& reference) = 0;
    virtual R visit(const IndirectValueReference& reference) = 0;
};
using IntValueReferenceVisitor = TypedValueReferenceVisitor<std::int32_t>;
using DoubleValueReferenceVisitor = TypedValueReferenceVisitor<double>;
using BooleanValueReferenceVisitor = TypedValueReferenceVisitor<bool>;

// The suspending visitor and its accept are in ValueReferenceSuspendedVisitor.h.
class ValueReferenceSuspendedVisitor;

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

    // Each visitor kind is handed the reference as its own kind (a field-definition reference as
    // its base kind).
    Value accept(ValueReferenceVisitor& visitor) const { return dispatch(visitor); }
    std::int32_t accept(IntValueReferenceVisitor& visitor) const;
    double accept(DoubleValueReferenceVisitor& visitor) const;
    bool accept(BooleanValueReferenceVisitor& visitor) const;
    // Defined in ValueReferenceSuspendedVisitor.h.
    Task<Value> accept(ValueReferenceSuspendedVisitor& visitor) const;

    virtual bool equals(const ValueReference& other) const;
    virtual std::int32_t hashCode() const;
    virtual std::string toString() const { return subject(); }
    virtual std::string_view serialName() const = 0;

  protected:
    virtual Value dispatch(ValueReferenceVisitor& visitor) const = 0;

    ValueReference(std::string name, std::optional<std::string> ns, Identifier::Format format)
        : name_(std::move(name)), namespace_(std::move(ns)), format_(format) {}

    const std::string name_;
    // Set at construction; setNamespace() changes it only while no other thread holds the
    // reference: not guarded.
    std::optional<std::string> namespace_;
    const Identifier::Format format_;

  private:
    mutable veltra::Mutex cacheMutex_;
    mutable std::atomic<bool> subjectReady_{false};
    // Written once under cacheMutex_, read without it once subjectReady_ says so: not GUARDED_BY.
    mutable std::string subject_;
    mutable std::atomic<std::int32_t> length_{-1};
};

namespace detail {
// Hands a reference to a typed or suspending visitor through the general dispatch and keeps the
// visitor's result. Only the suspending visitor takes an unevaluated reference.
template <class Target, class Result, bool TakesUnevaluated>
class ForwardingVisitor final : public ValueReferenceVisitor {
  public:
    explicit ForwardingVisitor(Target& target) : target_(target) {}
    Result take() { return std::move(*result_); }

    Value visit(const DirectIndexedValueReference& r) override { return forward(r); }
    Value visit(const DirectValueReference& r) override { return forward(r); }
    Value visit(const FixedValueReference& r) override { return forward(r); }
    Value visit(const IndirectIndexedValueReference& r) override { return forward(r); }
    Value visit(const IndirectValueReference& r) override { return forward(r); }
    Value visit(const UnevaluatedIndexValueReference& r) override {
        if constexpr (TakesUnevaluated) {
            return forward(r);
        } else {
            throw NotImplementedError("An operation is not implemented.");
        }
    }

  private:
    template <class R>
    Value forward(const R& reference) {
        result_.emplace(target_.visit(reference));
        return {};
    }

    Target& target_;
    std::optional<Result> result_;
};
}  // namespace detail

bool sameReference(const ValueReferencePtr& a, const ValueReferencePtr& b);
// The left side's equality, which is asymmetric between kinds.
inline bool operator==(const ValueReference& a, const ValueReference& b) {
    return a.equals(b);
}

#define ORVANE_REFERENCE_SERIAL(Name)                         \
    static constexpr std::string_view kSerialName =           \
        "com.veltra.data.kernel.typesystem.reference." #Name; \
    std::string_view serialName() const override {            \
        return kSerialName;                                   \
    }

// One of the six kinds: its serial name and its visit.
#define ORVANE_REFERENCE_KIND(Name)                                 \
    ORVANE_REFERENCE_SERIAL(Name)                                   \
                                                                    \
  protected:                                                        \
    Value dispatch(ValueReferenceVisitor& visitor) const override { \
        return visitor.visit(*this);                                \
    }                                                               \
                                                                    \
  public:

class DirectValueReference : public ValueReference {
  public:
    ORVANE_REFERENCE_KIND(DirectValueReference)
    explicit DirectValueReference(std::string name, std::optional<std::string> ns = std::nullopt,
                                  Identifier::Format format = Identifier::Format::CAMEL_CASE)
        : ValueReference(std::move(name), std::move(ns), format) {}
};

class IndirectValueReference : public ValueReference {
  public:
    ORVANE_REFERENCE_KIND(IndirectValueReference)
    IndirectValueReference(std::string name, ValueReferencePtr next,
                           std::optional<std::string> ns = std::nullopt,
                           Identifier::Format format = Identifier::Format::CAMEL_CASE);
    // Name, next (shared), namespace and format of another indirect reference.
    IndirectValueReference(const IndirectValueReference& other)
        : IndirectValueReference(other.name_, other.next_, other.namespace_, other.format_) {}
    const ValueReferencePtr& next() const { return next_; }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return subject() + "." + next_->toString(); }

  private:
    ValueReferencePtr next_;
};

class DirectIndexedValueReference : public ValueReference {
  public:
    ORVANE_REFERENCE_KIND(DirectIndexedValueReference)
    DirectIndexedValueReference(std::string name, Value index,
                                std::optional<std::string> ns = std::nullopt,
                                Identifier::Format format = Identifier::Format::CAMEL_CASE);
    const Value& index() const { return index_; }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return subject() + "(" + index_.toString() + ")"; }

  private:
    Value index_;
};

class IndirectIndexedValueReference : public ValueReference {
  public:
    ORVANE_REFERENCE_KIND(IndirectIndexedValueReference)
    IndirectIndexedValueReference(std::string name, Value index, ValueReferencePtr next,
                                  std::optional<std::string> ns = std::nullopt,
                                  Identifier::Format format = Identifier::Format::CAMEL_CASE);
    const Value& index() const { return index_; }
    const ValueReferencePtr& next() const { return next_; }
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
    ORVANE_REFERENCE_KIND(UnevaluatedIndexValueReference)
    // Namespace, name and format default to those of the indexed reference.
    explicit UnevaluatedIndexValueReference(
        ValueReferencePtr indexedReference,
        std::optional<std::optional<std::string>> ns = std::nullopt,
        std::optional<std::string> name = std::nullopt,
        std::optional<Identifier::Format> format = std::nullopt);
    const ValueReferencePtr& indexedReference() const { return indexedReference_; }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return indexedReference_->toString(); }

  private:
    ValueReferencePtr indexedReference_;
};

class FixedValueReference final : public ValueReference {
  public:
    ORVANE_REFERENCE_KIND(FixedValueReference)
    explicit FixedValueReference(Value value, std::optional<std::string> ns = std::nullopt,
                                 Identifier::Format format = Identifier::Format::CAMEL_CASE)
        : ValueReference(value.toString(), std::move(ns), format), value_(std::move(value)) {}
    const Value& value() const { return value_; }
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return subject() + "=" + value_.toString(); }

  private:
    Value value_;
};

// ---------------------------------------------------------------------------------------------
// References that also carry the definition of the field they name. Each behaves as its base kind
// and adds the definition to equality (so a plain reference may equal a field-definition one, but
// not the other way round) and hash.

// Whether an index fits the field: a list field needs an integer index, a group field any other;
// other fields take any index.
bool isValidIndexFor(const FieldDefinition& field, const Value& index);

// A reference of the kind Base that also carries the definition of the field it names.
template <class Base>
class WithFieldDefinition : public Base {
  public:
    const FieldPtr& fieldDefinition() const { return fieldDefinition_; }
    // For the indexed kinds, checked before writing JSON.
    bool hasValidIndex() const { return isValidIndexFor(*fieldDefinition_, this->index()); }

  protected:
    template <class... BaseArgs>
    explicit WithFieldDefinition(FieldPtr fieldDefinition, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...),
          fieldDefinition_(requireNotNull(std::move(fieldDefinition))) {}

    FieldPtr fieldDefinition_;
};

class FieldDefinitionValueReference final : public WithFieldDefinition<DirectValueReference> {
  public:
    ORVANE_REFERENCE_SERIAL(FieldDefinitionValueReference)
    FieldDefinitionValueReference(std::string name, std::optional<std::string> ns,
                                  Identifier::Format format, FieldPtr fieldDefinition);
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
};

class IndirectFieldDefinitionValueReference final
    : public WithFieldDefinition<IndirectValueReference> {
  public:
    ORVANE_REFERENCE_SERIAL(IndirectFieldDefinitionValueReference)
    IndirectFieldDefinitionValueReference(std::string name, ValueReferencePtr next,
                                          std::optional<std::string> ns, Identifier::Format format,
                                          FieldPtr fieldDefinition);
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
};

// Name, namespace and format come from the field definition, which must have an identifier.
class DirectIndexedFieldDefinitionValueReference final
    : public WithFieldDefinition<DirectIndexedValueReference> {
  public:
    ORVANE_REFERENCE_SERIAL(DirectFieldDefinitionIndexedValueReference)
    DirectIndexedFieldDefinitionValueReference(FieldPtr fieldDefinition, Value index);
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
};

class IndirectIndexedFieldDefinitionValueReference final
    : public WithFieldDefinition<IndirectIndexedValueReference> {
  public:
    ORVANE_REFERENCE_SERIAL(IndirectFieldDefinitionIndexedValueReference)
    IndirectIndexedFieldDefinitionValueReference(FieldPtr fieldDefinition, Value index,
                                                 ValueReferencePtr next);
    bool equals(const ValueReference& other) const override;
    std::int32_t hashCode() const override;
};

#undef ORVANE_REFERENCE_KIND
#undef ORVANE_REFERENCE_SERIAL

// The field of the record type named by the reference's subject.
FieldPtr getField(const ValueReference& reference, const YRecordType& recordType);
// The record type in which a reference whose head has the given type is resolved.
std::shared_ptr<const YRecordType> relevantRecordType(const YTypePtr& type);

}  // namespace orvane::kernel
