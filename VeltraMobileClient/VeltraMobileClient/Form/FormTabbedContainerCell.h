#pragma once
// The form row of a hierarchical view: a tab bar (the case screen's tab switcher) with one tab per
// visible child of the view's first region, and under it the content of the selected tab, the
// child's own form cell. A tab whose content is a deferred section shows a spinner until the
// engine has loaded it; a tab's title carries an error mark while a field inside it has an error.
// The tabs are built once, when the cell is made. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"

class FormCellFactory;
namespace orvane::view {
class ViewWidget;
class Widget;
}  // namespace orvane::view

class FormTabbedContainerCell : public FormCell, public CaseTabSwitcherViewDelegate {
  public:
    // One tab: its title, error mark and the view that holds its content.
    class TabItem : public CaseTabItem {
      public:
        TabItem(std::string title, bool hasError);
        const std::shared_ptr<UIView>& view() const { return view_; }
        // Whether the tab's fields have errors, followed while the tab exists.
        orvane::Subscription errorSubscription;

      private:
        std::shared_ptr<UIView> view_ = UIView::make();
    };

    static std::shared_ptr<FormTabbedContainerCell> make(
        const std::shared_ptr<orvane::view::ViewWidget>& widget,
        std::shared_ptr<FormCellFactory> factory);
    std::string kind() const override { return "FormTabbedContainerCell"; }

    const std::shared_ptr<CaseTabSwitcherView>& tabSwitcher() const { return switcher_; }
    const std::shared_ptr<UIView>& container() const { return container_; }
    const std::shared_ptr<UIView>& currentView() const { return currentView_; }
    std::vector<std::shared_ptr<CaseTabView>> tabs() const { return switcher_->tabs(); }
    // Builds the tabs and selects the first.
    void render();
    void selectTab(long index);

    void tabSwitcherDidSelectTabAt(CaseTabSwitcherView& switcher, std::size_t index) override;

    FormTabbedContainerCell(const std::shared_ptr<orvane::view::ViewWidget>& widget,
                            std::shared_ptr<FormCellFactory> factory);

  private:
    std::shared_ptr<TabItem> makeTabItem(const std::shared_ptr<orvane::view::Widget>& candidate);

    std::shared_ptr<FormCellFactory> factory_;
    std::weak_ptr<orvane::view::ViewWidget> widget_;
    std::shared_ptr<CaseTabSwitcherView> switcher_;
    std::shared_ptr<UIView> container_;
    std::shared_ptr<UIView> currentView_;
};
