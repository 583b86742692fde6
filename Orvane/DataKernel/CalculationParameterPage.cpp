/*
 * Stores a calculation's parameter values and its result in one map keyed by qualified field name.
 * The base page reads, compares and prints that map; CalculationParameterPage adds writing and
 * removal, both of which first check that the field is a parameter or the result property. Writing
 * a parameter discards the stored result, since that belonged to the earlier values. So parameters
 * have to be written before the result.
 */
#include "Orvane/DataKernel/CalculationParameterPage.h"

#include <algorithm>

#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/DataKernel/ValueReference.h"

namespace orvane::kernel {

// The page works on the very map it is handed, without copying it, so another holder of that
// pointer sees its writes.
ImmutableCalculationParameterPage::ImmutableCalculationParameterPage(
    std::shared_ptr<ParamValues> paramValues, std::shared_ptr<const YCalculationRecordType> type)
    : paramValues_(requireNotNull(std::move(paramValues))),
      type_(requireNotNull(std::move(type))) {}

const std::string& ImmutableCalculationParameterPage::keyOf(const FieldDefinition& field) {
    // Reads, writes and removals all get their key here, so two definitions with the same
    // qualified name address the same entry. A field without identifier cannot be stored or looked
    // up.
    const Identifier* id = field.identifier();
    if (!id) {
        throw NullValueException(kRequiredValueWasNull);
    }
    return id->qualifiedName();
}

bool ImmutableCalculationParameterPage::holds(const FieldDefinition& field) const {
    // Tests for the key alone: an entry holding an absent value counts as held, although the typed
    // reads treat it as missing.
    return paramValues_->contains(keyOf(field));
}

template <class T>
T ImmutableCalculationParameterPage::readAs(const FieldDefinition& field, T absent) const {
    auto found = paramValues_->find(keyOf(field));
    // A missing entry and an absent value both give the caller's default, for instance 0 from
    // readInteger. A present value that does not yield T raises an exception instead, so a type
    // mismatch is not mistaken for a missing value.
    if (found == paramValues_->end() || found->second.isAbsent()) {
        return absent;
    }
    if (const T* value = found->second.getIf<T>()) {
        return *value;
    }
    throw TypeCastException(found->second.className() + " cannot be read as " + field.toString());
}

bool ImmutableCalculationParameterPage::readBoolean(const FieldDefinition& field) const {
    return readAs<bool>(field, false);
}
double ImmutableCalculationParameterPage::readDouble(const FieldDefinition& field) const {
    return readAs<double>(field, 0.0);
}
std::int32_t ImmutableCalculationParameterPage::readInteger(const FieldDefinition& field) const {
    return readAs<std::int32_t>(field, 0);
}
Value ImmutableCalculationParameterPage::readPointer(const FieldDefinition& field) const {
    auto found = paramValues_->find(keyOf(field));
    // No type is checked here; the stored value is returned as it is, and a missing entry gives a
    // default-constructed Value.
    return found == paramValues_->end() ? Value() : found->second;
}

bool ImmutableCalculationParameterPage::equals(const KernelObject& other) const {
    if (this == &other) {
        return true;
    }
    // The exact classes must match, so a page of a derived class never equals a base page with the
    // same contents. This keeps the comparison symmetric and means the cast below cannot fail.
    if (typeid(other) != typeid(*this)) {
        return false;
    }
    auto& o = dynamic_cast<const ImmutableCalculationParameterPage&>(other);
    return *o.paramValues_ == *paramValues_ && o.type_->equals(*type_);
}

std::int32_t ImmutableCalculationParameterPage::hashCode() const {
    // A map hashes as the sum of its entries' key hash xor value hash, whatever their order.
    std::uint32_t mapHash = 0;
    for (const auto& [key, value] : *paramValues_) {
        mapHash += static_cast<std::uint32_t>(unifiedHashCode(key)) ^
                   static_cast<std::uint32_t>(value.hashCode());
    }
    // With a map hash of 2 and a type hash of 5 the result is 67. Writing to the page changes its
    // hash, so it must not be modified while it serves as a key in a hashed container.
    return static_cast<std::int32_t>(mapHash * 31 + static_cast<std::uint32_t>(type_->hashCode()));
}

std::string ImmutableCalculationParameterPage::toString() const {
    std::string text = std::string(className()) + "(paramValues={";
    bool first = true;
    for (const auto& [key, value] : *paramValues_) {
        text += (first ? "" : ", ") + key + "=" + value.toString();
        first = false;
    }
    return text + "}, type=" + type_->toString() + ")";
}

// ---------------------------------------------------------------------------------------------

const std::shared_ptr<const PropertyDefinition>& CalculationParameterPage::calculatedPage() const {
    // Built once and then kept, which the identity test in requireAccepted relies on: a result
    // property built anew for each call would never be recognised.
    return calculatedPage_.get([&] {
        // The result is typed by the class that the calculation's type leads to; without such a
        // class there is no result property and the call fails.
        auto cls = std::dynamic_pointer_cast<const ClassDefinition>(relevantRecordType(type_));
        if (!cls) {
            throw TypeCastException(type_->toString() + " reaches no class definition");
        }
        Identifier id(
            std::string(Identifier::GENERATED_NAMESPACE),
            "CalculationParameterPage result for Class " + cls->identifier().qualifiedName());
        return std::make_shared<const PropertyDefinition>(cls, std::move(id), cls,
                                                          PropertyAccessModifier::READ_WRITE);
    });
}

bool CalculationParameterPage::isParameter(const FieldDefinition& field) const {
    // Held in a local so that begin and end belong to the same vector; AutoPopulate builds a new
    // one on each call to fields.
    const auto parameters = type_->fields();
    return std::any_of(parameters.begin(), parameters.end(),
                       [&](const FieldPtr& p) { return p->equals(field); });
}

void CalculationParameterPage::requireAccepted(const FieldDefinition& field) const {
    // The result property is accepted by identity: an equal definition is not the result.
    if (!isParameter(field) && calculatedPage().get() != &field) {
        throw IllegalArgumentException(field.toString() + " is not a defined as a parameter on " +
                                       type_->toString());
    }
}

void CalculationParameterPage::write(const FieldDefinition& field, Value value) {
    // Checked before the map is touched, so a refused field leaves both parameters and result as
    // they were.
    requireAccepted(field);
    const auto& result = calculatedPage();
    // After P=1 and a stored result, writing P=2 leaves only P=2. Writing the result itself skips
    // this step and keeps the parameters.
    if (!result->equals(field)) {
        paramValues_->erase(keyOf(*result));
    }
    paramValues_->insert_or_assign(keyOf(field), std::move(value));
}

void CalculationParameterPage::remove(const FieldDefinition& field) {
    // An unknown field raises an exception rather than being ignored. For a parameter the check
    // ends before the result property is needed.
    requireAccepted(field);
    paramValues_->erase(keyOf(field));
}

void CalculationParameterPage::writeBoolean(const FieldDefinition& field, bool value) {
    write(field, value);
}
void CalculationParameterPage::writeDouble(const FieldDefinition& field, double value) {
    write(field, value);
}
void CalculationParameterPage::writeInteger(const FieldDefinition& field, std::int32_t value) {
    write(field, value);
}
void CalculationParameterPage::writePointer(const FieldDefinition& field, Value value) {
    // Refused before write is reached, so the failed call does not discard a stored result.
    if (value.isAbsent()) {
        throw NullValueException(kRequiredValueWasNull);
    }
    write(field, std::move(value));
}

}  // namespace orvane::kernel
