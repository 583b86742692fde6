#pragma once
// A controller that owns a search bar and tells its results updater what the user types. The
// navigation bar shows the bar of its top item's controller; while that search is active and
// hides the navigation bar during its presentation, the bar keeps only the search bar (no title,
// no buttons) at the top. While active, the bar shows its Cancel button (unless told not to),
// which ends the search: the way back to the title and buttons it hid. The background flag is
// recorded for the screens that set it.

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
    void setHidesNavigationBarDuringPresentation(bool hides) {
        hidesNavigationBar_ = hides;
        relayOutNavigationBar();
    }
    // Whether the search is presented; the navigation controller showing its bar lays out anew.
    bool isActive() const { return active_; }
    virtual void setActive(bool active);
    // Whether the bar's Cancel button shows while the search is active; true, as the platform's.
    bool automaticallyShowsCancelButton() const { return automaticallyShowsCancelButton_; }
    void setAutomaticallyShowsCancelButton(bool shows) { automaticallyShowsCancelButton_ = shows; }
    // The bar's Cancel button: the typed text goes, the keyboard too, and the search ends.
    virtual void cancelSearch();
    bool obscuresBackgroundDuringPresentation() const { return obscuresBackground_; }
    void setObscuresBackgroundDuringPresentation(bool obscures) { obscuresBackground_ = obscures; }
    std::shared_ptr<UISearchResultsUpdating> searchResultsUpdater() const {
        return updater_.lock();
    }
    void setSearchResultsUpdater(std::weak_ptr<UISearchResultsUpdating> updater) {
        updater_ = std::move(updater);
    }

  private:
    // The container of the navigation bar that holds the search bar, when one does.
    void relayOutNavigationBar() {
        if (const auto bar = searchBar_->superview())
            if (const auto container = bar->superview())
                container->setNeedsLayout();
    }

    std::shared_ptr<UISearchBar> searchBar_;
    bool active_ = false;
    bool automaticallyShowsCancelButton_ = true;
    bool hidesNavigationBar_ = true;
    bool obscuresBackground_ = true;
    std::weak_ptr<UISearchResultsUpdating> updater_;
};
