#pragma once
// The form row of a read-only part of a form: a view widget that is not editable, or a scalar
// list, shown as the read-only field list that case screens use, 16 points inside the row; the
// list follows the widget's values, the row its visibility. The row is the context of the values'
// actions: inside a form, showing its toasts on the form screen, and animating their size
// changes. Main thread only.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"

class FieldValueListView;
namespace orvane::view {
class ScalarListWidget;
class Widget;
}  // namespace orvane::view

class FormValueListCell : public FormCell,
                          public FormGadgetContext,
                          public ToastPresentableGadgetContext,
                          public LayoutUpdateDelegate {
  public:
    static constexpr CGFloat contentMargin = 16;

    // The rows of a field, container, text content or list widget.
    static std::shared_ptr<FormValueListCell> make(
        const std::shared_ptr<orvane::view::Widget>& widget,
        std::weak_ptr<FormViewController> screen);
    // The scalar list's one row, across the whole width.
    static std::shared_ptr<FormValueListCell> makeScalarList(
        const std::shared_ptr<orvane::view::ScalarListWidget>& widget,
        std::weak_ptr<FormViewController> screen);
    FormValueListCell() = default;
    std::string kind() const override { return "FormValueListCell"; }

    const std::shared_ptr<FieldValueListView>& listView() const { return listView_; }
    void performLayoutUpdate(const std::function<void()>& changes) override {
        animateLayoutUpdate(changes);
    }
    void showToast(const std::string& message) override { showFormToast(message); }

  private:
    void place(const std::vector<struct FieldValueListItemModel>& items);

    std::shared_ptr<FieldValueListView> listView_;
};
