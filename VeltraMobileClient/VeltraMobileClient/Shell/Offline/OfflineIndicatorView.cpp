/*
 * Shows the state of offline work as one full-width button whose text, link and colours follow
 * from the state. configure picks a fixed look, lets the skin override its colours and font, sets
 * the title and paints the containing view. Only the failed state accepts touches, and a tap then
 * asks the delegate's client store to start. Views are created through make, which finishes the
 * setup that needs an owned object.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorView.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

namespace {

// What is shown for one state: the skin format to look up, the localisation keys of the text and
// its link, and the colour used when the skin gives none.
struct StateLook {
    const VKTSkinButtonFormat::Key& format;
    const char* text;
    const char* link;
    const char* defaultBackground;
    bool interactive;
};

const StateLook* lookOf(OfflineIndicatorState state) {
    using Key = VKTSkinButtonFormat::Key;
    // The looks are static, so the pointers handed out stay valid after the function returns.
    static const StateLook offline{Key::mobileOfflineIndicator, "Offline", "", "#D61219", false};
    static const StateLook syncing{Key::mobileSyncingIndicator, "Syncing", "", "#0076D1", false};
    static const StateLook synced{Key::mobileSyncedIndicator, "Successfully synced", "", "#0076D1",
                                  false};
    static const StateLook syncFailed{Key::mobileSyncFailedIndicator, "Sync failed. ", "Retry?",
                                      "#D61219", true};
    switch (state) {
        case OfflineIndicatorState::offline:
            return &offline;
        case OfflineIndicatorState::syncing:
            return &syncing;
        case OfflineIndicatorState::synced:
            return &synced;
        case OfflineIndicatorState::syncFailed:
            return &syncFailed;
        case OfflineIndicatorState::hidden:
            break;
    }
    // Only the hidden state is meant to end here; null tells configure that there is nothing to
    // show.
    return nullptr;
}

std::string localized(const char* key) {
    // An empty key stands for "no link" and stays empty instead of being looked up.
    if (!*key)
        return {};
    return VKTLocalizedString(key, std::nullopt, clientBundle());
}

}  // namespace

std::string_view description(OfflineIndicatorState state) {
    switch (state) {
        case OfflineIndicatorState::hidden:
            return "hidden";
        case OfflineIndicatorState::offline:
            return "offline";
        case OfflineIndicatorState::syncing:
            return "syncing";
        case OfflineIndicatorState::synced:
            return "synced";
        case OfflineIndicatorState::syncFailed:
            break;
    }
    return "syncFailed";
}

void OfflineIndicatorButton::setAttributedTitle(OfflineIndicatorTitle title) {
    // The plain title is set from the text before the attributed title is moved into the member,
    // which would leave the text unusable.
    setTitle(title.text.string());
    attributedTitle_ = std::move(title);
}

std::shared_ptr<OfflineIndicatorView> OfflineIndicatorView::make(CGRect frame) {
    auto view = std::make_shared<OfflineIndicatorView>(frame);
    // Setup runs after make_shared because it takes weak_from_this, which is still empty inside
    // the constructor.
    view->setUpView();
    return view;
}

OfflineIndicatorView::OfflineIndicatorView(CGRect frame)
    : UIView(frame), button_(std::make_shared<OfflineIndicatorButton>()) {}

void OfflineIndicatorView::setUpView() {
    button_->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    // The handler holds the view weakly. The view owns the button, so a strong reference here
    // would form a cycle and neither would be released.
    button_->addTarget(
        weakSelf, "buttonClicked:", UIControlEvent::touchUpInside, [weakSelf](UIControl&) {
            if (auto self = std::static_pointer_cast<OfflineIndicatorView>(weakSelf.lock()))
                self->buttonClicked();
        });
    setTitleLabelFont(*button_, UIFont::systemFont(14));
    ::addSubview(*this, button_, std::nullopt, height,
                 {Constraint::equal(NSLayoutAttribute::width)});
    setAccessibilityIdentifier(identifier);
}

void OfflineIndicatorView::configure(OfflineIndicatorState state,
                                     const std::shared_ptr<VKTSkin>& skin) {
    // Touches are turned off before the look is known, so a hidden bar cannot be tapped. Its
    // earlier title and background are left as they were.
    button_->setUserInteractionEnabled(false);
    const auto* look = lookOf(state);
    if (!look)
        return;
    button_->setUserInteractionEnabled(look->interactive);

    // Stays null when there is no skin or the skin has no entry for this format; the look's own
    // values then apply.
    const VKTSkinStyle* style = nullptr;
    if (skin) {
        const auto found = skin->buttons.find(look->format);
        if (found != skin->buttons.end())
            style = &found->second.defaultStyle;
    }
    // The style's text attributes are taken as a whole or not at all, while its background is
    // optional on its own. A style without a background keeps its text attributes and gets the
    // look's default colour.
    TextAttributes attributes =
        style ? style->textAttributes
              : TextAttributes{{NSForegroundColorAttributeName, UIColor::whiteColor()},
                               {NSFontAttributeName, UIFont::systemFont(14)}};
    setTitle(localized(look->text), localized(look->link), std::move(attributes));
    // The colour goes on the containing view, so the bar must already be in its container when
    // this runs; without one, only the title changes.
    if (auto container = superview()) {
        auto background = style ? style->backgroundColor : std::nullopt;
        container->setBackgroundColor(background ? *background
                                                 : colorWith(look->defaultBackground));
    }
}

void OfflineIndicatorView::setTitle(const std::string& text, const std::string& link,
                                    TextAttributes attributes) {
    OfflineIndicatorTitle title{NSAttributedString(text + link, std::move(attributes)),
                                std::nullopt};
    if (!link.empty()) {
        // The underline covers just the link, as a start and a length in bytes. With the
        // untranslated "Sync failed. " and "Retry?" that is 13 and 6. The position is searched for
        // in the joined, already localised text.
        const auto at = title.text.string().find(link);
        if (at != std::string::npos)
            title.underline = std::pair{at, link.size()};
    }
    button_->setAttributedTitle(std::move(title));
}

void OfflineIndicatorView::buttonClicked() {
    // A bar that is not interactive lets touches through to nothing.
    if (!button_->isUserInteractionEnabled())
        return;
    // The delegate is held weakly and may have no client store; in either case the tap has no
    // effect.
    if (auto delegate = delegate_.lock())
        if (auto store = delegate->clientStore())
            store->start();
}
