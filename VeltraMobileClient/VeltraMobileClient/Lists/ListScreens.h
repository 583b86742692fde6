#pragma once
// The list screens: the "list" view component a page opens, with its paged list controller, and
// the view shown for an empty list. Each list searches through a search controller in its
// navigation bar. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListCellSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListComponentConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListItemSource.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScrollableContentViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"

class CollapsingBarController;
class PlaceholderViewController;
class UIImageView;
class UILabel;

// What a page hears when a row is chosen: "userselect" with the row's details as "item" and the
// action's "userInfo", each null when absent.
class UserSelectEvent : public VKTViewComponentEvent {
  public:
    static constexpr const char* eventName = "userselect";

  protected:
    explicit UserSelectEvent(VKTJSValue data) : VKTViewComponentEvent(eventName, std::move(data)) {}
};

class ListActionEvent : public UserSelectEvent {
  public:
    ListActionEvent(const std::optional<PropertyList>& item,
                    const std::optional<PropertyList>& userInfo);
};

// One button of a swiped row.
struct ListSwipeAction {
    std::optional<std::string> name;
    std::optional<std::string> veltraIcon;
    std::function<void()> handler;
    std::optional<UIColor> backgroundColor;
    std::optional<TextAttributes> textAttributes;
};

// The buttons of a swiped row of `rowHeight`, in order, each with its picture, run then reported
// done; a full swipe runs none. Without a colour a button is transparent white.
UISwipeActionsConfiguration listSwipeActionsConfiguration(std::vector<ListSwipeAction> actions,
                                                          CGFloat rowHeight);
// Puts a list's table into the screen's view: below the bars that cover its top, to its other
// edges.
void pinListTable(UIView& root, const std::shared_ptr<UITableView>& table);

// The owner of a list controller: taps, swipe buttons and pull to refresh go to it.
class ListControllerDelegate {
  public:
    virtual ~ListControllerDelegate() = default;
    // The bars that collapse over the list, while they are installed.
    virtual std::shared_ptr<CollapsingBarController> collapsingBarController() const {
        return nullptr;
    }
    virtual void didSelect(const ListItemContent& item) = 0;
    virtual std::vector<ListSwipeAction> swipeActions(const ListItemContent& item,
                                                      bool trailing) = 0;
    // Prepares the data again; the completion hears whether that failed.
    virtual void reloadData(std::function<void(bool failed)> completion) = 0;
};

// Shown instead of the rows when a list has none: an image over a message.
class EmptyListControllerView : public UIView {
  public:
    enum class Kind { noItems, noResults, noSearchResults, noMessage };

    static std::shared_ptr<EmptyListControllerView> make(Kind kind = Kind::noMessage,
                                                         std::shared_ptr<UIImage> image = nullptr);
    // With the application's "EmptyState" picture, when it has one.
    static std::shared_ptr<EmptyListControllerView> withEmptyStateImage(Kind kind);
    std::string kind() const override { return "EmptyListControllerView"; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }
    Kind listKind() const { return kind_; }

  private:
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> messageLabel_;
    Kind kind_ = Kind::noMessage;
};

// The rows of a list, loaded by position ahead of scrolling, and the search over them.
class ListViewController : public UIViewController,
                           public SearchControllerUpdating,
                           public ListItemSourceDelegate,
                           public UITableViewDataSource,
                           public UITableViewDataSourcePrefetching,
                           public UITableViewDelegate {
  public:
    ListViewController(std::shared_ptr<ListItemSource> dataSource, CellLayout cellLayout)
        : dataSource_(std::move(dataSource)), cellLayout_(cellLayout) {}
    // A list without a source shows no rows.
    static std::shared_ptr<ListViewController> make(
        std::shared_ptr<ListItemSource> dataSource = nullptr,
        CellLayout cellLayout = CellLayout::titleWithImage) {
        return std::make_shared<ListViewController>(std::move(dataSource), cellLayout);
    }

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ListItemSource>& dataSource() const { return dataSource_; }
    CellLayout cellLayout() const { return cellLayout_; }
    const std::optional<ListCellSkin>& cellSkin() const { return cellSkin_; }
    void setCellSkin(std::optional<ListCellSkin> skin) { cellSkin_ = std::move(skin); }
    std::shared_ptr<ListControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ListControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The refresh control's action.
    void triggerDataUpdate();

    void updateSearchResults(UISearchController& controller) override;
    void didDismissSearchController(SearchController& controller) override;
    void didLoadItem(std::size_t position) override;

    std::size_t numberOfRowsInSection(UITableView& tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, IndexPath path) override;
    // Loads the rows from the first to the last announced one.
    void prefetchRowsAt(UITableView& tableView, const std::vector<IndexPath>& paths) override;
    CGFloat heightForRowAt(UITableView& tableView, IndexPath path) override;
    void didSelectRowAt(UITableView& tableView, IndexPath path) override;
    std::optional<UISwipeActionsConfiguration> swipeActionsConfiguration(UITableView& tableView,
                                                                         IndexPath path,
                                                                         bool trailing) override;
    // A status-bar tap scrolls the list up only under collapsing bars, which come back first.
    bool scrollViewShouldScrollToTop(UIScrollView& scrollView) override;

  protected:
    void viewDidLoad() override;

  private:
    std::weak_ptr<ListControllerDelegate> delegate_;
    std::shared_ptr<ListItemSource> dataSource_;
    CellLayout cellLayout_;
    std::shared_ptr<UITableView> tableView_;
    std::optional<ListCellSkin> cellSkin_;
};

// The "list" view component: a page's configured list of data-page rows. A tap or a swipe button
// reaches the page as "userselect"; a failed preparation shows the error view with "Try again".
class ListComponent : public VKTViewComponent,
                      public ListControllerDelegate,
                      public ScrollableContentViewController {
  public:
    static constexpr const char* componentName = "list";

    explicit ListComponent(std::string identifier);
    ~ListComponent() override;
    static std::shared_ptr<ListComponent> make(const std::string& identifier = {}) {
        return std::make_shared<ListComponent>(identifier);
    }

    // Decodes the page's configuration; an undecodable one is only logged.
    void configure(const VKTJSValue::Dictionary& configuration) override;
    // Builds the list of a decoded configuration and starts its preparation. `dataSource`
    // replaces the source the configuration chooses.
    void apply(ListComponentConfiguration configuration,
               std::shared_ptr<ListDataSource> dataSource = nullptr);

    const std::optional<ListComponentConfiguration>& configuration() const {
        return configuration_;
    }
    const std::shared_ptr<ListViewController>& listController() const { return listController_; }
    const std::shared_ptr<ListItemSource>& listDataSource() const { return listDataSource_; }
    const std::shared_ptr<PlaceholderViewController>& placeholderController();
    // Puts the list on screen: the search controller (unless the item has one), the list
    // controller as a child, the placeholder gone.
    void showList();

    void didSelect(const ListItemContent& item) override;
    std::vector<ListSwipeAction> swipeActions(const ListItemContent& item, bool trailing) override;
    void reloadData(std::function<void(bool failed)> completion) override;

    CGFloat bottomInset() const override;
    void setBottomInset(CGFloat inset) override;
    std::shared_ptr<CollapsingBarController> collapsingBarController() const override {
        return collapsingBarController_.lock();
    }

  protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didMove(const std::shared_ptr<UIViewController>& parent) override;
    void willPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                              const ErrorPtr& error) override;
    void didPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                             const ErrorPtr& error) override;

  private:
    void prepare(std::function<void(bool failed)> continuation);
    void handlePreparation(const ErrorPtr& error,
                           const std::function<void(bool failed)>& continuation);
    std::optional<PropertyList> details(const ListItemContent& item) const;
    // Over the list's table, in a navigation controller of a tab bar with two tabs or more.
    void installCollapsingBarsWhenNeeded();
    // A "Close" button on the left of the bar of a list presented as the root of its own stack.
    void offerClose();

    std::shared_ptr<ListViewController> listController_;
    std::weak_ptr<CollapsingBarController> collapsingBarController_;
    std::shared_ptr<PlaceholderViewController> placeholderController_;
    std::optional<ListComponentConfiguration> configuration_;
    std::shared_ptr<ListItemSource> listDataSource_;
};

// The message of an error that stopped a list's preparation: "Network error" for a 503 of the
// data-page download, the status the server answered for its other HTTP errors, a failed renewal
// of the sign-in in its own words, "No available connection to <server>." when nothing answered,
// "There's been an error" otherwise.
std::string listPreparationErrorMessage(const ErrorPtr& error);
