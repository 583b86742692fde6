#pragma once
// The row of a container of the form: an optional title row, then the cells of the container's
// children, one under the other in a vertical stack. It renders at once when made and again
// whenever the engine reports a different list of children; each rendering builds a new title row
// and new child cells. The address and group cells change what is stacked. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Engine/Contract/Export.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"

class Bundle;
class FormCellFactory;
class UILabel;
class UIStackView;

class FormContainerCell : public FormCell {
  public:
    // The cell of a plain container (a view, a region, a flow container...). The widget belongs
    // to the engine and outlives its cell; the cell does not own it.
    static std::shared_ptr<FormContainerCell> make(
        const std::shared_ptr<OrvaneContainerWidget>& widget,
        std::shared_ptr<FormCellFactory> factory);
    std::string kind() const override { return "FormContainerCell"; }

    const std::shared_ptr<UIStackView>& stackView() const { return stackView_; }
    // The multi-line title; its text is set once, when the cell is made.
    const std::shared_ptr<UILabel>& label() const { return label_; }
    // The children last rendered; absent until the first rendering (and for an address shown as
    // one line).
    const std::optional<std::vector<OrvaneWidget::Id>>& renderedChildren() const {
        return renderedChildren_;
    }
    // The wrapper of the information icon of the title row last built with one; the anchor of the
    // additional-information popup.
    const std::shared_ptr<UIView>& additionalInfoIcon() const { return additionalInfoIcon_; }

    // The widget's label when it is a view whose state shows a label that is not empty.
    virtual std::optional<std::string> title() const;
    // The container state's children.
    virtual std::optional<std::vector<OrvaneWidget::Id>> childIds() const;
    // Without childIds: only when something was rendered; without renderedChildren: always;
    // otherwise when the two lists differ.
    virtual bool needsRender() const;
    // The title row, when there is one, followed by the children's cells.
    virtual std::vector<std::shared_ptr<UIView>> arrangedViews();
    // The title row of a view widget that shows its label; null otherwise.
    virtual std::shared_ptr<UIView> makeHeaderView(
        const std::shared_ptr<const OrvaneContainerWidgetState>& state);

    // Rebuilds the stack when needsRender says so, and styles the title.
    void render();
    // Takes every arranged view out of the stack, deactivates the constraints it holds and
    // removes it from the view tree.
    void removeArrangedViews();
    // The tap on a title row with the information icon: shows the additional information below
    // the icon, when the state still has it and the form screen still exists.
    void handleTap();

    FormContainerCell(const std::shared_ptr<OrvaneContainerWidget>& widget,
                      std::shared_ptr<FormCellFactory> factory);

  protected:
    // Sets the title and registers the render callback, whose first call renders at once; each
    // cell kind starts itself once fully made, so its own members decide the rendering.
    void start();
    // The container widget; stops the process when the engine has released it.
    std::shared_ptr<OrvaneContainerWidget> widget() const;
    // The title row with `label` and, when the state has additional information, the icon.
    std::shared_ptr<UIView> makeTitledHeaderView(
        const std::shared_ptr<const OrvaneContainerWidgetState>& state);
    // The resources of the cell's class, where its images are.
    virtual std::shared_ptr<Bundle> resourceBundle() const;

  private:
    void makeInfoIcon(UIView& header);

    std::shared_ptr<UIStackView> stackView_;
    std::shared_ptr<UILabel> label_;
    std::optional<std::vector<OrvaneWidget::Id>> renderedChildren_;
    std::shared_ptr<FormCellFactory> factory_;
    std::shared_ptr<UIView> additionalInfoIcon_;
    std::weak_ptr<OrvaneContainerWidget> widget_;
};
