#pragma once
// What a submit reads of a form's field widgets: each field's name, flags, current value in the
// form its kind submits, and the initial value of its view model's Field sub-state.

#include <vector>

#include "Orvane/CaseClient/FormRequestBuilder.h"
#include "Orvane/Engine/Contract/Widget.h"

namespace orvane {

FormField toFormField(const view::Widget& field);
std::vector<FormField> toFormFields(const std::vector<WidgetPtr>& fields);

}  // namespace orvane
