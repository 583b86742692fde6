#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"

#include "Platform/UIKit/UINavigationController.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

std::shared_ptr<SearchBar> SearchBar::make() {
    auto bar = adopt(std::make_shared<SearchBar>());
    bar->setPlaceholder(VKTLocalizedString("Search..."));
    return bar;
}

void SearchBar::setTextColor(std::optional<UIColor> color) {
    textColor_ = std::move(color);
    if (const auto& magnifier = searchTextField()->leftView()) {
        magnifier->setTintColor(textColor_ ? std::optional(textColor_->withAlphaComponent(0.75))
                                           : std::nullopt);
    }
}

void SearchBar::setBarTintColor(std::optional<UIColor> color) {
    UISearchBar::setBarTintColor(color);
    searchTextField()->setBackgroundColor(std::move(color));
}

void SearchBar::didMoveToWindow() {
    UISearchBar::didMoveToWindow();
    if (!window())
        return;
    const auto& field = searchTextField();
    if (roundsCorners_) {
        field->layer().cornerRadius = field->frame().size.height / 2;
        field->layer().masksToBounds = true;
        field->setClipsToBounds(true);
    }
    if (textFieldTint_)
        field->setTintColor(textFieldTint_);
}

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
