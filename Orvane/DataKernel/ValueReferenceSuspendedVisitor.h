#pragma once
// The suspending visitor of value references: each visit is an asynchronous operation. Kept apart
// from ValueReference.h so that only its users depend on the coroutine runtime.

#include "Orvane/DataKernel/ValueReference.h"
#include "Orvane/Runtime/Task.h"

namespace orvane::kernel {

class ValueReferenceSuspendedVisitor {
  public:
    virtual ~ValueReferenceSuspendedVisitor() = default;
    virtual Task<Value> visit(const DirectIndexedValueReference& reference) = 0;
    virtual Task<Value> visit(const DirectValueReference& reference) = 0;
    virtual Task<Value> visit(const FixedValueReference& reference) = 0;
    virtual Task<Value> visit(const IndirectIndexedValueReference& reference) = 0;
    virtual Task<Value> visit(const IndirectValueReference& reference) = 0;
    virtual Task<Value> visit(const UnevaluatedIndexValueReference& reference) = 0;
};

// The visitor's own task for the reference's kind: awaiting it awaits the visit.
inline Task<Value> ValueReference::accept(ValueReferenceSuspendedVisitor& visitor) const {
    detail::ForwardingVisitor<ValueReferenceSuspendedVisitor, Task<Value>, true> forwarding(
        visitor);
    accept(static_cast<ValueReferenceVisitor&>(forwarding));
    return forwarding.take();
}

}  // namespace orvane::kernel
