#pragma once
// Class and property definitions: the record type of one class of the data model, with its
// inheritance (constant-time ancestry through ordinals) and the slab layout of its instances.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/DataKernel/YType.h"
#include "Orvane/Model/OrderedMap.h"

namespace orvane::kernel {

class ClassDefinition;
class PropertyDefinition;
class Constraint;
class YFunctionHandle;
using ClassPtr = std::shared_ptr<const ClassDefinition>;
using PropertyPtr = std::shared_ptr<const PropertyDefinition>;

enum class ClassModifier { ABSTRACT, CONCRETE, TRAIT };
std::string_view toString(ClassModifier modifier);
ClassModifier classModifierFromName(std::string_view name);

enum class PropertyAccessModifier { READ_WRITE, READ_ONLY, INTERNAL };
std::string_view toString(PropertyAccessModifier modifier);
PropertyAccessModifier accessModifierFromName(std::string_view name);

// Free attributes of a property, among them its alias (the entry "alias"). The read-only form
// shares the map of the mutable set it was made from.
class PropertyAttributes {
  public:
    using Map = OrderedMap<std::string, Value>;
    // NoSuchElementException when there is no alias.
    std::string alias() const;
    const Map& map() const { return *map_; }
    bool isMutable() const { return mutable_; }
    bool operator==(const PropertyAttributes& other) const {
        return mutable_ == other.mutable_ && *map_ == *other.map_;
    }

  protected:
    PropertyAttributes(std::shared_ptr<Map> map, bool isMutable)
        : map_(std::move(map)), mutable_(isMutable) {}
    std::shared_ptr<Map> map_;
    bool mutable_;
};

class ImmutablePropertyAttributes final : public PropertyAttributes {
  public:
    explicit ImmutablePropertyAttributes(std::shared_ptr<Map> map)
        : PropertyAttributes(std::move(map), false) {}
};

class MutableMapPropertyAttributes final : public PropertyAttributes {
  public:
    MutableMapPropertyAttributes(std::shared_ptr<Map> map = std::make_shared<Map>(),
                                 std::optional<std::string> ns = std::nullopt)
        : PropertyAttributes(std::move(map), true), namespace_(std::move(ns)) {}
    void setAlias(std::string alias) { map_->insertOrAssign("alias", Value(std::move(alias))); }
    const std::optional<std::string>& ns() const { return namespace_; }
    void setNamespace(std::optional<std::string> ns) { namespace_ = std::move(ns); }
    bool isList() const { return isList_; }
    void asList() { isList_ = true; }
    std::shared_ptr<const ImmutablePropertyAttributes> toPropertyAttribute() const {
        return std::make_shared<const ImmutablePropertyAttributes>(map_);
    }

  private:
    std::optional<std::string> namespace_;
    bool isList_ = false;
};

class PropertyDefinition final : public FieldDefinition {
  public:
    static constexpr std::int32_t DEFAULT_OFFSET = -1;

    // `declaredOn` defaults to `definedOn`; `attributes` to a read-only set whose alias is the
    // identifier's name.
    PropertyDefinition(const ClassPtr& definedOn, Identifier identifier, YTypePtr type,
                       PropertyAccessModifier accessModifier, std::int32_t offset = DEFAULT_OFFSET,
                       std::shared_ptr<const Constraint> constraint = nullptr,
                       std::shared_ptr<const YFunctionHandle> expression = nullptr,
                       const ClassPtr& declaredOn = nullptr,
                       std::shared_ptr<const PropertyAttributes> attributes = nullptr);

    // The defining class; the definition holds it weakly, as the class holds its properties.
    ClassPtr definedOn() const;
    std::int32_t definedOnOrdinal() const { return definedOnOrdinal_; }
    const Identifier* identifier() const override { return &identifier_; }
    const Identifier& id() const { return identifier_; }
    const std::string& name() const override { return identifier_.name(); }
    const std::string& ns() const { return identifier_.ns(); }
    const YTypePtr& type() const override { return type_; }
    PropertyAccessModifier accessModifier() const { return accessModifier_; }
    std::int32_t offset() const { return offset_; }
    const std::shared_ptr<const Constraint>& constraint() const { return constraint_; }
    const std::shared_ptr<const YFunctionHandle>& expression() const { return expression_; }
    const std::shared_ptr<const PropertyAttributes>& attributes() const { return attributes_; }

    bool equals(const FieldDefinition& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::weak_ptr<const ClassDefinition> definedOn_;
    std::int32_t definedOnOrdinal_;
    std::string definedOnName_;
    std::string definedOnNamespace_;
    Identifier identifier_;
    YTypePtr type_;
    PropertyAccessModifier accessModifier_;
    std::int32_t offset_;
    std::shared_ptr<const Constraint> constraint_;
    std::shared_ptr<const YFunctionHandle> expression_;
    std::int32_t declaredOnOrdinal_;
    std::shared_ptr<const PropertyAttributes> attributes_;
};

// The local offset table of one class, indexed by a property's offset.
struct PropertyOffset {
    std::vector<std::int32_t> pointerOffsets;
    std::vector<std::int32_t> dwordOffsets;
    std::vector<std::int32_t> wordOffsets;
};

class ClassDefinition final : public YRecordType {
  public:
    const Identifier& identifier() const override { return identifier_; }
    ClassModifier modifier() const { return modifier_; }
    const std::string& name() const override { return identifier_.name(); }
    const std::string& ns() const { return identifier_.ns(); }
    std::int32_t ordinal() const { return ordinal_; }
    std::int32_t wordCount() const { return wordCount_; }
    std::int32_t dWordCount() const { return dWordCount_; }
    std::int32_t pointerCount() const { return pointerCount_; }
    std::int32_t declaredWordCount() const { return declaredWordCount_; }
    std::int32_t declaredDWordCount() const { return declaredDWordCount_; }
    std::int32_t declaredPointerCount() const { return declaredPointerCount_; }
    const std::vector<std::int32_t>& wordMap() const { return wordMap_; }
    const std::vector<std::int32_t>& dWordMap() const { return dWordMap_; }
    const std::vector<std::int32_t>& pointerMap() const { return pointerMap_; }
    // The ancestors, nearest first (the class itself is not listed).
    const std::vector<ClassPtr>& ancestors() const { return ancestors_; }
    const OrderedMap<std::string, PropertyPtr>& allProperties() const { return allProperties_; }
    const std::vector<PropertyPtr>& declaredProperties() const { return declaredProperties_; }

    std::vector<FieldPtr> fields() const override;
    using YRecordType::getField;
    // NoSuchElementException for a name the class does not have.
    FieldPtr getField(std::string_view name) const override;
    PropertyPtr property(std::string_view name) const;
    std::vector<YTypePtr> getYTypes() const override;
    bool isAncestorOf(const YRecordType* other) const override;
    // A new empty page over a slab sized by the class's counts; UnsupportedOperationException
    // for an abstract class or a trait.
    std::shared_ptr<MutableDataProvider> newInstance() const override;
    void accept(YTypeVisitor& visitor) const override { visitor.visit(*this); }

    // Inheritance steps up to `other`, -1 when it is not an ancestor.
    std::int32_t distanceTo(const ClassDefinition& other) const {
        auto o = static_cast<std::size_t>(other.ordinal_);
        return o < ancestryArray_.size() ? ancestryArray_[o] : -1;
    }
    bool usesInheritance() const { return true; }
    // The property's slot in this class's slab, in the region of its width.
    std::int32_t offsetTo(const PropertyDefinition& property) const;

    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override { return ordinal_; }
    std::string toString() const override;

    ClassDefinition(Identifier identifier, ClassModifier modifier, std::int32_t ordinal)
        : identifier_(std::move(identifier)), modifier_(modifier), ordinal_(ordinal) {}

  private:
    friend class ClassModelBuilder;

    Identifier identifier_;
    ClassModifier modifier_;
    std::int32_t ordinal_;
    std::vector<std::int32_t> wordMap_, dWordMap_, pointerMap_;
    std::vector<ClassPtr> ancestors_;
    std::vector<std::int8_t> ancestryArray_;
    std::vector<PropertyOffset> offsetsArray_;
    std::vector<PropertyPtr> declaredProperties_;
    OrderedMap<std::string, PropertyPtr> allProperties_;
    std::int32_t wordCount_ = 0, dWordCount_ = 0, pointerCount_ = 0;
    std::int32_t declaredWordCount_ = 0, declaredDWordCount_ = 0, declaredPointerCount_ = 0;
};

// Builds the class definitions of one model: classes are declared (a parent before its
// children), properties added, then build() fixes ancestry, layouts and property tables.
// Declared classes may already serve as property types before build().
class ClassModelBuilder {
  public:
    struct PropertySpec {
        std::string name;
        YTypePtr type;
        PropertyAccessModifier accessModifier = PropertyAccessModifier::READ_WRITE;
        std::shared_ptr<const Constraint> constraint = nullptr;
    };

    ClassPtr declareClass(std::string ns, std::string name, ClassModifier modifier,
                          const ClassPtr& parent = nullptr,
                          Identifier::Format format = Identifier::Format::CAMEL_CASE);
    void addProperty(const ClassPtr& owner, PropertySpec spec);
    // IllegalStateException when called twice.
    std::vector<ClassPtr> build();

  private:
    struct Entry {
        std::shared_ptr<ClassDefinition> definition;
        std::int32_t parent = -1;
        std::vector<PropertySpec> properties;
    };
    Entry& entryOf(const ClassPtr& owner);

    std::vector<Entry> entries_;
    bool built_ = false;
};

}  // namespace orvane::kernel
