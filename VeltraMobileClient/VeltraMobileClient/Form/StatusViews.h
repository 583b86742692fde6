#pragma once
// A case's status as a small rounded tag: the text in capitals on colours chosen by the words it
// contains (failure or warning, success, pending, blocked, anything else), 16 points wider and 8
// taller than its text; the selectable variant lets the text be selected and copied. And the
// read-only status value of a field: a tag kept current through the field's value source. Main
// thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"

class TagView : public UIView, public SelectableValueView {
  public:
    static constexpr CGFloat verticalPadding = 4;
    static constexpr CGFloat horizontalPadding = 8;

    static std::shared_ptr<TagView> make(bool selectable);
    explicit TagView(bool selectable);
    std::string kind() const override { return "TagView"; }

    // Upper-cases the text, shows it and recolours the tag.
    void setText(std::optional<std::string> text);
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    // A label, or a transparent text value in the selectable variant.
    const std::shared_ptr<UIView>& valueView() const { return valueView_; }
    // What the tag shows.
    std::string shownText() const;
    void clearSelection() override;

    // Background and text colour for a status text, as "#RRGGBB" texts.
    static std::pair<std::string_view, std::string_view> colors(std::string_view text);

  private:
    std::shared_ptr<UIFont> font_;
    std::optional<UIColor> textColor_;
    std::shared_ptr<UIView> valueView_;
};

class StatusValueView : public UIView, public SelectableValueView {
  public:
    using Config = StatusValueViewConfig;
    static std::shared_ptr<StatusValueView> make(Config config);
    StatusValueView();
    std::string kind() const override { return "StatusValueView"; }

    const std::shared_ptr<TagView>& tagView() const { return tagView_; }
    void clearSelection() override { tagView_->clearSelection(); }

  private:
    std::shared_ptr<TagView> tagView_;
};

// The text in capitals and in lower case, by the rules of no particular language.
std::string upperCased(std::string_view text);
std::string lowerCased(std::string_view text);
