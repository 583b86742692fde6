/*
 * Adapts the host's completion-based store calls to awaitable tasks. Each suspending form gives
 * the host a completion that shares a pending task with the waiting coroutine, which then resumes
 * with the result or an exception. The free functions at the end wrap values and failures in the
 * result types.
 */
#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"

#include "Orvane/Runtime/SharedTask.h"

namespace orvane {
namespace {

// Settles `pending` from a host's completion: its result, or its error thrown to the awaiter.
template <class R>
auto settlingFromCompletion(SharedTask<R> pending) {
    return [pending](Result<R> result) {
        if (result) {
            pending.complete(std::move(result).value());
        } else {
            // Store failures are ordinary results and take the branch above; only an error in
            // place of a result is thrown.
            pending.fail(toExceptionPtr(result.error()));
        }
    };
}

// The bridge is a by-value parameter, so the coroutine frame owns a reference until the host has
// answered. A member coroutine would hold only `this`.
Task<NZTIOClientStoreBridge::ItemsResult> itemsOf(std::shared_ptr<NZTIOClientStoreBridge> bridge,
                                                  std::string type, std::string handle) {
    auto pending = SharedTask<NZTIOClientStoreBridge::ItemsResult>::pending();
    bridge->getItems(std::move(type), std::move(handle), settlingFromCompletion(pending));
    co_return co_await pending;
}

Task<NZTIOClientStoreBridge::UnitResult> synchronizationOf(
    std::shared_ptr<NZTIOClientStoreBridge> bridge) {
    auto pending = SharedTask<NZTIOClientStoreBridge::UnitResult>::pending();
    bridge->synchronize(settlingFromCompletion(pending));
    co_return co_await pending;
}

}  // namespace

Task<NZTIOClientStoreBridge::ItemsResult> NZTIOClientStoreBridge::awaitItems(std::string type,
                                                                             std::string handle) {
    return itemsOf(shared_from_this(), std::move(type), std::move(handle));
}

Task<NZTIOClientStoreBridge::UnitResult> NZTIOClientStoreBridge::awaitSynchronize() {
    return synchronizationOf(shared_from_this());
}

NZTIOClientStoreBridge::ItemsResult getListSuccess(NZTIOClientStoreBridge::Items items) {
    return NZTIOClientStoreSuccess<NZTIOClientStoreBridge::Items>{std::move(items)};
}

NZTIOClientStoreBridge::ItemsResult getListFailure(NZTIOClientStoreFailurePtr failure) {
    // A null failure stops at the precondition in the result's constructor.
    return failure;
}

NZTIOClientStoreBridge::UnitResult getUnitSuccess() {
    return NZTIOClientStoreSuccess<NZTIOUnit>{};
}

NZTIOClientStoreBridge::UnitResult getUnitFailure(NZTIOClientStoreFailurePtr failure) {
    return failure;
}

}  // namespace orvane
