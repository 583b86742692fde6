#pragma once
// The address search of the location picker: a search bar and, laid over the map while the bar
// is being edited, the list of the addresses the platform's completer suggests for the typed
// text. A confirmed text or a chosen suggestion goes to the delegate at once; a suggestion is
// then resolved into a placemark, which follows when the search answers. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Platform/MapKit/MKLocalSearch.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"

class FormLocationSearch;
class KeyboardHandler;
class LocationErrorView;
class NSLayoutConstraint;
class UILabel;

class FormLocationSearchDelegate {
  public:
    virtual ~FormLocationSearchDelegate() = default;
    virtual void formLocationSearchDidChooseAddress(FormLocationSearch& search,
                                                    const std::string& address) = 0;
    virtual void formLocationSearchDidFindPlacemark(FormLocationSearch& search,
                                                    const CLPlacemark& placemark) = 0;
    virtual void formLocationSearchDidFailWithError(FormLocationSearch& search,
                                                    const ErrorPtr& error) = 0;
};

// One suggestion: its title over its detail line.
class FormLocationSearchCell final : public UITableViewCell {
  public:
    FormLocationSearchCell(Style style, std::string reuseIdentifier);
    std::string kind() const override { return "FormLocationSearchCell"; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& detailLabel() const { return detailLabel_; }

  private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> detailLabel_;
};

class FormLocationSearch final : public UITextFieldDelegate,
                                 public UISearchBarDelegate,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public MKLocalSearchCompleterDelegate,
                                 public VKTNetworkStatusChangeListener,
                                 public std::enable_shared_from_this<FormLocationSearch> {
  public:
    static constexpr const char* cellReuseIdendifier = "formLocationSearchCell";
    static constexpr const char* tableAccessibilityName = "vka_form_location_suggestions";

    // The region biases the suggestions towards what the map showed.
    static std::shared_ptr<FormLocationSearch> make(MKCoordinateRegion region);
    explicit FormLocationSearch(MKCoordinateRegion region);

    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    // Placed by the owner exactly over the table: holds the empty-state and error views, and
    // fades with the table.
    const std::shared_ptr<UIView>& overlay() const { return overlay_; }
    const std::vector<MKLocalSearchCompletion>& searchResults() const { return searchResults_; }
    const std::shared_ptr<MKLocalSearchCompleter>& searchCompleter() const {
        return searchCompleter_;
    }
    const std::shared_ptr<LocationErrorView>& errorView() const { return errorView_; }
    const std::shared_ptr<UIView>& emptyListView() const { return emptyListView_; }
    std::shared_ptr<FormLocationSearchDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FormLocationSearchDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Empty text or a restart drops the completer and its suggestions first.
    void search(const std::string& text, bool restart);
    void updateEmptyListView();
    // Only when none is shown.
    void showErrorView(const ErrorPtr& error);
    void removeErrorView();
    void keyboardHeightDidChange(CGFloat height);

    // The bar's events.
    void searchBarTextDidBeginEditing();
    void searchBarTextDidChange(const std::string& text);
    void searchBarTextDidEndEditing();
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    // The bar's own Cancel button, as the bar's delegate.
    void searchBarCancelButtonClicked(UISearchBar&) override { searchBarCancelButtonClicked(); }

    // The bar's field: its begin, end and return key.
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldReturn(UITextField& field) override;

    std::size_t numberOfRows(UITableView& tableView) override;
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& tableView, std::size_t row) override;
    CGFloat heightForRow(UITableView& tableView, std::size_t row) override;
    void didSelectRow(UITableView& tableView, std::size_t row) override;

    void completerDidUpdateResults(MKLocalSearchCompleter& completer) override;
    void completerDidFailWithError(MKLocalSearchCompleter& completer,
                                   const ErrorPtr& error) override;
    // Any thread: the network monitor calls on its own queue.
    void networkStatusChanged(VKTNetworkStatusChangeEvent event) override;

  private:
    // After construction, when the search can be held weakly.
    void setUp();
    void clearResults();
    // Centred over the table, raised by half its bottom inset; answers the vertical constraint.
    std::shared_ptr<NSLayoutConstraint> addCentred(const std::shared_ptr<UIView>& view);

    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<UITableView> tableView_;
    MKCoordinateRegion region_;
    std::shared_ptr<MKLocalSearchCompleter> searchCompleter_;
    std::vector<MKLocalSearchCompletion> searchResults_;
    std::shared_ptr<LocationErrorView> errorView_;
    std::shared_ptr<NSLayoutConstraint> errorViewCenterY_;
    std::shared_ptr<UIView> overlay_;
    std::shared_ptr<UIView> emptyListView_;
    std::shared_ptr<NSLayoutConstraint> emptyListViewCenterY_;
    std::shared_ptr<KeyboardHandler> keyboardHandler_;
    std::weak_ptr<FormLocationSearchDelegate> delegate_;
};
