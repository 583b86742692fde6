#pragma once
// The list screens, as far as the skin and the search reach them: the web list component with
// its list controller, the engine's native list, and the view shown for an empty list. Each
// list searches through a search controller in its navigation bar. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListCellSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"

class UIImageView;
class UILabel;
class UITableView;

// The rows of a list and the search over them.
class ListViewController : public UIViewController, public SearchControllerUpdating {
  public:
    static std::shared_ptr<ListViewController> make() {
        return std::make_shared<ListViewController>();
    }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::optional<ListCellSkin>& cellSkin() const { return cellSkin_; }
    void setCellSkin(std::optional<ListCellSkin> skin) { cellSkin_ = std::move(skin); }

    void updateSearchResults(UISearchController& controller) override { (void)controller; }

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<UITableView> tableView_;
    std::optional<ListCellSkin> cellSkin_;
};

// The list of a web page's list component.
class ListComponent : public UIViewController {
  public:
    static std::shared_ptr<ListComponent> make() { return std::make_shared<ListComponent>(); }

    const std::shared_ptr<ListViewController>& listController() const { return listController_; }
    // A new list controller with the rows' skin from the current skin, when there is one.
    void configure(const ListLayoutConfiguration& layoutConfiguration);
    // Puts the list on screen: its search controller (unless the item has one) and the list
    // controller as a child.
    void showList();

  private:
    std::shared_ptr<ListViewController> listController_;
};

// The engine's native list: it searches through the navigation item of its parent, or its own
// when it has none.
class OrvaneListController : public UIViewController, public SearchControllerUpdating {
  public:
    static std::shared_ptr<OrvaneListController> make() {
        return std::make_shared<OrvaneListController>();
    }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    void updateSearchResults(UISearchController& controller) override { (void)controller; }

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<UITableView> tableView_;
};

// Shown instead of the rows when a list has none: an image over a message.
class EmptyListControllerView : public UIView {
  public:
    static std::shared_ptr<EmptyListControllerView> make();
    std::string kind() const override { return "EmptyListControllerView"; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }

  private:
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> messageLabel_;
};
