/*
 * Carries a configured list from its page description to rows on screen and back to page events.
 * ListComponent decodes the configuration, chooses a data source, wraps it in one ListItemSource
 * shared with ListViewController, and starts the preparation; the outcome returns on the main
 * queue and leads either to showList or to the error view. The table's callbacks read rows by
 * position from the shared source, so a row may be asked for before its item is there. Taps, swipe
 * buttons and pull to refresh travel back to the component through a weak delegate that is set
 * only in showList. apply has to run first: until then there is no source and a preparation does
 * nothing.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageOperations.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ClientStoreListSource.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListContextualActionImageRenderer.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

namespace {

// An absent value becomes an explicit JavaScript null, so the event built from it keeps the key
// instead of dropping it.
VKTJSValue pageValue(const std::optional<PropertyList>& value) {
    return value ? VKTJSValue::fromPage(*value) : VKTJSValue::null();
}

// No colour and a colour of zero alpha count as the same, so the caller has one fallback for both.
bool isClear(const std::optional<UIColor>& color) {
    return !color || color->alpha() <= 0;
}

}  // namespace

// Takes the actions by value because each handler is moved out into its button; the name, icon and
// attributes are still read after that move, so only the handler may be moved.
UISwipeActionsConfiguration listSwipeActionsConfiguration(std::vector<ListSwipeAction> actions,
                                                          CGFloat rowHeight) {
    UISwipeActionsConfiguration configuration;
    configuration.performsFirstActionWithFullSwipe = false;
    for (auto& action : actions) {
        auto contextual = UIContextualAction::make(
            UIContextualAction::Style::normal, action.name,
            [handler = std::move(action.handler)](UIContextualAction&, UIView&,
                                                  std::function<void(bool)> completion) {
                // Completion reports success after the handler has run, and also when there is no
                // handler, so that the swiped row is not left waiting for an answer.
                if (handler)
                    handler();
                if (completion)
                    completion(true);
            });
        // A skin colour that is fully transparent is replaced too: black at alpha 0 ends up as
        // white at alpha 0.
        contextual->setBackgroundColor(isClear(action.backgroundColor) ? UIColor::white(1, 0)
                                                                       : *action.backgroundColor);
        // The picture is drawn at the row's own height and holds both icon and title, so a height
        // that differs from the row's would misplace them in the button.
        contextual->setImage(ListContextualActionImageRenderer::shared().image(
            {action.name, action.veltraIcon, ListContextualActionImageRenderer::actionWidth,
             rowHeight, action.textAttributes}));
        configuration.actions.push_back(std::move(contextual));
    }
    return configuration;
}

void pinListTable(UIView& root, const std::shared_ptr<UITableView>& table) {
    // Without this the autoresizing mask would add constraints of its own that conflict with the
    // four below.
    table->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The table must be in the root before the constraints are activated, since constraints need a
    // common ancestor of both views.
    root.addSubview(table);
    // Only the top follows the safe area. The bottom goes to the root's real edge, so rows run on
    // beneath a bar there, and it takes a bottom content inset to scroll the last one clear.
    NSLayoutConstraint::activate({
        table->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor()),
        table->bottomAnchor().constraintEqualTo(root.bottomAnchor()),
        table->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        table->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
    });
}

ListActionEvent::ListActionEvent(const std::optional<PropertyList>& item,
                                 const std::optional<PropertyList>& userInfo)
    : UserSelectEvent(VKTJSValue(
          VKTJSValue::Dictionary{{"item", pageValue(item)}, {"userInfo", pageValue(userInfo)}})) {}

std::shared_ptr<EmptyListControllerView> EmptyListControllerView::make(
    Kind kind, std::shared_ptr<UIImage> image) {
    veltra::checkOnMainThread();
    auto view = std::make_shared<EmptyListControllerView>();
    view->kind_ = kind;
    view->imageView_ = UIImageView::make();
    view->imageView_->setContentMode(UIViewContentMode::scaleAspectFit);
    view->imageView_->setImage(std::move(image));
    // A stack view gives no room to a hidden arranged view, so without a picture the message alone
    // is centred.
    view->imageView_->setHidden(!view->imageView_->image());
    view->messageLabel_ = UILabel::make();
    view->messageLabel_->setTextAlignment(NSTextAlignment::center);
    switch (kind) {
        case Kind::noItems:
            view->messageLabel_->setText(VKTLocalizedString("No items"));
            break;
        case Kind::noResults:
            view->messageLabel_->setText(VKTLocalizedString("No results found"));
            break;
        case Kind::noSearchResults:
            view->messageLabel_->setText(VKTLocalizedString("No search results found"));
            break;
        // The label stays without text; a caller can fill it through messageLabel().
        case Kind::noMessage:
            break;
    }
    auto stack = UIStackView::make();
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setAlignment(UIStackViewAlignment::center);
    stack->setSpacing(8);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->addArrangedSubview(view->imageView_);
    stack->addArrangedSubview(view->messageLabel_);
    view->addSubview(stack);
    // The stack has no top or bottom constraint: its height comes from the image and the message,
    // and centring places that block in the middle.
    NSLayoutConstraint::activate({
        stack->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
        stack->trailingAnchor().constraintEqualTo(view->trailingAnchor()),
        stack->centerXAnchor().constraintEqualTo(view->centerXAnchor()),
        stack->centerYAnchor().constraintEqualTo(view->centerYAnchor()),
    });
    return view;
}

std::shared_ptr<EmptyListControllerView> EmptyListControllerView::withEmptyStateImage(Kind kind) {
    return make(kind, UIImage::named("EmptyState", clientBundle()));
}

// Created at the first call and kept for the life of the process; the renderer's methods are const
// and take all they need from the configuration.
ListContextualActionImageRenderer& ListContextualActionImageRenderer::shared() {
    static ListContextualActionImageRenderer renderer;
    return renderer;
}

// Builds the button's content with plain frames, not constraints, since the size is known
// beforehand. With both parts the icon sits directly above the middle and the title fills the
// lower half; a part that stands alone is centred in the full height.
std::shared_ptr<UIView> ListContextualActionImageRenderer::view(
    const Configuration& configuration) const {
    veltra::checkOnMainThread();
    const CGFloat width = configuration.width, height = configuration.height;
    auto view = UIView::make(CGRect::make(0, 0, width, height));
    // An empty title or icon name counts as absent, so it does not push the other part off centre.
    const bool hasTitle = configuration.title && !configuration.title->empty();
    const bool hasIcon = configuration.icon && !configuration.icon->empty();
    const TextAttributes attributes = configuration.textAttributes.value_or(TextAttributes{});
    if (hasIcon) {
        auto glyph =
            imageWithVeltraIcon(*configuration.icon, {iconSide, iconSide}, UIColor::blackColor());
        auto icon = UIImageView::make();
        // A template, so that the glyph takes the title's colour.
        icon->setImage(glyph ? glyph->withRenderingMode(UIImageRenderingMode::alwaysTemplate)
                             : nullptr);
        icon->setAccessibilityLabel(configuration.title.value_or(""));
        // The colour is stored as std::any. The pointer form of any_cast gives null for a value of
        // another type instead of throwing, and the icon then keeps its default tint.
        if (const auto color = attributes.find(NSForegroundColorAttributeName);
            color != attributes.end())
            if (const auto* value = std::any_cast<UIColor>(&color->second))
                icon->setTintColor(*value);
        // For a height of 100 and an icon side s, the top is 50 - s with a title, so the icon ends
        // exactly at the middle, and (100 - s) / 2 without one.
        const CGFloat y = hasTitle ? height / 2 - iconSide : (height - iconSide) / 2;
        icon->setFrame(CGRect::make((width - iconSide) / 2, y, iconSide, iconSide));
        view->addSubview(icon);
    }
    if (hasTitle) {
        auto label = UILabel::make();
        label->setNumberOfLines(1);
        // Works on a copy, as the attributes are const here. The paragraph style set below
        // replaces one that came with the attributes, so that the title is centred and cut with an
        // ellipsis in every skin.
        TextAttributes styled = attributes;
        NSParagraphStyle paragraph;
        paragraph.alignment = NSTextAlignment::center;
        paragraph.lineBreakMode = NSLineBreakMode::byTruncatingTail;
        styled[NSParagraphStyleAttributeName] = paragraph;
        label->setAttributedText(NSAttributedString(*configuration.title, std::move(styled)));
        label->setFrame(hasIcon ? CGRect::make(0, height / 2, width, height / 2)
                                : CGRect::make(0, 0, width, height));
        view->addSubview(label);
    }
    // The view is never put in a window, so no layout pass would come by itself before it is
    // drawn.
    view->layoutIfNeeded();
    return view;
}

std::shared_ptr<UIImage> ListContextualActionImageRenderer::image(
    const Configuration& configuration) const {
    veltra::checkOnMainThread();
    auto shown = view(configuration);
    const UIGraphicsImageRenderer renderer(shown->bounds().size);
    auto image = renderer.image(*shown);
    // A failed drawing gives an empty image, so the caller can hand the result on without testing
    // for null.
    return image ? image : UIImage::make();
}

void ListViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    tableView_ = UITableView::make();
    tableView_->setSeparatorInset({});
    // An empty footer keeps a plain table from drawing separators for the unused space below the
    // last row.
    tableView_->setTableFooterView(UIView::make());
    // Rows size themselves from their cell's content; the estimate below only serves the scroll
    // extent until a row has been measured.
    tableView_->setRowHeight(UITableViewAutomaticDimension);
    tableView_->setEstimatedRowHeight(100);
    // Both layouts are registered under the raw value of the layout, the same text cellForRowAt
    // dequeues with. A new layout has to be added here, or its rows get no cell from the table.
    for (const auto layout : {CellLayout::titleWithImage, CellLayout::titleAndSubtitleWithImage})
        tableView_->registerCell(
            [](std::string identifier) { return DefaultListCellView::make(std::move(identifier)); },
            std::string(rawValue(layout)));
    auto self = std::static_pointer_cast<ListViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setPrefetchDataSource(self);
    auto refresh = UIRefreshControl::make();
    // The controller owns the table and the table its refresh control, so the action holds the
    // controller weakly; a strong capture would close a ring and keep all three alive.
    refresh->addTarget(self, "triggerDataUpdate:", UIControlEvent::valueChanged,
                       [weak = std::weak_ptr(self)](UIControl&) {
                           if (auto list = weak.lock())
                               list->triggerDataUpdate();
                       });
    tableView_->setRefreshControl(refresh);
    pinListTable(*view(), tableView_);
    tableView_->reloadData();
}

std::size_t ListViewController::numberOfRowsInSection(UITableView& tableView, std::size_t) {
    veltra::checkOnMainThread();
    // A negative count is raised to 0 before the cast below; -1 cast to an unsigned size would
    // otherwise announce an enormous number of rows.
    const auto count = dataSource_ ? std::max<std::int64_t>(dataSource_->recordsCount(), 0) : 0;
    // Without a delegate an empty table shows no message. This is the state before showList, when
    // the rows have not been prepared and "No items" would be premature.
    if (count > 0 || !delegate()) {
        tableView.setBackgroundView(nullptr);
        return static_cast<std::size_t>(count);
    }
    const auto& phrase = dataSource_ ? dataSource_->filterPhrase() : std::nullopt;
    // A phrase in effect means that the search found nothing, no phrase that the list itself is
    // empty. An empty phrase counts as none.
    const auto kind = phrase && !phrase->empty() ? EmptyListControllerView::Kind::noResults
                                                 : EmptyListControllerView::Kind::noItems;
    const auto shown =
        std::dynamic_pointer_cast<EmptyListControllerView>(tableView.backgroundView());
    // The table can ask for the count often, so the message view is replaced only when its kind
    // changes, for instance when a search starts on an empty list.
    if (!shown || shown->listKind() != kind)
        tableView.setBackgroundView(EmptyListControllerView::withEmptyStateImage(kind));
    return 0;
}

std::shared_ptr<UITableViewCell> ListViewController::cellForRowAt(UITableView& tableView,
                                                                  IndexPath path) {
    veltra::checkOnMainThread();
    auto cell = std::dynamic_pointer_cast<DefaultListCellView>(
        tableView.dequeueReusableCell(std::string(rawValue(cellLayout_))));
    if (!cell)
        return nullptr;
    // Stays null for a row whose item has not arrived. The cell is then configured without data,
    // and didLoadItem reloads it later. The pointer leads into the source's own items, so it is
    // used at once and not kept.
    const ListItemContent* content = nullptr;
    if (dataSource_) {
        const auto found = dataSource_->items().find(path.row);
        if (found != dataSource_->items().end())
            content = &found->second;
    }
    cell->configure(content);
    if (cellSkin_)
        cell->apply(*cellSkin_);
    return cell;
}

void ListViewController::prefetchRowsAt(UITableView&, const std::vector<IndexPath>& paths) {
    veltra::checkOnMainThread();
    if (!dataSource_ || paths.empty())
        return;
    // The emptiness test above is required: for no paths minmax_element returns the end, which
    // must not be dereferenced.
    const auto [lowest, highest] = std::minmax_element(
        paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
    // The upper bound is excluded, hence the 1. Announced rows 7, 3 and 5 ask for the range 3 to
    // 8, that is rows 3, 4, 5, 6 and 7, including the two that were not announced.
    dataSource_->prefetch({lowest->row, highest->row + 1});
}

// Hands back the table's own setting, the automatic dimension from viewDidLoad, so that the
// delegate's answer does not switch off self-sizing rows.
CGFloat ListViewController::heightForRowAt(UITableView& tableView, IndexPath) {
    veltra::checkOnMainThread();
    return tableView.rowHeight();
}

void ListViewController::didLoadItem(std::size_t position) {
    veltra::checkOnMainThread();
    // The table exists only once the view has loaded, while the source may already be delivering
    // items.
    if (!tableView_)
        return;
    const IndexPath path{0, position};
    const auto cell =
        std::dynamic_pointer_cast<DefaultListCellView>(tableView_->cellForRowAt(path));
    // Only a row that is on screen and still blank is reloaded. A row off screen has no cell and
    // picks up its item when it is next asked for; a cell that already has data is left as it is.
    if (!cell || cell->hasData())
        return;
    VKTLogVerbose([&] {
        return "Updating cell at [0, " + std::to_string(position) +
               "] which previously was not loaded with data";
    });
    tableView_->reloadRows({path});
}

void ListViewController::didSelectRowAt(UITableView&, IndexPath path) {
    veltra::checkOnMainThread();
    if (!dataSource_)
        return;
    // A tap on a row that is still blank finds no item and is ignored, since there would be
    // nothing to tell the owner.
    const auto found = dataSource_->items().find(path.row);
    auto owner = delegate();
    if (found != dataSource_->items().end() && owner)
        owner->didSelect(found->second);
}

std::optional<UISwipeActionsConfiguration> ListViewController::swipeActionsConfiguration(
    UITableView& tableView, IndexPath path, bool trailing) {
    veltra::checkOnMainThread();
    if (!dataSource_)
        return std::nullopt;
    const auto found = dataSource_->items().find(path.row);
    // The visible cell is needed for its actual height, which the button pictures are drawn to;
    // the table's row height is only the automatic marker.
    const auto cell = tableView.cellForRowAt(path);
    if (found == dataSource_->items().end() || !cell)
        return std::nullopt;
    auto owner = delegate();
    // With no owner the answer is a configuration without buttons, which is distinct from the
    // missing configuration returned above for a row that is not loaded.
    if (!owner)
        return listSwipeActionsConfiguration({}, 0);
    return listSwipeActionsConfiguration(owner->swipeActions(found->second, trailing),
                                         cell->frame().size.height);
}

bool ListViewController::scrollViewShouldScrollToTop(UIScrollView&) {
    veltra::checkOnMainThread();
    const auto owner = delegate();
    // Without an owner or installed bars a null controller is passed, and the helper decides on
    // that.
    return expandCollapsingBarsToScrollToTop(owner ? owner->collapsingBarController() : nullptr);
}

void ListViewController::triggerDataUpdate() {
    veltra::checkOnMainThread();
    VKTLogDebug("RefreshControl triggered. Requesting data update.");
    std::weak_ptr weak = std::static_pointer_cast<ListViewController>(shared_from_this());
    // May be called from a thread of the source's choosing, so it moves to the main queue before
    // touching the table. The controller is held weakly: if the screen is gone by then, nothing
    // happens.
    auto ended = [weak](bool failed) {
        DispatchQueue::main()->async([weak, failed] {
            auto self = weak.lock();
            if (!self || !self->tableView_)
                return;
            if (const auto& control = self->tableView_->refreshControl())
                control->endRefreshing();
            // After a failure the rows already on screen are not reloaded; only the spinner ends.
            if (!failed)
                self->tableView_->reloadData();
        });
    };
    // With nobody to reload, the spinner still stops.
    auto owner = delegate();
    if (!owner)
        return ended(true);
    owner->reloadData(std::move(ended));
}

void ListViewController::updateSearchResults(UISearchController& controller) {
    veltra::checkOnMainThread();
    if (!dataSource_)
        return;
    std::optional<std::string> text;
    if (auto* search = dynamic_cast<SearchController*>(&controller)) {
        // For a controller of another class the text stays absent, which clears the filter.
        text = search->searchBar()->searchTextField()->text();
        if (text && text->empty())
            text.reset();
    }
    // The phrase must be set before the reload, because the reload asks the source for its count
    // and rows under the new phrase.
    dataSource_->setFilterPhrase(std::move(text));
    if (tableView_)
        tableView_->reloadData();
}

void ListViewController::didDismissSearchController(SearchController&) {
    veltra::checkOnMainThread();
    if (!dataSource_)
        return;
    // Closing the search drops the phrase whatever the bar still contains, so the list returns to
    // its unfiltered rows.
    dataSource_->setFilterPhrase(std::nullopt);
    if (tableView_)
        tableView_->reloadData();
}

// Walks down three nested errors: the list source's, the data page download's, and the HTTP error
// beneath. If one of the layers is absent or of another domain, the general message at the end is
// used.
std::string listPreparationErrorMessage(const ErrorPtr& error) {
    const auto download = error ? error->underlyingError() : nullptr;
    if (error && error->domain() == RemoteDatapageListSource::errorDomain && download &&
        download->domain() == DatapageOperationError::prepareDomain &&
        download->code() == DatapageOperationError::fetchResultsError) {
        const auto http = download->underlyingError();
        if (http && http->domain() == VKTHTTPError::errorDomain) {
            // Has to be tested before the status range below, which also contains 503 and would
            // word it as a server answer.
            if (http->code() == VKTHTTPError::StatusCode::serviceUnavailable.rawValue)
                return VKTLocalizedString("Network error");
            // A server that answered is reachable: what it answered is said.
            const auto status = http->code();
            // A 404 is reported with its number and the platform's text for it, and so is 599. A
            // code outside 400 to 599, such as a negative one, is not worded as a status and goes
            // on to the cases below.
            if (status >= 400 && status < 600)
                return VKTLocalizedFormat(
                    "The server answered %d (%@).",
                    {status, HTTPURLResponse::localizedString(static_cast<int>(status))});
            // No answer: the renewal of the sign-in failed, or the server was out of reach.
            if (auto refresh = VKTRefreshFailureMessage(*http))
                return *refresh;
            return VKTNoConnectionMessage(http.get(), VKTVeltra::shared()->serverURL());
        }
    }
    return VKTLocalizedString("There's been an error");
}

ListComponent::ListComponent(std::string identifier) : VKTViewComponent(std::move(identifier)) {}

ListComponent::~ListComponent() = default;

// Made at first need and then kept, so that showList can later remove the very controller that
// viewDidLoad embedded.
const std::shared_ptr<PlaceholderViewController>& ListComponent::placeholderController() {
    veltra::checkOnMainThread();
    if (!placeholderController_)
        placeholderController_ = PlaceholderViewController::make();
    return placeholderController_;
}

void ListComponent::viewDidLoad() {
    VKTViewComponent::viewDidLoad();
    // Makes this screen the context for what it presents, so that an active search covers this
    // screen and not one further up.
    setDefinesPresentationContext(true);
    // Opaque under the bars: a modal list covers the page that opened it.
    view()->setBackgroundColor(UIColor::white(1));
    // The preparation can finish before the view loads. The list is then already embedded, and a
    // placeholder added now would lie over it.
    if (listController_ && listController_->parentViewController())
        return;
    embedChildViewController(placeholderController());
}

void ListComponent::viewWillAppear(bool animated) {
    VKTViewComponent::viewWillAppear(animated);
    // A page usually opens the component before it is in a navigation controller; the header's
    // bar is then applied once it is.
    if (auto navigation = navigationController(); navigation && configuration_)
        navigation->setNavigationBarHidden(configuration_->header.isHidden.value_or(false), false);
    // Done on appearing, since only then is it settled which stack holds the screen and whether
    // that stack was presented.
    offerClose();
    if (!configuration_)
        VKTLogWarning(
            [&] { return "Presenting " + description() + " but it was not configured properly."; });
}

void ListComponent::offerClose() {
    // A list the page presented over everything as the first screen of its own stack has no way
    // back of the platform's: it gets a button that closes it.
    const auto navigation = navigationController();
    auto item = navigationItem();
    // All conditions must hold: the stack is presented, this screen is its first, and the left of
    // the bar is free. The last one also makes repeated appearances harmless: the button from the
    // first time is found and no second is added.
    if (!navigation || !navigation->presentingViewController() ||
        navigation->viewControllers().empty() ||
        navigation->viewControllers().front().get() != this || !item->leftBarButtonItems().empty())
        return;
    auto close = UIBarButtonItem::make(VKTLocalizedString("Close"));
    close->setAccessibilityIdentifier("vka_list_close");
    // The stack holds this screen, whose item holds the button, so a strong reference in the
    // action would keep the stack alive after it is dismissed.
    const std::weak_ptr<UINavigationController> weakNavigation = navigation;
    close->setTarget(weak_from_this(), "close:", [weakNavigation](UIBarButtonItem&) {
        if (auto stack = weakNavigation.lock())
            stack->dismiss(true);
    });
    item->setLeftBarButtonItems({std::move(close)});
}

void ListComponent::configure(const VKTJSValue::Dictionary& configuration) {
    veltra::checkOnMainThread();
    VKTViewComponent::configure(configuration);
    auto decoded = ListComponentConfiguration::fromJSON(VKTJSValue(configuration).jsonText());
    // Returns before apply, so a list built from an earlier configuration stays as it was.
    if (!decoded) {
        VKTLogError([&] { return "Error while reading configuration of " + description(); });
        return;
    }
    apply(std::move(*decoded));
}

void ListComponent::apply(ListComponentConfiguration configuration,
                          std::shared_ptr<ListDataSource> dataSource) {
    veltra::checkOnMainThread();
    const auto& header = configuration.header;
    // Takes effect only if the component is already in a navigation controller; otherwise
    // viewWillAppear applies the same setting from the stored configuration.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(header.isHidden.value_or(false), false);
    // A header without a title clears the one a previous configuration may have set.
    navigationItem()->setTitle(header.title ? header.title->value : std::nullopt);
    if (!dataSource) {
        // Offline work reads the page that synchronisation keeps in the client store.
        const auto switches = VeltraMobileClient::ApplicationPlugin::currentFeatureSwitches();
        // Missing feature switches count as offline work being off, and the list then reads its
        // page from the server.
        if (switches && switches->offlineEnabled)
            dataSource = ClientStoreListSource::make(configuration.source.id, configuration.key,
                                                     VKDClientStore::shared());
        else
            dataSource = std::make_shared<RemoteDatapageListSource>(
                configuration.source.id, dataMapping(configuration.content));
    }
    // One source object serves both sides: the component prepares it, and the controller reads
    // rows from it and sets its search phrase.
    listDataSource_ = std::make_shared<ListItemSource>(std::move(dataSource));
    listController_ = ListViewController::make(listDataSource_, configuration.cellLayout());
    // Without a skin the cells keep their own look, as cellForRowAt applies a cell skin only when
    // one is set.
    if (const auto skin = VKTSkinManager::shared()->skin())
        listController_->setCellSkin(
            ListCellSkin(listLayoutConfiguration(configuration.content), *skin));
    // The source reports loaded positions to the controller, which fills the blank rows through
    // didLoadItem.
    listDataSource_->setDelegate(listController_);
    // Moved only here, after the last use: `header` refers into this object, and the source,
    // layout and skin above are read from it.
    configuration_ = std::move(configuration);
    // Comes last, since the outcome needs the source and the controller set above. Nobody waits
    // for this first preparation, hence no continuation.
    prepare(nullptr);
}

void ListComponent::prepare(std::function<void(bool failed)> continuation) {
    // Without a source the continuation is not called; reloadData therefore tests for the source
    // itself before it passes one on.
    if (!listDataSource_)
        return;
    std::weak_ptr weak = std::static_pointer_cast<ListComponent>(shared_from_this());
    // The source may answer on another thread, while the outcome changes views, so it is handled
    // on the main queue. If the component is gone by then, the continuation is dropped with it.
    listDataSource_->prepare([weak, continuation = std::move(continuation)](ErrorPtr error) {
        DispatchQueue::main()->async([weak, error, continuation] {
            if (auto self = weak.lock())
                self->handlePreparation(error, continuation);
        });
    });
}

void ListComponent::handlePreparation(const ErrorPtr& error,
                                      const std::function<void(bool failed)>& continuation) {
    if (error) {
        VKTLogError([&] {
            return "Loading data for " + description() +
                   " failed with error: " + error->localizedDescription();
        });
        presentErrorView(error);
    } else {
        std::weak_ptr weak = std::static_pointer_cast<ListComponent>(shared_from_this());
        // Puts showList in a later turn of the main queue, so the continuation below runs first.
        // For pull to refresh that continuation queues its own block behind this one: the list is
        // shown, then the spinner ends and the rows are reloaded.
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock())
                self->showList();
        });
    }
    if (continuation)
        continuation(error != nullptr);
}

// Runs after every successful preparation, not just the first, so each step that must not be
// repeated first tests whether it is already done.
void ListComponent::showList() {
    veltra::checkOnMainThread();
    if (!listController_)
        return;
    auto item = navigationItem();
    // The item has none at the first showing and again after an error view, because
    // willPresentErrorView takes it away.
    if (!item->searchController()) {
        // Each keystroke in the bar narrows the rows.
        setUpSearchController(*item, listController_);
    }
    // The navigation bar makes room for the search bar it now shows.
    if (auto navigation = navigationController(); navigation && navigation->isViewLoaded())
        navigation->view()->setNeedsLayout();
    // From here on taps and swipes reach the component, and an empty table may show its message;
    // the reload at the end makes the table ask again with the delegate in place.
    listController_->setDelegate(std::static_pointer_cast<ListComponent>(shared_from_this()));
    if (!listController_->parentViewController())
        embedChildViewController(listController_);
    // Reads the field and not the accessor, which would create a placeholder just to remove it.
    if (placeholderController_ && placeholderController_->parentViewController()) {
        // The order the platform expects for removing a child: announce the move to no parent,
        // take out its view, then detach it.
        placeholderController_->willMove(nullptr);
        placeholderController_->view()->removeFromSuperview();
        placeholderController_->removeFromParent();
    }
    setNeedsStatusBarAppearanceUpdate();
    installCollapsingBarsWhenNeeded();
    if (const auto& table = listController_->tableView())
        table->reloadData();
}

void ListComponent::didMove(const std::shared_ptr<UIViewController>& parent) {
    VKTViewComponent::didMove(parent);
    // Also called with no parent when the component is removed; there is nothing to install then.
    // On being added, a navigation controller may be found that was not there when showList ran.
    if (parent)
        installCollapsingBarsWhenNeeded();
}

void ListComponent::installCollapsingBarsWhenNeeded() {
    if (!NavigationController::shouldHideBarsOnScroll() || !listController_)
        return;
    const auto navigation = navigationController();
    // Null for a navigation controller of another class. No tab bar is then looked up, so the test
    // on the number of tabs does not apply, and no extension view is passed on.
    const auto ours = std::dynamic_pointer_cast<NavigationController>(navigation);
    // One tab or none: the tab bar that would slide away is not worth the room.
    if (const auto tabs = ours ? ours->tabBarController() : nullptr;
        tabs && tabs->tabBar()->items().size() < 2)
        return;
    // The table is created in the controller's viewDidLoad, so without this call it could still be
    // null when it is passed below.
    listController_->loadViewIfNeeded();
    collapsingBarController_ =
        installCollapsingBars(std::static_pointer_cast<ListComponent>(shared_from_this()),
                              listController_->tableView(), ours ? ours->extensionView() : nullptr);
}

std::optional<PropertyList> ListComponent::details(const ListItemContent& item) const {
    if (!listDataSource_)
        return std::nullopt;
    // Turns the displayed item back into the source's form, with the fourth field left empty, and
    // lets the source decide which details the page receives.
    ListItemData data{item.title, item.subtitle, item.status, std::nullopt, item.userInfo};
    return listDataSource_->dataSource()->userInfo(data);
}

void ListComponent::didSelect(const ListItemContent& item) {
    veltra::checkOnMainThread();
    // A list configured without a click action, or with an empty set of them, ignores taps.
    if (!configuration_ || !configuration_->actions.click || configuration_->actions.click->empty())
        return;
    // Only the first click action counts: with two configured, a tap sends the userInfo of the
    // first and the second is not used.
    dispatch(ListActionEvent(details(item), configuration_->actions.click->front().userInfo));
}

std::vector<ListSwipeAction> ListComponent::swipeActions(const ListItemContent& item,
                                                         bool trailing) {
    veltra::checkOnMainThread();
    std::vector<ListSwipeAction> result;
    if (!configuration_)
        return result;
    const auto& actions =
        trailing ? configuration_->actions.swipeRight : configuration_->actions.swipeLeft;
    if (!actions)
        return result;
    const auto skin = VKTSkinManager::shared()->skin();
    std::weak_ptr weak = std::static_pointer_cast<ListComponent>(shared_from_this());
    for (const auto& action : *actions) {
        ListSwipeAction swipe;
        swipe.name = action.name;
        swipe.veltraIcon = action.icon;
        // The look comes from the skin's button format. If the format, the skin or the entry is
        // missing, the colour stays unset and the button becomes transparent.
        if (action.format && skin) {
            // The key is looked up in lower case, so "Strong" and "strong" lead to the same entry.
            const auto found =
                skin->buttons.find(VKTSkinButtonFormat::Key(asciiLowercase(*action.format)));
            if (found != skin->buttons.end()) {
                swipe.backgroundColor = found->second.defaultStyle.backgroundColor;
                swipe.textAttributes = found->second.defaultStyle.textAttributes;
            }
        }
        // Keeps its own copy of the item, so the button still works if the source's rows have
        // changed since the swipe. The details are fetched only when it is pressed, and the
        // component is held weakly.
        swipe.handler = [weak, item, userInfo = action.userInfo] {
            if (auto self = weak.lock())
                self->dispatch(ListActionEvent(self->details(item), userInfo));
        };
        result.push_back(std::move(swipe));
    }
    return result;
}

void ListComponent::reloadData(std::function<void(bool failed)> completion) {
    veltra::checkOnMainThread();
    if (listDataSource_)
        return prepare(std::move(completion));
    // With no source to prepare, failure is reported at once, so that a waiting refresh control
    // still stops.
    if (completion)
        completion(true);
}

CGFloat ListComponent::bottomInset() const {
    veltra::checkOnMainThread();
    return listController_ && listController_->tableView()
               ? listController_->tableView()->contentInset().bottom
               : 0;
}

void ListComponent::setBottomInset(CGFloat inset) {
    veltra::checkOnMainThread();
    // An inset given before the table exists is dropped, not stored; it has to be set again once
    // the list's view has loaded.
    if (!listController_ || !listController_->tableView())
        return;
    // Reads the present insets first so that only the bottom changes and the other three edges
    // keep their values.
    auto insets = listController_->tableView()->contentInset();
    insets.bottom = inset;
    listController_->tableView()->setContentInset(insets);
}

void ListComponent::willPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                                         const ErrorPtr& error) {
    // There are no rows to search behind an error. showList builds a new search controller once a
    // later preparation succeeds.
    navigationItem()->setSearchController(nullptr);
    if (auto navigation = navigationController(); navigation && navigation->isViewLoaded())
        navigation->view()->setNeedsLayout();
    errorView->setMessage(listPreparationErrorMessage(error));
    errorView->setIcon(VKTConnectionFailureIcon(error.get()));
    std::weak_ptr weak = std::static_pointer_cast<ListComponent>(shared_from_this());
    // The button's action holds the component weakly, so an error view that is kept does not keep
    // the component alive.
    errorView->setAction(VKTLocalizedString("Try again"), [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Starts over with the same source. If this attempt fails as well, handlePreparation
        // presents the error again with a message for the new cause.
        self->prepare(nullptr);
        self->scheduleErrorViewDismiss();
    });
}

void ListComponent::didPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                                        const ErrorPtr&) {
    errorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Covers the whole view, its top included, unlike the list's table, which begins below the
    // safe area.
    NSLayoutConstraint::activate({
        errorView->topAnchor().constraintEqualTo(view()->topAnchor()),
        errorView->bottomAnchor().constraintEqualTo(view()->bottomAnchor()),
        errorView->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
        errorView->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
    });
}
