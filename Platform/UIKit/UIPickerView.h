#pragma once
// A wheel of rows in one or more components: its data source counts them, its delegate titles
// them and hears of a row the person chose. A tap above or below the selection band turns the
// wheel to the row tapped. 216 points high. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"

class UIPickerView;

class UIPickerViewDataSource {
  public:
    virtual ~UIPickerViewDataSource() = default;
    virtual int numberOfComponents(UIPickerView& picker) = 0;
    virtual int numberOfRows(UIPickerView& picker, int component) = 0;
};

class UIPickerViewDelegate {
  public:
    virtual ~UIPickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(UIPickerView& picker, int row, int component) {
        (void)picker, (void)row, (void)component;
        return std::nullopt;
    }
    virtual void didSelectRow(UIPickerView& picker, int row, int component) {
        (void)picker, (void)row, (void)component;
    }
};

class UIPickerView : public UIView {
  public:
    static constexpr CGFloat rowHeight = 32;

    using UIView::UIView;
    static std::shared_ptr<UIPickerView> make() { return std::make_shared<UIPickerView>(); }
    std::string kind() const override { return "UIPickerView"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    CGRect drawnRect() override;

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate);

    // The counts as the data source gave them at the last reload.
    int numberOfComponents() const { return static_cast<int>(rows_.size()); }
    int numberOfRows(int component) const;
    // Asks the data source again; a selection past the new end moves to the last row.
    void reloadAllComponents();
    void reloadComponent(int component);
    // -1 when the component has no rows.
    int selectedRow(int component) const;
    // Clamped to the component's rows; tells the delegate nothing, as on the platform.
    void selectRow(int row, int component, bool animated);
    // The titles the delegate gives now, for the drawing.
    std::optional<std::string> title(int row, int component);

    CGSize intrinsicContentSize() override { return {noIntrinsicMetric, 216}; }
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;

  private:
    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    std::vector<int> rows_;
    std::vector<int> selected_;
};
