/*
 * Reads and writes a record's fields by name, choosing the typed accessor from the field's
 * declared type. Reads sort the type into one of four storage kinds. Writes go through put, which
 * sends a visitor to the field type; the visitor checks the value, converts numbers for double
 * fields and calls the matching write method. Both sides must agree on the kind, or a field would
 * be written by one accessor and read by another. Failed checks surface from put as
 * WrongTypeException.
 */
#include "Orvane/DataKernel/DataProvider.h"

#include "Orvane/DataKernel/CalculationParameterPage.h"
#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/DataCollections.h"
#include "Orvane/DataKernel/Merge.h"

namespace orvane::kernel {

namespace {
// The storage form of a field. Pointer covers whatever is not one of the three primitives,
// including text, decimals, dates, records and collections.
enum class Kind { Integer, Boolean, Double, Pointer };

// Must match the visitor below: a type that gets its own kind here needs the corresponding write
// call there.
Kind kindOf(const YType& type) {
    if (type.equals(*YScalarType::INTEGER())) {
        return Kind::Integer;
    }
    if (type.equals(*YScalarType::TRUEFALSE())) {
        return Kind::Boolean;
    }
    if (type.equals(*YScalarType::DOUBLE())) {
        return Kind::Double;
    }
    return Kind::Pointer;
}
}  // namespace

Value DataProvider::get(std::string_view key) const {
    FieldPtr field = type()->getField(key);
    switch (kindOf(*field->type())) {
        case Kind::Integer:
            return readInteger(*field);
        case Kind::Boolean:
            return readBoolean(*field);
        case Kind::Double:
            return readDouble(*field);
        case Kind::Pointer:
            break;
    }
    return readPointer(*field);
}

// Resolves the name through the type first, then asks the accessor of the same kind that get would
// read.
bool DataProvider::hasKey(std::string_view key) const {
    return has(*type()->getField(key));
}

bool DataProvider::has(const FieldDefinition& field) const {
    switch (kindOf(*field.type())) {
        case Kind::Integer:
            return hasInteger(field);
        case Kind::Boolean:
            return hasBoolean(field);
        case Kind::Double:
            return hasDouble(field);
        case Kind::Pointer:
            break;
    }
    return hasPointer(field);
}

Value DataProvider::getMetadata(Metadata) const {
    throw UnsupportedOperationException();
}
// Throws as well, rather than answering false, so it cannot be used to probe for metadata.
bool DataProvider::hasMetadata(Metadata) const {
    throw UnsupportedOperationException();
}
void MutableDataProvider::putMetadata(Metadata, Value) {
    throw UnsupportedOperationException();
}

void MutableDataProvider::merge(const DataProvider& other) {
    DefaultMergeStrategy strategy;
    merge(other, strategy);
}

// Fields go first, then metadata, both through the same strategy object. If the first call throws,
// the second does not run.
void MutableDataProvider::merge(const DataProvider& other, MergeStrategy& strategy) {
    strategy.merge(other, *this);
    strategy.mergeMetadata(other, *this);
}

void MutableDataProvider::put(std::string_view key, Value value) {
    FieldPtr field = type()->getField(key);
    // Taken before the value is moved into the visitor, because the error message still needs it.
    const std::string valueClass = value.className();
    AssignValueToFieldYTypeVisitor visitor(*this, *field, std::move(value));
    try {
        field->type()->accept(visitor);
    } catch (const TypeCastException&) {
        throw WrongTypeException(*field, valueClass);
    } catch (const NullValueException&) {
        throw WrongTypeException(*field, valueClass);
    }
}

// ---------------------------------------------------------------------------------------------

WrongTypeException::WrongTypeException(const FieldDefinition& field, std::string_view valueClass)
    : ThrowableKind(exceptionMessage(field, valueClass)) {}

// A property knows the class that defines it, so its message names that class; any other field is
// described by name and type alone.
std::string WrongTypeException::exceptionMessage(const FieldDefinition& field,
                                                 std::string_view valueClass) {
    if (auto* property = dynamic_cast<const PropertyDefinition*>(&field)) {
        return "Field " + field.name() + " defined on class " + property->definedOn()->name() +
               " cannot be assigned a value of type " + std::string(valueClass) + ". The field " +
               field.name() + " is of type " + field.type()->toString();
    }
    return "Cannot write " + std::string(valueClass) + " value to field named " + field.name() +
           " of type " + field.type()->toString();
}

// ---------------------------------------------------------------------------------------------

namespace {
// Both helpers never return, so the checks that call them need no return or else, and the code
// after a check can rely on it having passed.
[[noreturn]] void mismatch() {
    throw TypeCastException();
}
[[noreturn]] void missing() {
    throw NullValueException(kRequiredValueWasNull);
}
}  // namespace

// Text, boolean, integer and double fields require a value; decimal, date and datetime fields also
// take an absent one. Absence is tested first so that it counts as missing rather than as a wrong
// type.
void AssignValueToFieldYTypeVisitor::visit(const YScalarType& type) {
    const Value& v = value_;
    switch (type.entry()) {
        case YScalarType::Entry::TEXT:
            if (v.isAbsent()) {
                missing();
            }
            if (!v.is<std::string>()) {
                mismatch();
            }
            provider_.writePointer(field_, v);
            return;
        case YScalarType::Entry::TRUEFALSE:
            if (v.isAbsent()) {
                missing();
            }
            if (!v.is<bool>()) {
                mismatch();
            }
            provider_.writeBoolean(field_, *v.getIf<bool>());
            return;
        case YScalarType::Entry::INTEGER:
            if (v.isAbsent()) {
                missing();
            }
            // No conversion happens for integers: a double is refused even when it holds a whole
            // number.
            if (!v.is<std::int32_t>()) {
                mismatch();
            }
            provider_.writeInteger(field_, *v.getIf<std::int32_t>());
            return;
        case YScalarType::Entry::DOUBLE:
            if (v.isAbsent()) {
                missing();
            }
            if (auto* i = v.getIf<std::int32_t>()) {
                provider_.writeDouble(field_, static_cast<double>(*i));
            } else if (auto* d = v.getIf<double>()) {
                provider_.writeDouble(field_, *d);
            } else if (auto* decimal = v.getIf<YDecimal>()) {
                provider_.writeDouble(field_, decimal->toDouble());
            } else {
                mismatch();
            }
            return;
        case YScalarType::Entry::DECIMAL:
            if (!v.isAbsent() && !v.is<YDecimal>()) {
                mismatch();
            }
            break;
        case YScalarType::Entry::DATE:
            // A date field also takes a datetime, which is stored unchanged and not cut to its
            // date. The reverse is refused below.
            if (!v.isAbsent() && !v.is<YDate>() && !v.is<YDateTime>()) {
                mismatch();
            }
            break;
        case YScalarType::Entry::DATETIME:
            if (!v.isAbsent() && !v.is<YDateTime>()) {
                mismatch();
            }
            break;
    }
    // Reached just by the three cases that break, with the value either absent or of an accepted
    // class.
    provider_.writePointer(field_, v);
}

// Values for these types, and for parameter records below, are stored unchecked, absent ones
// included.
void AssignValueToFieldYTypeVisitor::visit(const YValueType&) {
    provider_.writePointer(field_, value_);
}
void AssignValueToFieldYTypeVisitor::visit(const YParamRecordType&) {
    provider_.writePointer(field_, value_);
}

namespace {
// Checks a present value against an auto-populated field's value type.
class CalculatedValueValidator final : public ExceptionThrowingYTypeVisitor {
  public:
    // Keeps a reference, so the value must outlive the validator. Value types without an override
    // below fall to the base class's visit.
    explicit CalculatedValueValidator(const Value& value) : value_(value) {}
    using ExceptionThrowingYTypeVisitor::visit;
    void visit(const YListType&) override {
        // A read-only DataList is not enough here. The list's element type is not compared.
        if (!value_.object<MutableDataList>()) {
            mismatch();
        }
    }
    void visit(const ClassDefinition&) override {
        if (!value_.object<ImmutableCalculationParameterPage>()) {
            mismatch();
        }
    }

  private:
    const Value& value_;
};
}  // namespace

void AssignValueToFieldYTypeVisitor::visit(const YCalculationStrategyType& type) {
    // This comes before the absence test, so other calculation strategies refuse even an absent
    // value.
    if (!dynamic_cast<const YCalculationRecordType*>(&type)) {
        throw IllegalArgumentException("Cannot assign a value to " + type.toString());
    }
    // An absent value skips validation and is written as it is.
    if (!value_.isAbsent()) {
        CalculatedValueValidator validator(value_);
        type.valueType()->accept(validator);
    }
    provider_.writePointer(field_, value_);
}

// Takes a record whose class has the field's class as an ancestor, or an absent value. Anything
// else present is a mismatch.
void AssignValueToFieldYTypeVisitor::visit(const ClassDefinition& type) {
    if (auto provider = value_.object<DataProvider>()) {
        if (!type.isAncestorOf(provider->type().get())) {
            mismatch();
        }
    } else if (!value_.isAbsent()) {
        mismatch();
    }
    provider_.writePointer(field_, value_);
}

// Compares the collection's declared element type with the field's and never looks at the
// elements, so the cost does not grow with size. Class elements may be of a descendant class;
// scalar elements must have an equal type.
template <class Collection>
void AssignValueToFieldYTypeVisitor::assignCollection(const YCollectionType& type) {
    const YTypePtr& element = type.valueType();
    if (auto* cls = dynamic_cast<const ClassDefinition*>(element.get())) {
        if (!value_.isAbsent()) {
            auto collection = value_.object<Collection>();
            if (!collection) {
                mismatch();
            }
            const YTypePtr& valueElement = collection->type()->valueType();
            // A collection without an element type counts as a missing value, which put also turns
            // into WrongTypeException.
            if (!valueElement) {
                missing();
            }
            auto* valueClass = dynamic_cast<const ClassDefinition*>(valueElement.get());
            if (!valueClass || !cls->isAncestorOf(valueClass)) {
                mismatch();
            }
        }
    } else if (dynamic_cast<const YScalarType*>(element.get())) {
        if (!value_.isAbsent()) {
            auto collection = value_.object<Collection>();
            // Nothing is widened inside collections: a list typed INTEGER is refused for a list
            // field of DOUBLE, though a single integer is accepted by a double field.
            if (!collection || !element->equals(*collection->type()->valueType())) {
                mismatch();
            }
        }
    } else {
        // Depends on the field's type alone, so an element type that is neither class nor scalar
        // fails even for an absent value.
        throw UnexpectedTypeException(element);
    }
    provider_.writePointer(field_, value_);
}

void AssignValueToFieldYTypeVisitor::visit(const YGroupType& type) {
    assignCollection<DataGroup>(type);
}
void AssignValueToFieldYTypeVisitor::visit(const YListType& type) {
    assignCollection<DataList>(type);
}

}  // namespace orvane::kernel
