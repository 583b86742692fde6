#pragma once
// A row of equally wide segments of which at most one is selected. A tap on a segment selects it
// and fires valueChanged; choosing the selection in code fires nothing. Each segment is a button
// of the row, so that drawing and taps reach it like any other button. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"

class UIStackView;

class UISegmentedControl : public UIControl {
  public:
    // What the control's segment buttons are, so that a tap can find them by title.
    class Segment : public UIButton {
      public:
        std::string kind() const override { return "UISegmentedControl.Segment"; }
    };
    static constexpr std::optional<std::size_t> noSegment = std::nullopt;

    static std::shared_ptr<UISegmentedControl> make(std::vector<std::string> titles = {});
    UISegmentedControl() = default;
    std::string kind() const override { return "UISegmentedControl"; }

    std::size_t numberOfSegments() const { return segments_.size(); }
    // Inserts a segment at `index` (clamped to the count); a selection at or after it moves on.
    void insertSegment(std::string title, std::size_t index);
    std::optional<std::string> titleForSegment(std::size_t index) const;
    const std::optional<std::size_t>& selectedSegmentIndex() const { return selected_; }
    // An index past the segments clears the selection.
    void setSelectedSegmentIndex(std::optional<std::size_t> index);
    const std::vector<std::shared_ptr<Segment>>& segments() const { return segments_; }
    // The user's tap on segment `index`: selects it and fires valueChanged.
    void tapSegment(std::size_t index);

  private:
    void showSelection();

    std::shared_ptr<UIStackView> row_;
    std::vector<std::shared_ptr<Segment>> segments_;
    std::optional<std::size_t> selected_;
};
