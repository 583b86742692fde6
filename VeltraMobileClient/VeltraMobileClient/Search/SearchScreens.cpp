#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchAppPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchPhraseStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"

SearchViewController::SearchViewController()
    : categoryController_(CategoryBarController::make()),
      historyController_(SearchHistoryController::make()) {}

SearchViewController::~SearchViewController() = default;

void SearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SearchViewController>(shared_from_this());
    historyController_->setDelegate(self);
    std::vector<std::shared_ptr<UIViewController>> pages;
    auto addPage = [&](std::shared_ptr<SearchCategory> category) {
        auto page = SearchResultsController::make(std::move(category));
        page->setDelegate(self);
        pages.push_back(std::move(page));
    };
    if (displayCategories_.size() <= 1) {
        addPage(displayCategories_.empty() ? nullptr : displayCategories_.front());
        categoryController_->setCategoryBarHidden(true);
    } else {
        addPage(nullptr);
        for (const auto& category : displayCategories_)
            addPage(category);
    }
    std::shared_ptr<UIViewController> first = pages.front();
    if (defaultCategory_ && pages.size() >= 2) {
        for (std::size_t index = 0; index < displayCategories_.size(); ++index) {
            if (displayCategories_[index]->id == defaultCategory_->id) {
                first = pages[index + 1];
                break;
            }
        }
    }
    categoryController_->setViewControllers(std::move(pages));
    categoryController_->setSelectedViewController(first);
}

std::shared_ptr<SearchResultsController> SearchViewController::selectedResultsController() {
    veltra::checkOnMainThread();
    loadViewIfNeeded();
    categoryController_->loadViewIfNeeded();
    auto page = categoryController_->selectedViewController();
    if (!page)
        page = categoryController_->viewControllers().front();
    return std::static_pointer_cast<SearchResultsController>(page);
}

std::shared_ptr<CategoryBarControllerView> SearchViewController::categoryBarControllerView() {
    veltra::checkOnMainThread();
    loadViewIfNeeded();
    return std::static_pointer_cast<CategoryBarControllerView>(categoryController_->view());
}

bool SearchViewController::switchContent(const std::shared_ptr<UIViewController>& from,
                                         const std::shared_ptr<UIViewController>& to) {
    veltra::checkOnMainThread();
    if (to->view()->superview())
        return false;
    const bool replacing = from && from->parentViewController().get() == this;
    if (replacing)
        from->willMove(nullptr);
    addChild(to);
    if (replacing)
        from->view()->removeFromSuperview();
    const auto& content = to->view();
    content->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    content->setFrame(view()->bounds());
    view()->addSubview(content);
    if (replacing)
        from->removeFromParent();
    to->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    // Shown while the screen itself is still appearing, the content would miss its appearance,
    // which starts a result list's update.
    if (view()->window()) {
        to->beginAppearanceTransition(true, false);
        to->endAppearanceTransition();
    }
    return true;
}

void SearchViewController::updateSearchResults(UISearchController& controller) {
    veltra::checkOnMainThread();
    searchController_ = std::static_pointer_cast<UISearchController>(controller.shared_from_this());
    view()->setHidden(false);
    if (!viewWasShown_) {
        viewWasShown_ = true;
        view()->setAlpha(0);
        auto shown = view();
        UIView::animate(0.1, [shown] { shown->setAlpha(1); });
    }
    if (auto* search = dynamic_cast<SearchController*>(&controller); search && !search->isActive())
        return;
    if (!controller.searchBar()->searchTextField()->text().empty()) {
        if (!switchContent(historyController_, categoryController_))
            selectedResultsController()->updateResults();
        return;
    }
    auto delegate = this->delegate();
    if (delegate && delegate->searchViewControllerShouldShowHistory(*this)) {
        switchContent(categoryController_, historyController_);
        return;
    }
    // Uncovers what the owner shows beneath.
    view()->setHidden(true);
}

void SearchViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    std::weak_ptr<SearchViewController> weak =
        std::static_pointer_cast<SearchViewController>(shared_from_this());
    auto shown = view();
    UIView::animate(
        0.1, [shown] { shown->setAlpha(0); },
        [weak](bool) {
            if (auto self = weak.lock())
                self->viewWasShown_ = false;
        });
}

void SearchViewController::searchResultsControllerFetchResults(
    SearchResultsController&, const std::shared_ptr<SearchCategory>& category, Batch completion) {
    veltra::checkOnMainThread();
    auto search = searchController_.lock();
    const std::string phrase = search ? search->searchBar()->searchTextField()->text() : "";
    if (phrase.empty())
        return completion({}, true);
    std::vector<std::shared_ptr<SearchCategory>> categories;
    if (category)
        categories.push_back(category);
    else
        categories = displayCategories_;
    auto bar = std::dynamic_pointer_cast<SearchBar>(search->searchBar());
    if (bar)
        bar->startLoading();
    // Weakly: copies of the batch live on the indexes' queues, and the last owner of a view must
    // not let it go there.
    std::weak_ptr<SearchBar> weakBar = bar;
    fetchSearchResults(SearchIndexCoordinator::shared(), phrase, categories,
                       [weakBar, completion = std::move(completion)](
                           const SearchResultList::Results& results, bool isLast) {
                           if (isLast) {
                               DispatchQueue::main()->async([weakBar] {
                                   if (auto bar = weakBar.lock())
                                       bar->stopLoading();
                               });
                           }
                           completion(results, isLast);
                       });
}

void SearchViewController::searchResultsControllerDidSelect(
    SearchResultsController&, const std::shared_ptr<SearchResult>& result) {
    veltra::checkOnMainThread();
    if (auto search = searchController_.lock()) {
        const auto& text = search->searchBar()->searchTextField()->text();
        if (!text.empty())
            SearchPhraseStore::add(text);
    }
    if (auto delegate = this->delegate())
        delegate->searchViewControllerDidSelect(*this, result);
}

void SearchViewController::searchHistoryControllerDidSelect(
    SearchHistoryController&, const std::shared_ptr<SearchResult>& result) {
    veltra::checkOnMainThread();
    if (auto delegate = this->delegate())
        delegate->searchViewControllerDidSelect(*this, result);
}

void SearchViewController::searchHistoryControllerDidSelectPhrase(SearchHistoryController&,
                                                                  const std::string& phrase) {
    veltra::checkOnMainThread();
    auto search = searchController_.lock();
    if (!search)
        return;
    // As the platform's field does on a change of its text, the search hears of it.
    const auto& field = search->searchBar()->searchTextField();
    field->setText(phrase);
    field->sendActions(UIControlEvent::editingChanged);
}

std::shared_ptr<GlobalSearchController> GlobalSearchController::make(
    SearchPreferences preferences, std::weak_ptr<SearchViewControllerDelegate> delegate) {
    auto screen = SearchViewController::make();
    screen->setDelegate(std::move(delegate));
    screen->setDisplayCategories(std::move(preferences.categories));
    screen->setDefaultCategory(std::move(preferences.defaultCategory));
    auto made = std::make_shared<GlobalSearchController>(screen);
    if (screen->displayCategories().size() == 1)
        made->searchBar()->setPlaceholder(
            VKTLocalizedFormat("Search %@", {screen->displayCategories().front()->title}));
    made->setHidesNavigationBarDuringPresentation(false);
    made->setSearchResultsUpdater(screen);
    made->observeTyping();
    return made;
}

GlobalSearchController::GlobalSearchController(
    std::shared_ptr<SearchViewController> resultsController)
    : resultsController_(std::move(resultsController)) {
    veltra::checkOnMainThread();
    // The search covers the whole screen, as the platform's search controller does.
    setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    cancelButton()->setTitle(VKTLocalizedString("Cancel"));
    cancelButton()->setAccessibilityIdentifier("vkt_search_cancel");
}

void GlobalSearchController::cancelSearch() {
    veltra::checkOnMainThread();
    // Presented, the search is the screen: it goes as a whole.
    if (presentingViewController() && !isBeingDismissed())
        return cancel();
    SearchController::cancelSearch();
}

void GlobalSearchController::viewDidLoad() {
    SearchController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(searchBar());
    // Presented, the search is on from the start: its way back shows at once.
    searchBar()->setShowsCancelButton(true, false);
    addChild(resultsController_);
    view()->addSubview(resultsController_->view());
    resultsController_->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
}

void GlobalSearchController::viewDidLayoutSubviews() {
    SearchController::viewDidLayoutSubviews();
    constexpr CGFloat barHeight = 56;
    const auto bounds = view()->bounds();
    // The bar sits below the status bar, with its Cancel button, its 36-point field 10 points
    // down.
    const CGFloat top = view()->safeAreaInsets().top;
    searchBar()->setFrame(CGRect::make(0, top + 2, bounds.size.width, UISearchBar::barHeight));
    const CGFloat resultsTop = top + barHeight;
    resultsController_->view()->setFrame(CGRect::make(
        0, resultsTop, bounds.size.width, std::max<CGFloat>(bounds.size.height - resultsTop, 0)));
}

void GlobalSearchController::viewDidAppear(bool animated) {
    SearchController::viewDidAppear(animated);
    searchBar()->searchTextField()->becomeFirstResponder();
    // On screen the search is active: the history shows until something is typed.
    setActive(true);
}

void GlobalSearchController::viewWillDisappear(bool animated) {
    SearchController::viewWillDisappear(animated);
    searchBar()->searchTextField()->resignFirstResponder();
    const auto presenter = presentingViewController();
    if (!presenter)
        return;
    if (!isBeingDismissed()) {
        // Covered by its presenter's next screen: the search ends as if cancelled.
        cancel();
        return;
    }
    // Taken away with its presenter, the search is gone all the same: its delegate hears so,
    // or a page waiting for a choice would wait for ever.
    if (presenter->isBeingDismissed())
        reportTakenAway();
}

std::shared_ptr<UIViewController> GlobalSearchController::searchingController() {
    for (auto responder = searchBar()->nextResponder(); responder;
         responder = responder->nextResponder()) {
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(responder);
        if (!navigation)
            continue;
        for (const auto& controller : navigation->viewControllers()) {
            if (controller->navigationItem()->searchController().get() == this)
                return controller;
        }
        return nullptr;
    }
    return nullptr;
}

void GlobalSearchController::showResults(bool shown) {
    if (!shown) {
        auto context = resultsContext_.lock();
        resultsContext_.reset();
        if (!context || resultsController_->parentViewController() != context)
            return;
        resultsController_->willMove(nullptr);
        resultsController_->view()->removeFromSuperview();
        resultsController_->removeFromParent();
        return;
    }
    // Presented, the search shows its results in its own view.
    if (resultsController_->parentViewController())
        return;
    auto context = searchingController();
    if (!context || !context->isViewLoaded())
        return;
    const auto& content = context->view();
    const CGRect bounds = content->bounds();
    const CGFloat top = std::clamp<CGFloat>(content->safeAreaInsets().top, 0, bounds.size.height);
    context->addChild(resultsController_);
    const auto& results = resultsController_->view();
    results->setFrame(CGRect::make(0, top, bounds.size.width, bounds.size.height - top));
    // Below the bars, also once a navigation bar that hides while searching leaves the room.
    results->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(results);
    NSLayoutConstraint::activate({
        results->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        results->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        results->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
        results->topAnchor().constraintEqualTo(content->safeAreaLayoutGuide().topAnchor()),
    });
    resultsController_->didMove(context);
    resultsContext_ = context;
}

void GlobalSearchController::reportTakenAway() {
    auto delegate = this->delegate();
    if (!delegate)
        return;
    delegate->willDismissSearchController(*this);
    std::weak_ptr<GlobalSearchController> weak =
        std::static_pointer_cast<GlobalSearchController>(shared_from_this());
    // After the dismissal, which finishes on a later turn of the main queue.
    DispatchQueue::main()->async([weak] {
        DispatchQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto delegate = self->delegate())
                delegate->didDismissSearchController(*self);
        });
    });
}

void GlobalSearchController::choose(const std::shared_ptr<SearchResult>& result) {
    veltra::checkOnMainThread();
    if (auto delegate = searchViewDelegate())
        delegate->searchViewControllerDidSelect(*resultsController_, result);
}

void GlobalSearchController::cancel() {
    veltra::checkOnMainThread();
    std::weak_ptr<GlobalSearchController> weakSelf =
        std::static_pointer_cast<GlobalSearchController>(shared_from_this());
    if (auto delegate = this->delegate())
        delegate->willDismissSearchController(*this);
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

class SearchViewComponent::Listener final : public SearchViewControllerDelegate,
                                            public SearchHistoryControllerDelegate,
                                            public SearchControllerDelegate {
  public:
    explicit Listener(SearchViewComponent& owner) : owner_(owner) {}
    // The results show through the bar while the search is active.
    void willPresentSearchController(SearchController&) override {
        if (const auto navigation = owner_.navigationController())
            navigation->navigationBar()->setTranslucent(true);
    }
    // Back to the skin's bar, over a history that may have grown meanwhile.
    void willDismissSearchController(SearchController&) override {
        applyHeaderSkinToNavigationBar(owner_);
        if (owner_.historyController_)
            owner_.historyController_->reloadHistory();
    }
    void searchViewControllerDidSelect(SearchViewController&,
                                       const std::shared_ptr<SearchResult>& result) override {
        owner_.dispatch(SearchSelectEvent(*result));
    }
    void searchHistoryControllerDidSelect(SearchHistoryController&,
                                          const std::shared_ptr<SearchResult>& result) override {
        owner_.dispatch(SearchSelectEvent(*result));
    }
    void searchHistoryControllerDidSelectPhrase(SearchHistoryController&,
                                                const std::string& phrase) override {
        const auto& field = owner_.searchController_->searchBar()->searchTextField();
        field->setText(phrase);
        field->sendActions(UIControlEvent::editingChanged);
        field->becomeFirstResponder();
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
    veltra::checkOnMainThread();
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
    searchController_->setDelegate(listener_);
    installSearchController(*navigationItem(), searchController_);
    historyController_ = SearchHistoryController::make();
    historyController_->setDelegate(listener_);
    embedChildViewController(historyController_);
}

void SearchViewComponent::viewWillAppear(bool animated) {
    VKTViewComponent::viewWillAppear(animated);
    applyHeaderSkinToNavigationBar(*this);
    if (const auto navigation = navigationController();
        navigation && searchController_ && searchController_->isActive())
        navigation->navigationBar()->setTranslucent(true);
}

void SearchViewComponent::viewWillDisappear(bool animated) {
    VKTViewComponent::viewWillDisappear(animated);
    applyHeaderSkinToNavigationBar(*this);
}
