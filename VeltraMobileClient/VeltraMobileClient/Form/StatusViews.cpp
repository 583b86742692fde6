#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"

#include <unicode/locid.h>

#include <array>

#include "VeltraMobileClient/VeltraMobileClient/Theme/IcuText.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

std::string upperCased(std::string_view text) {
    return icu_text::utf8(icu_text::unicode(text).toUpper(icu::Locale::getRoot()));
}

std::string lowerCased(std::string_view text) {
    return icu_text::utf8(icu_text::unicode(text).toLower(icu::Locale::getRoot()));
}

std::shared_ptr<TagView> TagView::make(bool selectable) {
    auto tag = std::make_shared<TagView>(selectable);
    const auto& value = tag->valueView_;
    value->setTranslatesAutoresizingMaskIntoConstraints(false);
    tag->addSubview(value);
    NSLayoutConstraint::activate({
        value->widthAnchor().constraintEqualToMultiplier(tag->widthAnchor(), 1,
                                                         -2 * horizontalPadding),
        value->heightAnchor().constraintEqualToMultiplier(tag->heightAnchor(), 1,
                                                          -2 * verticalPadding),
        value->centerXAnchor().constraintEqualTo(tag->centerXAnchor()),
        value->centerYAnchor().constraintEqualTo(tag->centerYAnchor()),
    });
    return tag;
}

TagView::TagView(bool selectable) {
    if (selectable) {
        auto text = TextValueView::make({std::nullopt, std::nullopt, std::nullopt});
        text->setBackgroundColor(UIColor::clearColor());
        text->setLineBreakMode(NSLineBreakMode::byTruncatingTail);
        text->setText("");
        valueView_ = text;
    } else {
        auto label = UILabel::make();
        label->setLineBreakMode(NSLineBreakMode::byTruncatingTail);
        valueView_ = label;
    }
    valueView_->setContentHuggingPriority(899, UILayoutConstraintAxis::horizontal);
    layer().cornerRadius = 3;
    setClipsToBounds(true);
}

void TagView::setFont(std::shared_ptr<UIFont> font) {
    font_ = font;
    if (auto* label = dynamic_cast<UILabel*>(valueView_.get()))
        label->setFont(std::move(font));
    else if (auto* text = dynamic_cast<UITextView*>(valueView_.get()))
        text->setFont(std::move(font));
}

void TagView::setTextColor(std::optional<UIColor> color) {
    // The status's own colours stay against the skin's, as its background does.
    noteAppearancePropertySet("textColor");
    textColor_ = color;
    if (auto* label = dynamic_cast<UILabel*>(valueView_.get()))
        label->setTextColor(std::move(color));
    else if (auto* text = dynamic_cast<UITextView*>(valueView_.get()))
        text->setTextColor(std::move(color));
}

std::string TagView::shownText() const {
    if (const auto* label = dynamic_cast<const UILabel*>(valueView_.get()))
        return label->text().value_or("");
    if (const auto* text = dynamic_cast<const UITextView*>(valueView_.get()))
        return text->text();
    return {};
}

void TagView::setText(std::optional<std::string> text) {
    if (text)
        text = upperCased(*text);
    if (auto* label = dynamic_cast<UILabel*>(valueView_.get()))
        label->setText(text);
    else if (auto* view = dynamic_cast<UITextView*>(valueView_.get()))
        view->setText(text.value_or(""));
    valueView_->invalidateIntrinsicContentSize();
    const auto [background, foreground] = colors(text.value_or(""));
    setBackgroundColor(colorWith(background));
    setTextColor(colorWith(foreground));
}

void TagView::clearSelection() {
    if (auto* text = dynamic_cast<TextValueView*>(valueView_.get()))
        text->clearSelection();
}

std::pair<std::string_view, std::string_view> TagView::colors(std::string_view text) {
    struct Palette {
        std::array<std::string_view, 7> words;
        std::string_view background, foreground;
    };
    static constexpr std::array<Palette, 4> palettes{{
        {{"fail", "cancel", "reject", "withdraw", "revoke", "stopped", "warn"},
         "#FEEDE2",
         "#B54703"},
        {{"resolved", "completed", "success"}, "#D4F7D5", "#156F35"},
        {{"pending"}, "#F1E9FB", "#681FC3"},
        {{"blocked"}, "#FFDBDE", "#A6020D"},
    }};
    const std::string lower = lowerCased(text);
    for (const auto& palette : palettes)
        for (const auto word : palette.words)
            if (!word.empty() && lower.find(word) != std::string::npos)
                return {palette.background, palette.foreground};
    return {"#E9EEF3", "#4C5A67"};
}

StatusValueView::StatusValueView() : tagView_(TagView::make(true)) {
    tagView_->setFont(requiredFont("OpenSans-Bold", 12));
}

std::shared_ptr<StatusValueView> StatusValueView::make(Config config) {
    auto view = std::make_shared<StatusValueView>();
    view->tagView_->setText(config.text);
    ::addSubview(
        *view, view->tagView_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::lessThanOrEqual(NSLayoutAttribute::width)});
    if (config.changeSources && config.changeSources->valueChangedSource) {
        std::weak_ptr<StatusValueView> weak = view;
        config.changeSources->valueChangedSource->subscribeForPropertyChange(
            [weak](const std::string& value) {
                if (auto shown = weak.lock())
                    shown->tagView_->setText(value);
            });
    }
    return view;
}
