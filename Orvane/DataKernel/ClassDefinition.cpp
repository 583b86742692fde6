#include "Orvane/DataKernel/ClassDefinition.h"

#include "Orvane/DataKernel/EnumNames.h"

#include "Orvane/DataKernel/Constraints.h"
#include "Orvane/DataKernel/Handles.h"
#include "Orvane/DataKernel/SlabPage.h"
#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane::kernel {

namespace {
constexpr std::string_view kModifierNames[] = {"ABSTRACT", "CONCRETE", "TRAIT"};
constexpr std::string_view kAccessNames[] = {"READ_WRITE", "READ_ONLY", "INTERNAL"};
}  // namespace

std::string_view toString(ClassModifier modifier) {
    return enumName(modifier, kModifierNames);
}
ClassModifier classModifierFromName(std::string_view name) {
    return enumFromName<ClassModifier>(
        name, kModifierNames, "com.veltra.data.kernel.typesystem.builders.models.ClassModifier");
}
std::string_view toString(PropertyAccessModifier modifier) {
    return enumName(modifier, kAccessNames);
}
PropertyAccessModifier accessModifierFromName(std::string_view name) {
    return enumFromName<PropertyAccessModifier>(
        name, kAccessNames,
        "com.veltra.data.kernel.typesystem.records.classes.PropertyAccessModifier");
}

std::string PropertyAttributes::alias() const {
    const Value* alias = map_->get("alias");
    if (!alias || alias->isAbsent()) {
        throw NoSuchElementException("Key alias is missing in the map.");
    }
    return alias->toString();
}

// ---------------------------------------------------------------------------------------------

PropertyDefinition::PropertyDefinition(const ClassPtr& definedOn, Identifier identifier,
                                       YTypePtr type, PropertyAccessModifier accessModifier,
                                       std::int32_t offset,
                                       std::shared_ptr<const Constraint> constraint,
                                       std::shared_ptr<const YFunctionHandle> expression,
                                       const ClassPtr& declaredOn,
                                       std::shared_ptr<const PropertyAttributes> attributes)
    : definedOn_(requireNotNull(definedOn)),
      definedOnOrdinal_(definedOn->ordinal()),
      definedOnName_(definedOn->name()),
      definedOnNamespace_(definedOn->ns()),
      identifier_(std::move(identifier)),
      type_(requireNotNull(std::move(type))),
      accessModifier_(accessModifier),
      offset_(offset),
      constraint_(std::move(constraint)),
      expression_(std::move(expression)),
      declaredOnOrdinal_(declaredOn ? declaredOn->ordinal() : definedOn->ordinal()),
      attributes_(std::move(attributes)) {
    if (!attributes_) {
        MutableMapPropertyAttributes defaults;
        defaults.setAlias(identifier_.name());
        attributes_ = defaults.toPropertyAttribute();
    }
}

ClassPtr PropertyDefinition::definedOn() const {
    ClassPtr cls = definedOn_.lock();
    if (!cls) {
        throw IllegalStateException("The class " + definedOnName_ + " of property " + name() +
                                    " no longer exists");
    }
    return cls;
}

bool PropertyDefinition::equals(const FieldDefinition& other) const {
    if (this == &other) {
        return true;
    }
    auto* o = dynamic_cast<const PropertyDefinition*>(&other);
    return o && o->definedOnOrdinal_ == definedOnOrdinal_ && o->identifier_ == identifier_ &&
           o->type_->equals(*type_) && o->accessModifier_ == accessModifier_ &&
           o->offset_ == offset_ &&
           (o->constraint_ == constraint_ ||
            (o->constraint_ && constraint_ && o->constraint_->equals(*constraint_))) &&
           (o->expression_ == expression_ ||
            (o->expression_ && expression_ && o->expression_->equals(*expression_))) &&
           o->declaredOnOrdinal_ == declaredOnOrdinal_ && *o->attributes_ == *attributes_;
}

std::int32_t PropertyDefinition::hashCode() const {
    std::uint32_t h = hashBits(definedOnOrdinal_);
    h = 31 * h + hashBits(identifier_.hashCode());
    h = 31 * h + hashBits(type_->hashCode());
    h = 31 * h + static_cast<std::uint32_t>(accessModifier_) + 1;
    h = 31 * h + hashBits(offset_);
    h = 31 * h + (constraint_ ? hashBits(constraint_->hashCode()) : 0);
    h = 31 * h + (expression_ ? hashBits(expression_->hashCode()) : 0);
    h = 31 * h + hashBits(declaredOnOrdinal_);
    std::uint32_t attributes = 0;
    for (const auto& [k, v] : attributes_->map()) {
        attributes += hashBits(unifiedHashCode(k) ^ v.hashCode());
    }
    h = 31 * h + attributes;
    return static_cast<std::int32_t>(h);
}

std::string PropertyDefinition::toString() const {
    return "Rule-Obj-Property(name='" + name() + "', alias='" + attributes_->alias() +
           "', namespace='" + ns() + "', type=" + type_->toString() +
           ", offset=" + std::to_string(offset_) + ", definedOn=" + definedOnName_ +
           " in namespace " + definedOnNamespace_ + ")";
}

// ---------------------------------------------------------------------------------------------

std::vector<FieldPtr> ClassDefinition::fields() const {
    std::vector<FieldPtr> out;
    out.reserve(allProperties_.size());
    for (const auto& [name, property] : allProperties_) {
        out.push_back(property);
    }
    return out;
}

FieldPtr ClassDefinition::getField(std::string_view name) const {
    return property(name);
}

PropertyPtr ClassDefinition::property(std::string_view name) const {
    const PropertyPtr* found = allProperties_.get(name);
    if (!found) {
        throw NoSuchElementException("Key " + std::string(name) + " is missing in the map.");
    }
    return *found;
}

std::vector<YTypePtr> ClassDefinition::getYTypes() const {
    std::vector<YTypePtr> out;
    out.reserve(ancestors_.size() + 2);
    out.push_back(self());
    out.insert(out.end(), ancestors_.begin(), ancestors_.end());
    out.push_back(YValueType::instance());
    return out;
}

bool ClassDefinition::isAncestorOf(const YRecordType* other) const {
    auto* cls = dynamic_cast<const ClassDefinition*>(other);
    return cls && cls->distanceTo(*this) != -1;
}

std::shared_ptr<MutableDataProvider> ClassDefinition::newInstance() const {
    if (modifier_ != ClassModifier::CONCRETE) {
        throw UnsupportedOperationException(
            std::string("Cannot instantiate ") +
            (modifier_ == ClassModifier::ABSTRACT ? "abstract class" : "trait") + ": " + name());
    }
    return std::make_shared<MutableSlabPage>(
        std::dynamic_pointer_cast<const ClassDefinition>(self()),
        std::make_shared<Slab>(wordCount_, dWordCount_, pointerCount_));
}

std::int32_t ClassDefinition::offsetTo(const PropertyDefinition& property) const {
    auto o = static_cast<std::size_t>(property.definedOnOrdinal());
    std::int32_t d = o < ancestryArray_.size() ? ancestryArray_[o] : -1;
    if (d == -1) {
        throw IllegalArgumentException(
            "Illegal attempt to access property not in type hierarchy. Class: " + name() +
            " does not have class " + property.definedOn()->name() +
            " as an ancestor. Property name=" + property.name());
    }
    const PropertyOffset& table = offsetsArray_[static_cast<std::size_t>(d)];
    const std::vector<std::int32_t>* local;
    std::int32_t base;
    switch (property.type()->width()) {
        case TypeWidth::WORD:
            local = &table.wordOffsets;
            base = wordMap_[static_cast<std::size_t>(d)];
            break;
        case TypeWidth::DWORD:
            local = &table.dwordOffsets;
            base = dWordMap_[static_cast<std::size_t>(d)];
            break;
        default:
            local = &table.pointerOffsets;
            base = pointerMap_[static_cast<std::size_t>(d)];
            break;
    }
    std::int32_t offset = property.offset();
    if (offset < 0 || static_cast<std::size_t>(offset) >= local->size()) {
        throw IndexOutOfBoundsException("Index " + std::to_string(offset) +
                                        " out of bounds for length " +
                                        std::to_string(local->size()));
    }
    return base + (*local)[static_cast<std::size_t>(offset)];
}

bool ClassDefinition::equals(const YType& other) const {
    auto* o = dynamic_cast<const ClassDefinition*>(&other);
    return o && o->ordinal_ == ordinal_;
}

std::string ClassDefinition::toString() const {
    return "Rule-Obj-Class(ordinal=" + std::to_string(ordinal_) + ", name='" + name() +
           "', namespace='" + ns() + "', modifier='" + std::string(kernel::toString(modifier_)) +
           "')";
}

// ---------------------------------------------------------------------------------------------

ClassPtr ClassModelBuilder::declareClass(std::string ns, std::string name, ClassModifier modifier,
                                         const ClassPtr& parent, Identifier::Format format) {
    check(!built_);
    Entry entry;
    if (parent) {
        entry.parent = static_cast<std::int32_t>(&entryOf(parent) - entries_.data());
    }
    entry.definition =
        std::make_shared<ClassDefinition>(Identifier(std::move(ns), std::move(name), format),
                                          modifier, static_cast<std::int32_t>(entries_.size()));
    entries_.push_back(std::move(entry));
    return entries_.back().definition;
}

ClassModelBuilder::Entry& ClassModelBuilder::entryOf(const ClassPtr& owner) {
    for (Entry& entry : entries_) {
        if (entry.definition == owner) {
            return entry;
        }
    }
    throw IllegalArgumentException("Class " + owner->name() +
                                   " was not declared with this builder");
}

void ClassModelBuilder::addProperty(const ClassPtr& owner, PropertySpec spec) {
    check(!built_);
    requireNotNull(spec.type);
    entryOf(owner).properties.push_back(std::move(spec));
}

std::vector<ClassPtr> ClassModelBuilder::build() {
    if (built_) {
        throw IllegalStateException("The class model was already built");
    }
    built_ = true;
    const std::size_t n = entries_.size();
    if (n > 0x7fffffff) {
        throw IllegalStateException("Too many classes");
    }
    // Local tables first: every class places its own properties.
    std::vector<PropertyOffset> localTables(n);
    for (std::size_t i = 0; i < n; ++i) {
        Entry& entry = entries_[i];
        ClassDefinition& cls = *entry.definition;
        PropertyOffset& table = localTables[i];
        std::int32_t offset = 0;
        for (const PropertySpec& spec : entry.properties) {
            TypeWidth width = spec.type->width();
            table.wordOffsets.push_back(width == TypeWidth::WORD ? cls.declaredWordCount_++ : -1);
            table.dwordOffsets.push_back(width == TypeWidth::DWORD ? cls.declaredDWordCount_++
                                                                   : -1);
            table.pointerOffsets.push_back(width == TypeWidth::POINTER ? cls.declaredPointerCount_++
                                                                       : -1);
            cls.declaredProperties_.push_back(std::make_shared<const PropertyDefinition>(
                entry.definition, Identifier(cls.ns(), spec.name, cls.identifier().format()),
                spec.type, spec.accessModifier, offset++, spec.constraint));
        }
    }
    // Then each class's chain of ancestors, blocks laid out from the root down.
    for (std::size_t i = 0; i < n; ++i) {
        ClassDefinition& cls = *entries_[i].definition;
        std::vector<std::size_t> chain;  // chain[d] = entry index of the ancestor at distance d
        for (std::int32_t at = static_cast<std::int32_t>(i); at != -1;
             at = entries_[static_cast<std::size_t>(at)].parent) {
            if (chain.size() > 127) {
                throw IllegalStateException("Class " + cls.name() + " has more than 127 ancestors");
            }
            chain.push_back(static_cast<std::size_t>(at));
        }
        const std::size_t depth = chain.size();
        cls.ancestryArray_.assign(n, -1);
        cls.wordMap_.assign(depth, 0);
        cls.dWordMap_.assign(depth, 0);
        cls.pointerMap_.assign(depth, 0);
        cls.offsetsArray_.resize(depth);
        for (std::size_t d = depth; d-- > 0;) {
            const ClassDefinition& ancestor = *entries_[chain[d]].definition;
            cls.ancestryArray_[chain[d]] = static_cast<std::int8_t>(d);
            cls.wordMap_[d] = cls.wordCount_;
            cls.dWordMap_[d] = cls.dWordCount_;
            cls.pointerMap_[d] = cls.pointerCount_;
            cls.wordCount_ += ancestor.declaredWordCount_;
            cls.dWordCount_ += ancestor.declaredDWordCount_;
            cls.pointerCount_ += ancestor.declaredPointerCount_;
            cls.offsetsArray_[d] = localTables[chain[d]];
            for (const PropertyPtr& property : ancestor.declaredProperties_) {
                cls.allProperties_.insertOrAssign(property->name(), property);
            }
            if (d > 0) {
                cls.ancestors_.push_back(entries_[chain[d]].definition);
            }
        }
        std::reverse(cls.ancestors_.begin(), cls.ancestors_.end());
    }
    std::vector<ClassPtr> out;
    out.reserve(n);
    for (const Entry& entry : entries_) {
        out.push_back(entry.definition);
    }
    return out;
}

}  // namespace orvane::kernel
