#include "Orvane/DataKernel/Merge.h"

#include "Orvane/DataKernel/AutoPopulate.h"
#include "Orvane/DataKernel/CalculationParameterPage.h"
#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/DataCollections.h"
#include "Orvane/DataKernel/SlabPage.h"

namespace orvane::kernel {

namespace {
bool isPageValueType(const YTypePtr& valueType) {
    return !valueType || !dynamic_cast<const YScalarType*>(valueType.get());
}

std::shared_ptr<DataProvider> requirePage(const Value& value) {
    auto page = value.object<DataProvider>();
    if (!page) {
        throw NullValueException(kRequiredValueWasNull);
    }
    return page;
}

std::shared_ptr<MutableDataProvider> freshInstanceLike(const DataProvider& page) {
    return page.type()->newInstance();
}
}  // namespace

void DefaultMergeStrategy::merge(const DataProvider& source, MutableDataProvider& target) {
    // Presence is tested on the field itself: class definitions look fields up by plain name, so
    // a lookup by qualified name would find none of them.
    std::vector<FieldPtr> held;
    for (const FieldPtr& field : source.type()->fields()) {
        if (source.has(*field)) {
            held.push_back(field);
        }
    }
    for (const FieldPtr& field : held) {
        DefaultMergeStrategy nested;
        MergeAndKeepNewVisitor visitor(*field, source, target, MergeOption::COPY, nested);
        field->type()->accept(visitor);
    }
}

void DefaultMergeStrategy::mergeMetadata(const DataProvider& source, MutableDataProvider& target) {
    const bool slabPages =
        dynamic_cast<const SlabPage*>(&source) && dynamic_cast<MutableSlabPage*>(&target);
    const bool calculationPages = dynamic_cast<const ImmutableCalculationParameterPage*>(&source) &&
                                  dynamic_cast<CalculationParameterPage*>(&target);
    if (!slabPages && !calculationPages) {
        return;
    }
    for (Metadata key : kAllMetadata) {
        if (source.hasMetadata(key)) {
            target.putMetadata(key, source.getMetadata(key));
        }
    }
}

bool MergeAndKeepNewVisitor::targetHolds() const {
    if (!propDef_.identifier()) {
        throw NullValueException(kRequiredValueWasNull);
    }
    return target_.has(propDef_);
}

void MergeAndKeepNewVisitor::visit(const YScalarType& type) {
    switch (type.entry()) {
        case YScalarType::Entry::TRUEFALSE:
            target_.writeBoolean(propDef_, source_.readBoolean(propDef_));
            break;
        case YScalarType::Entry::INTEGER:
            target_.writeInteger(propDef_, source_.readInteger(propDef_));
            break;
        case YScalarType::Entry::DOUBLE:
            target_.writeDouble(propDef_, source_.readDouble(propDef_));
            break;
        default:
            target_.writePointer(propDef_, source_.readPointer(propDef_));
            break;
    }
}

void MergeAndKeepNewVisitor::visit(const ClassDefinition&) {
    mergeRecord();
}

void MergeAndKeepNewVisitor::mergeRecord() {
    if (targetHolds()) {
        auto targetPage = std::dynamic_pointer_cast<MutableDataProvider>(
            requirePage(target_.readPointer(propDef_)));
        auto sourcePage = requirePage(source_.readPointer(propDef_));
        if (!targetPage) {
            throw TypeCastException("The nested page of " + propDef_.name() + " cannot be changed");
        }
        targetPage->merge(*sourcePage, strategy_);
        return;
    }
    auto sourcePage = requirePage(source_.readPointer(propDef_));
    auto fresh = freshInstanceLike(*sourcePage);
    fresh->merge(*sourcePage, strategy_);
    target_.writePointer(propDef_, Value(fresh));
}

void MergeAndKeepNewVisitor::visit(const YCalculationStrategyType& type) {
    if (!dynamic_cast<const AutoPopulate*>(&type)) {
        throw UnsupportedOperationException("Reference resolution not supported.");
    }
    if (auto list = std::dynamic_pointer_cast<const YListType>(type.valueType())) {
        mergeList(list);
    } else {
        mergeRecord();
    }
}

void MergeAndKeepNewVisitor::visit(const YListType& type) {
    mergeList(std::static_pointer_cast<const YListType>(type.self()));
}

void MergeAndKeepNewVisitor::mergeList(const std::shared_ptr<const YListType>& type) {
    const bool pages = isPageValueType(type->valueType());
    std::shared_ptr<MutableDataList> targetList;
    const bool existing = targetHolds();
    if (existing) {
        targetList = target_.readPointer(propDef_).object<MutableDataList>();
        if (!targetList) {
            throw NullValueException(kRequiredValueWasNull);
        }
    } else {
        targetList =
            std::make_shared<MutableDataList>(type, std::make_shared<DataList::Elements>());
    }
    auto sourceList = source_.readPointer(propDef_).object<DataList>();
    if (!sourceList) {
        throw NullValueException(kRequiredValueWasNull);
    }
    DataList::Elements& out = targetList->mutableDelegate();
    const DataList::Elements& in = sourceList->delegate();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (pages) {
            auto sourcePage = requirePage(in[i]);
            if (i >= out.size()) {
                out.emplace_back(freshInstanceLike(*sourcePage));
            }
            auto targetPage = out[i].object<MutableDataProvider>();
            if (!targetPage) {
                throw NullValueException(kRequiredValueWasNull);
            }
            targetPage->merge(*sourcePage, strategy_);
        } else if (!in[i].isAbsent()) {
            if (i < out.size()) {
                out[i] = in[i];
            } else {
                // A skipped absent element can leave i past the end: append, never index there.
                out.push_back(in[i]);
            }
        }
    }
    if (!existing) {
        target_.writePointer(propDef_, Value(targetList));
    }
}

void MergeAndKeepNewVisitor::visit(const YGroupType& type) {
    const bool pages = isPageValueType(type.valueType());
    std::shared_ptr<MutableDataGroup> targetGroup;
    const bool existing = targetHolds();
    if (existing) {
        targetGroup = target_.readPointer(propDef_).object<MutableDataGroup>();
        if (!targetGroup) {
            throw NullValueException(kRequiredValueWasNull);
        }
    } else {
        targetGroup = std::make_shared<MutableDataGroup>(
            std::static_pointer_cast<const YGroupType>(type.self()),
            std::make_shared<DataGroup::Entries>());
    }
    auto sourceGroup = source_.readPointer(propDef_).object<DataGroup>();
    if (!sourceGroup) {
        throw NullValueException(kRequiredValueWasNull);
    }
    for (const auto& [entryKey, value] : sourceGroup->entries()) {
        if (pages) {
            auto sourcePage = requirePage(value);
            auto targetPage = targetGroup->get(entryKey).object<MutableDataProvider>();
            if (!targetPage) {
                targetPage = freshInstanceLike(*sourcePage);
                targetGroup->put(entryKey, Value(targetPage));
            }
            targetPage->merge(*sourcePage, strategy_);
        } else if (!value.isAbsent()) {
            targetGroup->put(entryKey, value);
        }
    }
    if (!existing) {
        target_.writePointer(propDef_, Value(targetGroup));
    }
}

}  // namespace orvane::kernel
