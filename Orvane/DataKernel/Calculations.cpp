#include "Orvane/DataKernel/Calculations.h"

#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/UnifiedHashCode.h"

namespace orvane::kernel {

bool YCalculationRecordType::isAncestorOf(const YRecordType*) const {
    throw UnsupportedOperationException();
}

YTypePtr YCalculatedType::bind(const Bindings& bindings) const {
    auto bound =
        std::dynamic_pointer_cast<const YCalculationStrategyType>(strategy_->bind(bindings));
    return std::make_shared<const YCalculatedType>(requireNotNull(std::move(bound)));
}

bool YCalculatedType::equals(const YType& other) const {
    auto* o = dynamic_cast<const YCalculatedType*>(&other);
    return o && (o == this || o->strategy_->equals(*strategy_));
}

Reference::Reference(std::string name, YTypePtr valueType,
                     const std::shared_ptr<const ClassDefinition>& from)
    : name_(std::move(name)),
      valueType_(requireNotNull(std::move(valueType))),
      from_(requireNotNull(from)),
      fromOrdinal_(from->ordinal()),
      fromName_(from->name()) {}

std::shared_ptr<const ClassDefinition> Reference::from() const {
    auto cls = from_.lock();
    if (!cls) {
        throw IllegalStateException("The class " + fromName_ + " of reference " + name_ +
                                    " no longer exists");
    }
    return cls;
}

std::shared_ptr<const ClassDefinition> Reference::to() const {
    if (auto cls = std::dynamic_pointer_cast<const ClassDefinition>(valueType_)) {
        return cls;
    }
    if (auto list = std::dynamic_pointer_cast<const YListType>(valueType_)) {
        if (!list->valueType()) {
            throw NullValueException(kRequiredValueWasNull);
        }
        auto cls = std::dynamic_pointer_cast<const ClassDefinition>(list->valueType());
        if (!cls) {
            throw TypeCastException(list->valueType()->toString() + " is not a class definition");
        }
        return cls;
    }
    throw UnsupportedOperationException();
}

Relationship Reference::relationship() const {
    return dynamic_cast<const YCollectionType*>(valueType_.get()) ? Relationship::OneToMany
                                                                  : Relationship::OneToOne;
}

YTypePtr Reference::bind(const Bindings& bindings) const {
    return std::make_shared<const Reference>(name_, valueType_->bind(bindings), from());
}

bool Reference::equals(const YType& other) const {
    auto* o = dynamic_cast<const Reference*>(&other);
    return o && o->name_ == name_ && o->valueType_->equals(*valueType_) &&
           o->fromOrdinal_ == fromOrdinal_;
}

std::int32_t Reference::hashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(unifiedHashCode(name_));
    h = 31 * h + static_cast<std::uint32_t>(valueType_->hashCode());
    // A class hashes as its ordinal.
    h = 31 * h + static_cast<std::uint32_t>(fromOrdinal_);
    return static_cast<std::int32_t>(h);
}

std::string Reference::toString() const {
    return "Reference(name: " + name_ + ", from: " + from()->toString() +
           ", to: " + to()->toString() + ", type: " + valueType_->toString() + ")";
}

}  // namespace orvane::kernel
