#pragma once
// The row of a group: the group's heading, then its instructions when the heading is shown and
// they are not empty, then the cells of its children. Main thread only.

#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"

class FormGroupCell final : public FormContainerCell {
  public:
    static std::shared_ptr<FormGroupCell> make(const std::shared_ptr<OrvaneGroupWidget>& widget,
                                               std::shared_ptr<FormCellFactory> factory);
    std::string kind() const override { return "FormGroupCell"; }

    // The header of the last rendering that had one.
    const std::shared_ptr<UIView>& headerView() const { return headerView_; }

    // The heading, also when empty.
    std::optional<std::string> title() const override;
    std::vector<std::shared_ptr<UIView>> arrangedViews() override;
    // None when the group hides its heading.
    std::shared_ptr<UIView> makeHeaderView(
        const std::shared_ptr<const OrvaneContainerWidgetState>& state) override;

    using FormContainerCell::FormContainerCell;

  private:
    std::shared_ptr<const OrvaneGroupState> groupState() const;

    std::shared_ptr<UIView> headerView_;
};
