#pragma once
// The form rows of list-valued fields: a record list shown as a compact record-list value (a
// table selection, or a multi-record list that is not edited in place), a list view shown the
// same way under its title, and a multi-record list edited in place as an embedded list. Each row
// is the context in which its values' actions run (inside the form, showing its toasts there),
// animates their size changes, and frames the list in the form's error colours while the field
// has an error. Main thread only.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"

class EmbeddedList;
class RecordListValueView;
namespace orvane::view {
class ListViewWidget;
class MultiRecordListWidget;
class RecordListWidget;
}  // namespace orvane::view

class FormRecordListCell : public FormFieldWidgetCell,
                           public FormGadgetContext,
                           public ToastPresentableGadgetContext,
                           public LayoutUpdateDelegate {
  public:
    static std::shared_ptr<FormRecordListCell> make(
        const std::shared_ptr<orvane::view::RecordListWidget>& widget);
    explicit FormRecordListCell(const std::shared_ptr<orvane::view::RecordListWidget>& widget)
        : FormFieldWidgetCell(std::static_pointer_cast<orvane::view::FieldWidget>(
              std::static_pointer_cast<orvane::view::Widget>(widget))) {}
    std::string kind() const override { return "FormRecordListCell"; }

    const std::shared_ptr<RecordListValueView>& recordsView() const { return recordsView_; }
    void widgetStateDidChange() override;
    void setEnabled(bool enabled) override;
    void performLayoutUpdate(const std::function<void()>& changes) override {
        animateLayoutUpdate(changes);
    }
    void showToast(const std::string& message) override { showFormToast(message); }

  private:
    void makeRecordsViewIfNeeded();
    void layoutContent();
    void applyErrorStyle();

    std::shared_ptr<RecordListValueView> recordsView_;
};

class FormListViewCell : public FormWidgetCell,
                         public FormGadgetContext,
                         public ToastPresentableGadgetContext,
                         public LayoutUpdateDelegate {
  public:
    static std::shared_ptr<FormListViewCell> make(
        const std::shared_ptr<orvane::view::ListViewWidget>& widget);
    explicit FormListViewCell(const std::shared_ptr<orvane::view::ListViewWidget>& widget);
    std::string kind() const override { return "FormListViewCell"; }

    const std::shared_ptr<RecordListValueView>& recordsView() const { return recordsView_; }
    void widgetStateDidChange() override;
    void performLayoutUpdate(const std::function<void()>& changes) override {
        animateLayoutUpdate(changes);
    }
    void showToast(const std::string& message) override { showFormToast(message); }

  private:
    std::shared_ptr<RecordListValueView> recordsView_;
};

class FormEmbeddedListCell : public FormFieldWidgetCell,
                             public FormGadgetContext,
                             public ToastPresentableGadgetContext {
  public:
    static std::shared_ptr<FormEmbeddedListCell> make(
        const std::shared_ptr<orvane::view::MultiRecordListWidget>& widget);
    explicit FormEmbeddedListCell(
        const std::shared_ptr<orvane::view::MultiRecordListWidget>& widget);
    std::string kind() const override { return "FormEmbeddedListCell"; }

    const std::shared_ptr<EmbeddedList>& list() const { return list_; }
    bool enabled() const { return enabled_; }
    void widgetStateDidChange() override;
    void setEnabled(bool enabled) override;
    void showToast(const std::string& message) override { showFormToast(message); }

  private:
    void setUpListIfNeeded();
    void updateBorder();

    bool enabled_ = true;
    std::shared_ptr<EmbeddedList> list_;
};
