#pragma once
// Releases the lock an open form holds on a case, and deletes a draft case. Each await sends one
// request; a failure ends the task with the response's error and the caller decides whether to
// mind it.

#include <memory>
#include <string>

#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class CaseManager {
  public:
    CaseManager(std::shared_ptr<AuthorizationHelper> authorizationHelper,
                std::shared_ptr<const Storage> storage)
        : authorizationHelper_(std::move(authorizationHelper)), storage_(std::move(storage)) {}

    Task<void> deleteDraft(std::string caseId) const;
    Task<void> releaseLock(std::string caseId) const;

  private:
    std::shared_ptr<AuthorizationHelper> authorizationHelper_;
    std::shared_ptr<const Storage> storage_;
};

}  // namespace orvane
