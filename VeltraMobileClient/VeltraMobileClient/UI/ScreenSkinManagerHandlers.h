#pragma once
// The skin's styling of the engine's screens, one handler per kind of screen, each writing
// appearance-proxy values on the classes of its screens so that views made afterwards take them.
// The login and PIN screens have their own files, the search and list screens one together.

#include <memory>

#include "Platform/UIKit/UIColor.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"

class UIFont;
class UIImage;
class UIViewController;

// One kind of drawer action button: background images for the normal, disabled (the colour at
// a fifth) and highlighted (a fifth towards black) states, the title font, and the title colour
// as title, border and icon colour (at a fifth when disabled). Secondary buttons get a border.
enum class DrawerActionButtonKind { primary, secondary };
void styleDrawerActionButtons(DrawerActionButtonKind kind, const UIColor& background,
                              const UIColor& title, std::shared_ptr<UIFont> font);

// The controller's navigation bar is translucent exactly when the current skin's "mobile header"
// header background is; without a skin, header or colour the bar is opaque.
void applyHeaderSkinToNavigationBar(UIViewController& controller);

// The placeholder screen: the workarea's background (else white) and a spinner that stays
// visible on it.
class LayoutsSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    void style(const VKTSkin& skin) override;
};

// The native screens' root views on the workarea's background; the web screen's web view lets
// the screen's background show through.
class OrvaneCoreSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    void style(const VKTSkin& skin) override;
};

// The case screen: the copyable title in navigation bars and the header from the "mobile header"
// header style, the gadget and field titles, text values, link buttons and status tags.
class CaseScreenSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    static constexpr const char* linkColor = "#0076D1";
    static constexpr const char* tagBackgroundColor = "#E9EEF3";
    static constexpr const char* tagTextColor = "#4C5A67";
    void style(const VKTSkin& skin) override;
};

// The bottom drawer: its two action buttons from the "strong" and "standard" button formats, and
// its header's title, secondary title, grab line and close button; the form screen's root view
// and instructions.
class DrawerSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    static constexpr const char* primaryBackgroundFallback = "#0076D1";
    static constexpr const char* secondaryTitleFallback = "#0076D1";
    static constexpr const char* toggleLineColor = "#CBD3DC";
    static constexpr const char* closeTitleColor = "#252B32";
    void style(const VKTSkin& skin) override;

    // A one-point image filled with the colour, as the background of a button state.
    static std::shared_ptr<UIImage> filledImage(const UIColor& color);
};

// The tab bar layout's more menu from the "mobile bottom navigation" menu format: the active and
// inactive rows' labels and icons, one shared row background, the table's background.
class MoreMenuSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    void style(const VKTSkin& skin) override;
};

// The floating action button from the "mobile fab" button format.
class FABSkinManagerHandler final : public ApplicationSkinManagerStyling {
  public:
    void style(const VKTSkin& skin) override;
};
