/*
 * Runs a case search screen: the bar's text goes through updateSearchResults and search to the
 * model, and the answer returns as a model update that reloads the table, drives the spinner or
 * shows the empty state. The phrase in lastPhrase_ decides whether the table has a section at all,
 * and it changes before the model is told, because the model can answer within the same call.
 * Filters are kept as positions and turned into engine filters anew for each query. Instances come
 * from make, which connects the model's updates and the search bar.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// Skyramp mode is enough by itself; the Orvane UI mode counts only when the main bundle also holds
// theme-delta.json.
bool caseSearchUsesThemedColors() {
    const auto& settings = *VKTVeltra::shared();
    return settings.skyrampMode() ||
           (settings.orvaneUIMode() && Bundle::main()->pathForResource("theme-delta", "json"));
}

// Null means the result has no such column, which callers can tell from an empty value. The
// pointer leads into the result and must not outlive it.
const std::string* caseSearchColumn(const OrvaneSearchModel::Result& result, const char* name) {
    const auto* value = result.data.get(name);
    return value ? &value->value : nullptr;
}

}  // namespace

std::shared_ptr<OrvaneSearchController> OrvaneSearchController::make(
    std::shared_ptr<OrvaneSearchModel> model) {
    auto screen = std::make_shared<OrvaneSearchController>(std::move(model));
    std::weak_ptr<OrvaneSearchController> weak = screen;
    // The screen owns the model and the model owns this handler, so a strong capture would keep
    // both alive for good.
    screen->model_->setModelDidChange([weak](OrvaneSearchModel::Update update) {
        if (auto self = weak.lock())
            self->modelDidChange(update);
    });
    setUpCaseSearchController(*screen->navigationItem(), screen);
    return screen;
}

OrvaneSearchController::OrvaneSearchController(std::shared_ptr<OrvaneSearchModel> model)
    : model_(std::move(model)), resultsView_(UITableView::make()) {}

// Null when the navigation item has no search controller or one of another class, so callers check
// it.
std::shared_ptr<SearchController> OrvaneSearchController::searchController() {
    veltra::checkOnMainThread();
    return std::dynamic_pointer_cast<SearchController>(navigationItem()->searchController());
}

void OrvaneSearchController::viewDidLoad() {
    OrvaneViewController::viewDidLoad();
    if (auto navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);
    setDefinesPresentationContext(true);
    // shared_from_this needs a shared owner, so the view must not load before a shared_ptr holds
    // the screen.
    auto self = std::static_pointer_cast<OrvaneSearchController>(shared_from_this());
    std::weak_ptr<OrvaneSearchController> weak = self;
    resultsView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    resultsView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    resultsView_->registerCell<OrvaneSearchResultCell>(resultCellIdentifier);
    const auto theme = MobileTheme::current();
    resultsView_->setSeparatorColor(theme->search.filters.resultSeparatorColor);
    // In UIKit an empty footer keeps a table from drawing separators for the blank rows below the
    // last result.
    resultsView_->setTableFooterView(UIView::make());
    resultsView_->setSeparatorInset({});
    auto refreshControl = UIRefreshControl::make();
    // The refresh control and the keyboard handler belong to the screen, so their callbacks hold
    // it weakly to avoid a cycle.
    refreshControl->addTarget(weak, "refresh:", UIControlEvent::valueChanged, [weak](UIControl&) {
        if (auto screen = weak.lock())
            screen->refresh();
    });
    resultsView_->setRefreshControl(refreshControl);
    keyboardHandler_ = KeyboardHandler::make([weak](CGFloat height) {
        if (auto screen = weak.lock())
            screen->keyboardHeightDidChange(height);
    });
    if (caseSearchUsesThemedColors())
        view()->setBackgroundColor(theme->search.backgroundColor);
    if (auto search = searchController())
        search->searchBar()->searchTextField()->setAccessibilityIdentifier(searchFieldIdentifier);
}

// A null parent means the screen is being removed, and nothing is installed then. The bars are
// remembered weakly, so this class does not keep them alive.
void OrvaneSearchController::didMove(const std::shared_ptr<UIViewController>& parent) {
    veltra::checkOnMainThread();
    OrvaneViewController::didMove(parent);
    if (!parent)
        return;
    // The same bars as the engine's list screen.
    if (auto bars = installCollapsingBars(
            std::static_pointer_cast<UIViewController>(shared_from_this()), resultsView_))
        collapsingBarController_ = bars;
}

void OrvaneSearchController::viewWillAppear(bool animated) {
    OrvaneViewController::viewWillAppear(animated);
    // Appearing can happen many times, but the table joins the view once; the empty state and the
    // rows are brought up to date each time.
    if (!setUp_) {
        setUp_ = true;
        // The navigation bar shows the search bar; the results fill the screen below it.
        view()->addSubview(resultsView_);
    }
    updateEmptyState();
    resultsView_->reloadData();
}

void OrvaneSearchController::viewDidLayoutSubviews() {
    OrvaneViewController::viewDidLayoutSubviews();
    const CGRect bounds = view()->bounds();
    const CGFloat top = view()->safeAreaInsets().top;
    // With bounds 800 high and a top inset of 100, the table starts at 100 and is 700 high. The
    // lower limit of 0 prevents a negative height when the inset exceeds the bounds.
    resultsView_->setFrame(
        CGRect::make(0, top, bounds.size.width, std::max<CGFloat>(bounds.size.height - top, 0)));
}

// Without a phrase there is no section, hence no header and no way to the filters, even if the
// model holds results. A phrase without results still has its section, so the filters stay
// reachable.
std::size_t OrvaneSearchController::numberOfSections(UITableView&) {
    veltra::checkOnMainThread();
    return lastPhrase_.empty() ? 0 : 1;
}

std::size_t OrvaneSearchController::numberOfRowsInSection(UITableView&, std::size_t) {
    veltra::checkOnMainThread();
    return lastPhrase_.empty() ? 0 : model_->results().size();
}

std::string OrvaneSearchController::descriptionOf(const OrvaneSearchModel::Result& result) {
    std::vector<std::string> parts;
    if (const auto* id = caseSearchColumn(result, "qyID"))
        parts.push_back(*id);
    const auto* updated = caseSearchColumn(result, "qxUpdateDateTime");
    // A missing update time reaches the formatter as an empty string; the part is dropped when
    // nothing displayable comes back.
    if (auto shown = OrvaneFormatter::shared().dateTime()->displayString(updated ? *updated : "");
        shown && !shown->empty())
        parts.push_back(*shown);
    if (const auto* creator = caseSearchColumn(result, "qxCreateOpName"))
        parts.push_back(*creator);
    std::string joined;
    // The separator goes in only once there is text before it: "C-12" and "admin" give "C-12 ·
    // admin", and a lone "C-12" stays as it is.
    for (const auto& part : parts)
        joined += (joined.empty() ? "" : " \u00B7 ") + part;
    return joined;
}

std::shared_ptr<UITableViewCell> OrvaneSearchController::cellForRowAt(UITableView& tableView,
                                                                      IndexPath path) {
    veltra::checkOnMainThread();
    auto cell = std::dynamic_pointer_cast<OrvaneSearchResultCell>(
        tableView.dequeueReusableCell(resultCellIdentifier));
    const auto& results = model_->results();
    // The model replaces its results during loading without announcing it, so the table may ask
    // for a row the list no longer has. The cell is then returned as dequeued.
    if (!cell || path.row >= results.size())
        return cell;
    const auto& result = results[path.row];
    const auto* title = caseSearchColumn(result, "qyLabel");
    const auto* status = caseSearchColumn(result, "qzWorkStatus");
    // Missing columns are passed as empty strings, so a reused cell is given all three texts anew.
    cell->configure(title ? *title : "", descriptionOf(result), status ? *status : "");
    return cell;
}

std::shared_ptr<UIView> OrvaneSearchController::viewForHeaderInSection(UITableView&, std::size_t) {
    veltra::checkOnMainThread();
    // One header for the one section: it keeps its filter icon across reloads.
    if (!filterHeader_)
        filterHeader_ = FilterHeaderView::make(filterHeaderIdentifier);
    // The header outlives reloads, so its count has to be set again whenever the table asks for
    // it.
    filterHeader_->setCount(static_cast<int>(model_->results().size()));
    filterHeader_->updateCount();
    filterHeader_->setDelegate(std::static_pointer_cast<FilterHeaderDelegate>(
        std::static_pointer_cast<OrvaneSearchController>(shared_from_this())));
    return filterHeader_;
}

CGFloat OrvaneSearchController::heightForHeaderInSection(UITableView&, std::size_t) {
    veltra::checkOnMainThread();
    return headerHeight;
}

CGFloat OrvaneSearchController::heightForRowAt(UITableView&, IndexPath) {
    veltra::checkOnMainThread();
    return rowHeight;
}

void OrvaneSearchController::didSelectRowAt(UITableView&, IndexPath path) {
    veltra::checkOnMainThread();
    const auto& results = model_->results();
    // The tapped row may come from an older list than the model's current one, hence the range
    // check.
    if (path.row >= results.size())
        return;
    model_->searchWidget()->clickResult(results[path.row].id);
}

void OrvaneSearchController::updateSearchResults(UISearchController& controller) {
    veltra::checkOnMainThread();
    auto* caseSearch = dynamic_cast<SearchController*>(&controller);
    if (!caseSearch)
        return;
    const std::string text = caseSearch->searchBar()->searchTextField()->text();
    // UIKit also calls this when the bar merely gains focus. Without this test an unchanged phrase
    // would be queried again.
    if (text == lastPhrase_)
        return;
    // Stored before searching: an empty phrase clears the model, which can trigger a table reload
    // at once, and the reload reads lastPhrase_.
    lastPhrase_ = text;
    search(lastPhrase_);
}

void OrvaneSearchController::search(const std::string& phrase) {
    // The model's own search sends nothing for an empty phrase and would leave the old results in
    // place.
    if (phrase.empty()) {
        model_->clear();
        return;
    }
    model_->search(phrase, OrvaneSearch::engineFilters(selectedFilters_, model_->caseTypeList()));
}

void OrvaneSearchController::willPresentSearchController(SearchController& controller) {
    veltra::checkOnMainThread();
    controller.searchBar()->setBackgroundColor(
        MobileTheme::current()->search.activeBarInHeaderBGColor);
}

void OrvaneSearchController::willDismissSearchController(SearchController&) {
    veltra::checkOnMainThread();
    // The phrase goes first, since clearing the model may reload the table within the call. A
    // later update from an emptied bar then equals lastPhrase_ and is ignored.
    lastPhrase_.clear();
    model_->clear();
    selectedFilters_ = {};
    // The header is made with the first section, so a search dismissed before any phrase was typed
    // has none to reset.
    if (filterHeader_) {
        filterHeader_->setActiveFilters(false);
        filterHeader_->updateFilterIcon();
    }
    DrawerViewController::shared()->close();
}

void OrvaneSearchController::didDismissSearchController(SearchController& controller) {
    veltra::checkOnMainThread();
    // Undoes the colour set in willPresentSearchController, and waits for the dismissal to finish
    // so that the bar keeps it until then.
    controller.searchBar()->setBackgroundColor(UIColor::clearColor());
}

void OrvaneSearchController::filterHeaderViewDidTapFilter(FilterHeaderView& header) {
    veltra::checkOnMainThread();
    std::weak_ptr<OrvaneSearchController> weak =
        std::static_pointer_cast<OrvaneSearchController>(shared_from_this());
    auto tapped = std::static_pointer_cast<FilterHeaderView>(header.shared_from_this());
    // The sheet starts from the current selections and gets the same case type list that search
    // later uses to resolve their positions.
    auto sheet = OrvaneSearchFiltersController::make(
        selectedFilters_, model_->caseTypeList(),
        [weak, tapped](const OrvaneSearchSelections& selections) {
            auto self = weak.lock();
            if (!self)
                return;
            // Stored before the search, which reads selectedFilters_ to build the engine's
            // filters. The current phrase is then queried again under the new choice.
            self->selectedFilters_ = selections;
            self->search(self->lastPhrase_);
            tapped->setActiveFilters(!selections.isEmpty());
            tapped->updateFilterIcon();
        });
    // The search bar lies in the navigation bar, outside this screen's own view, so editing is
    // ended from two levels up. With fewer ancestors the keyboard is left alone.
    if (auto parent = parentViewController())
        if (auto grandParent = parent->parentViewController())
            grandParent->view()->endEditing(false);
    DrawerViewController::shared()->requestPresentation(sheet, true);
}

void OrvaneSearchController::refresh() {
    veltra::checkOnMainThread();
    // No phrase means no query and so no loading update to stop the spinner; it is stopped here.
    // Otherwise modelDidChange ends it.
    if (lastPhrase_.empty()) {
        resultsView_->refreshControl()->endRefreshing();
        return;
    }
    search(lastPhrase_);
}

void OrvaneSearchController::modelDidChange(OrvaneSearchModel::Update update) {
    if (update == OrvaneSearchModel::Update::results) {
        resultsView_->reloadData();
        updateEmptyState();
        return;
    }
    const auto& control = resultsView_->refreshControl();
    if (!control)
        return;
    if (model_->isLoading()) {
        control->beginRefreshing();
        // In UIKit, starting a refresh from code does not scroll the table, so it is moved down by
        // the control's height: 60 points give an offset of -60.
        resultsView_->setContentOffset({0, -control->frame().size.height});
    } else {
        control->endRefreshing();
    }
}

const std::shared_ptr<UIView>& OrvaneSearchController::emptyBackground() {
    veltra::checkOnMainThread();
    // Built once and moved from holder to holder by updateEmptyState; the theme's colour and font
    // are read only on that first call.
    if (emptyBackground_)
        return emptyBackground_;
    const auto& theme = MobileTheme::current()->search.filters;
    emptyBackground_ = UIView::make(CGRect::make(0, 0, 152, 56));
    auto image = UIImage::named("EmptyState", clientBundle());
    auto imageView = std::make_shared<UIImageView>();
    // Template mode makes the image take the tint colour set below. A missing image leaves the
    // image view empty.
    imageView->setImage(image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate)
                              : nullptr);
    imageView->setTintColor(theme.emptyLabelColor);
    ::addSubview(
        *emptyBackground_, imageView, {}, {},
        {Constraint::equal(NSLayoutAttribute::centerX), Constraint::equal(NSLayoutAttribute::top)});
    // The label fills the space from 16 points below the image to the bottom edge, so in a height
    // of 56 the two share 40.
    auto label = UILabel::make();
    label->setText(VKTLocalizedString("No results found"));
    label->setTextColor(theme.emptyLabelColor);
    label->setFont(theme.emptyLabelFont);
    label->setTextAlignment(NSTextAlignment::center);
    ::addSubview(*emptyBackground_, label, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*imageView, NSLayoutAttribute::bottom), 16)});
    return emptyBackground_;
}

void OrvaneSearchController::updateEmptyState() {
    // The view is reused, so it leaves its former holder first, which also drops the constraints
    // tying it there.
    if (emptyBackground_)
        emptyBackground_->removeFromSuperview();
    // While this is null, keyboardHeightDidChange has no empty state to shift.
    emptyBackgroundBottom_ = nullptr;
    if (!model_->results().empty() || lastPhrase_.empty() || model_->isLoading()) {
        resultsView_->setBackgroundView(nullptr);
        return;
    }
    const auto& empty = emptyBackground();
    // A table stretches its background view to its own size; the holder takes that stretching, and
    // the empty state keeps its 152 by 56 in the centre.
    auto holder = UIView::make();
    ::addSubview(*holder, empty, 152, 56, {Constraint::equal(NSLayoutAttribute::centerX)});
    emptyBackgroundBottom_ = empty->centerYAnchor().constraintEqualTo(holder->centerYAnchor());
    NSLayoutConstraint::activate({emptyBackgroundBottom_});
    resultsView_->setBackgroundView(holder);
}

void OrvaneSearchController::keyboardHeightDidChange(CGFloat height) {
    // Half the keyboard's height keeps the view centred in what remains visible: 300 points of
    // keyboard raise it by 150.
    if (emptyBackgroundBottom_)
        emptyBackgroundBottom_->setConstant(-0.5 * height);
    CGFloat bottom = height;
    if (height > 0)
        if (auto tabs = tabBarController())
            bottom = std::max<CGFloat>(height - tabs->tabBar()->bounds().size.height, 0);
    resultsView_->setContentInset({0, 0, bottom, 0});
    resultsView_->setScrollIndicatorInsets({0, 0, bottom, 0});
    // The empty state lies inside the table, so this applies its moved constraint at once too.
    resultsView_->layoutIfNeeded();
}
