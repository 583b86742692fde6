#pragma once
// What a screen does with a case action once its case has loaded, and how the shell reads the
// case id out of an assignment handle.

#include <optional>
#include <string>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Model/Response/CaseResponse.h"

namespace orvane {

// The application task that performs `action` on the loaded case, or none: opening the
// assignment or running the case action the response lists under the action's id, with a reload
// of `viewId` once the form is submitted. A case the response does not list, or no response,
// gives none; so does OpenWorkByHandle, whose case is already open.
std::optional<ApplicationTask> postOpenTask(const std::optional<CaseAction>& action,
                                            const ViewId& viewId, const ZTCaseResponse* response);

// The text between the first space and the first "!" of an assignment handle, when the space
// comes first: "ASSIGN-WORKLIST qx-C-12!qyFlow" gives "qx-C-12".
std::optional<std::string> extractCaseId(const std::string& handle);

}  // namespace orvane
