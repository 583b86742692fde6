#pragma once
// The presence check of a form's required fields: a field is checked when it is required (or is a
// multi-record list with rows), visible, enabled and editable; a present value passes.

#include <vector>

#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class ValidateWidgetsImpl final : public ValidateWidgets {
  public:
    // Sends each widget its error; call on the main thread that owns their view models.
    std::vector<ValidationResult> invoke(const std::vector<WidgetPtr>& fieldWidgets) const override;

  private:
    static bool shouldBeValidated(const view::Widget& widget, const view::FieldState& state);
    bool holdsValue(const view::Widget& widget, const view::FieldState& state) const;
};

}  // namespace orvane
