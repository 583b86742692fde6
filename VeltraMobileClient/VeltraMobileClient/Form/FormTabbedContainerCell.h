#pragma once
// The form cell of a tabbed container: a tab switcher with one tab per child. The theme styles
// the switcher and the tabs inside this cell. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"

class CaseTabSwitcherView;
class CaseTabView;

class FormTabbedContainerCell : public UIView {
  public:
    static std::shared_ptr<FormTabbedContainerCell> make();
    std::string kind() const override { return "FormTabbedContainerCell"; }

    const std::shared_ptr<CaseTabSwitcherView>& tabSwitcher() const { return tabSwitcher_; }
    const std::vector<std::shared_ptr<CaseTabView>>& tabs() const { return tabs_; }
    // Shows the titles as tabs, the first one active.
    void setTabTitles(const std::vector<std::string>& titles);

  private:
    std::shared_ptr<CaseTabSwitcherView> tabSwitcher_;
    std::vector<std::shared_ptr<CaseTabView>> tabs_;
};
