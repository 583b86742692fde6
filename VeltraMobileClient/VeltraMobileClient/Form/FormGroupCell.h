#pragma once
// The row of a group: the group's heading, collapsible when the group says so, then its
// instructions as rich text when the heading is shown and they are not empty, then the cells of
// its children. A field with an error opens its group and every enclosing one. Main thread only.

#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"

class GroupHeaderView;

class FormGroupCell final : public FormContainerCell {
  public:
    static std::shared_ptr<FormGroupCell> make(const std::shared_ptr<OrvaneGroupWidget>& widget,
                                               std::shared_ptr<FormCellFactory> factory);
    std::string kind() const override { return "FormGroupCell"; }

    // The header of the last rendering that had one.
    const std::shared_ptr<GroupHeaderView>& headerView() const { return headerView_; }
    // Opens the group when collapsed, then every enclosing group.
    void expand();

    // The heading, also when empty.
    std::optional<std::string> title() const override;
    std::vector<std::shared_ptr<UIView>> arrangedViews() override;
    // None when the group hides its heading.
    std::shared_ptr<UIView> makeHeaderView(
        const std::shared_ptr<const OrvaneContainerWidgetState>& state) override;

    using FormContainerCell::FormContainerCell;

  private:
    std::shared_ptr<const OrvaneGroupState> groupState() const;

    std::shared_ptr<GroupHeaderView> headerView_;
};
