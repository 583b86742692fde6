#pragma once
// What a submit reads of a form's field widgets: each field's name, flags, current value in the
// form its kind submits, and the initial value of its view model's Field sub-state.

#include <functional>
#include <vector>

#include "Orvane/CaseClient/FormRequestBuilder.h"
#include "Orvane/Engine/Contract/Widget.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

FormField toFormField(const view::Widget& field);
std::vector<FormField> toFormFields(const std::vector<WidgetPtr>& fields);
// The fields that `select` picks from the tree of `root`, picked and read on the main thread that
// owns their view models; the caller resumes on its own executor.
Task<std::vector<FormField>> readFormFields(WidgetPtr root,
                                            std::function<std::vector<WidgetPtr>()> select);

}  // namespace orvane
