#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchAppPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"

void SearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    categoryBarControllerView_ = CategoryBarControllerView::make();
    categoryBar_ = CategoryBar::make();
    tableView_ = UITableView::make();
    messageLabel_ = UILabel::make();
    categoryBarControllerView_->addSubview(categoryBar_);
    categoryBarControllerView_->addSubview(tableView_);
    view()->addSubview(categoryBarControllerView_);
    view()->addSubview(messageLabel_);
}

std::shared_ptr<GlobalSearchController> GlobalSearchController::make(
    SearchPreferences preferences, std::weak_ptr<SearchViewControllerDelegate> delegate) {
    return std::make_shared<GlobalSearchController>(std::move(preferences), std::move(delegate));
}

GlobalSearchController::GlobalSearchController(SearchPreferences preferences,
                                               std::weak_ptr<SearchViewControllerDelegate> delegate)
    : preferences_(std::move(preferences)),
      searchViewDelegate_(std::move(delegate)),
      resultsController_(SearchViewController::make()) {
    // One category names itself in the bar; several open on the default one.
    if (preferences_.categories.size() == 1)
        searchBar()->setPlaceholder("Search " + preferences_.categories.front()->title);
    else
        searchBar()->setPlaceholder("Search");
}

void GlobalSearchController::choose(const std::shared_ptr<SearchResult>& result) {
    if (auto delegate = searchViewDelegate())
        delegate->searchViewControllerDidSelect(*resultsController_, result);
}

void GlobalSearchController::cancel() {
    std::weak_ptr<GlobalSearchController> weakSelf =
        std::static_pointer_cast<GlobalSearchController>(shared_from_this());
    dismiss(true, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto delegate = self->delegate())
            delegate->didDismissSearchController(*self);
    });
}

SearchSelectEvent::SearchSelectEvent(const SearchResult& result)
    : VKTViewComponentEvent(eventName, searchChoicePayload(result)) {}

class SearchViewComponent::Listener final : public SearchViewControllerDelegate {
  public:
    explicit Listener(SearchViewComponent& owner) : owner_(owner) {}
    void searchViewControllerDidSelect(SearchViewController&,
                                       const std::shared_ptr<SearchResult>& result) override {
        owner_.dispatch(SearchSelectEvent(*result));
    }
    // Empty text uncovers the component's own history.
    bool searchViewControllerShouldShowHistory(SearchViewController&) override { return false; }

  private:
    SearchViewComponent& owner_;
};

SearchViewComponent::SearchViewComponent(std::string identifier)
    : VKTViewComponent(std::move(identifier)), listener_(std::make_shared<Listener>(*this)) {}

SearchViewComponent::~SearchViewComponent() = default;

void SearchViewComponent::configure(const VKTJSValue::Dictionary& configuration) {
    VKTViewComponent::configure(configuration);
    PropertyList::Dictionary options;
    auto list = propertyListFromJSON(VKTJSValueToJSON(VKTJSValue(configuration)));
    if (auto* dictionary = list.dictionaryValue())
        options = *dictionary;
    preferences_ = SearchPreferences::make(options, SearchAppPlugin::currentConfiguration());
}

void SearchViewComponent::viewDidLoad() {
    VKTViewComponent::viewDidLoad();
    setDefinesPresentationContext(true);
    navigationItem()->setTitle("Search");
    searchController_ = GlobalSearchController::make(preferences_, listener_);
    installSearchController(*navigationItem(), searchController_);
    tableView_ = UITableView::make();
    view()->addSubview(tableView_);
}

void SearchViewComponent::viewWillAppear(bool animated) {
    VKTViewComponent::viewWillAppear(animated);
    applyHeaderSkinToNavigationBar(*this);
}

void SearchViewComponent::viewWillDisappear(bool animated) {
    VKTViewComponent::viewWillDisappear(animated);
    applyHeaderSkinToNavigationBar(*this);
}

void OrvaneSearchController::viewDidLoad() {
    UIViewController::viewDidLoad();
    tableView_ = UITableView::make();
    view()->addSubview(tableView_);
}
