#pragma once
// The engine's native list screen: the rows its model makes of the list view widget's items,
// pull to refresh, a search field that filters through the widget, the next page when the last
// row shows, swipe buttons, a placeholder until the first data, the error view with a retry for a
// failed load and a view for no rows after one that succeeded. Every user action becomes an
// intent on the widget; every change comes back as a model update. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListModel.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScrollableContentViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"

class CollapsingBarController;
class ErrorViewPresenter;
class FormActivityIndicator;
class PlaceholderViewController;
class UIActivityIndicatorView;

// The spinner a list puts under its rows while the next page loads.
class LoadMoreIndicator {
  public:
    explicit LoadMoreIndicator(std::weak_ptr<UITableView> tableView);
    const std::shared_ptr<UIView>& footerView() const { return footerView_; }
    const std::shared_ptr<UIActivityIndicatorView>& spinner() const { return spinner_; }
    void start();
    void stop();

  private:
    std::weak_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> footerView_;
    std::shared_ptr<UIActivityIndicatorView> spinner_;
};

// Puts a collapsing-bar controller over `scrollView` as the one such child of `screen`; nothing
// outside a navigation controller in a tab bar controller.
std::shared_ptr<CollapsingBarController> installCollapsingBars(
    const std::shared_ptr<UIViewController>& screen,
    const std::shared_ptr<UIScrollView>& scrollView,
    const std::shared_ptr<UIView>& extensionView = nullptr, bool contractsUpwards = false);
// A status-bar tap over a screen with collapsing bars: the bars come back, animated, and the
// content may scroll to its top; without bars it stays where it is.
bool expandCollapsingBarsToScrollToTop(const std::shared_ptr<CollapsingBarController>& bars);

class OrvaneListController : public OrvaneViewController,
                             public ScrollableContentViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public SearchControllerUpdating,
                             public CaseTransitionParticipant {
  public:
    // Without a model the screen shows no rows.
    static std::shared_ptr<OrvaneListController> make(
        std::shared_ptr<OrvaneListModel> model = nullptr);
    explicit OrvaneListController(std::shared_ptr<OrvaneListModel> model);
    ~OrvaneListController() override;

    const std::shared_ptr<OrvaneListModel>& model() const { return model_; }
    CaseTransitionRole caseTransitionRole() const override { return CaseTransitionRole::list; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIRefreshControl>& refreshControl() const { return refreshControl_; }
    const std::unique_ptr<FormActivityIndicator>& filterIndicator() const {
        return filterIndicator_;
    }
    const std::unique_ptr<LoadMoreIndicator>& loadMoreIndicator() const {
        return loadMoreIndicator_;
    }
    const std::shared_ptr<PlaceholderViewController>& placeholder() const { return placeholder_; }
    std::shared_ptr<CollapsingBarController> collapsingBarController() const {
        return collapsingBarController_.lock();
    }
    bool isEmptyViewVisible() const { return isEmptyViewVisible_; }
    // Made at the first failed load.
    const std::shared_ptr<ErrorViewPresenter>& errorViewPresenter() const {
        return errorViewPresenter_;
    }

    // The refresh control's action.
    void refreshItems();
    // Before the row's cell shows: the last row asks the widget for the next page.
    void willDisplayRow(std::size_t row);
    void handle(OrvaneListModel::Update update);

    std::size_t numberOfRowsInSection(UITableView& tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, IndexPath path) override;
    CGFloat heightForRowAt(UITableView& tableView, IndexPath path) override;
    void didSelectRowAt(UITableView& tableView, IndexPath path) override;
    std::optional<UISwipeActionsConfiguration> swipeActionsConfiguration(UITableView& tableView,
                                                                         IndexPath path,
                                                                         bool trailing) override;
    // The status bar's tap: the bars the list collapsed come back, and the rows go to the top.
    bool scrollViewShouldScrollToTop(UIScrollView& scrollView) override;

    void updateSearchResults(UISearchController& controller) override;
    void willPresentSearchController(SearchController& controller) override;
    void didDismissSearchController(SearchController& controller) override;

    CGFloat bottomInset() const override;
    void setBottomInset(CGFloat inset) override;

  protected:
    void viewDidLoad() override;

  private:
    void stopLoading();
    void showLoadError(const orvane::OrvaneExceptionPtr& error);
    void removePlaceholder();
    void installSearchController(UINavigationItem& item);

    std::weak_ptr<CollapsingBarController> collapsingBarController_;
    std::shared_ptr<OrvaneListModel> model_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIRefreshControl> refreshControl_;
    std::unique_ptr<FormActivityIndicator> filterIndicator_;
    std::unique_ptr<LoadMoreIndicator> loadMoreIndicator_;
    std::shared_ptr<PlaceholderViewController> placeholder_;
    std::shared_ptr<ErrorViewPresenter> errorViewPresenter_;
    bool isEmptyViewVisible_ = false;
};
