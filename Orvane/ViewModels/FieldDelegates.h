#pragma once
// The delegates of field widgets: every field intent and the tap, turned into new field states
// and the internal Field sub-state (focus, the value at focus, whether the user edited it, what
// a tap opens). A field reports its changed value to the screen when it loses focus, and passes
// error changes up to its container. The phone delegate stores a new value split into calling
// code and domestic number.

#include <memory>
#include <string>

#include "Orvane/ViewModels/WidgetViewModel.h"

namespace orvane::view {

class FieldViewModelDelegate : public WidgetViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;
    // Every intent but a refresh from a page, which waits for its use case.
    bool handlesAtOnce(const Intent& intent) const override;
    void handleAtOnce(WidgetViewModel& viewModel, const Intent& intent,
                      const StateUpdate& update) override;

  protected:
    // The state for a new value: the base replaces `value`.
    virtual WidgetStatePtr setValue(const WidgetState& state, const std::string& value) const;

  private:
    static Task<void> refreshFromPage(std::shared_ptr<WidgetViewModel> viewModel, PageRef content,
                                      StateUpdate update);
};

class PhoneViewModelDelegate final : public FieldViewModelDelegate {
  protected:
    WidgetStatePtr setValue(const WidgetState& state, const std::string& value) const override;
};

}  // namespace orvane::view
