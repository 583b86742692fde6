/*
 * Gives reference paths their cached subject and length, their equality and hash, and the checks
 * made when one is built. A visitor reaches a path through the virtual dispatch, which picks the
 * overload for the reference's kind; walking on to the next link is left to the visitor, as the
 * length count does. Equality and hash are layered: a kind asks its base first, then adds its own
 * parts such as index, tail or field definition, so a change to one layer's equality needs a look
 * at the same layer's hash. The closing functions use a reference's subject to find a field and
 * reduce a type to the record type behind it.
 */
#include "Orvane/DataKernel/ValueReference.h"

#include "Orvane/DataKernel/AutoPopulate.h"
#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/DataKernel/ValueConverters.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane::kernel {

namespace {
// Counts the links of a path by visiting itself along it, so the last link returns the total: a
// plain link followed by an indexed one and a final direct one gives 1, 2, then 3. The count is
// kept in the visitor, so a fresh one is needed for each path.
class LengthValueReferenceVisitor final : public ValueReferenceVisitor {
  public:
    std::int32_t length = 0;
    Value visit(const DirectIndexedValueReference&) override { return ++length; }
    Value visit(const DirectValueReference&) override { return ++length; }
    Value visit(const FixedValueReference&) override { return ++length; }
    Value visit(const IndirectIndexedValueReference& r) override {
        ++length;
        return r.next()->accept(*this);
    }
    Value visit(const IndirectValueReference& r) override {
        ++length;
        return r.next()->accept(*this);
    }
    // The wrapper is no link of its own: it adds nothing and has the length of the reference it
    // wraps.
    Value visit(const UnevaluatedIndexValueReference& r) override {
        return r.indexedReference()->accept(*this);
    }
};
// The general dispatch can only return a Value, so the typed result travels inside the forwarding
// visitor and the returned Value is ignored. take() must follow accept(), which fills the result;
// for an unevaluated reference accept() throws, so take() is not reached.
template <class R>
R acceptTyped(const ValueReference& reference, TypedValueReferenceVisitor<R>& visitor) {
    detail::ForwardingVisitor<TypedValueReferenceVisitor<R>, R, false> forwarding(visitor);
    reference.accept(forwarding);
    return forwarding.take();
}

std::int32_t hashOf(const FieldPtr& field) {
    return field ? field->hashCode() : 0;
}
// Two null fields count as the same and a null never equals a real one; the pointer test also
// spares a deep comparison of a shared definition.
bool sameField(const FieldPtr& a, const FieldPtr& b) {
    return a == b || (a && b && a->equals(*b));
}
// Turns a missing identifier into an exception, so that constructors can read namespace and format
// from the result without a check.
const Identifier& identifierOf(const FieldPtr& field) {
    const Identifier* id = requireNotNull(field)->identifier();
    if (!id) {
        throw NullValueException(kRequiredValueWasNull);
    }
    return *id;
}
}  // namespace

bool isValidIndexFor(const FieldDefinition& field, const Value& index) {
    // The index is judged by its text, not by its kind: a text value "3" counts as an integer just
    // as the number 3 does, and so fits a list and not a group. A sign is accepted too, so "-1"
    // passes for a list; no bounds are checked here.
    const bool integer = parseInt32(index.toString()).has_value();
    if (dynamic_cast<const YListType*>(field.type().get())) {
        return integer;
    }
    if (dynamic_cast<const YGroupType*>(field.type().get())) {
        return !integer;
    }
    return true;
}

std::int32_t ValueReference::accept(IntValueReferenceVisitor& visitor) const {
    return acceptTyped(*this, visitor);
}
double ValueReference::accept(DoubleValueReferenceVisitor& visitor) const {
    return acceptTyped(*this, visitor);
}
bool ValueReference::accept(BooleanValueReferenceVisitor& visitor) const {
    return acceptTyped(*this, visitor);
}
bool sameReference(const ValueReferencePtr& a, const ValueReferencePtr& b) {
    return a == b || (a && b && a->equals(*b));
}

const std::string& ValueReference::subject() const {
    // Fast path without the lock. The acquire load pairs with the release store below, so a thread
    // that sees the flag set also sees the finished string.
    if (!subjectReady_.load(std::memory_order_acquire)) {
        veltra::MutexLock lock(cacheMutex_);
        // Another thread may have filled the subject while this one waited for the lock. Writing
        // it again would change a string that readers already hold by reference.
        if (!subjectReady_.load(std::memory_order_relaxed)) {
            subject_ = namespace_ ? qualifiedName(format_, *namespace_, name()) : name();
            // Set last: if building the name throws, the flag stays false, and readers outside the
            // lock never see a half-written string.
            subjectReady_.store(true, std::memory_order_release);
        }
    }
    return subject_;
}

// Takes no lock: threads that race here each count the same path and store the same number. A
// negative value means not yet counted, which cannot clash with a real length, as the shortest
// path has 1 link.
std::int32_t ValueReference::length() const {
    std::int32_t cached = length_.load(std::memory_order_acquire);
    if (cached < 0) {
        LengthValueReferenceVisitor visitor;
        const Value result = accept(visitor);
        cached = *result.getIf<std::int32_t>();
        length_.store(cached, std::memory_order_release);
    }
    return cached;
}

// Compares subjects only, without looking at the kind. Kinds that need more call this rule
// explicitly and add their own tests.
bool ValueReference::equals(const ValueReference& other) const {
    return this == &other || other.subject() == subject();
}

std::int32_t ValueReference::hashCode() const {
    return unifiedHashCode(subject());
}

IndirectValueReference::IndirectValueReference(std::string name, ValueReferencePtr next,
                                               std::optional<std::string> ns,
                                               Identifier::Format format)
    : ValueReference(std::move(name), std::move(ns), format),
      next_(requireNotNull(std::move(next))) {}

// The other reference's tail does the comparing, so where the tails differ in kind, its rule
// decides.
bool IndirectValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const IndirectValueReference*>(&other);
    return this == &other || (o && ValueReference::equals(other) && o->next_->equals(*next_));
}
// The factor 31 makes the order of the parts count: head 2 and tail 3 give 65, while head 3 and
// tail 2 give 95.
std::int32_t IndirectValueReference::hashCode() const {
    return static_cast<std::int32_t>(hashBits(ValueReference::hashCode()) * 31 +
                                     hashBits(next_->hashCode()));
}

DirectIndexedValueReference::DirectIndexedValueReference(std::string name, Value index,
                                                         std::optional<std::string> ns,
                                                         Identifier::Format format)
    : ValueReference(std::move(name), std::move(ns), format), index_(std::move(index)) {
    // Tests the member, since the parameter has already been moved from.
    if (index_.isAbsent()) {
        throw IllegalArgumentException(kRequiredValueWasNull);
    }
}
bool DirectIndexedValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const DirectIndexedValueReference*>(&other);
    return this == &other || (o && ValueReference::equals(other) && o->index_ == index_);
}
std::int32_t DirectIndexedValueReference::hashCode() const {
    return static_cast<std::int32_t>(hashBits(ValueReference::hashCode()) * 31 +
                                     hashBits(index_.hashCode()));
}

IndirectIndexedValueReference::IndirectIndexedValueReference(std::string name, Value index,
                                                             ValueReferencePtr next,
                                                             std::optional<std::string> ns,
                                                             Identifier::Format format)
    : ValueReference(std::move(name), std::move(ns), format),
      index_(std::move(index)),
      next_(requireNotNull(std::move(next))) {
    // A null next is refused earlier, in the initialiser list, so it is reported first when both
    // parts are missing.
    if (index_.isAbsent()) {
        throw IllegalArgumentException(kRequiredValueWasNull);
    }
}
bool IndirectIndexedValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const IndirectIndexedValueReference*>(&other);
    return this == &other ||
           (o && ValueReference::equals(other) && o->index_ == index_ && o->next_->equals(*next_));
}
// 961 is 31 * 31, so head, index and tail have separate weights: hashes 1, 2 and 3 give 961 + 62 +
// 3 = 1026.
std::int32_t IndirectIndexedValueReference::hashCode() const {
    return static_cast<std::int32_t>(hashBits(ValueReference::hashCode()) * 961 +
                                     hashBits(index_.hashCode()) * 31 +
                                     hashBits(next_->hashCode()));
}

// The namespace is doubly optional to tell two cases apart: an empty outer optional inherits the
// indexed reference's namespace, while an outer one holding an empty inner one means no namespace.
// The base is initialised before the member, so these defaults are read before the pointer is
// moved away.
UnevaluatedIndexValueReference::UnevaluatedIndexValueReference(
    ValueReferencePtr indexedReference, std::optional<std::optional<std::string>> ns,
    std::optional<std::string> name, std::optional<Identifier::Format> format)
    : ValueReference(name ? std::move(*name) : requireNotNull(indexedReference)->name(),
                     ns ? std::move(*ns) : indexedReference->ns(),
                     format.value_or(indexedReference->identifierFormat())),
      indexedReference_(std::move(indexedReference)) {}

// Does not use the subject rule: namespace, name and format are compared one by one, so two
// wrappers that differ only in format are unequal even if their subjects match.
bool UnevaluatedIndexValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const UnevaluatedIndexValueReference*>(&other);
    return this == &other ||
           (o && o->indexedReference_->equals(*indexedReference_) && o->namespace_ == namespace_ &&
            o->name_ == name_ && o->format_ == format_);
}
// Mixes the same four parts that equality compares. The sum is kept unsigned, so overflow wraps
// around instead of being undefined.
std::int32_t UnevaluatedIndexValueReference::hashCode() const {
    std::uint32_t h = hashBits(indexedReference_->hashCode());
    h = 31 * h + (namespace_ ? hashBits(unifiedHashCode(*namespace_)) : 0);
    h = 31 * h + hashBits(unifiedHashCode(name_));
    h = 31 * h + static_cast<std::uint32_t>(format_) + 1;
    return static_cast<std::int32_t>(h);
}

// Neither subject nor format takes part, so literals that differ only in format are equal; the
// hash leaves the format out as well, to agree with this.
bool FixedValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const FixedValueReference*>(&other);
    return this == &other || (o && o->value_ == value_ && o->namespace_ == namespace_);
}
std::int32_t FixedValueReference::hashCode() const {
    return static_cast<std::int32_t>(hashBits(value_.hashCode()) * 31 +
                                     (namespace_ ? hashBits(unifiedHashCode(*namespace_)) : 0));
}

// ---------------------------------------------------------------------------------------------

FieldDefinitionValueReference::FieldDefinitionValueReference(std::string name,
                                                             std::optional<std::string> ns,
                                                             Identifier::Format format,
                                                             FieldPtr fieldDefinition)
    : WithFieldDefinition(std::move(fieldDefinition), std::move(name), std::move(ns), format) {}

// The exact type test must come before the static_cast, which relies on it. It is also needed
// because the subject rule alone would accept a reference of another kind.
bool FieldDefinitionValueReference::equals(const ValueReference& other) const {
    return this == &other ||
           (typeid(other) == typeid(*this) && ValueReference::equals(other) &&
            sameField(static_cast<const FieldDefinitionValueReference&>(other).fieldDefinition_,
                      fieldDefinition_));
}
std::int32_t FieldDefinitionValueReference::hashCode() const {
    return static_cast<std::int32_t>(hashBits(ValueReference::hashCode()) * 31 +
                                     hashBits(hashOf(fieldDefinition_)));
}

IndirectFieldDefinitionValueReference::IndirectFieldDefinitionValueReference(
    std::string name, ValueReferencePtr next, std::optional<std::string> ns,
    Identifier::Format format, FieldPtr fieldDefinition)
    : WithFieldDefinition(std::move(fieldDefinition), std::move(name), std::move(next),
                          std::move(ns), format) {}

bool IndirectFieldDefinitionValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const IndirectFieldDefinitionValueReference*>(&other);
    return this == &other || (o && IndirectValueReference::equals(other) &&
                              sameField(o->fieldDefinition_, fieldDefinition_));
}
std::int32_t IndirectFieldDefinitionValueReference::hashCode() const {
    return static_cast<std::int32_t>(hashBits(IndirectValueReference::hashCode()) * 31 +
                                     hashBits(hashOf(fieldDefinition_)));
}

// The field pointer is copied, not moved, because the other arguments read it too and their
// evaluation order is not fixed. The name comes from the field itself, namespace and format from
// its identifier; a field without one throws NullValueException.
DirectIndexedFieldDefinitionValueReference::DirectIndexedFieldDefinitionValueReference(
    FieldPtr fieldDefinition, Value index)
    : WithFieldDefinition(fieldDefinition, requireNotNull(fieldDefinition)->name(),
                          std::move(index), identifierOf(fieldDefinition).ns(),
                          identifierOf(fieldDefinition).format()) {}

bool DirectIndexedFieldDefinitionValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const DirectIndexedFieldDefinitionValueReference*>(&other);
    return this == &other ||
           (o && DirectIndexedValueReference::equals(other) &&
            sameField(o->fieldDefinition_, fieldDefinition_) && o->index() == index());
}
// The index enters twice, through the base hash and again here. Equal references still hash alike,
// since equality compares the index as well.
std::int32_t DirectIndexedFieldDefinitionValueReference::hashCode() const {
    return static_cast<std::int32_t>(hashBits(DirectIndexedValueReference::hashCode()) * 961 +
                                     hashBits(hashOf(fieldDefinition_)) * 31 +
                                     hashBits(index().hashCode()));
}

IndirectIndexedFieldDefinitionValueReference::IndirectIndexedFieldDefinitionValueReference(
    FieldPtr fieldDefinition, Value index, ValueReferencePtr next)
    : WithFieldDefinition(fieldDefinition, requireNotNull(fieldDefinition)->name(),
                          std::move(index), std::move(next), identifierOf(fieldDefinition).ns(),
                          identifierOf(fieldDefinition).format()) {}

bool IndirectIndexedFieldDefinitionValueReference::equals(const ValueReference& other) const {
    auto* o = dynamic_cast<const IndirectIndexedFieldDefinitionValueReference*>(&other);
    return this == &other || (o && IndirectIndexedValueReference::equals(other) &&
                              sameField(o->fieldDefinition_, fieldDefinition_) &&
                              o->index() == index() && o->next()->equals(*next()));
}
// Index and tail are already in the base hash and are folded in again. With the last step the base
// hash weighs 961 * 31 = 29791, the field 961, the index 31 and the tail 1.
std::int32_t IndirectIndexedFieldDefinitionValueReference::hashCode() const {
    const std::uint32_t h = hashBits(IndirectIndexedValueReference::hashCode()) * 961 +
                            hashBits(hashOf(fieldDefinition_)) * 31 + hashBits(index().hashCode());
    return static_cast<std::int32_t>(h * 31 + hashBits(next()->hashCode()));
}

// Looks up the head of the path only; any further links are not followed. The subject is the key,
// so a namespace takes part in the lookup.
FieldPtr getField(const ValueReference& reference, const YRecordType& recordType) {
    return recordType.getField(reference.subject());
}

// Peels wrappers off by recursion until a record type is left: a collection of a calculated type
// whose value is a class yields that class. A null type fails each cast and ends in the exception,
// with "null" in its text.
std::shared_ptr<const YRecordType> relevantRecordType(const YTypePtr& type) {
    // Before the record-type test: an auto-populate calculation is itself a record type.
    if (auto autoPopulate = std::dynamic_pointer_cast<const AutoPopulate>(type)) {
        return relevantRecordType(autoPopulate->valueType());
    }
    if (auto cls = std::dynamic_pointer_cast<const ClassDefinition>(type)) {
        return cls;
    }
    if (auto calculated = std::dynamic_pointer_cast<const YCalculatedType>(type)) {
        return relevantRecordType(calculated->valueType());
    }
    if (auto collection = std::dynamic_pointer_cast<const YCollectionType>(type)) {
        return relevantRecordType(collection->valueType());
    }
    if (auto record = std::dynamic_pointer_cast<const YRecordType>(type)) {
        return record;
    }
    // Names the type at which the peeling stopped, not the one first passed in: for a collection
    // of some plain type, the message shows the plain type.
    throw UnsupportedOperationException((type ? type->toString() : std::string("null")) +
                                        " is not a supported reference type.");
}

}  // namespace orvane::kernel
