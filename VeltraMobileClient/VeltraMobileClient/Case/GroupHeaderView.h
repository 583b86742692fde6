#pragma once
// The header of a group of views: it wraps a content view (as a rule a label) and, when
// collapsible, adds a caret and collapses and expands the group on a tap, hiding or showing the
// views its configuration names at that moment. And the row of a static text in one of five
// display styles. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"

class GroupHeaderView : public UIView {
  public:
    struct CollapsibleConfig {
        // Asked each time the state is applied, so it follows views that come and go.
        std::function<std::vector<std::shared_ptr<UIView>>()> viewsToCollapse;
        bool isCollapsed = false;
        std::function<void(bool)> collapsedDidChange;
    };
    static constexpr const char* collapseIcon = "pi pi-caret-down";

    // Content leading at `horizontalMargin` (26 points more when collapsible), trailing the
    // margin before the trailing edge, top `verticalMargin` below the top, bottom on the bottom.
    static std::shared_ptr<GroupHeaderView> make(const std::shared_ptr<UIView>& content,
                                                 std::optional<CollapsibleConfig> collapsible,
                                                 CGFloat horizontalMargin, CGFloat verticalMargin);
    GroupHeaderView() = default;
    std::string kind() const override { return "GroupHeaderView"; }

    bool isCollapsible() const { return collapsibleConfig_.has_value(); }
    const std::optional<CollapsibleConfig>& collapsibleConfig() const { return collapsibleConfig_; }
    const std::shared_ptr<UIImageView>& collapseView() const { return collapseView_; }
    // The tap: flips the state, applies it inside a 0.35 s animation and reports it.
    void toggleCollapsed();

  private:
    void applyCollapsedState();

    std::optional<CollapsibleConfig> collapsibleConfig_;
    std::shared_ptr<UIImageView> collapseView_;
};

class TextContentRow : public UIView {
  public:
    using Content = TextContentRowContent;
    static std::shared_ptr<TextContentRow> make();
    TextContentRow() = default;
    std::string kind() const override { return "TextContentRow"; }

    const std::optional<Content>& content() const { return content_; }
    // Shows the text in the style's font.
    void setContent(std::optional<Content> content);
    const std::shared_ptr<UILabel>& label() const { return label_; }

  private:
    std::optional<Content> content_;
    std::shared_ptr<UILabel> label_ = UILabel::make();
};
