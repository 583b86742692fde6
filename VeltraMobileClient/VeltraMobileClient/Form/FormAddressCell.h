#pragma once
// The row of an address: the container of its line fields under the address's title, or, when the
// address is read-only and configured for a single line, one read-only line with the address
// joined by commas, rebuilt at every change. Main thread only.

#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"

class FormAddressCell final : public FormContainerCell {
  public:
    static std::shared_ptr<FormAddressCell> make(const std::shared_ptr<OrvaneAddressWidget>& widget,
                                                 std::shared_ptr<FormCellFactory> factory);
    std::string kind() const override { return "FormAddressCell"; }

    // Read-only with the line configuration "single".
    bool isSingleLine() const;

    // The state's label when it is shown and not empty.
    std::optional<std::string> title() const override;
    // None for the single line.
    std::optional<std::vector<OrvaneWidget::Id>> childIds() const override;
    // Always for the single line.
    bool needsRender() const override;
    std::vector<std::shared_ptr<UIView>> arrangedViews() override;
    // The title row whenever there is a title.
    std::shared_ptr<UIView> makeHeaderView(
        const std::shared_ptr<const OrvaneContainerWidgetState>& state) override;

    using FormContainerCell::FormContainerCell;

  private:
    std::shared_ptr<const OrvaneAddressState> addressState() const;
    std::shared_ptr<UIView> makeSingleLineView(const OrvaneAddressState& state) const;
};
