#pragma once
// The form row of a static heading or paragraph, in one of five text styles; it shows the text as
// it was when the row was made and follows only the widget's visibility. Main thread only.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"

class UILabel;
namespace orvane::view {
class TextContentWidget;
}

class ReadOnlyTextCell : public FormCell {
  public:
    static std::shared_ptr<ReadOnlyTextCell> make(
        const std::shared_ptr<orvane::view::TextContentWidget>& widget);
    ReadOnlyTextCell() = default;
    std::string kind() const override { return "ReadOnlyTextCell"; }
    const std::shared_ptr<UILabel>& label() const { return label_; }
    TextContentDisplayStyle style() const { return style_; }

  private:
    std::shared_ptr<orvane::view::TextContentWidget> widget_;
    std::shared_ptr<UILabel> label_;
    TextContentDisplayStyle style_ = TextContentDisplayStyle::paragraph;
};
