/*
 * Holds the records that a data model is made of, from DataModel through ClassDefinitionResolver
 * and PropertyDescriptor down to the property type descriptors. Classes are referred to by
 * namespace and name, so a descriptor can exist before its class does; getYType resolves those
 * names once the class map is filled. Each record lists its fields in a static describe() or
 * serde() table, and DescribedDescriptor derives hash and text from that table. Assigning fields
 * checks nothing: the checks sit in validate(), and resolution reports missing classes.
 */
#pragma once
// The data-model builder's input format: data models, class definition resolvers, property,
// expression and constraint descriptors, and the property type descriptors that turn into types
// against a map of class definitions. These records are descriptions only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/AutoPopulate.h"
#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/Constraints.h"
#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/DataKernel/ValueReference.h"
#include "Orvane/DataKernel/YType.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Record.h"

namespace orvane::kernel {

using ClassMap = std::map<std::string, ClassPtr, std::less<>>;
// Forms a class map key from (namespace, name).
using KeyFunction = std::function<std::string(const std::string& ns, const std::string& name)>;

// Lets == work on constraints through equals(). It is inline because a function defined in a
// header would otherwise be defined again in every source file that includes it.
inline bool operator==(const Constraint& a, const Constraint& b) {
    return a.equals(b);
}

// Base of the descriptors that PropertyDescriptor and the nesting descriptors hold by reference.
// Concrete kinds derive through DescribedDescriptor, which supplies everything but getYType and
// the comparison of their own fields.
class PropertyTypeDescriptor {
  public:
    static constexpr std::string_view kScopeName = "PropertyTypeDescriptor";
    virtual ~PropertyTypeDescriptor() = default;
    // The type described, against the class map; UndefinedFieldException for a missing class.
    virtual YTypePtr getYType(const ClassMap& classMap, const KeyFunction& keyOf) const = 0;
    // Accepts everything by default, and none of the descriptors below overrides it.
    virtual void validate() const {}
    // Must agree with hashCode(): descriptors that are equal have to return the same hash.
    virtual bool equals(const PropertyTypeDescriptor& other) const = 0;
    virtual std::int32_t hashCode() const = 0;
    virtual std::string toString() const = 0;
    virtual std::string_view serialName() const = 0;
};
// Comparing through the base dispatches to equals(), which then compares as the concrete kind.
inline bool operator==(const PropertyTypeDescriptor& a, const PropertyTypeDescriptor& b) {
    return a.equals(b);
}
using PropertyTypeDescriptorRef = Ref<PropertyTypeDescriptor>;

// Equality, hash and text form of a descriptor from its describe() table.
template <class D>
class DescribedDescriptor : public PropertyTypeDescriptor {
  public:
    // The cast yields null for a different kind, so a list and a group descriptor with the same
    // type and namespace are not equal.
    bool equals(const PropertyTypeDescriptor& other) const override {
        auto* o = dynamic_cast<const D*>(&other);
        // Both sides are typed as D so that D's own operator== is chosen. A D without one would
        // fall back to the base operator, which calls equals() again without end.
        return o && static_cast<const D&>(*this) == *o;
    }
    // The hash follows the describe() table while equality follows operator==, so a field added to
    // a descriptor belongs in both.
    std::int32_t hashCode() const override { return rec::hashCode(static_cast<const D&>(*this)); }
    std::string toString() const override { return rec::toString(static_cast<const D&>(*this)); }
    // Taken from the first string of the table, the qualified name, not the short one.
    std::string_view serialName() const override { return D::describe().serialName; }
};

// Expands to two arguments, the qualified name and the short one: for ModelIdentifier, a string
// ending in ".models.ModelIdentifier" and then "ModelIdentifier". The names come from the macro
// argument, so renaming it changes the serial name too. It is undefined at the end of the header
// to keep it from leaking into including files.
#define ORVANE_DESCRIPTOR_NAME(Name) \
    "com.veltra.data.kernel.typesystem.builders.models." #Name, #Name

// The class found under keyOf(ns, name); UndefinedFieldException when the map lacks it.
ClassPtr lookUpClass(const ClassMap& classMap, const KeyFunction& keyOf, const std::string& ns,
                     const std::string& name);

// A property whose value is a single object of the named class. The struct passes itself to its
// base as template argument so that the base can reach its table and operator==.
struct RecordPropertyTypeDescriptor final : DescribedDescriptor<RecordPropertyTypeDescriptor> {
    std::string type;
    std::string ns;
    // Declared explicitly because the constructor below would otherwise suppress it.
    RecordPropertyTypeDescriptor() = default;
    // Takes the type first and the namespace second, the reverse of keyOf. Both are strings, so
    // swapped arguments compile and then fail at lookup.
    RecordPropertyTypeDescriptor(std::string type, std::string ns)
        : type(std::move(type)), ns(std::move(ns)) {}
    YTypePtr getYType(const ClassMap& classMap, const KeyFunction& keyOf) const override;
    bool operator==(const RecordPropertyTypeDescriptor& o) const {
        return type == o.type && ns == o.ns;
    }
    // The member is called ns because namespace is a reserved word in C++; the table maps it to
    // the serial name "namespace".
    static constexpr auto describe() {
        using namespace rec;
        return record<RecordPropertyTypeDescriptor>(
            ORVANE_DESCRIPTOR_NAME(RecordPropertyTypeDescriptor),
            field("type", &RecordPropertyTypeDescriptor::type, Required),
            field("namespace", &RecordPropertyTypeDescriptor::ns, Required));
    }
};

// A list whose elements are objects of one class; V2ListPropertyTypeDescriptor covers other
// elements. Its virtual functions keep it from being an aggregate, so it is default constructed
// and its fields are then assigned.
struct ListPropertyTypeDescriptor final : DescribedDescriptor<ListPropertyTypeDescriptor> {
    std::string type;
    std::string ns;
    YTypePtr getYType(const ClassMap& classMap, const KeyFunction& keyOf) const override;
    bool operator==(const ListPropertyTypeDescriptor& o) const {
        return type == o.type && ns == o.ns;
    }
    static constexpr auto describe() {
        using namespace rec;
        return record<ListPropertyTypeDescriptor>(
            ORVANE_DESCRIPTOR_NAME(ListPropertyTypeDescriptor),
            field("type", &ListPropertyTypeDescriptor::type, Required),
            field("namespace", &ListPropertyTypeDescriptor::ns, Required));
    }
};

// Has the fields of the list descriptor but resolves to a YGroupType over the class.
struct GroupPropertyTypeDescriptor final : DescribedDescriptor<GroupPropertyTypeDescriptor> {
    std::string type;
    std::string ns;
    YTypePtr getYType(const ClassMap& classMap, const KeyFunction& keyOf) const override;
    bool operator==(const GroupPropertyTypeDescriptor& o) const {
        return type == o.type && ns == o.ns;
    }
    static constexpr auto describe() {
        using namespace rec;
        return record<GroupPropertyTypeDescriptor>(
            ORVANE_DESCRIPTOR_NAME(GroupPropertyTypeDescriptor),
            field("type", &GroupPropertyTypeDescriptor::type, Required),
            field("namespace", &GroupPropertyTypeDescriptor::ns, Required));
    }
};

// A list of whatever the nested descriptor describes, such as scalars, references or further
// lists.
struct V2ListPropertyTypeDescriptor final : DescribedDescriptor<V2ListPropertyTypeDescriptor> {
    // Must be set before getYType runs, which rejects null. It carries its own namespace where it
    // needs one, so this struct has none.
    PropertyTypeDescriptorRef type;
    YTypePtr getYType(const ClassMap& classMap, const KeyFunction& keyOf) const override;
    // Compares the nested descriptors, which goes down level by level for lists of lists.
    bool operator==(const V2ListPropertyTypeDescriptor& o) const { return type == o.type; }
    static constexpr auto describe() {
        using namespace rec;
        return record<V2ListPropertyTypeDescriptor>(
            ORVANE_DESCRIPTOR_NAME(V2ListPropertyTypeDescriptor),
            field("type", &V2ListPropertyTypeDescriptor::type, Required));
    }
};

// Carries a finished type instead of a class name.
struct ScalarPropertyTypeDescriptor final : DescribedDescriptor<ScalarPropertyTypeDescriptor> {
    TypeRef type;
    // The parameters are unnamed because nothing is looked up: this kind resolves even against an
    // empty class map.
    YTypePtr getYType(const ClassMap&, const KeyFunction&) const override { return type.shared(); }
    bool operator==(const ScalarPropertyTypeDescriptor& o) const { return type == o.type; }
    static constexpr auto describe() {
        using namespace rec;
        return record<ScalarPropertyTypeDescriptor>(
            ORVANE_DESCRIPTOR_NAME(ScalarPropertyTypeDescriptor),
            field("type", &ScalarPropertyTypeDescriptor::type, Required));
    }
};

// Describes a property that points at another one: name is the target property and definedOn the
// class that has it. Resolution yields a calculated type, not the bare value type.
struct ReferenceTypeDescriptor final : DescribedDescriptor<ReferenceTypeDescriptor> {
    std::string name;
    std::string definedOn;
    // States the value type separately; it is not derived from the class found under definedOn.
    PropertyTypeDescriptorRef type;
    // The namespace of definedOn only. The value type may live in another one.
    std::string ns;
    YTypePtr getYType(const ClassMap& classMap, const KeyFunction& keyOf) const override;
    // Field by field: a defaulted comparison would compare the base and recurse.
    bool operator==(const ReferenceTypeDescriptor& o) const {
        return name == o.name && definedOn == o.definedOn && type == o.type && ns == o.ns;
    }
    static constexpr auto describe() {
        using namespace rec;
        return record<ReferenceTypeDescriptor>(
            ORVANE_DESCRIPTOR_NAME(ReferenceTypeDescriptor),
            field("name", &ReferenceTypeDescriptor::name, Required),
            field("definedOn", &ReferenceTypeDescriptor::definedOn, Required),
            field("type", &ReferenceTypeDescriptor::type, Required),
            field("namespace", &ReferenceTypeDescriptor::ns, Required));
    }
};

// Describes a property filled from a data page. Its parameters name what is passed along, and
// paramsType names the class that describes them.
struct AutoPopulateTypeDescriptor final : DescribedDescriptor<AutoPopulateTypeDescriptor> {
    std::string name;
    std::string dataPageName;
    // Used together with propertyNamespace, and only when valueType is unset, although the table
    // requires both in either case.
    std::string propertyType;
    std::string paramsType;
    // Maps each parameter name to the reference that supplies it. References to the property
    // itself are rewrapped during resolution unless the load strategy is the default one.
    OrderedMap<std::string, Ref<ValueReference>> params;
    std::string propertyNamespace;
    // Locates paramsType, and also stands in for the property's own namespace when ns is unset.
    std::string paramsNamespace;
    // Allows value types that a class name cannot express, such as a list.
    std::optional<PropertyTypeDescriptorRef> valueType;
    // Unset resolves like LoadStrategy::Default, yet the two do not compare equal as descriptors.
    std::optional<LoadStrategy> loadStrategy;
    // The namespace of the property itself. With ns unset, paramsNamespace "A" and name "p", the
    // property key is keyOf("A", "p").
    std::optional<std::string> ns;
    YTypePtr getYType(const ClassMap& classMap, const KeyFunction& keyOf) const override;
    // Covers all ten fields of the table. Optional fields match when both are unset or both hold
    // equal values.
    bool operator==(const AutoPopulateTypeDescriptor& o) const {
        return name == o.name && dataPageName == o.dataPageName && propertyType == o.propertyType &&
               paramsType == o.paramsType && params == o.params &&
               propertyNamespace == o.propertyNamespace && paramsNamespace == o.paramsNamespace &&
               valueType == o.valueType && loadStrategy == o.loadStrategy && ns == o.ns;
    }
    static constexpr auto describe() {
        using namespace rec;
        using D = AutoPopulateTypeDescriptor;
        return record<D>(
            ORVANE_DESCRIPTOR_NAME(AutoPopulateTypeDescriptor), field("name", &D::name, Required),
            field("dataPageName", &D::dataPageName, Required),
            field("propertyType", &D::propertyType, Required),
            field("paramsType", &D::paramsType, Required), field("params", &D::params, Required),
            field("propertyNamespace", &D::propertyNamespace, Required),
            field("paramsNamespace", &D::paramsNamespace, Required),
            field("valueType", &D::valueType), field("loadStrategy", &D::loadStrategy),
            field("namespace", &D::ns));
    }
};

// ---------------------------------------------------------------------------------------------

struct PropertyDescriptor {
    std::string name;
    // The table marks this field Required even though it has a default, so the default serves
    // descriptors built in code.
    PropertyAccessModifier accessModifier = PropertyAccessModifier::READ_WRITE;
    std::string ns;
    PropertyTypeDescriptorRef type;
    OrderedMap<std::string, Value> attributes;
    // Defaulting is fine here, unlike in the type descriptors, because there is no base whose
    // operator== could be drawn in.
    bool operator==(const PropertyDescriptor&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        using D = PropertyDescriptor;
        return record<D>(ORVANE_DESCRIPTOR_NAME(PropertyDescriptor),
                         field("name", &D::name, Required),
                         field("accessModifier", &D::accessModifier, Required),
                         field("namespace", &D::ns, Required), field("type", &D::type, Required),
                         field("attributes", &D::attributes));
    }
};

// Equal by name, type, namespace and property namespace only.
struct ExpressionPropertyDescriptor {
    std::string name;
    // May be null: hashCode() and toString() both handle that case.
    Ref<YFunctionType> type;
    std::string ns = "GLOBAL";
    // Neither this nor expressionRuleType takes part in equality, so two descriptors that differ
    // only here are duplicates to a set that goes by equality. They still print differently.
    std::optional<std::string> expressionName;
    std::optional<std::string> expressionRuleType;
    std::string propertyNamespace = "GLOBAL";
    // Change this together with hashCode(), which covers the same four fields.
    bool operator==(const ExpressionPropertyDescriptor& o) const {
        return name == o.name && type == o.type && ns == o.ns &&
               propertyNamespace == o.propertyNamespace;
    }
    std::int32_t hashCode() const;
    std::string toString() const;
    // The table is called serde() instead of describe() in the records that write their own
    // toString(): this one, ModelVersion and DataModel.
    static constexpr auto serde() {
        using namespace rec;
        using D = ExpressionPropertyDescriptor;
        return record<D>(ORVANE_DESCRIPTOR_NAME(ExpressionPropertyDescriptor),
                         field("name", &D::name, Required), field("type", &D::type, Required),
                         field("namespace", &D::ns), field("expressionName", &D::expressionName),
                         field("expressionRuleType", &D::expressionRuleType),
                         field("propertyNamespace", &D::propertyNamespace));
    }
};

// Groups several constraints under one name, type and namespace. A DataModel keeps such groups by
// identifier, a class definition keeps them for its properties.
struct ConstraintDescriptor {
    OrderedSet<Ref<Constraint>> constraints;
    std::string name;
    TypeRef type;
    std::string ns;
    bool operator==(const ConstraintDescriptor&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        using D = ConstraintDescriptor;
        return record<D>(ORVANE_DESCRIPTOR_NAME(ConstraintDescriptor),
                         field("constraints", &D::constraints, Required),
                         field("name", &D::name, Required), field("type", &D::type, Required),
                         field("namespace", &D::ns, Required));
    }
};

// The description of one class inside a DataModel: parents, traits, properties, constraints and
// expressions, all by name or value and without a pointer to a built class.
struct ClassDefinitionResolver {
    std::string name;
    // May be empty, yet the table marks it Required, unlike directedParents.
    std::optional<std::string> directedParent;
    OrderedMap<std::string, PropertyDescriptor> propertyDefs;
    // A definition that sets no modifier describes an abstract class.
    ClassModifier modifier = ClassModifier::ABSTRACT;
    bool usesPatternInheritance = false;
    // Plain names without a namespace; traitsWithNamespace holds full identifiers instead.
    std::vector<std::string> traits;
    OrderedSet<ConstraintDescriptor> propertyConstraints;
    OrderedSet<ExpressionPropertyDescriptor> expressions;
    std::string ns = "GLOBAL";
    // Parents as full identifiers, next to the single plain name in directedParent.
    std::vector<Identifier> directedParents;
    std::vector<Identifier> traitsWithNamespace;
    OrderedMap<std::string, Value> attributes;
    Identifier::Format identifierFormat = Identifier::Format::CAMEL_CASE;
    bool operator==(const ClassDefinitionResolver&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        using D = ClassDefinitionResolver;
        // Spells out the same two strings that ORVANE_DESCRIPTOR_NAME would produce.
        return record<D>(
            "com.veltra.data.kernel.typesystem.builders.models.ClassDefinitionResolver",
            "ClassDefinitionResolver", field("name", &D::name, Required),
            field("directedParent", &D::directedParent, Required),
            field("propertyDefs", &D::propertyDefs, Required), field("modifier", &D::modifier),
            field("usesPatternInheritance", &D::usesPatternInheritance),
            field("traits", &D::traits), field("propertyConstraints", &D::propertyConstraints),
            field("expressions", &D::expressions), field("namespace", &D::ns),
            field("directedParents", &D::directedParents),
            field("traitsWithNamespace", &D::traitsWithNamespace),
            field("attributes", &D::attributes), field("identifierFormat", &D::identifierFormat));
    }
};

// Each part zero or greater (IllegalStateException naming the first negative part).
struct ModelVersion {
    // The parts are signed, so a negative number can be stored and is found only when validate()
    // runs.
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    void validate() const;
    bool operator==(const ModelVersion&) const = default;
    std::string toString() const;
    static constexpr auto serde() {
        using namespace rec;
        using D = ModelVersion;
        return record<D>("com.veltra.data.kernel.typesystem.builders.models.ModelVersion",
                         "ModelVersion", field("major", &D::major, Required),
                         field("minor", &D::minor, Required), field("patch", &D::patch, Required));
    }
    // Covers the same three parts as the defaulted operator==, so equal versions hash alike.
    std::int32_t hashCode() const;
};

// Names a model without its version, so a requirement is met by whichever version of that model is
// given.
struct ModelIdentifier {
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.builders.models.ModelIdentifier";
    // Stays the first member: ModelDescriptors.cpp builds identifiers as {ns, name}, and since
    // both are strings, reordering them would compile but match nothing.
    std::string ns;
    std::string name;
    bool operator==(const ModelIdentifier&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        using D = ModelIdentifier;
        return record<D>(ORVANE_DESCRIPTOR_NAME(ModelIdentifier),
                         field("namespace", &D::ns, Required), field("name", &D::name, Required));
    }
};

// A named, versioned description of classes. Equal only to itself; `compareTo` orders required
// models first but is not a strict weak ordering: sort with `sortByRequirements`.
struct DataModel {
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.builders.models.DataModel";
    std::string name;
    ModelVersion version;
    std::string ns;
    // Ends in an underscore because requires is a keyword since C++20; the serial name has none.
    // Both compareTo and sortByRequirements read it.
    std::vector<ModelIdentifier> requires_;
    Identifier::Format identifierFormat = Identifier::Format::CAMEL_CASE;
    // toString() lists the class names in this order.
    std::vector<ClassDefinitionResolver> classDefinitions;
    OrderedMap<Identifier, OrderedSet<ConstraintDescriptor>> constraintDefinitionsByID;
    OrderedMap<Identifier, OrderedSet<ExpressionPropertyDescriptor>> expressionsByID;
    // Evaluated anew for each model constructed without a value, and used by compareTo as the last
    // tie-breaker. Since the default moves with the clock, a value left out of the serial form
    // could not be restored, and the table marks the field Always.
    YDateTime createdOn = YDateTime::now();

    // IllegalArgumentException for a blank namespace, IllegalStateException for a negative
    // version part.
    void validate() const;
    // Returns -1, 0 or 1. Zero does not mean equal: it also covers different versions of one
    // model.
    std::int32_t compareTo(const DataModel& other) const;
    std::string toString() const;
    static constexpr auto serde() {
        using namespace rec;
        using D = DataModel;
        return record<D>(kSerialName, "DataModel", field("name", &D::name, Required),
                         field("version", &D::version, Required),
                         field("namespace", &D::ns, Required), field("requires", &D::requires_),
                         field("identifierFormat", &D::identifierFormat),
                         field("classDefinitions", &D::classDefinitions),
                         field("constraintDefinitionsByID", &D::constraintDefinitionsByID),
                         field("expressionsByID", &D::expressionsByID),
                         field("createdOn", &D::createdOn, Always));
    }
};

// The models in an order where every model comes after the models it requires (among those
// given); models unrelated by requirements keep their given order. A cycle of requirements keeps
// the given order for the models on it.
std::vector<const DataModel*> sortByRequirements(const std::vector<const DataModel*>& models);

#undef ORVANE_DESCRIPTOR_NAME

}  // namespace orvane::kernel
