#pragma once
// A controller that owns a search bar and tells its results updater what the user types. The
// navigation bar shows the bar of its top item's controller; the presentation flags are recorded
// for the screens that set them.

#include <memory>
#include <string>

#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UIViewController.h"

class UISearchController;

class UISearchResultsUpdating {
  public:
    virtual ~UISearchResultsUpdating() = default;
    virtual void updateSearchResults(UISearchController& controller) = 0;
};

class UISearchController : public UIViewController {
  public:
    explicit UISearchController(std::shared_ptr<UISearchBar> bar = UISearchBar::make())
        : searchBar_(std::move(bar)) {}
    static std::shared_ptr<UISearchController> make() {
        return std::make_shared<UISearchController>();
    }

    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }

    bool hidesNavigationBarDuringPresentation() const { return hidesNavigationBar_; }
    void setHidesNavigationBarDuringPresentation(bool hides) { hidesNavigationBar_ = hides; }
    bool obscuresBackgroundDuringPresentation() const { return obscuresBackground_; }
    void setObscuresBackgroundDuringPresentation(bool obscures) { obscuresBackground_ = obscures; }
    std::shared_ptr<UISearchResultsUpdating> searchResultsUpdater() const {
        return updater_.lock();
    }
    void setSearchResultsUpdater(std::weak_ptr<UISearchResultsUpdating> updater) {
        updater_ = std::move(updater);
    }

  private:
    std::shared_ptr<UISearchBar> searchBar_;
    bool hidesNavigationBar_ = true;
    bool obscuresBackground_ = true;
    std::weak_ptr<UISearchResultsUpdating> updater_;
};
