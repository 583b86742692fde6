#pragma once
// The look the system's pickers share: a bar with a title and a button on each side, above either
// a list of rows (a thumbnail, a title, a detail line, a check mark when selected) or a view of
// its own (a camera's picture). Rows and buttons are tapped like any control, and their titles
// are their accessibility identifiers, so tests and the screen find them by text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIView.h"

class PickerSheetView final : public UIView {
  public:
    struct Row {
        std::string title;
        std::string detail;
        bool selected = false;
        std::shared_ptr<UIImage> thumbnail;
        std::function<void()> action;
    };

    static constexpr CGFloat barHeight = 52;
    static constexpr CGFloat rowHeight = 60;

    static std::shared_ptr<PickerSheetView> make(std::string title);
    explicit PickerSheetView(std::string title) : title_(std::move(title)) {}
    std::string kind() const override { return "PickerSheetView"; }

    void setLeftButton(std::string title, std::function<void()> action);
    // Nothing takes the button away.
    void setRightButton(std::optional<std::string> title, std::function<void()> action,
                        bool enabled = true);
    void setRows(std::vector<Row> rows);
    // Shown below the bar instead of the rows; with `button`, a button under it.
    void setContent(std::shared_ptr<UIView> content, std::shared_ptr<UIButton> button = nullptr);
    // A line shown when there are no rows.
    void setEmptyText(std::string text);

    void layoutSubviews() override;

  private:
    void build();
    std::shared_ptr<UIButton> barButton(const std::string& title, std::function<void()> action);

    std::string title_;
    std::shared_ptr<UIView> bar_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> left_;
    std::shared_ptr<UIButton> right_;
    std::vector<std::shared_ptr<UIView>> rows_;
    std::shared_ptr<UILabel> emptyLabel_;
    std::shared_ptr<UIView> content_;
    std::shared_ptr<UIButton> contentButton_;
};
