#include "VeltraMobileClient/VeltraMobileClient/Form/FormErrorCell.h"

#include "Orvane/Engine/Contract/OrvaneError.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

std::shared_ptr<FormErrorCell> FormErrorCell::make() {
    return std::make_shared<FormErrorCell>();
}

FormErrorCell::FormErrorCell() : bannerView_(BannerView::make()) {}

// Runs each time an error is shown, so the banner takes the theme current at that moment. It also
// puts the banner into the cell, which has none in its view tree before the first shown error.
void FormErrorCell::applyTheme() {
    veltra::checkOnMainThread();
    const auto& theme = MobileTheme::current()->errorBanner;
    auto& banner = *bannerView_;
    banner.layer().cornerRadius = theme.cornerRadius;
    banner.leftView->handler().roundedCornersRadius = theme.cornerRadius;
    banner.contentView->handler().roundedCornersRadius = theme.cornerRadius;
    banner.iconImageView->setImage(
        imageWithVeltraIcon(theme.iconName, theme.iconSize, theme.iconColor));
    banner.leftView->setBackgroundColor(theme.iconBackground);
    banner.contentView->handler().borderColor = theme.borderColor;
    banner.contentView->handler().borderWidth = theme.borderWidth;
    banner.titleLabel->setFont(skin_proxies::scaled(theme.titleFont));
    banner.titleLabel->setTextColor(theme.titleFontColor);
    banner.contentLabel->setFont(skin_proxies::scaled(theme.textFont));
    banner.contentLabel->setTextColor(theme.textFontColor);
    setTitleLabelFont(*banner.actionButton, skin_proxies::scaled(theme.actionButtonFont));
    banner.actionButton->setTitleColor(theme.actionButtonColor);
    banner.closeButton->setTitleColor(theme.closeButtonColor);
    // Only the first run attaches the banner; repeating it would add the constraints again.
    if (!bannerView_->superview())
        ::addSubview(*this, bannerView_, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top, 10),
                      Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16),
                      Constraint::equal(NSLayoutAttribute::bottom, -10)});
}

// No text gives no value, and a single text comes back without a bullet. From two on, each gets a
// bullet and its own line. joined is empty only before the first text, so an empty text still
// takes a line.
std::optional<std::string> FormErrorCell::bulletedText(const std::vector<std::string>& texts) {
    if (texts.empty())
        return std::nullopt;
    if (texts.size() == 1)
        return texts.front();
    std::string joined;
    for (const auto& text : texts) {
        if (!joined.empty())
            joined += "\n";
        joined += "\u2022 " + text;
    }
    return joined;
}

void FormErrorCell::showProcessingError(const orvane::OrvaneError& error,
                                        const std::shared_ptr<FormViewController>& screen) {
    veltra::checkOnMainThread();
    const auto* processing = error.processing();
    if (!processing)
        return;
    applyTheme();
    bannerView_->titleLabel->setText(processing->title);
    bannerView_->setContent(bulletedText(processing->details));
    // The handlers stay in the banner after this call and must not keep the screen alive, so they
    // hold it weakly and do nothing once it is gone.
    std::weak_ptr<FormViewController> weak = screen;
    if (processing->dismissible) {
        bannerView_->setCloseButtonHandler([weak] {
            if (auto form = weak.lock())
                form->errorCell()->removeFromSuperview();
        });
    } else {
        // Clears the handler that an earlier, dismissible error may have left.
        bannerView_->setCloseButtonHandler(nullptr);
    }
    if (processing->button) {
        bannerView_->actionButton->setTitle(processing->button->label());
        // error is captured by copy because the tap comes after this call, when the caller's
        // reference may have ended. Without a screen or a delegate the tap has no effect.
        bannerView_->setActionButtonHandler([weak, error] {
            auto form = weak.lock();
            auto delegate = form ? form->delegate() : nullptr;
            if (delegate)
                delegate->formViewControllerDidTapButtonOf(*form, error);
        });
    } else {
        bannerView_->setActionButtonHandler(nullptr);
    }
}

void FormErrorCell::showValidationError(const orvane::OrvaneError& error) {
    veltra::checkOnMainThread();
    const auto* validation = error.validation();
    if (!validation)
        return;
    applyTheme();
    bannerView_->titleLabel->setText(VKTLocalizedString("Error"));
    std::vector<std::string> lines;
    for (const auto& result : validation->results) {
        // A result labelled Email with the message Required becomes "Email: Required"; without a
        // label the message stands alone. An error without a display message counts as empty text.
        const std::string message = field_texts::displayMessage(result.error).value_or("");
        lines.push_back(result.label.empty() ? message : result.label + ": " + message);
    }
    bannerView_->setContent(bulletedText(lines));
    // The same banner may have shown a processing error before, whose handlers must not answer for
    // this one.
    bannerView_->setCloseButtonHandler(nullptr);
    bannerView_->setActionButtonHandler(nullptr);
}

std::shared_ptr<FormUnknownCell> FormUnknownCell::make(
    const std::shared_ptr<orvane::view::Widget>& widget) {
    auto cell = std::make_shared<FormUnknownCell>();
    cell->setDisposable(bindVisibility(*widget, cell));
    const auto theme = MobileTheme::current();
    auto frame = UIView::make();
    frame->layer().borderColor = theme->recordList.borderColor;
    frame->layer().borderWidth = theme->recordList.borderWidth;
    frame->layer().cornerRadius = theme->recordList.borderCornerRadius;
    // Alpha applies to subviews too, so the text inside fades with the frame.
    frame->setAlpha(theme->formField.disabledAlpha);
    // Used for the frame in the cell and again for the label in the frame, so the text area starts
    // 32 points inside the cell's edges.
    const std::vector<Constraint> insets{Constraint::equal(NSLayoutAttribute::leading, 16),
                                         Constraint::equal(NSLayoutAttribute::trailing, -16),
                                         Constraint::equal(NSLayoutAttribute::top, 16),
                                         Constraint::equal(NSLayoutAttribute::bottom, -16)};
    ::addSubview(*cell, frame, {}, {}, insets);
    auto& label = *cell->label_;
    label.setTextColor(theme->formField.input.textColor);
    label.setFont(theme->formField.input.font);
    label.setNumberOfLines(0);
    label.setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label.setTextAlignment(NSTextAlignment::center);
    ::addSubview(*frame, cell->label_, {}, {}, insets);
    const auto state = widget->state();
    const auto name = displayName(*state);
    // The name brings its own leading space and quotes, so the text reads: The field "Total" of
    // type "Chart" can't be rendered. Without a name it reads: The field of type "Chart" can't be
    // rendered.
    label.setText(VKTLocalizedFormat(
        "The field%1$@ of type %2$@ can't be rendered",
        {name ? " \"" + *name + "\"" : std::string(), "\"" + typeName(*state) + "\""}));
    return cell;
}

FormUnknownCell::FormUnknownCell() : label_(UILabel::make()) {}

// The first match wins, so a state that is both named and labeled gives its name, not its label.
// Without a value the caller leaves the name out of its text.
std::optional<std::string> FormUnknownCell::displayName(const orvane::view::WidgetState& state) {
    veltra::checkOnMainThread();
    using namespace orvane::view;
    if (const auto* unsupported = dynamic_cast<const UnsupportedState*>(&state))
        return unsupported->name;
    if (const auto* named = stateAs<NamedWidgetState>(&state))
        return named->name;
    if (const auto* labeled = stateAs<LabeledWidgetState>(&state))
        return labeled->label;
    return std::nullopt;
}

// An unsupported state carries its type as text; for others the record name is shortened. A name
// like OrvaneTextAreaState would lose State, then Orvane, leaving TextArea.
std::string FormUnknownCell::typeName(const orvane::view::WidgetState& state) {
    if (const auto* unsupported = dynamic_cast<const orvane::view::UnsupportedState*>(&state))
        return unsupported->type;
    std::string name(state.recordName());
    for (const std::string_view part : {"State", "Orvane"}) {
        // Each search starts again from the front, so a part formed by joining two remains is
        // removed too. Every erase shortens the name, so the loop ends.
        for (auto at = name.find(part); at != std::string::npos; at = name.find(part))
            name.erase(at, part.size());
    }
    return name;
}
