#pragma once
// The resolved theme of the client's native screens: ready colours, fonts and sizes per kind of
// screen element. Every cell and view build reads it, so readers share one immutable snapshot;
// a new one is built only when a theme is applied.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

class VeltraTheme;

struct MobileTheme {
    struct NavigationBar {
        UIColor backgroundColor, titleColor;
        std::shared_ptr<UIFont> titleFont;

        // Native screens' status bars, the SDK's navigation bar style and the status bar view.
        void applyAppearance() const;
    };
    struct TabBar {
        UIColor backgroundColor, inactiveColor, activeColor;

        // The SDK's tab bar styles.
        void applyAppearance() const;
    };
    struct Placeholder {
        UIColor backgroundColor, spinnerColor;

        // The placeholder screen's status bar (from the current navigation bar), background and
        // spinner.
        void applyAppearance() const;
    };
    struct FAB {
        UIColor buttonColor, tintColor;

        // The floating action button and its icon.
        void applyAppearance() const;
    };
    struct Avatar {
        UIColor backgroundColor, titleColor;
    };
    struct Checkbox {
        struct State {
            UIColor backgroundColor, tintColor, borderColor;
            double borderWidth = 0;
        };
        State selected, unselected, selectedDisabled, unselectedDisabled, selectedReadOnly,
            unselectedReadOnly;
    };
    struct WebView {
        UIColor backgroundColor;
    };
    struct Toast {
        UIColor backgroundColor, titleColor;
    };
    struct Lists {
        struct SwipeActions {
            std::shared_ptr<UIFont> font;
            UIColor foregroundColor, primaryBackgroundColor, secondaryBackgroundColor,
                tertiaryBackgroundColor;

            // The skin style of a swipe-action button key; nothing for other keys.
            std::optional<VKTSkinStyle> style(const VKTSkinButtonFormat::Key& key) const;
        };
        static std::optional<VKTSkinStyle> swipeActionStyle(const SwipeActions& actions,
                                                            const VKTSkinButtonFormat::Key& key) {
            return actions.style(key);
        }

        // Row titles and backgrounds, and the list tables.
        void applyAppearance() const;

        std::shared_ptr<UIFont> titleFont, descriptionFont, descriptionLabelFont;
        UIColor titleColor, descriptionColor, descriptionLabelColor, backgroundColor,
            itemsBackgroundColor, separatorColor;
        SwipeActions swipeActions;
    };

    using Font = std::shared_ptr<UIFont>;
    struct CaseReview {
        UIColor headerBackgroundColor, headerTitleColor;
        Font headerMainTitleFont, headerTitleFont;
        UIColor tabFocusedColor, tabBottomBarColor, fieldLabelColor;
        Font fieldLabelFont;
        UIColor textColor;
        Font assignmentTitleFont, assignmentLabelFont, gadgetLabelFont, fieldValueFont;
        UIColor linkColor, linkDisabledColor;
        Font linkFont;
        UIColor tagBackgroundColor, tagTextColor;
        Font tagFont;
        UIColor backgroundColor, cardBackgroundColor;
        double cardCornerRadius = 5;

        // The case screen's title, header, tabs, gadget and field titles, values, links and tags.
        void applyAppearance() const;
    };
    struct Drawer {
        UIColor primaryButtonColor, primaryButtonTintColor, secondaryButtonColor,
            secondaryButtonTintColor;
        Font buttonFont;
        UIColor titleColor;
        Font titleFont, secondaryTitleFont;
        UIColor toggleButtonColor, closeButtonColor, closeButtonHighlightedColor;
        Font closeButtonFont;
        UIColor instructionsColor;
        Font instructionsFont;
        UIColor backgroundColor;

        // The drawer's buttons and header, the form screen's root view and instructions, then
        // the shared drawer restyles itself.
        void applyAppearance() const;
    };
    struct Attachment {
        Font buttonTextFont;
        UIColor buttonTextColor;
        Font buttonInfoLabelFont;
        UIColor buttonBackgroundColor, buttonHighlightedColor, buttonDeleteIconColor, fileNameColor,
            fileInfoColor, borderBackgroundColor, progressColor, progressOffsetColor;
        std::string attachIconName = "pi pi-paper-clip";
        std::string deleteIconName = "pi pi-trash";
    };
    struct ErrorBanner {
        double cornerRadius = 4;
        std::string iconName = "pi pi-error-filled";
        CGSize iconSize{18, 18};
        UIColor iconColor, iconBackground, borderColor;
        double borderWidth = 1;
        Font titleFont;
        UIColor titleFontColor, textFontColor;
        Font textFont;
        UIColor actionButtonColor;
        Font actionButtonFont;
        UIColor closeButtonColor;
    };
    struct Location {
        struct CurrentLocation {
            UIColor normalColor, deniedColor, focusedColor, backgroundColor;
        };
        struct SearchResult {
            Font titleFont;
            UIColor titleColor;
            Font detailFont;
            UIColor detailColor, backgroundColor, separatorColor;
        };
        std::string fieldIconName = "pi pi-location";
        CGSize fieldIconSize{25, 25};
        double fieldIconRightPadding = 8;
        UIColor emptyTextColor, emptyBackgroundColor;
        CurrentLocation currentLocation;
        SearchResult searchResult;
        double disabledAlpha = 0;
    };
    struct Switch {
        UIColor captionColor, captionDisabledColor, onTintColor, offTintColor, thumbTintColor;
    };
    struct RecordList {
        UIColor recordLabelColor;
        Font recordLabelFont;
        UIColor fieldLabelColor;
        Font fieldLabelFont;
        UIColor infoLabelColor;
        Font infoLabelFont;
        UIColor borderColor;
        double borderWidth = 1;
        double borderCornerRadius = 4;
    };

    struct Search {
        struct Input {
            UIColor backgroundColor;
            double borderWidth = 1;
            UIColor borderColor, focusedBorderColor;
            Font textFont;
            UIColor textColor, placeholderColor, cancelColor;
        };
        struct Filters {
            Font countLabelFont;
            UIColor countLabelColor;
            Font showFiltersFont;
            UIColor showFiltersColor, showFiltersHighlightedColor;
            Font emptyLabelFont;
            UIColor emptyLabelColor;
            Font resultTitleFont;
            UIColor resultTitleColor;
            Font resultDescriptionFont;
            UIColor resultDecriptionColor;
            Font resultStatusFont;
            UIColor resultSeparatorColor, backgroundColor;
            Font sectionHeaderFont;
            UIColor sectionHeaderColor;
            Font sectionItemFont;
            UIColor sectionItemColor;
            Font sectionStatusItemFont;
        };
        Input input;
        UIColor activeBarInHeaderBGColor;
        Filters filters;
        UIColor backgroundColor;
    };
    struct Form {
        UIColor buttonErrorBackgroundColor, borderErrorBackgroundColor;
        Font primaryHeaderStaticTextFont, secondaryHeaderStaticTextFont,
            tertiaryHeaderStaticTextFont, quaternaryHeaderStaticTextFont, paragraphStaticTextFont,
            additionalInfoTitleFont;
        UIColor staticHeaderColor, staticParagraphColor;
        Font instructionsFont;
        UIColor instructionsColor, activityIndicatorBackgroundColor, activityIndicatorSpinnerColor,
            tabFocusedColor, tabBottomBar;

        // The tabs of tabbed form containers.
        void applyAppearance() const;
    };
    struct FormField {
        struct Input {
            UIColor textColor, disabledTextColor;
            Font font;
            UIColor backgroundColor, readonlyBackgroundColor, disabledBackgroundColor, borderColor,
                disabledBorderColor, focusedBorderColor;
            double borderWidth = 1;
            UIColor placeholderColor, disabledPlaceholderColor;
        };
        UIColor labelColor, labelDisabledColor;
        Font labelFont;
        UIColor requiredColor, requiredDisabledColor, errorColor;
        Input input;
        Font textCaptionFont;
        UIColor helperTextColor, helperDisabledTextColor;
        Font helperFont;
        UIColor buttonColor, disabledButtonColor;
        double disabledAlpha = 0;
        std::string errorIconName = "pi pi-error-filled";
        std::string infoIconName = "icon_info";
        double infoIconSize = 18;
        double infoIconWrapperSize = 44;
    };
    struct Autocomplete {
        UIColor itemBorderColor, itemSelectedBorderColor, itemPrimaryLabelColor,
            itemSecondaryLabelColor;
    };
    struct SemanticLink {
        Font textFont;
        UIColor textColor, disabledTextColor, linkColor, disabledLinkColor;
    };
    struct Picker {
        UIColor backgroundColor, topBorderColor, topBarBackgroundColor;
        Font primaryButtonFont, secondaryButtonFont;
        UIColor buttonNormalTextColor, buttonHighlightedTextColor;
        std::string expandIconName = "pi pi-caret-down";
        std::string timeIconName = "pi pi-clock";
        std::string dateIconName = "pi pi-calendar";
        CGSize iconSize{25, 25};
        double iconRightPadding = 8;
    };

    NavigationBar navBar;
    TabBar tabBar;
    Placeholder placeholder;
    FAB fab;
    Avatar avatar;
    Checkbox checkbox;
    WebView webView;
    Toast toast;
    Lists lists;
    CaseReview caseReview;
    Search search;
    Drawer drawer;
    Form form;
    FormField formField;
    Autocomplete autocomplete;
    Attachment attachment;
    ErrorBanner errorBanner;
    Location location;
    SemanticLink semanticLink;
    Switch switchSection;
    Picker picker;
    RecordList recordList;

    // Every section's appearance, in order: navigation bar, tab bar, then the screens.
    void applyAppearance() const;
    // The placeholder, floating button, lists, case screen, drawer and form appearance proxies.
    void applyScreenAppearance() const;
    // The form's text inputs take the field input font.
    void applyFormFieldAppearance() const;

    // The key paths every definition must resolve to a colour or a number.
    static const std::vector<std::string>& requiredColorPaths();
    static const std::vector<std::string>& requiredNumberPaths();
    // The required paths that `theme` lacks or holds no usable value at.
    static std::vector<std::string> missingKeyPaths(const VeltraTheme& theme);

    // Stops the process when a required value or packaged font is missing: the base definition
    // and the fonts ship with the client, so that is a packaging error.
    static std::shared_ptr<const MobileTheme> make(const VeltraTheme& theme);

    // The current snapshot; the first read builds it from the base definition.
    static std::shared_ptr<const MobileTheme> current();
    // Rebuilds the current snapshot from the base definition and an override text (a JSON
    // object; anything else leaves the base).
    static void apply(std::optional<std::string_view> skinJSON);
};

// One of the packaged faces ("OpenSans-Regular", "OpenSans-Semibold", "OpenSans-Bold"), from
// the client bundle when fontconfig does not know it; stops the process when it is missing.
std::shared_ptr<UIFont> requiredFont(std::string_view name, double size);
