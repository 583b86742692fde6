/*
 * Builds a search bar with its own clear button and loading indicator, and a search controller
 * that turns typing into result updates. The button is a subview of the text field and the
 * indicator a subview of the button; both are found again by walking the subviews, so no member
 * points to them. An editingChanged event drives two listeners: the bar lays itself out again to
 * show or hide the button, and the controller becomes active or asks its updater for results. The
 * set-up functions at the end attach such a controller to a navigation item.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchLoadingIndicatorView.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// True in skyramp mode, or in orvane mode when the main bundle holds theme-delta.json. applyTheme
// then leaves the placeholder alone.
bool searchBarUsesTheme() {
    const auto& settings = *VKTVeltra::shared();
    return settings.skyrampMode() ||
           (settings.orvaneUIMode() && Bundle::main()->pathForResource("theme-delta", "json"));
}

}  // namespace

std::shared_ptr<SearchBar> SearchBar::make() {
    auto bar = adopt(std::make_shared<SearchBar>());
    bar->setPlaceholder(VKTLocalizedString("Search..."));
    auto clear = UIButton::make();
    clear->setAccessibilityIdentifier("vkt_search_clear");
    clear->setTitle("\u00D7");
    clear->setTitleColor(UIColor::grayColor());
    clear->setHidden(true);
    const auto& field = bar->searchTextField();
    // As the field's delegate the bar hears when editing begins, which is when it sets the text
    // colour.
    field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(bar));
    field->addSubview(clear);
    // The field owns the button and the button owns this block, so a strong reference to the field
    // would keep all three alive for good.
    std::weak_ptr<UITextField> weakField = field;
    clear->addTarget(field, "clearText", UIControlEvent::touchUpInside, [weakField](UIControl&) {
        if (auto field = weakField.lock()) {
            field->setText("");
            // Setting the text in code sends no editing event, so it is sent by hand. Without it
            // the button would stay visible and the controller would keep the results of the old
            // phrase.
            field->sendActions(UIControlEvent::editingChanged);
        }
    });
    std::weak_ptr<SearchBar> weakBar = bar;
    field->addTarget(bar, "textDidChange", UIControlEvent::editingChanged, [weakBar](UIControl&) {
        if (auto bar = weakBar.lock())
            bar->setNeedsLayout();
    });
    return bar;
}

// Takes the first button among the field's direct subviews, so another button added to the field
// ahead of this one would be taken instead.
std::shared_ptr<UIButton> SearchBar::clearButton() const {
    veltra::checkOnMainThread();
    for (const auto& view : searchTextField()->subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(view))
            return button;
    }
    return nullptr;
}

// A hidden indicator is found as well, which lets startLoading show it again rather than add a
// second one.
std::shared_ptr<SearchLoadingIndicatorView> SearchBar::loadingIndicator() const {
    veltra::checkOnMainThread();
    const auto button = clearButton();
    if (!button)
        return nullptr;
    for (const auto& view : button->subviews()) {
        if (auto indicator = std::dynamic_pointer_cast<SearchLoadingIndicatorView>(view))
            return indicator;
    }
    return nullptr;
}

void SearchBar::layoutSubviews() {
    veltra::checkOnMainThread();
    // The base layout runs first because the button is placed from the field's bounds.
    UISearchBar::layoutSubviews();
    const auto button = clearButton();
    if (!button)
        return;
    const auto field = searchTextField()->bounds();
    constexpr CGFloat side = 20;
    // The button sits 8 points from the right edge, centred in height: a field of 300 by 36 puts
    // it at x = 300 - 20 - 8 = 272 and y = (36 - 20) / 2 = 8. A field narrower than 28 points
    // gives x = 0 instead of a negative value.
    button->setFrame(CGRect::make(std::max<CGFloat>(field.size.width - side - 8, 0),
                                  std::max<CGFloat>((field.size.height - side) / 2, 0), side,
                                  side));
    // An empty field has nothing to clear. The indicator lies inside the button, so it disappears
    // along with it.
    button->setHidden(searchTextField()->text().empty());
}

void SearchBar::startLoading() {
    veltra::checkOnMainThread();
    // A hide still waiting from the previous search would otherwise hide the indicator in the
    // middle of this one.
    if (pendingHide_) {
        pendingHide_->cancel();
        pendingHide_.reset();
    }
    if (auto indicator = loadingIndicator()) {
        indicator->setHidden(false);
        return;
    }
    const auto button = clearButton();
    if (!button)
        return;
    auto indicator = SearchLoadingIndicatorView::make(
        CGRect::make(0, 0, button->frame().size.width, button->frame().size.height));
    indicator->setIndicatorTint(textFieldTint_ ? textFieldTint_ : tintColor());
    // Touches pass through to the button below, so the text can still be cleared while a search is
    // loading.
    indicator->setUserInteractionEnabled(false);
    button->addSubview(indicator);
}

// Hides the indicator after loadingHideDelay, not at once, so a search that starts within that
// time cancels the hide and the indicator does not flicker. The indicator stays in the button for
// the next search.
void SearchBar::stopLoading() {
    veltra::checkOnMainThread();
    std::weak_ptr<SearchBar> weak = std::static_pointer_cast<SearchBar>(shared_from_this());
    pendingHide_ = DispatchQueue::main()->asyncAfter(loadingHideDelay, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto indicator = self->loadingIndicator())
            indicator->setHidden(true);
    });
}

// Colours just the magnifier, at 75 percent opacity. The typed text takes the colour when editing
// begins and the placeholder takes it in applyTheme. No colour gives the magnifier back its
// inherited tint.
void SearchBar::setTextColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    textColor_ = std::move(color);
    if (const auto& magnifier = searchTextField()->leftView()) {
        magnifier->setTintColor(textColor_ ? std::optional(textColor_->withAlphaComponent(0.75))
                                           : std::nullopt);
    }
}

// The bar and the field behind the text get the same colour; it is copied for the first and moved
// into the second.
void SearchBar::setBarTintColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    UISearchBar::setBarTintColor(color);
    searchTextField()->setBackgroundColor(std::move(color));
}

void SearchBar::applyTheme() {
    veltra::checkOnMainThread();
    if (searchBarUsesTheme())
        return;
    const auto& field = searchTextField();
    // The placeholder uses the text colour at half opacity, which sets it apart from typed text.
    const auto color =
        textColor_ ? std::optional(textColor_->withAlphaComponent(0.5)) : std::nullopt;
    // A new placeholder text drops the colour; the same colour again changes nothing.
    if (color == placeholderColor_ &&
        field->attributedPlaceholder().has_value() == color.has_value())
        return;
    placeholderColor_ = color;
    // Without a colour, setting the same wording as plain text removes the coloured version.
    if (!color)
        return field->setPlaceholder(field->placeholder());
    field->setAttributedPlaceholder(
        NSAttributedString(field->placeholder(), {{NSForegroundColorAttributeName, *color}}));
}

// Applies the colour at each start of editing, so one set in the meantime takes effect then.
// Editing is never refused.
bool SearchBar::textFieldShouldBeginEditing(UITextField& field) {
    veltra::checkOnMainThread();
    field.setTextColor(textColor_);
    return true;
}

void SearchBar::didMoveToWindow() {
    veltra::checkOnMainThread();
    UISearchBar::didMoveToWindow();
    // This is also called when the bar leaves its window, and then there is nothing to style.
    if (!window())
        return;
    // The appearance's text colour has arrived.
    applyTheme();
    const auto& field = searchTextField();
    if (roundsCorners_) {
        // Half the height makes the ends full half circles: a field 36 points high gets a radius
        // of 18.
        field->layer().cornerRadius = field->frame().size.height / 2;
        field->layer().masksToBounds = true;
        field->setClipsToBounds(true);
    }
    if (textFieldTint_)
        field->setTintColor(textFieldTint_);
}

// The updater takes both roles, supplying results and hearing of presentation and dismissal. The
// navigation item holds the controller once this returns.
void setUpSearchController(UINavigationItem& item,
                           const std::shared_ptr<SearchControllerUpdating>& updater) {
    auto controller = SearchController::make();
    item.setSearchController(controller);
    controller->setDefinesPresentationContext(false);
    controller->setObscuresBackgroundDuringPresentation(false);
    controller->setSearchResultsUpdater(updater);
    controller->setDelegate(updater);
    if (const auto& title = item.title())
        // The filled-in text is itself a key, so a translation may reword the whole phrase.
        controller->searchBar()->setPlaceholder(
            VKTLocalizedString(VKTLocalizedFormat("Search %@", {*title})));
    item.setHidesSearchBarWhenScrolling(false);
}

// observeTyping calls shared_from_this, which does not work in a constructor, so it runs once the
// shared pointer exists. Controllers have to be created here to react to typing.
std::shared_ptr<SearchController> SearchController::make() {
    auto made = std::make_shared<SearchController>();
    made->observeTyping();
    return made;
}

void SearchController::observeTyping() {
    std::weak_ptr<SearchController> weak =
        std::static_pointer_cast<SearchController>(shared_from_this());
    searchBar()->searchTextField()->addTarget(weak, "searchTextDidChange",
                                              UIControlEvent::editingChanged, [weak](UIControl&) {
                                                  auto self = weak.lock();
                                                  if (!self)
                                                      return;
                                                  // The first change to the text activates the
                                                  // controller, and setActive asks for results itself,
                                                  // so calling updateResults here too would ask twice.
                                                  // The clear button's event takes this same path.
                                                  if (!self->isActive())
                                                      self->setActive(true);
                                                  else
                                                      self->updateResults();
                                              });
}

void SearchController::updateResults() {
    if (auto updater = searchResultsUpdater())
        updater->updateSearchResults(*this);
}

void SearchController::setActive(bool active) {
    veltra::checkOnMainThread();
    // Setting the current state again does nothing, so the delegate is not told twice of the same
    // change.
    if (active == isActive())
        return;
    // Fetched once, so that the same object hears both the start and the end of a dismissal.
    auto delegate = this->delegate();
    if (active) {
        if (delegate)
            delegate->willPresentSearchController(*this);
        // The state changes before updateResults, so an updater that checks isActive sees the new
        // value.
        UISearchController::setActive(true);
        showResults(true);
        updateResults();
        return;
    }
    if (delegate)
        delegate->willDismissSearchController(*this);
    UISearchController::setActive(false);
    searchBar()->searchTextField()->resignFirstResponder();
    // The updater is called once more with the controller already inactive, while the results are
    // still shown, so it can reset them before they are hidden.
    updateResults();
    showResults(false);
    if (delegate)
        delegate->didDismissSearchController(*this);
}

// Unlike setUpSearchController, this hides the navigation bar while searching and uses a fixed
// placeholder that does not depend on the item's title.
void setUpCaseSearchController(UINavigationItem& item,
                               const std::shared_ptr<SearchControllerUpdating>& updater) {
    auto controller = SearchController::make();
    item.setSearchController(controller);
    controller->setHidesNavigationBarDuringPresentation(true);
    controller->setObscuresBackgroundDuringPresentation(false);
    controller->setSearchResultsUpdater(updater);
    controller->setDelegate(updater);
    controller->searchBar()->setPlaceholder(VKTLocalizedString("Search"));
    item.setHidesSearchBarWhenScrolling(false);
}
