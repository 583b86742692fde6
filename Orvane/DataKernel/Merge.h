#pragma once
// Merging one provider's values into a mutable provider of the same record type: where both hold
// a value the source's wins; nested pages, lists and groups merge into the target's own (or fresh)
// objects and are never shared with the source.

#include "Orvane/DataKernel/DataProvider.h"

namespace orvane::kernel {

class MergeStrategy {
  public:
    virtual ~MergeStrategy() = default;
    virtual void merge(const DataProvider& source, MutableDataProvider& target) = 0;
    virtual void mergeMetadata(const DataProvider& source, MutableDataProvider& target) = 0;
};

class DefaultMergeStrategy final : public MergeStrategy {
  public:
    void merge(const DataProvider& source, MutableDataProvider& target) override;
    // Copies the metadata the source holds, between slab pages only.
    void mergeMetadata(const DataProvider& source, MutableDataProvider& target) override;
};

enum class MergeOption { COPY, SHARE, MOVE };

// Merges one field by the kind of its type.
class MergeAndKeepNewVisitor final : public ExceptionThrowingYTypeVisitor {
  public:
    MergeAndKeepNewVisitor(const FieldDefinition& propDef, const DataProvider& source,
                           MutableDataProvider& target, MergeOption option, MergeStrategy& strategy)
        : propDef_(propDef),
          source_(source),
          target_(target),
          option_(option),
          strategy_(strategy) {}

    MergeOption option() const { return option_; }

    using ExceptionThrowingYTypeVisitor::visit;
    void visit(const YScalarType& type) override;
    void visit(const ClassDefinition& type) override;
    void visit(const YCalculationStrategyType& type) override;
    void visit(const YListType& type) override;
    void visit(const YGroupType& type) override;

  private:
    // Whether the target holds the field; a field without identifier cannot be merged.
    bool targetHolds() const;
    void mergeRecord();
    void mergeList(const std::shared_ptr<const YListType>& type);

    const FieldDefinition& propDef_;
    const DataProvider& source_;
    MutableDataProvider& target_;
    MergeOption option_;
    MergeStrategy& strategy_;
};

}  // namespace orvane::kernel
