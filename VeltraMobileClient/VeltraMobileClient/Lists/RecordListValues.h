#pragma once
// How a record-list field looks inside a form or a read-only view: a counters line, the first
// records as blocks of read-only values, and a link that opens the full list in the drawer. The
// value follows its field live through change sources (loading, selected records and, for a
// selectable field, all records), which end with the view. The builder turns the engine's record
// lists, table selections and list views into such values and opens the full list with the right
// mode, records, selection and filters. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"

class NSLayoutConstraint;
class UIActivityIndicatorView;
namespace orvane::view {
class ListViewWidget;
class RecordListWidget;
class Widget;
}  // namespace orvane::view

// The plus glyph and insets of an add link.
void applyAddStyle(UIButton& button);

// The framed body of a record-list value: records, separators and the action link; or an
// information text; or a spinner while loading.
class RecordListContentView : public UIView {
  public:
    RecordListContentView(std::size_t shownRecordsCount, bool isEditable,
                          std::function<void()> actionHandler,
                          std::weak_ptr<LayoutUpdateDelegate> layoutDelegate);
    std::string kind() const override { return "RecordListContentView"; }

    void setRecords(RecordModels records);
    void setLoading(bool loading);
    void setColumnsDefined(bool defined);
    void setCanSelectItems(bool can);
    void setEnabled(bool enabled);
    bool isLoading() const { return loading_; }
    bool areColumnsDefined() const { return areColumnsDefined_; }
    bool canSelectItems() const { return canSelectItems_; }
    const std::shared_ptr<UILabel>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<UIButton>& actionButton() const { return actionButton_; }
    const std::shared_ptr<UIActivityIndicatorView>& spinner() const { return spinner_; }
    void actionSelected();

  private:
    void render();
    void drawRecords();
    void showInfo(const char* text);

    std::size_t shownRecordsCount_;
    bool isEditable_;
    std::function<void()> actionHandler_;
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    std::shared_ptr<UILabel> infoLabel_ = std::make_shared<UILabel>();
    std::shared_ptr<UIButton> actionButton_;
    std::shared_ptr<UIActivityIndicatorView> spinner_;
    bool loading_ = false;
    std::optional<RecordModels> records_;
    bool areColumnsDefined_ = true;
    bool canSelectItems_ = true;
    bool isEnabled_ = true;
};

class RecordListValueView : public UIView, public SelectableValueView {
  public:
    // The link the value shows, styled by the skin as a class of its own.
    class LinkButton : public ::LinkButton {
      public:
        std::string kind() const override { return "RecordListValueView.LinkButton"; }
    };
    using Config = RecordListValueViewConfig;

    static std::shared_ptr<RecordListValueView> make(
        Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate = {});
    // An editable value without records, for styling.
    static std::shared_ptr<RecordListValueView> make();
    std::string kind() const override { return "RecordListValueView"; }

    const Config& config() const { return config_; }
    const std::shared_ptr<UILabel>& countersLabel() const { return countersLabel_; }
    bool countersHidden() const;
    const std::shared_ptr<RecordListContentView>& contentView() const { return contentView_; }
    // The content view's link; null while it shows none.
    std::shared_ptr<LinkButton> linkButton() const;
    std::size_t selectedCount() const { return selectedCount_; }
    const std::optional<std::size_t>& allCount() const { return allCount_; }
    void setLayoutDelegate(std::weak_ptr<LayoutUpdateDelegate> delegate);
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool enabled) { isEnabled_ = enabled; }
    void applyEnabled();
    void updateCounters(std::optional<std::size_t> selected, std::optional<std::size_t> all);
    // Clears the text selections of the records' values.
    void clearSelection() override;

  private:
    void subscribe();
    void inLayoutUpdate(const std::function<void()>& changes);
    void checkColumns(const RecordModels& records);

    Config config_;
    std::size_t selectedCount_ = 0;
    std::optional<std::size_t> allCount_;
    std::shared_ptr<UILabel> countersLabel_ = std::make_shared<UILabel>();
    std::shared_ptr<NSLayoutConstraint> hiddenCountersLabelConstraint_;
    std::shared_ptr<RecordListContentView> contentView_;
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    bool isEnabled_ = true;
};

class RecordListFieldValueBuilder {
  public:
    using Context = std::shared_ptr<GadgetContext>;
    // The value of a multi-record list or table selection hosted by `context`.
    static RecordListValueViewConfig recordListValue(
        const std::shared_ptr<orvane::view::RecordListWidget>& widget, const Context& context,
        std::optional<FieldChangeSources> changeSources = std::nullopt);
    // The value of a list view: its items, loaded in one page.
    static RecordListValueViewConfig listViewValue(
        const std::shared_ptr<orvane::view::ListViewWidget>& widget, bool inForm,
        const Context& context, std::optional<FieldChangeSources> changeSources = std::nullopt);
    // One row widget (a list item's content) as a record, with or without its region label.
    static FieldValueListItemModel::Record record(const std::shared_ptr<orvane::view::Widget>& row,
                                                  const Context& context, bool withLabel = true);
    // The selected rows, in table order for a loaded table selection.
    static std::vector<std::shared_ptr<orvane::view::Widget>> selectionRecords(
        const orvane::view::RecordListWidget& widget);
    // Opens the full list of the widget in the drawer.
    static void openRecordList(const std::shared_ptr<orvane::view::RecordListWidget>& widget,
                               bool editable, const Context& context);
    static void openListView(const std::shared_ptr<orvane::view::ListViewWidget>& widget,
                             const Context& context);
};
