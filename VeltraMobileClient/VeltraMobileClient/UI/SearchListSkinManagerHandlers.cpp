#include "VeltraMobileClient/VeltraMobileClient/UI/SearchListSkinManagerHandlers.h"

#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

using namespace skin_proxies;

namespace {

bool nativeUIMode() {
    return VKTVeltra::shared()->orvaneUIMode();
}

template <class Cell>
void setLabelTextColor(UIAppearanceProxy<Cell> proxy, OptionalColor color) {
    setProperty(proxy, "labelTextColor", std::move(color), &Cell::setLabelTextColor);
}

void styleSearchBar(const VKTSkinStyle* header) {
    auto bar = all<SearchBar>();
    // The styles go before the colours.
    setProperty(bar, "searchBarStyle", UISearchBarStyle::defaultStyle,
                &SearchBar::setSearchBarStyle);
    const auto tint = tintColor(header);
    setProperty(bar, "barStyle",
                tint && isLight(*tint) ? UIBarStyle::black : UIBarStyle::defaultStyle,
                &SearchBar::setBarStyle);
    setTintColor(bar, tint);
    if (nativeUIMode()) {
        setProperty(bar, "roundsCorners", true, &SearchBar::setRoundsCorners);
        setProperty(bar, "barTintColor", OptionalColor(UIColor::whiteColor()),
                    &SearchBar::setBarTintColor);
        setTextColor(bar, OptionalColor(UIColor::blackColor()));
        setProperty(bar, "textFieldTint", backgroundColor(header), &SearchBar::setTextFieldTint);
        return;
    }
    // A tenth of the way towards black on a light header, towards white on a dark one.
    OptionalColor barTint;
    if (const auto background = backgroundColor(header)) {
        barTint = blended(
            *background, isLight(*background) ? UIColor::blackColor() : UIColor::whiteColor(), 0.1);
    }
    setProperty(bar, "barTintColor", barTint, &SearchBar::setBarTintColor);
    // The platform's dark text colour is black.
    setTextColor(bar, OptionalColor(barTint && isLight(*barTint) ? UIColor::blackColor()
                                                                 : UIColor::whiteColor()));
}

template <class Container>
void styleTags(const VKTSkinStyle* strong) {
    auto tags = in<TagView, Container>();
    setBackgroundColor(tags, backgroundColor(strong));
    setTextColor(tags, textColor(strong));
    setFont(tags, nativeUIMode() ? scaled(requiredFont("OpenSans-Bold", 12)) : font(strong));
}

}  // namespace

void SearchScreenSkinManagerHandler::style(const VKTSkin& skin) {
    const auto* headerFormat = find(skin.containers, VKTSkinContainerFormat::Key::mobileHeader);
    const VKTSkinStyle* header = headerFormat ? &headerFormat->header : nullptr;
    const auto* menu = find(skin.menus, VKTSkinMenuFormat::Key::mobileSearchCategories);
    const auto* active = primaryLevelStyle(menu, VKTSkinMenuFormat::State::active);
    const auto* inactive = primaryLevelStyle(menu, VKTSkinMenuFormat::State::inactive);
    const OptionalColor workarea =
        backgroundColor(workareaBox(skin)).value_or(colorWith(workareaFallback));

    styleSearchBar(header);

    auto categoryBar = in<CategoryBar, SearchViewController>();
    setBackgroundColor(categoryBar, backgroundColor(inactive));
    setProperty(categoryBar, "barTintColor", tintColor(active), &CategoryBar::setBarTintColor);
    setProperty(categoryBar, "translucent", false, &CategoryBar::setTranslucent);
    setBackgroundColor(in<CategoryBarControllerView, SearchViewController>(), workarea);
    auto categoryCell = in<CategoryBarCell, SearchViewController>();
    setProperty(categoryCell, "unselectedItemTintColor", tintColor(inactive),
                &CategoryBarCell::setUnselectedItemTintColor);
    setTintColor(categoryCell, tintColor(active));

    setBackgroundColor(in<UITableView, SearchViewComponent>(), workarea);
    setBackgroundColor(in<UITableView, SearchViewController>(), workarea);
    setBackgroundColor(in<UITableView, OrvaneSearchController>(), workarea);

    setBackgroundColor(all<SearchHeaderView::SearchHeaderBackgroundView>(),
                       OptionalColor(colorWith(headerBackgroundColor)));
    setTextColor(in<UILabel, UITableViewHeaderFooterView>(),
                 OptionalColor(colorWith(headerTextColor)));
    setTextColor(in<UILabel, SearchViewController>(), OptionalColor(colorWith(headerTextColor)));

    setBackgroundColor(all<SearchEmptyCell>(), workarea);
    setLabelTextColor(all<SearchEmptyCell>(), OptionalColor(colorWith(placeholderTextColor)));
    setBackgroundColor(all<SearchPhraseCell>(), OptionalColor(UIColor::whiteColor()));
    setLabelTextColor(all<SearchPhraseCell>(), OptionalColor(colorWith(placeholderTextColor)));
    auto result = all<SearchResultCell>();
    setBackgroundColor(result, OptionalColor(colorWith("#FFFFFF")));
    setProperty(result, "titleColor", OptionalColor(colorWith("#000000")),
                &SearchResultCell::setTitleColor);
    setProperty(result, "subtitleColor", OptionalColor(colorWith("#000000")),
                &SearchResultCell::setSubtitleColor);
}

void ListScreenSkinManagerHandler::style(const VKTSkin& skin) {
    const auto workarea = backgroundColor(workareaBox(skin));
    setBackgroundColor(in<UITableView, ListViewController>(), workarea);
    setBackgroundColor(in<UITableView, OrvaneListController>(), workarea);

    auto emptyLabel = in<UILabel, EmptyListControllerView>();
    setTextColor(emptyLabel, OptionalColor(colorWith(emptyListColor)));
    setFont(emptyLabel, requiredFont("OpenSans-Regular", 14));
    setTintColor(in<UIImageView, EmptyListControllerView>(),
                 OptionalColor(colorWith(emptyListColor)));

    setFont(all<DefaultListCellView::TitleLabel>(), requiredFont("OpenSans-Semibold", 14));
    if (!nativeUIMode())
        setFont(all<DefaultListCellView::DescriptionLabel>(), requiredFont("OpenSans-Regular", 13));

    const auto* strong = find(skin.buttons, VKTSkinButtonFormat::Key::primary);
    const VKTSkinStyle* status = strong ? &strong->defaultStyle : nullptr;
    styleTags<ListViewController>(status);
    styleTags<OrvaneListController>(status);
}
