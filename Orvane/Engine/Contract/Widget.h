#pragma once
// The widgets the screen contract hands around (a form's root and header, a composed screen's
// root) are the widget model's.

#include <memory>
#include <optional>
#include <string>

#include "Orvane/Widgets/Model/Widget.h"

namespace orvane {

using WidgetPtr = std::shared_ptr<view::Widget>;
using HeaderWidgetPtr = std::shared_ptr<view::HeaderWidget>;

// The case the widget's view model belongs to, when it knows one (a tree's root knows the case
// of the response it was built from).
std::optional<std::string> caseIdOf(const view::Widget& widget);

}  // namespace orvane
