/*
 * Turns two storage requests into tasks that finish without a value, with checkSuccess() raising
 * on a failed response.
 */
#include "Orvane/Application/Services/CaseManager.h"

#include "Orvane/CaseClient/CaseApiErrors.h"

namespace orvane {
namespace {

// Taking the request by value keeps it in the coroutine frame during the await.
template <class T, class H>
Task<void> succeeded(Task<Response<T, H>> request) {
    checkSuccess(co_await std::move(request));
}

}  // namespace

Task<void> CaseManager::deleteDraft(std::string caseId) const {
    return succeeded(storage_->deleteDraft(std::move(caseId)));
}

Task<void> CaseManager::releaseLock(std::string caseId) const {
    return succeeded(storage_->releaseLock(std::move(caseId)));
}

}  // namespace orvane
