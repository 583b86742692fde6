#pragma once
// What the capture, pick and recorder operations share: how they are presented, telling a
// refused permission from other failures, the settings alert they produce for one, and the error
// a picker group reports for a child's failure.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

class UIViewController;
class VKTAlertOperation;
class VKTOperation;

// How pickers are presented: covering the screen, or as the platform's sheet.
enum class VKTPickPresentationMode { fullScreen = 0, defaultMode = 1 };

// Whether the first error is the failure of a condition (a permission was refused).
bool isConditionFailure(const std::vector<ErrorPtr>& errors);

// When the first error is a condition failure: makes the alert on the main thread and hands it to
// the operation's observers as a product, which the operation's queue runs.
using VKTSettingsAlertFactory = std::function<std::shared_ptr<VKTAlertOperation>()>;
void produceSettingsAlert(VKTOperation& operation, const std::vector<ErrorPtr>& errors,
                          const VKTSettingsAlertFactory& alert);

// The platform's file-write error carrying the description of `error`.
ErrorPtr fileWriteFailure(const ErrorPtr& error);

// Logs, as a warning tagged with the operation's class name, that its view controller went away
// before it could present.
void logContextGone(const std::string& operationName);
