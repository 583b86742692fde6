#pragma once
// A read-only rich text: the editor's viewer page without scrolling, its own height following the
// page's content (10 points until the page has laid out); a height change asks the surrounding
// container to lay out again. Main thread only.

#include <memory>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"

class LayoutUpdateDelegate;
class NSLayoutConstraint;

class RichTextValueView : public UIView, public SelectableValueView {
  public:
    using Config = RichTextValueViewConfig;
    static std::shared_ptr<RichTextValueView> make(
        Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate = {});
    RichTextValueView();
    std::string kind() const override { return "RichTextValueView"; }

    const std::shared_ptr<RichTextView>& richTextView() const { return richTextView_; }
    const std::shared_ptr<NSLayoutConstraint>& heightConstraint() const { return height_; }
    void setValue(std::string value);
    void contentHeightDidChange();
    void clearSelection() override;

  private:
    std::shared_ptr<RichTextView> richTextView_;
    std::shared_ptr<NSLayoutConstraint> height_;
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate_;
    ObservationToken heightObservation_;
};
