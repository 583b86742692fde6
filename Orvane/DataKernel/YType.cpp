/*
 * Gives the engine's types their supertypes, equality, hashes, text forms and substitution of type
 * variables. Subtype tests search the flat list from getYTypes, so each type must list itself and
 * all its ancestors there. Scalar types are built once in a fixed order and shared, and their
 * accessors and names depend on that order. Binding replaces type variables by name, and a
 * function type passes the bindings on to its parts. The visitor at the end rejects type kinds
 * that a subclass does not handle, and the exceptions build their messages from the types' text
 * forms.
 */
#include "Orvane/DataKernel/YType.h"

#include "Orvane/DataKernel/EnumNames.h"

#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/LocalRecords.h"
#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane::kernel {

namespace {
// The items are pointers that are dereferenced without a check, here and in the two helpers below,
// so the lists must not hold null.
std::string listText(const auto& items) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += item->toString();
    }
    return out + "]";
}

std::int32_t listHash(const auto& items) {
    // Starting at 1 and multiplying by 31 makes the order count: element hashes 2 and 3 give 31 ×
    // (31 + 2) + 3 = 1026, while 3 and 2 give 1056. An empty list gives 1. Unsigned arithmetic
    // lets long lists wrap.
    std::uint32_t h = 1;
    for (const auto& item : items) {
        h = 31 * h + hashBits(item->hashCode());
    }
    return static_cast<std::int32_t>(h);
}

template <class A, class B>
bool listEquals(const std::vector<A>& a, const std::vector<B>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares by the types' own equals, not by pointer, so separately built but equal types
        // match. The order of the elements counts.
        if (!a[i]->equals(*b[i])) {
            return false;
        }
    }
    return true;
}
}  // namespace

namespace {
// Shared by both conversions below, so that a name written by one is read back by the other.
constexpr std::string_view kWidthNames[] = {"WORD", "DWORD", "POINTER"};
}  // namespace

std::string_view toString(TypeWidth width) {
    return enumName(width, kWidthNames);
}

TypeWidth typeWidthFromName(std::string_view name) {
    return enumFromName<TypeWidth>(name, kWidthNames,
                                   "com.veltra.data.kernel.typesystem.TypeWidth");
}

bool sameType(const YTypePtr& a, const YTypePtr& b) {
    // Also covers two null pointers, which count as the same type; a single null falls through to
    // false.
    if (a == b) {
        return true;
    }
    return a && b && a->equals(*b);
}

// For types that contain no type variables: the bindings are ignored and the same object is
// returned. Types with variables inside must override this, as the function type does.
YTypePtr YType::bind(const Bindings&) const {
    return self();
}

bool YType::isSubtypeOf(const YType& other) const {
    // There is no recursive climb through the supertypes, so an ancestor missing from the list is
    // not recognized. Because the lists built here start with the type itself, a type also counts
    // as its own subtype.
    for (const YTypePtr& t : getYTypes()) {
        if (t->equals(other)) {
            return true;
        }
    }
    return false;
}

bool YType::isSupertypeOf(const YType& other) const {
    // The mirror of isSubtypeOf: it searches the other type's list for this one, so a new type
    // only has to provide its own getYTypes to work in both directions.
    for (const YTypePtr& t : other.getYTypes()) {
        if (t->equals(*this)) {
            return true;
        }
    }
    return false;
}

// An identity hash made from the address, without the low bits that alignment tends to leave
// equal. It differs between runs, so it must not be stored, and a type that compares by content
// must override it together with equals.
std::int32_t YType::hashCode() const {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(this) >> 4);
}

// ---------------------------------------------------------------------------------------------

std::vector<YTypePtr> YNumberType::getYTypes() const {
    return {self(), YValueType::instance()};
}

// By this list the type is a subtype of itself and the value type only, not of scalars such as
// INTEGER.
std::vector<YTypePtr> YNothingType::getYTypes() const {
    return {self(), YValueType::instance()};
}

namespace {
struct ScalarEntries {
    std::vector<std::shared_ptr<const YScalarType>> all;
    ScalarEntries() {
        using E = YScalarType::Entry;
        // Copies the supertype's complete list at creation, so the supertype has to exist already.
        // INTEGER, for example, gets the number type and the value type behind itself.
        auto make = [&](E entry, TypeWidth width, YTypePtr supertype) {
            auto scalar = std::make_shared<const YScalarType>(entry, width, supertype->getYTypes());
            all.push_back(scalar);
            return scalar;
        };
        YTypePtr value = YValueType::instance();
        YTypePtr number = YNumberType::instance();
        // The order of these calls is fixed by the indexes in the accessors below and by the name
        // table. A new scalar belongs at the end, with its name and accessor added in step.
        make(E::TEXT, TypeWidth::POINTER, value);
        make(E::TRUEFALSE, TypeWidth::WORD, value);
        make(E::INTEGER, TypeWidth::WORD, number);
        make(E::DOUBLE, TypeWidth::DWORD, number);
        make(E::DECIMAL, TypeWidth::POINTER, number);
        // Kept in a variable because DATETIME is built on it, which makes every date-time type a
        // subtype of DATE.
        auto date = make(E::DATE, TypeWidth::POINTER, value);
        make(E::DATETIME, TypeWidth::POINTER, date);
    }
};
const ScalarEntries& scalarEntries() {
    // Built on the first call, so it can be used while other static objects are being initialized.
    // It is not changed afterwards, which keeps the references handed out by the accessors valid.
    static const ScalarEntries entries;
    return entries;
}
}  // namespace

const std::vector<std::shared_ptr<const YScalarType>>& YScalarType::entries() {
    return scalarEntries().all;
}
const std::shared_ptr<const YScalarType>& YScalarType::TEXT() {
    return entries()[0];
}
const std::shared_ptr<const YScalarType>& YScalarType::TRUEFALSE() {
    return entries()[1];
}
const std::shared_ptr<const YScalarType>& YScalarType::INTEGER() {
    return entries()[2];
}
const std::shared_ptr<const YScalarType>& YScalarType::DOUBLE() {
    return entries()[3];
}
const std::shared_ptr<const YScalarType>& YScalarType::DECIMAL() {
    return entries()[4];
}
const std::shared_ptr<const YScalarType>& YScalarType::DATE() {
    return entries()[5];
}
const std::shared_ptr<const YScalarType>& YScalarType::DATETIME() {
    return entries()[6];
}

// The match is exact and case-sensitive: "DATE" is found, "date" ends in the exception.
const std::shared_ptr<const YScalarType>& YScalarType::valueOf(std::string_view name) {
    for (const auto& entry : entries()) {
        if (entry->name() == name) {
            return entry;
        }
    }
    throw SerializationException(
        "com.veltra.data.kernel.typesystem.YScalarType does not contain element with name '" +
        std::string(name) + "'");
}

std::string_view YScalarType::name() const {
    static constexpr std::string_view kNames[] = {"TEXT",    "TRUEFALSE", "INTEGER", "DOUBLE",
                                                  "DECIMAL", "DATE",      "DATETIME"};
    // Indexed by ordinal, so the names must stay in the order of the enumerators.
    return kNames[ordinal()];
}

std::vector<YTypePtr> YScalarType::getYTypes() const {
    std::vector<YTypePtr> out;
    out.reserve(supertypes_.size() + 1);
    // The type itself is not part of the stored supertypes; it is added here on each call.
    out.push_back(self());
    out.insert(out.end(), supertypes_.begin(), supertypes_.end());
    return out;
}

// ---------------------------------------------------------------------------------------------

template <>
std::vector<YTypePtr> YListType::getYTypes() const {
    // No other list type is named as a supertype, so two list types are related only if equals
    // says so. The same holds for group types below.
    return {self(), YValueType::instance()};
}
template <>
std::vector<YTypePtr> YGroupType::getYTypes() const {
    return {self(), YValueType::instance()};
}

// Returns every match in field order, and an empty vector when there is none; it does not throw
// for an unknown field.
std::vector<FieldPtr> YRecordType::getField(
    const std::function<bool(const Identifier&)>& predicate) const {
    std::vector<FieldPtr> out;
    for (const FieldPtr& field : fields()) {
        const Identifier* id = field->identifier();
        // A field may have no identifier. The null test has to come before the predicate, and such
        // fields are never returned.
        if (id && predicate(*id)) {
            out.push_back(field);
        }
    }
    return out;
}

std::vector<YTypePtr> YRecordType::getYTypes() const {
    return {self(), YValueType::instance()};
}

// ---------------------------------------------------------------------------------------------

YTypePtr YTypeVariable::bind(const Bindings& bindings) const {
    // A binding is itself a type variable whose bound carries the replacement: binding T with
    // bound INTEGER turns the variable T into INTEGER. Only the name is compared, and the first
    // match wins if a name occurs twice.
    for (const auto& binding : bindings) {
        if (binding->name() == name_) {
            return binding->bound();
        }
    }
    // Without a binding the variable is not left in place; the exception names just this one
    // variable.
    throw MissingTypeParameterException({std::static_pointer_cast<const YTypeVariable>(self())});
}

std::vector<YTypePtr> YTypeVariable::getYTypes() const {
    return {self(), YValueType::instance()};
}

bool YTypeVariable::equals(const YType& other) const {
    auto* o = dynamic_cast<const YTypeVariable*>(&other);
    return o && o->name_ == name_ && o->bound_->equals(*bound_);
}

// Uses the same two fields as equals, so equal variables have equal hashes.
std::int32_t YTypeVariable::hashCode() const {
    return static_cast<std::int32_t>(31u * hashBits(unifiedHashCode(name_)) +
                                     hashBits(bound_->hashCode()));
}

std::string YTypeVariable::toString() const {
    return "YTypeVariable(name=" + name_ + ", bound=" + bound_->toString() + ")";
}

// Every type parameter needs a binding, otherwise the exception from the variable ends the whole
// call. A function from T to T with T bound to INTEGER becomes one from INTEGER to INTEGER without
// type parameters.
YTypePtr YFunctionType::bind(const Bindings& bindings) const {
    std::vector<std::shared_ptr<const YTypeVariable>> typeParameters;
    for (const auto& parameter : typeParameters_) {
        YTypePtr bound = parameter->bind(bindings);
        // A parameter bound to another variable stays generic under that variable; one bound to
        // any other type is settled and leaves the list.
        if (auto variable = std::dynamic_pointer_cast<const YTypeVariable>(bound)) {
            typeParameters.push_back(std::move(variable));
        }
    }
    std::vector<YTypePtr> parameters;
    parameters.reserve(parameters_.size());
    for (const auto& parameter : parameters_) {
        parameters.push_back(parameter->bind(bindings));
    }
    YTypePtr returnType = returnType_->bind(bindings);
    // A new object is built even if nothing changed, so compare results with equals and not by
    // pointer.
    return std::make_shared<const YFunctionType>(std::move(typeParameters), std::move(returnType),
                                                 std::move(parameters));
}

std::vector<YTypePtr> YFunctionType::getYTypes() const {
    return {self(), YValueType::instance()};
}

// The names of type parameters count: a function from T to T is not equal to the same function
// written with U.
bool YFunctionType::equals(const YType& other) const {
    auto* o = dynamic_cast<const YFunctionType*>(&other);
    return o && listEquals(o->typeParameters_, typeParameters_) &&
           o->returnType_->equals(*returnType_) && listEquals(o->parameters_, parameters_);
}

std::int32_t YFunctionType::hashCode() const {
    // 961 is 31 × 31, so the three parts are weighted by position and swapping the return type
    // with a parameter normally changes the hash.
    return static_cast<std::int32_t>(961u * hashBits(listHash(typeParameters_)) +
                                     31u * hashBits(returnType_->hashCode()) +
                                     hashBits(listHash(parameters_)));
}

std::string YFunctionType::toString() const {
    return "YFunctionType(typeParameters=" + listText(typeParameters_) +
           ", returnType=" + returnType_->toString() + ", parameters=" + listText(parameters_) +
           ")";
}

std::vector<YTypePtr> YAnonymousType::getYTypes() const {
    return {self(), YValueType::instance()};
}

bool YAnonymousType::equals(const YType& other) const {
    auto* o = dynamic_cast<const YAnonymousType*>(&other);
    // The scope may be null, hence sameType instead of a direct call; the hash uses 0 and the text
    // "null" in that case.
    return o && o->type_ == type_ && o->width_ == width_ && sameType(o->scope_, scope_);
}

std::int32_t YAnonymousType::hashCode() const {
    std::uint32_t h = hashBits(type_.hashCode());
    h = 31 * h + static_cast<std::uint32_t>(width_) + 1;
    h = 31 * h + (scope_ ? hashBits(scope_->hashCode()) : 0);
    return static_cast<std::int32_t>(h);
}

std::string YAnonymousType::toString() const {
    return "YAnonymousType(type=" + type_.toString() +
           ", scope=" + (scope_ ? scope_->toString() : "null") +
           ", width=" + std::string(kernel::toString(width_)) + ")";
}

// ---------------------------------------------------------------------------------------------

void ExceptionThrowingYTypeVisitor::visit(const YAnonymousType& t) {
    // The default for a kind is to refuse it. A subclass overrides the kinds it can handle, and a
    // forgotten one shows up as an exception instead of being skipped.
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YFunctionType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YNothingType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YNumberType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YScalarType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YTypeVariable& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YValueType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YCalculatedType& t) {
    // A calculated type is not refused but passed on to its strategy, so a visitor that handles
    // the strategy handles both. The call goes through the base reference to choose among all
    // overloads of the interface, and virtual dispatch still reaches the subclass's override.
    YTypeVisitor& self = *this;
    self.visit(*t.calculationStrategy());
}
void ExceptionThrowingYTypeVisitor::visit(const YCalculationStrategyType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YGroupType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YListType& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const ClassDefinition& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YSymbolTable& t) {
    throw UnexpectedTypeException(t.self());
}
void ExceptionThrowingYTypeVisitor::visit(const YParamRecordType& t) {
    throw UnexpectedTypeException(t.self());
}

// ---------------------------------------------------------------------------------------------

UnexpectedTypeException::UnexpectedTypeException(YTypePtr type)
    : ThrowableKind("Unexpected type: " + (type ? type->toString() : std::string("null"))),
      type_(std::move(type)) {}

MissingTypeParameterException::MissingTypeParameterException(const Bindings& variables)
    : ThrowableKind("No matching type parameter for bindings: " + listText(variables)) {}

UndefinedFieldException::UndefinedFieldException(std::string_view name,
                                                 std::string_view recordTypeName)
    : ThrowableKind("The property named " + std::string(name) + " does not exist on record type " +
                    std::string(recordTypeName)) {}

UndefinedFieldException::UndefinedFieldException(std::string_view name,
                                                 const Identifier& classIdentifier)
    : ThrowableKind("The property named " + std::string(name) + " does not exist on class " +
                    classIdentifier.name() + " in namespace " + classIdentifier.ns()) {}

// For a class that is itself unknown, where no property name can be given.
UndefinedFieldException::UndefinedFieldException(const Identifier& classIdentifier)
    : ThrowableKind("Class " + classIdentifier.name() + " in namespace " + classIdentifier.ns() +
                    " is not defined") {}

}  // namespace orvane::kernel
