#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"

#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerHeader.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MoreMenuView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

using namespace skin_proxies;

namespace {

const VKTSkinStyle* buttonStyle(const VKTSkin& skin, const VKTSkinButtonFormat::Key& key) {
    const auto* format = find(skin.buttons, key);
    return format ? &format->defaultStyle : nullptr;
}

UIColor lightGrayColor() {
    return UIColor::white(2.0 / 3.0);
}

template <class Button>
void styleDrawerButton(const UIColor& background, const UIColor& title,
                       std::shared_ptr<UIFont> titleFont) {
    auto proxy = UIAppearance::appearance<Button>();
    setBackgroundImage(proxy, DrawerSkinManagerHandler::filledImage(background), normalState);
    setBackgroundImage(proxy,
                       DrawerSkinManagerHandler::filledImage(background.withAlphaComponent(0.2)),
                       disabledState);
    setBackgroundImage(
        proxy,
        DrawerSkinManagerHandler::filledImage(blended(background, UIColor::blackColor(), 0.2)),
        highlightedState);
    setTitleLabelFont(proxy, scaled(std::move(titleFont)));

    const UIColor disabled = title.withAlphaComponent(0.2);
    for (const auto& [buttonState, color] :
         {std::pair{normalState, title}, std::pair{disabledState, disabled}}) {
        const unsigned state = buttonState;
        setTitleColor(proxy, OptionalColor(color), state);
        proxy.template set<OptionalColor>(stateProperty("borderColor", state), color,
                                          [state](Button& button, const OptionalColor& stored) {
                                              button.setBorderColor(stored, state);
                                          });
    }
    setTintColor(in<UIImageView, Button>(), OptionalColor(title));
}

template <class Button>
void styleCaseLinks(UIAppearanceProxy<Button> links) {
    setTitleColor(links, OptionalColor(colorWith(CaseScreenSkinManagerHandler::linkColor)),
                  normalState);
    setTitleColor(links, OptionalColor(UIColor::blackColor()), disabledState);
    setTitleLabelFont(links, scaled(requiredFont("OpenSans-Regular", 14)));
}

// The case tabs as the theme draws them, in the skin's header colour: the selected title and the
// bar under it take the header's background (the theme's tab colour when the skin has none).
void styleCaseTabs(const VKTSkinStyle* header) {
    const auto& review = MobileTheme::current()->caseReview;
    const UIColor active = backgroundColor(header).value_or(review.tabFocusedColor);
    setProperty(in<CaseTabView, CaseViewController>(), "configuration",
                std::optional(CaseTabView::Configuration{
                    active, review.textColor, requiredFont("OpenSans-Bold", 14),
                    requiredFont("OpenSans-Semibold", 14), 16}),
                &CaseTabView::setConfiguration);
    auto switcher = in<CaseTabSwitcherView, CaseViewController>();
    setTintColor(switcher, OptionalColor(active));
    setProperty(switcher, "bottomBarColor", OptionalColor(review.tabBottomBarColor),
                &CaseTabSwitcherView::setBottomBarColor);
}

// A more-menu style's font at the standard label size.
std::shared_ptr<UIFont> menuFont(const VKTSkinStyle* style) {
    const auto found = font(style);
    return found ? found->withSize(UILabel::defaultFontSize) : nullptr;
}

template <class Cell>
void styleMenuRows(const VKTSkinStyle* style, const VKTSkinStyle* backgroundStyle) {
    setFont(in<UILabel, Cell>(), menuFont(style));
    setTextColor(in<UILabel, Cell>(), textColor(style));
    setTintColor(in<UIImageView, Cell>(), textColor(style));
    setBackgroundColor(in<MenuCellContentView, Cell>(), backgroundColor(backgroundStyle));
}

}  // namespace

void applyHeaderSkinToNavigationBar(UIViewController& controller) {
    const auto navigation = controller.navigationController();
    if (!navigation)
        return;
    const auto skin = VKTSkinManager::shared()->skin();
    const auto* header =
        skin ? find(skin->containers, VKTSkinContainerFormat::Key::mobileHeader) : nullptr;
    const auto background = header ? header->header.backgroundColor : std::nullopt;
    navigation->navigationBar()->setTranslucent(background && isTranslucent(*background));
}

void LayoutsSkinManagerHandler::style(const VKTSkin& skin) {
    auto background = in<UIView, PlaceholderViewController>();
    setBackgroundColor(background,
                       backgroundColor(workareaBox(skin)).value_or(UIColor::whiteColor()));
    // Read back from the proxy, as the platform would: what the screen will be filled with.
    const auto filled = background.get<OptionalColor>("backgroundColor").value_or(std::nullopt);
    in<UIActivityIndicatorView, PlaceholderViewController>().set<OptionalColor>(
        "color", filled && isDark(*filled) ? UIColor::whiteColor() : UIColor::grayColor(),
        [](UIActivityIndicatorView& view, const OptionalColor& color) { view.setColor(color); });
}

void OrvaneCoreSkinManagerHandler::style(const VKTSkin&) {
    // The shared manager's skin, which is the one just applied whenever the handlers run.
    const auto skin = VKTSkinManager::shared()->skin();
    setBackgroundColor(in<OrvaneViewController::RootView, OrvaneViewController>(),
                       skin ? backgroundColor(workareaBox(*skin)) : std::nullopt);
    auto webView = in<VKTWebView, WebViewController>();
    setOpaque(webView, false);
    setBackgroundColor(webView, OptionalColor(UIColor::clearColor()));
}

void CaseScreenSkinManagerHandler::style(const VKTSkin& skin) {
    const auto* header = find(skin.containers, VKTSkinContainerFormat::Key::mobileHeader);
    const VKTSkinStyle* headerStyle = header ? &header->header : nullptr;
    auto title = in<CopyableLabel, UINavigationBar>();
    setTextColor(title, textColor(headerStyle).value_or(UIColor::whiteColor()));
    setFont(title, font(headerStyle));

    auto caseHeader = in<CaseHeaderView, CaseViewController>();
    setBackgroundColor(caseHeader, backgroundColor(headerStyle));
    setProperty(caseHeader, "titleFont", scaled(requiredFont("OpenSans-Semibold", 18)),
                &CaseHeaderView::setTitleFont);
    setTextColor(caseHeader, tintColor(headerStyle).value_or(UIColor::whiteColor()));
    setFont(UIAppearance::appearance<GadgetTitleLabel::Main>(),
            scaled(requiredFont("OpenSans-Semibold", 16)));
    auto field = UIAppearance::appearance<GadgetTitleLabel::Field>();
    setFont(field, scaled(requiredFont("OpenSans-Semibold", 13)));
    setTextColor(field, OptionalColor(UIColor::blackColor().withAlphaComponent(0.6)));
    setFont(UIAppearance::appearance<TextValueView>(),
            scaled(requiredFont("OpenSans-Regular", 14)));

    styleCaseLinks(UIAppearance::appearance<LinkButton>());
    styleCaseLinks(UIAppearance::appearance<RecordListValueView::LinkButton>());

    styleCaseTabs(headerStyle);

    auto tags = in<TagView, CaseViewController>();
    setBackgroundColor(tags, OptionalColor(colorWith(tagBackgroundColor)));
    setTextColor(tags, OptionalColor(colorWith(tagTextColor)));
    setFont(tags, scaled(requiredFont("OpenSans-Bold", 12)));
}

std::shared_ptr<UIImage> DrawerSkinManagerHandler::filledImage(const UIColor& color) {
    auto context = UIGraphicsImageContext::begin({1, 1}, false, UIScreen::mainScreenScale());
    if (!context)
        return nullptr;
    context->fill(CGRect::make(0, 0, 1, 1), color);
    return context->image();
}

void styleDrawerActionButtons(DrawerActionButtonKind kind, const UIColor& background,
                              const UIColor& title, std::shared_ptr<UIFont> font) {
    if (kind == DrawerActionButtonKind::primary)
        return styleDrawerButton<DrawerActionButton::Primary>(background, title, std::move(font));
    styleDrawerButton<DrawerActionButton::Secondary>(background, title, std::move(font));
    setProperty(UIAppearance::appearance<DrawerActionButton::Secondary>(), "borderWidth",
                CGFloat{1}, &DrawerActionButton::Secondary::setBorderWidth);
}

void DrawerSkinManagerHandler::style(const VKTSkin& skin) {
    // A button format's style, else the fixed colours and OpenSans-Regular 14.
    const auto styleButtons = [&skin](
                                  DrawerActionButtonKind kind, const VKTSkinButtonFormat::Key& key,
                                  const UIColor& defaultTitle, const UIColor& defaultBackground) {
        const auto* style = buttonStyle(skin, key);
        auto titleFont = font(style);
        styleDrawerActionButtons(kind, backgroundColor(style).value_or(defaultBackground),
                                 textColor(style).value_or(defaultTitle),
                                 titleFont ? titleFont : requiredFont("OpenSans-Regular", 14));
    };
    styleButtons(DrawerActionButtonKind::primary, VKTSkinButtonFormat::Key::primary,
                 UIColor::whiteColor(), colorWith(primaryBackgroundFallback));
    styleButtons(DrawerActionButtonKind::secondary, VKTSkinButtonFormat::Key::standard,
                 colorWith(secondaryTitleFallback), UIColor::whiteColor());

    auto title = in<DrawerHeader::TitleLabel, DrawerHeader>();
    setFont(title, scaled(requiredFont("OpenSans-Bold", 20)));
    setTextColor(title, OptionalColor(UIColor::blackColor()));
    setFont(in<DrawerHeader::SecondaryTitleLabel, DrawerHeader>(),
            scaled(requiredFont("OpenSans-Regular", 14)));
    setBackgroundColor(in<DrawerHeader::ToggleLineView, DrawerHeader>(),
                       OptionalColor(colorWith(toggleLineColor)));
    auto close = in<DrawerHeader::CloseButton, DrawerHeader>();
    setTitleColor(close, OptionalColor(colorWith(closeTitleColor)), normalState);
    setTitleColor(close, OptionalColor(lightGrayColor()), highlightedState);
    setTitleLabelFont(close, scaled(requiredFont("OpenSans-Regular", 24), 34));

    setBackgroundColor(in<OrvaneViewController::RootView, FormViewController>(),
                       OptionalColor(UIColor::whiteColor()));
    auto instructions = UIAppearance::appearance<FormViewController::InstructionsView>();
    setTextColor(instructions, OptionalColor(UIColor::blackColor().withAlphaComponent(0.7)));
    setFont(instructions, scaled(requiredFont("OpenSans-Regular", 14)));
}

void MoreMenuSkinManagerHandler::style(const VKTSkin& skin) {
    const auto* menu = find(skin.menus, VKTSkinMenuFormat::Key::mobileBottomNavigation);
    const auto* inactive = primaryLevelStyle(menu, VKTSkinMenuFormat::State::inactive);
    const auto* active = primaryLevelStyle(menu, VKTSkinMenuFormat::State::active);
    styleMenuRows<InactiveMoreMenuTableViewCell>(inactive, inactive);
    setBackgroundColor(in<UITableView, MoreMenuView>(), backgroundColor(inactive));
    // Active and inactive rows share the inactive background.
    styleMenuRows<ActiveMoreMenuTableViewCell>(active, inactive);
}

void FABSkinManagerHandler::style(const VKTSkin& skin) {
    const auto* fab = buttonStyle(skin, VKTSkinButtonFormat::Key::fab);
    setProperty(UIAppearance::appearance<FABView>(), "buttonColor", backgroundColor(fab),
                &FABView::setButtonColor);
    setTintColor(in<UIImageView, FABView>(), tintColor(fab));
}
