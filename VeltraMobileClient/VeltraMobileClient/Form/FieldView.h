#pragma once
// One read-only field: a title (the field's name) and, beside it in a row where the title takes
// 30 % of the width, or under it across the whole width, the value view that suits the kind of
// value. Rich texts, nested value lists and scalar lists that ask for it take the whole width,
// under a field-style title, a main title or a collapsible group header. And the two lists of
// rows: a vertical list of field and text rows, which hides a row whose widget turns invisible and
// clears the text selections when touched outside a text; and a scalar list shown as one
// paragraph of comma-separated values, folded after 120 characters behind "Show more". Main
// thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"

class LayoutUpdateDelegate;
class UILabel;
class UILongPressGestureRecognizer;

class FieldView : public UIView {
  public:
    using Field = FieldViewField;
    enum class TitleStyle { field = 0, main = 1, groupHeader = 2, hidden = 3 };
    static constexpr CGFloat margin = 16;

    static std::shared_ptr<FieldView> make(std::weak_ptr<LayoutUpdateDelegate> layoutDelegate = {});
    FieldView() = default;
    std::string kind() const override { return "FieldView"; }

    const std::optional<Field>& field() const { return field_; }
    // The owner calls updateValueView() after it.
    void setField(std::optional<Field> field) { field_ = std::move(field); }
    // Builds the value view and the title for the field.
    void updateValueView();
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIView>& valueView() const { return valueView_; }
    bool isFullWidthValueView() const { return isFullWidthValueView_; }
    const std::shared_ptr<UIStackView>& fieldStack() const { return fieldStack_; }

  private:
    void setUpLayout();
    void setFullWidthValueView(const std::shared_ptr<UIView>& view, TitleStyle style);
    std::shared_ptr<UIView> makeValueListView(const FieldValueListViewConfig& config);

    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    std::optional<Field> field_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> valueView_;
    bool isFullWidthValueView_ = false;
    std::shared_ptr<UIStackView> fieldStack_;
};

class FieldValueListView : public UIStackView,
                           public SelectableValueView,
                           public UIGestureRecognizerDelegate {
  public:
    using Config = FieldValueListViewConfig;
    static std::shared_ptr<FieldValueListView> make(
        std::weak_ptr<LayoutUpdateDelegate> layoutDelegate = {});
    FieldValueListView() = default;
    std::string kind() const override { return "FieldValueListView"; }

    // One row per item, in order, each following its visibility source.
    void add(const std::vector<FieldValueListItemModel>& items);
    // Shows, changes or hides the heading above the rows.
    void setHeading(const std::optional<std::string>& heading);
    // Refreshes the rows an owner made itself (fieldViews), when the count matches.
    void update(const std::optional<std::string>& heading,
                const std::vector<FieldViewField>& fields);
    void observeVisibility(const std::shared_ptr<FieldView>& row);
    const std::shared_ptr<UILabel>& headingLabel() const { return headingLabel_; }
    const std::optional<std::vector<std::shared_ptr<FieldView>>>& fieldViews() const {
        return fieldViews_;
    }
    void setFieldViews(std::optional<std::vector<std::shared_ptr<FieldView>>> views) {
        fieldViews_ = std::move(views);
    }
    void clearSelection() override;
    // The press at touch-down: clears the selections unless a text value was touched.
    void viewTapped(UIGestureRecognizer& recognizer);

    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                        UIGestureRecognizer&) override {
        return true;
    }

  private:
    void subscribeVisibility(const std::shared_ptr<FieldView>& row,
                             const std::shared_ptr<PropertyChangedSource<bool>>& source);

    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    std::shared_ptr<UILabel> headingLabel_;
    std::optional<std::vector<std::shared_ptr<FieldView>>> fieldViews_;
    std::vector<std::shared_ptr<PropertyChangedSource<bool>>> visibilityChangedSources_;
    std::shared_ptr<UILongPressGestureRecognizer> press_;
};

class FieldValueScalarListView : public UITextView,
                                 public SelectableValueView,
                                 public UITextViewDelegate {
  public:
    using Config = FieldValueScalarListViewConfig;
    static constexpr std::size_t collapsedLimit = 120;
    static constexpr const char* separator = ", ";
    static constexpr const char* linkPrefix = "#vkaVeltraUrlHandler";

    static std::shared_ptr<FieldValueScalarListView> make(
        std::vector<FieldValueListItemModel> items,
        std::weak_ptr<LayoutUpdateDelegate> layoutDelegate = {});
    FieldValueScalarListView() = default;
    std::string kind() const override { return "FieldValueScalarListView"; }

    bool isExpanded() const { return isExpanded_; }
    std::size_t linkHandlerCount() const { return linkHandlers_.size(); }
    void render();
    // A tap on one of the view's links; false: the view never follows it itself.
    bool handleLink(const std::string& url);
    void clearSelection() override { setSelectedRange(std::nullopt); }

    bool textViewShouldInteractWithURL(UITextView& view, const std::string& url,
                                       NSRange range) override;

  private:
    NSAttributedString piece(const std::optional<std::string>& text, bool usesPlaceholder) const;
    NSAttributedString linkPiece(const std::string& text, std::function<void()> handler);
    NSAttributedString togglePiece() const;

    std::vector<FieldValueListItemModel> items_;
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    bool isExpanded_ = false;
    std::vector<std::function<void()>> linkHandlers_;
};
