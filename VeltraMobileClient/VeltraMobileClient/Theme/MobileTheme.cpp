/*
 * Turns a Veltra theme into one constant MobileTheme snapshot and pushes its values into the
 * appearance proxies. make() reads the theme through Values, which stops on a missing entry, and
 * derives further colors such as black or white text to suit a background. current() builds the
 * base snapshot on first use; apply() lays a skin over a fresh base theme, swaps the snapshot
 * under the mutex and then restyles. That order matters, because the placeholder section reads
 * current() while it is applied. Some sections write to the same proxy, so their sequence decides
 * which value stays.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"

#include <boost/json.hpp>

#include <atomic>
#include <mutex>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTabbedContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextField.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerHeader.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VeltraTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

// The theme values the sections are made of.
struct Values {
    explicit Values(const VeltraTheme& theme) : theme(theme) {}

    // Gives the color or stops at a precondition, with one message for an absent path and another
    // for a value that cannot be read as a color. missingKeyPaths() finds both cases beforehand
    // without stopping.
    UIColor color(const char* keyPath) const {
        const auto found = theme.color(keyPath);
        // Has to come before the next check, whose message is put together even when the color is
        // fine and reads the item through this pointer.
        veltra::precondition(theme.item(keyPath) != nullptr,
                             "Required color not present in Veltra theme");
        veltra::precondition(found.has_value(), "Veltra theme - unsupported color format: " +
                                                    theme.item(keyPath)->value() +
                                                    " for path: " + keyPath);
        return *found;
    }
    // Covers the plain opacities as well as the disabled opacity, since both are looked up as
    // transparencies. An absent entry and an unreadable one end in the same message.
    double number(const char* keyPath) const {
        const auto found = theme.transparency(keyPath);
        veltra::precondition(found.has_value(),
                             "Required transparency not present in Veltra theme");
        return *found;
    }

    // Borrowed, not owned: the theme has to outlive this object. In make() it does, as the object
    // is a local there and the theme is the caller's.
    const VeltraTheme& theme;
};

// The limit itself counts as dark: a luminance of 0.179 leads to white text in contrast(), one of
// 0.18 to black.
bool isLightTheme(const UIColor& color) {
    return VeltraTheme::luminance(hexString(color)) > 0.179;
}

// Gives one of exactly two colors. statusBarStyle() depends on that when it compares the
// navigation bar's title color with white, so a softer off-white here would turn the status bar
// dark.
UIColor contrast(const UIColor& color) {
    return isLightTheme(color) ? UIColor::blackColor() : UIColor::whiteColor();
}

// Hands out the slot itself, not a copy, so that current() can fill it and apply() can exchange
// it. Both hold currentMutex() while they use the reference. The slot is empty until the first
// call of current().
std::shared_ptr<const MobileTheme>& currentSlot() {
    static NoDestructor<std::shared_ptr<const MobileTheme>> slot;
    return *slot;
}

// Guards the slot, not the snapshot in it: a snapshot is const once made, and its users read it
// without the lock through their own shared pointer.
veltra::Mutex& currentMutex() {
    static veltra::Mutex mutex;
    return mutex;
}

}  // namespace

// These are the paths that make() reads as colors, in the same order. A color added to make() has
// to be added here as well; otherwise missingKeyPaths() reports nothing for a theme that make()
// then stops on.
const std::vector<std::string>& MobileTheme::requiredColorPaths() {
    static const std::vector<std::string> paths = {"base.palette.brand-primary",
                                                   "base.palette.app-background",
                                                   "base.palette.primary-background",
                                                   "base.palette.secondary-background",
                                                   "base.palette.foreground-color",
                                                   "base.palette.interactive",
                                                   "base.palette.border-line",
                                                   "base.palette.urgent",
                                                   "base.palette.light",
                                                   "components.app-shell.nav.background-color",
                                                   "components.avatar.background-color",
                                                   "components.card.background",
                                                   "components.form-control.border-color",
                                                   "components.link.color",
                                                   "base.colors.white",
                                                   "base.colors.black",
                                                   "base.colors.blue.light",
                                                   "base.colors.blue.medium",
                                                   "base.colors.blue.dark",
                                                   "base.colors.green.medium",
                                                   "base.colors.orange.medium",
                                                   "base.colors.gray.light",
                                                   "base.colors.slate.extra-light",
                                                   "base.colors.slate.extra-dark"};
    return paths;
}

// The counterpart for opacities, to be kept in step with make() in the same way. It includes those
// that make() looks up for the check alone.
const std::vector<std::string>& MobileTheme::requiredNumberPaths() {
    static const std::vector<std::string> paths = {
        "base.transparency.transparent-1", "base.transparency.transparent-2",
        "base.transparency.transparent-3", "base.transparency.transparent-4",
        "base.transparency.transparent-5", "base.disabled-opacity"};
    return paths;
}

// Uses the same lookups as Values, so a color in an unsupported format is listed just like an
// absent one. An empty result means that make() finds all its theme values; it says nothing about
// the fonts, which make() loads separately. Colors come first, then opacities, each in the order
// of its list.
std::vector<std::string> MobileTheme::missingKeyPaths(const VeltraTheme& theme) {
    std::vector<std::string> missing;
    for (const auto& path : requiredColorPaths()) {
        if (!theme.color(path))
            missing.push_back(path);
    }
    for (const auto& path : requiredNumberPaths()) {
        if (!theme.transparency(path))
            missing.push_back(path);
    }
    return missing;
}

// Asks for the font by name first and turns to the client bundle only if that fails: the ttf file
// of the same name is registered under that name and the lookup is repeated. Without a bundle or a
// file, registration is skipped, `font` stays null and the precondition below reports it. The same
// precondition covers a file that was registered but still does not yield the font.
std::shared_ptr<UIFont> requiredFont(std::string_view name, double size) {
    auto font = UIFont::fontWithName(name, size);
    if (!font) {
        const auto bundle = clientBundle();
        if (auto path = bundle ? bundle->pathForResource(std::string(name), "ttf") : std::nullopt) {
            UIFont::registerFont(std::string(name), path->string());
            font = UIFont::fontWithName(name, size);
        }
    }
    veltra::precondition(font != nullptr, "Required value was nil in " __FILE__
                                          ". Hint: Required font couldn't be loaded.");
    return font;
}

// Reads all theme values into locals before building anything, so an incomplete theme stops at the
// first missing path and no partly filled snapshot can come about. It touches neither the slot nor
// the proxies; current() and apply() store the result, and applyAppearance() makes it visible.
std::shared_ptr<const MobileTheme> MobileTheme::make(const VeltraTheme& theme) {
    const Values v(theme);
    const UIColor brandPrimary = v.color("base.palette.brand-primary");
    const UIColor appBackground = v.color("base.palette.app-background");
    const UIColor primaryBackground = v.color("base.palette.primary-background");
    const UIColor secondaryBackground = v.color("base.palette.secondary-background");
    const UIColor foreground = v.color("base.palette.foreground-color");
    const UIColor interactive = v.color("base.palette.interactive");
    const UIColor borderLine = v.color("base.palette.border-line");
    const UIColor urgent = v.color("base.palette.urgent");
    const UIColor paletteLight = v.color("base.palette.light");
    const UIColor navigationBackground = v.color("components.app-shell.nav.background-color");
    const UIColor avatarBackground = v.color("components.avatar.background-color");
    const UIColor cardBackground = v.color("components.card.background");
    const UIColor controlBorder = v.color("components.form-control.border-color");
    const UIColor link = v.color("components.link.color");
    const UIColor white = v.color("base.colors.white");
    // Looked up for the check alone, like the opacities below whose results are dropped: a theme
    // without the entry stops here. The black used in the sections is UIColor::blackColor() and
    // does not follow the theme.
    v.color("base.colors.black");
    const UIColor blueLight = v.color("base.colors.blue.light");
    const UIColor blueMedium = v.color("base.colors.blue.medium");
    const UIColor blueDark = v.color("base.colors.blue.dark");
    const UIColor greenMedium = v.color("base.colors.green.medium");
    const UIColor orangeMedium = v.color("base.colors.orange.medium");
    const UIColor grayLight = v.color("base.colors.gray.light");
    const UIColor slateExtraLight = v.color("base.colors.slate.extra-light");
    const UIColor slateExtraDark = v.color("base.colors.slate.extra-dark");
    v.number("base.transparency.transparent-1");
    // Despite the name, a larger number means less transparent: the value is passed on as alpha,
    // so 0.7 leaves a color 70 percent opaque.
    const double transparency2 = v.number("base.transparency.transparent-2");
    const double transparency3 = v.number("base.transparency.transparent-3");
    v.number("base.transparency.transparent-4");
    v.number("base.transparency.transparent-5");
    // Used alone to dim a color for the disabled state. Where the enabled color is already
    // translucent, as with field labels, the two factors are multiplied: 0.5 and 0.4 would give an
    // alpha of 0.2.
    const double disabledOpacity = v.number("base.disabled-opacity");

    // These shorthands go through requiredFont(), so a font that cannot be loaded stops make()
    // before a snapshot exists.
    const auto regular = [](double size) { return requiredFont("OpenSans-Regular", size); };
    const auto semibold = [](double size) { return requiredFont("OpenSans-Semibold", size); };
    const auto bold = [](double size) { return requiredFont("OpenSans-Bold", size); };
    const UIColor clear = UIColor::clearColor();
    const UIColor black = UIColor::blackColor();
    // Many sections are filled by position, so the values must follow the order in which the
    // section declares its fields. Two colors or two fonts swapped by mistake still compile and
    // show up only on screen. Text and icons placed on a theme background mostly get their color
    // from contrast(), so they stay readable when a skin changes that background. Colors given as
    // literals, such as those of the error banner and the picker, are the same under each skin.
    return std::make_shared<const MobileTheme>(MobileTheme{
        .navBar = {brandPrimary, contrast(brandPrimary), requiredFont("OpenSans-Regular", 18)},
        .tabBar = {navigationBackground,
                   contrast(navigationBackground).withAlphaComponent(transparency2),
                   isLightTheme(navigationBackground) ? blueDark : blueLight},
        .placeholder = {appBackground,
                        isLightTheme(appBackground) ? UIColor::grayColor() : UIColor::whiteColor()},
        .fab = {interactive, contrast(interactive)},
        .avatar = {avatarBackground, contrast(avatarBackground)},
        .checkbox = {.selected = {interactive, contrast(interactive), clear, 0},
                     .unselected = {primaryBackground, clear, controlBorder, 1},
                     .selectedDisabled = {interactive.withAlphaComponent(disabledOpacity),
                                          contrast(interactive), clear, 0},
                     .unselectedDisabled = {primaryBackground.withAlphaComponent(disabledOpacity),
                                            clear,
                                            secondaryBackground.withAlphaComponent(disabledOpacity),
                                            1},
                     .selectedReadOnly = {secondaryBackground, black, black, 1},
                     .unselectedReadOnly = {secondaryBackground, clear, clear, 0}},
        .webView = {appBackground},
        .toast = {slateExtraDark, paletteLight},
        .lists = {.titleFont = requiredFont("OpenSans-Semibold", 14),
                  .descriptionFont = requiredFont("OpenSans-Regular", 13),
                  .descriptionLabelFont = requiredFont("OpenSans-Semibold", 13),
                  .titleColor = foreground,
                  .descriptionColor = foreground.withAlphaComponent(transparency2),
                  .descriptionLabelColor =
                      contrast(primaryBackground).withAlphaComponent(transparency3),
                  .backgroundColor = appBackground,
                  .itemsBackgroundColor = cardBackground,
                  .separatorColor = borderLine,
                  .swipeActions = {requiredFont("OpenSans-Regular", 16), white, blueMedium,
                                   greenMedium, orangeMedium}},
        .caseReview = {brandPrimary,
                       contrast(brandPrimary),
                       regular(18),
                       semibold(18),
                       interactive,
                       borderLine,
                       contrast(primaryBackground).withAlphaComponent(transparency3),
                       semibold(13),
                       foreground,
                       bold(16),
                       semibold(14),
                       semibold(16),
                       regular(14),
                       link,
                       black,
                       regular(14),
                       colorWith("#E9EEF3"),
                       colorWith("#4C5A67"),
                       bold(12),
                       appBackground,
                       cardBackground,
                       5},
        .search = {.input = {primaryBackground, 1, controlBorder, blueMedium, regular(14),
                             foreground, foreground.withAlphaComponent(transparency3), link},
                   .activeBarInHeaderBGColor = cardBackground,
                   .filters = {semibold(13),
                               contrast(primaryBackground).withAlphaComponent(transparency3),
                               regular(14), link, link.withAlphaComponent(disabledOpacity),
                               regular(14), foreground.withAlphaComponent(transparency2),
                               semibold(14), foreground, regular(13),
                               foreground.withAlphaComponent(transparency2), bold(12), borderLine,
                               cardBackground, semibold(13),
                               contrast(primaryBackground).withAlphaComponent(transparency3),
                               regular(14), foreground, bold(12)},
                   .backgroundColor = appBackground},
        .drawer = {interactive, contrast(interactive), primaryBackground,
                   VeltraTheme::adjustedColor(hexString(interactive), hexString(primaryBackground)),
                   regular(14), foreground, bold(20), regular(14), grayLight, foreground,
                   foreground.withAlphaComponent(disabledOpacity), regular(24),
                   black.withAlphaComponent(0.7), regular(14), cardBackground},
        .form = {colorWith("#FFDBDE"), colorWith("#D91C29"), bold(20), semibold(18), semibold(16),
                 semibold(14), regular(14), bold(16), foreground,
                 foreground.withAlphaComponent(transparency2), regular(14),
                 foreground.withAlphaComponent(transparency2),
                 cardBackground.withAlphaComponent(transparency3),
                 isLightTheme(cardBackground) ? UIColor::grayColor() : UIColor::whiteColor(),
                 blueMedium, grayLight},
        .formField =
            {.labelColor = contrast(primaryBackground).withAlphaComponent(transparency3),
             .labelDisabledColor =
                 contrast(primaryBackground).withAlphaComponent(transparency3 * disabledOpacity),
             .labelFont = semibold(14),
             .requiredColor = urgent,
             .requiredDisabledColor = urgent.withAlphaComponent(disabledOpacity),
             .errorColor = urgent,
             .input = {foreground, foreground.withAlphaComponent(disabledOpacity), regular(16),
                       primaryBackground, secondaryBackground,
                       primaryBackground.withAlphaComponent(disabledOpacity), controlBorder,
                       secondaryBackground.withAlphaComponent(disabledOpacity), blueMedium, 1,
                       foreground.withAlphaComponent(transparency3),
                       foreground.withAlphaComponent(transparency3 * disabledOpacity)},
             .textCaptionFont = regular(14),
             .helperTextColor = foreground,
             .helperDisabledTextColor = foreground.withAlphaComponent(disabledOpacity),
             .helperFont = regular(12),
             .buttonColor = interactive,
             .disabledButtonColor = interactive.withAlphaComponent(disabledOpacity),
             .disabledAlpha = disabledOpacity},
        .autocomplete = {controlBorder, interactive, foreground,
                         foreground.withAlphaComponent(transparency2)},
        .attachment = {semibold(14), interactive, regular(13), primaryBackground, primaryBackground,
                       interactive, foreground, foreground.withAlphaComponent(transparency2),
                       controlBorder, slateExtraLight, brandPrimary},
        .errorBanner = {4,
                        "pi pi-error-filled",
                        {18, 18},
                        UIColor::whiteColor(),
                        colorWith("#D91C29"),
                        colorWith("#CBD3DC"),
                        1,
                        bold(14),
                        black,
                        colorWith("#404345"),
                        semibold(14),
                        colorWith("#0076D1"),
                        regular(14),
                        colorWith("#404345")},
        .location = {"pi pi-location",
                     {25, 25},
                     8,
                     foreground.withAlphaComponent(transparency2),
                     UIColor::whiteColor().withAlphaComponent(0.9),
                     {foreground, urgent, blueMedium, primaryBackground},
                     {semibold(14), foreground, regular(13),
                      foreground.withAlphaComponent(transparency2), cardBackground, borderLine},
                     disabledOpacity},
        .semanticLink = {semibold(14), foreground, foreground.withAlphaComponent(disabledOpacity),
                         link, link.withAlphaComponent(disabledOpacity)},
        .switchSection = {foreground, foreground.withAlphaComponent(disabledOpacity), interactive,
                          colorWith("#8496A9"), contrast(interactive)},
        .picker = {.backgroundColor = colorWith("#E6E9EE"),
                   .topBorderColor = colorWith("#D7D7D7"),
                   .topBarBackgroundColor = UIColor::whiteColor(),
                   .primaryButtonFont = bold(17),
                   .secondaryButtonFont = regular(17),
                   .buttonNormalTextColor = colorWith("#0076D1"),
                   .buttonHighlightedTextColor = colorWith("#2096F1")},
        .recordList = {foreground, semibold(16),
                       contrast(primaryBackground).withAlphaComponent(transparency3), semibold(13),
                       foreground.withAlphaComponent(transparency2), semibold(13), borderLine, 1,
                       4},
    });
}

// Gives a shared pointer of the caller's own, so the snapshot stays valid for the caller even if
// apply() replaces it meanwhile. Callers who want the latest values have to ask again. Building
// the base snapshot here does not restyle anything; that is left to applyAppearance().
std::shared_ptr<const MobileTheme> MobileTheme::current() {
    veltra::MutexLock lock(currentMutex());
    auto& slot = currentSlot();
    // make() runs with the lock held, so threads that arrive together at the start share one
    // snapshot. Nothing that make() calls may come back to current(), as the slot is still empty
    // at that point.
    if (!slot)
        slot = make(VeltraTheme::makeBase());
    return slot;
}

// Replaces the current theme and restyles the app. Without a skin the plain base theme is applied,
// which also serves to remove an earlier skin. Text that is not valid JSON, or whose top level is
// not an object, has the same effect and is not reported to the caller.
void MobileTheme::apply(std::optional<std::string_view> skinJSON) {
    // Makes sure the slot is filled, so that the exchange below replaces a snapshot rather than an
    // empty pointer. It takes and releases the mutex itself and therefore stands outside the
    // locked block.
    current();
    // Starts from the base theme and not from the current one, so skins do not pile up: a color
    // that only the previous skin had changed returns to its base value.
    auto theme = VeltraTheme::makeBase();
    if (skinJSON) {
        // With an error code, Boost.JSON reports malformed text through it instead of throwing.
        // The value is then not used, as the check below tests the error first.
        boost::system::error_code error;
        const auto overrides = boost::json::parse(*skinJSON, error);
        if (!error && overrides.is_object())
            theme.applyOverrides(overrides.get_object());
    }
    // Built before the lock is taken: reading the theme and loading fonts does not hold up readers
    // of current(), who get the old snapshot until the exchange.
    auto rebuilt = make(theme);
    std::shared_ptr<const MobileTheme> previous;
    {
        veltra::MutexLock lock(currentMutex());
        // The previous snapshot is released outside the lock: a reader may hold the last copy.
        previous = std::exchange(currentSlot(), rebuilt);
    }
    // Pushed once the new snapshot is current, as some screens read it while they are styled.
    rebuilt->applyAppearance();
}

// Pushes the bars first, then the screens. The snapshot has to be the current one already, because
// the placeholder section takes the title color from current() and not from the object it belongs
// to.
void MobileTheme::applyAppearance() const {
    navBar.applyAppearance();
    tabBar.applyAppearance();
    applyScreenAppearance();
}

// Leaves out the navigation bar and the tab bar, so the screens can be restyled without them. The
// order of the calls counts where two sections write to one proxy, as the drawer and the form do
// for the instructions.
void MobileTheme::applyScreenAppearance() const {
    using namespace skin_proxies;
    placeholder.applyAppearance();
    fab.applyAppearance();
    lists.applyAppearance();
    caseReview.applyAppearance();
    // Also sets the instructions' text color and font, from the drawer's values. It therefore has
    // to run before the form's values are set below; the other way round the drawer's would
    // remain.
    drawer.applyAppearance();

    // The form section has the last word on the instructions.
    auto instructions = UIAppearance::appearance<FormViewController::InstructionsView>();
    setTextColor(instructions, OptionalColor(form.instructionsColor));
    setFont(instructions, form.instructionsFont);
    form.applyAppearance();
    applyFormFieldAppearance();
}

namespace {

// Compares for exact equality, so only pure white yields light content; a nearly white title would
// get dark content on its dark bar. The titles made by contrast() are pure black or pure white.
UIStatusBarStyle statusBarStyle(const UIColor& titleColor) {
    // A white title sits on a dark bar.
    return titleColor == UIColor::whiteColor() ? UIStatusBarStyle::lightContent
                                               : UIStatusBarStyle::darkContent;
}

}  // namespace

// Derives the status bar style from the title color, so that clock and title are both light or
// both dark. With a dark brand color the title is white and the status bar content is light.
void MobileTheme::NavigationBar::applyAppearance() const {
    OrvaneViewController::setThemeStatusBarStyle(statusBarStyle(titleColor));
    VKTSkinManager::shared()->styleNavigationBar(
        VKTSkinStyle(backgroundColor, titleColor,
                     TextAttributes{{NSForegroundColorAttributeName, titleColor},
                                    {NSFontAttributeName, titleFont}}));
    // The strip behind the status bar is a view of its own and needs the bar's color separately;
    // otherwise it would stand out above the navigation bar after a change of skin.
    skin_proxies::setBackgroundColor(
        UIAppearance::appearance<NavigationController::StatusBarView>(),
        std::optional<UIColor>(backgroundColor));
}

// Builds the inactive and the active style from the same background and varies only the color,
// which serves as tint and as text color alike, so icon and caption of a tab match.
void MobileTheme::TabBar::applyAppearance() const {
    const auto tabStyle = [this](const UIColor& color) {
        return VKTSkinStyle(backgroundColor, color,
                            TextAttributes{{NSForegroundColorAttributeName, color}});
    };
    VKTSkinManager::shared()->styleTabBar(tabStyle(inactiveColor), tabStyle(activeColor));
}

// Styles the placeholder through proxies limited to PlaceholderViewController, so plain views and
// activity indicators on other screens keep their look.
void MobileTheme::Placeholder::applyAppearance() const {
    using namespace skin_proxies;
    using Color = std::optional<UIColor>;
    // Takes the title color from the current snapshot, since this section has no access to the
    // navigation bar section beside it. Applied before the snapshot is stored, it would use the
    // old theme's title color. current() locks the mutex, so this must not run with the lock held.
    PlaceholderViewController::setThemeStatusBarStyle(
        statusBarStyle(MobileTheme::current()->navBar.titleColor));
    setBackgroundColor(UIAppearance::appearanceWhenContainedIn<UIView, PlaceholderViewController>(),
                       Color(backgroundColor));
    // A containing class is given here because the activity indicator is a general class: without
    // it, spinners across the app would take the placeholder's color, which is chosen to suit the
    // placeholder's background.
    UIAppearance::appearanceWhenContainedIn<UIActivityIndicatorView, PlaceholderViewController>()
        .set<Color>("color", spinnerColor, [](UIActivityIndicatorView& view, const Color& color) {
            view.setColor(color);
        });
}

// The button gets its fill through a property of its own, while the icon is reached as an image
// view inside it. Both come from one pair in make(), where the icon color is the contrast to the
// fill.
void MobileTheme::FAB::applyAppearance() const {
    using namespace skin_proxies;
    setProperty(UIAppearance::appearance<FABView>(), "buttonColor", OptionalColor(buttonColor),
                &FABView::setButtonColor);
    setTintColor(UIAppearance::appearanceWhenContainedIn<UIImageView, FABView>(),
                 OptionalColor(tintColor));
}

// Covers the drawer's buttons, its header, the background of form screens and the instructions,
// then has the shared drawer restyle itself. As the drawer reads the current snapshot for that,
// the section must be applied after the snapshot has been stored.
void MobileTheme::Drawer::applyAppearance() const {
    using namespace skin_proxies;
    using Color = std::optional<UIColor>;
    styleDrawerActionButtons(DrawerActionButtonKind::primary, primaryButtonColor,
                             primaryButtonTintColor, buttonFont);
    styleDrawerActionButtons(DrawerActionButtonKind::secondary, secondaryButtonColor,
                             secondaryButtonTintColor, buttonFont);
    // The header's parts have label, button and line classes of their own, so each proxy reaches
    // one part and the title's color and font do not spill over to the secondary title.
    auto title = UIAppearance::appearanceWhenContainedIn<DrawerHeader::TitleLabel, DrawerHeader>();
    setTextColor(title, Color(titleColor));
    setFont(title, scaled(titleFont));
    setFont(
        UIAppearance::appearanceWhenContainedIn<DrawerHeader::SecondaryTitleLabel, DrawerHeader>(),
        scaled(secondaryTitleFont));
    setBackgroundColor(
        UIAppearance::appearanceWhenContainedIn<DrawerHeader::ToggleLineView, DrawerHeader>(),
        Color(toggleButtonColor));
    auto close = UIAppearance::appearanceWhenContainedIn<DrawerHeader::CloseButton, DrawerHeader>();
    // The color is set per control state, so the highlighted one has to be given as well for the
    // button to react visibly to a touch.
    setTitleColor(close, Color(closeButtonColor), normalState);
    setTitleColor(close, Color(closeButtonHighlightedColor), highlightedState);
    setTitleLabelFont(close, scaled(closeButtonFont, 34));
    // Limited to root views inside FormViewController: the background belongs to form screens,
    // while root views of other controllers are not touched.
    setBackgroundColor(UIAppearance::appearanceWhenContainedIn<OrvaneViewController::RootView,
                                                               FormViewController>(),
                       Color(backgroundColor));
    // Provisional when the whole theme is applied, as applyScreenAppearance() sets color and font
    // of this proxy again from the form section afterwards.
    auto instructions = UIAppearance::appearance<FormViewController::InstructionsView>();
    setTextColor(instructions, Color(instructionsColor));
    setFont(instructions, scaled(instructionsFont));
    // The shared drawer restyles itself from the new snapshot at once.
    DrawerViewController::shared()->applyTheme();
}

// Sets one scaled font for single-line and multi-line fields, so both kinds of input look alike.
// Only the font goes through proxies here; the field's colors and border stay in the snapshot.
void MobileTheme::applyFormFieldAppearance() const {
    using namespace skin_proxies;
    const auto font = scaled(formField.input.font, 44);
    setFont(UIAppearance::appearance<FormTextField>(), font);
    setFont(UIAppearance::appearance<FormTextArea>(), font);
}

namespace {

// Styles tabs inside one kind of container. The case screen and the form containers use the same
// tab view classes with different fonts and colors, so each gets its own set of proxies by way of
// the Container type.
template <class Container>
void styleTabs(CaseTabView::Configuration configuration, const UIColor& tint,
               const UIColor& bottomBar) {
    using namespace skin_proxies;
    // The configuration is set as one value, so a change to a single color or font still means
    // passing a complete configuration. It is taken by value and moved on into the proxy.
    setProperty(UIAppearance::appearanceWhenContainedIn<CaseTabView, Container>(), "configuration",
                std::optional(std::move(configuration)), &CaseTabView::setConfiguration);
    auto switcher = UIAppearance::appearanceWhenContainedIn<CaseTabSwitcherView, Container>();
    setTintColor(switcher, std::optional(tint));
    setProperty(switcher, "bottomBarColor", std::optional(bottomBar),
                &CaseTabSwitcherView::setBottomBarColor);
}

// Instantiated once for each link button class, since the two classes are styled through separate
// proxies. A link button class added later needs a call of its own in
// CaseReview::applyAppearance().
template <class Button>
void styleLinks(const MobileTheme::CaseReview& caseReview) {
    using namespace skin_proxies;
    auto links = UIAppearance::appearance<Button>();
    setTitleColor(links, OptionalColor(caseReview.linkColor), normalState);
    setTitleColor(links, OptionalColor(caseReview.linkDisabledColor), disabledState);
    // The tint is set without a state, so it keeps the normal link color while the button is
    // disabled; only the title switches to the disabled color.
    setTintColor(links, OptionalColor(caseReview.linkColor));
    setTitleLabelFont(links, scaled(caseReview.linkFont));
}

// Reaches the tables of one kind of list screen only. Tables elsewhere, in a picker for instance,
// keep their own background and separators.
template <class Container>
void styleListTable(const MobileTheme::Lists& lists) {
    using namespace skin_proxies;
    auto table = UIAppearance::appearanceWhenContainedIn<UITableView, Container>();
    setBackgroundColor(table, OptionalColor(lists.backgroundColor));
    setProperty(table, "separatorColor", OptionalColor(lists.separatorColor),
                &UITableView::setSeparatorColor);
}

}  // namespace

// Pushes only the title color, the cell background and the table colors. The section's fonts and
// description colors are not set here, and the swipe colors are handed out on request by
// SwipeActions::style().
void MobileTheme::Lists::applyAppearance() const {
    using namespace skin_proxies;
    setTextColor(UIAppearance::appearance<DefaultListCellView::TitleLabel>(),
                 OptionalColor(titleColor));
    setBackgroundColor(UIAppearance::appearance<DefaultListCellView>(),
                       OptionalColor(itemsBackgroundColor));
    // Both kinds of list screen are styled from the same values, so that they look alike; a third
    // kind would need its own line here.
    styleListTable<ListViewController>(*this);
    styleListTable<OrvaneListController>(*this);
}

// Styles the case screen from its header down to the tags. Proxies for general classes are limited
// to a container, while those for classes such as the gadget labels and the text values apply
// wherever these views appear.
void MobileTheme::CaseReview::applyAppearance() const {
    using namespace skin_proxies;
    using Color = std::optional<UIColor>;
    auto caseTitle = UIAppearance::appearanceWhenContainedIn<CopyableLabel, UINavigationBar>();
    setTextColor(caseTitle, Color(headerTitleColor));
    // Set as it is, without scaled(), unlike the header's title font and the label fonts below:
    // this label sits in the navigation bar and keeps its size.
    setFont(caseTitle, headerMainTitleFont);

    auto header = UIAppearance::appearanceWhenContainedIn<CaseHeaderView, CaseViewController>();
    setBackgroundColor(header, Color(headerBackgroundColor));
    setTextColor(header, Color(headerTitleColor));
    setProperty(header, "titleFont", scaled(headerTitleFont), &CaseHeaderView::setTitleFont);

    // The tab fonts are requested here and are not part of the section, so this goes through
    // requiredFont() on each restyling and stops if a font cannot be loaded. The focused color is
    // passed twice, once for the tab texts and once as tint of the switcher.
    styleTabs<CaseViewController>({tabFocusedColor, textColor, requiredFont("OpenSans-Bold", 14),
                                   requiredFont("OpenSans-Semibold", 14), 16},
                                  tabFocusedColor, tabBottomBarColor);

    auto gadget = UIAppearance::appearance<GadgetTitleLabel::Main>();
    setTextColor(gadget, Color(textColor));
    setFont(gadget, scaled(gadgetLabelFont));
    auto field = UIAppearance::appearance<GadgetTitleLabel::Field>();
    setTextColor(field, Color(fieldLabelColor));
    setFont(field, scaled(fieldLabelFont));
    // Text values get the card's background, so that they blend into the card they stand on.
    auto value = UIAppearance::appearance<TextValueView>();
    setFont(value, scaled(fieldValueFont));
    setBackgroundColor(value, Color(cardBackgroundColor));

    // Two separate classes share this name in different scopes, and a proxy is asked for by class,
    // so both have to be styled for links in text and in record lists to match.
    styleLinks<LinkButton>(*this);
    styleLinks<RecordListValueView::LinkButton>(*this);

    // Limited to the case screen: the colors are the section's own, and tags shown in other places
    // are not affected.
    auto tags = UIAppearance::appearanceWhenContainedIn<TagView, CaseViewController>();
    setBackgroundColor(tags, Color(tagBackgroundColor));
    setTextColor(tags, Color(tagTextColor));
    setFont(tags, scaled(tagFont));
}

// Only the tabs inside forms are set here. The section's instructions color and font are pushed by
// applyScreenAppearance(), which has to do so after the drawer section.
void MobileTheme::Form::applyAppearance() const {
    const auto bold = requiredFont("OpenSans-Bold", 14);
    // The same bold font is passed for both font entries, whereas the case screen passes bold and
    // semibold, so form tabs do not change their weight. The text color is a literal and does not
    // follow the skin.
    styleTabs<FormTabbedContainerCell>(
        {tabFocusedColor, colorWith("#050505").withAlphaComponent(0.7), bold, bold, 16},
        tabFocusedColor, tabBottomBar);
}

// Called with the key of a button format and answers for the three swipe actions; other keys give
// nothing, so the caller can tell them apart from a styled one.
std::optional<VKTSkinStyle> MobileTheme::Lists::SwipeActions::style(
    const VKTSkinButtonFormat::Key& key) const {
    // Points into this section instead of copying a color, and null doubles as the sign that no
    // key matched. The color it points to lives as long as the section does.
    const UIColor* background = nullptr;
    if (key == VKTSkinButtonFormat::Key::primarySwipeAction)
        background = &primaryBackgroundColor;
    else if (key == VKTSkinButtonFormat::Key::secondarySwipeAction)
        background = &secondaryBackgroundColor;
    else if (key == VKTSkinButtonFormat::Key::tertiarySwipeAction)
        background = &tertiaryBackgroundColor;
    if (!background)
        return std::nullopt;
    // The tint is left out on purpose of the call: the foreground color reaches the title through
    // the text attributes, together with the font. The three actions thus differ in their
    // background alone.
    return VKTSkinStyle(*background, std::nullopt,
                        TextAttributes{{NSFontAttributeName, font},
                                       {NSForegroundColorAttributeName, foregroundColor}});
}
