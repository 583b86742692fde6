#pragma once
// What every part of an offline case response is built from: the stored case and its root view.

#include "Orvane/OfflineAPI/Domain/WorkObjects.h"

namespace orvane::offline {

struct CaseResponseContext {
    Shared<WorkItem> referencedWorkItem;
    Shared<ViewRule> referencedView;
};

}  // namespace orvane::offline
