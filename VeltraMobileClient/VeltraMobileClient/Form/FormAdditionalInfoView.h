#pragma once
// The popup of a field's additional information: a small shadowed card over the drawer's view,
// with the header "Additional info", a close button and the text shown as rich text, directly
// below the anchor or, when it does not fit there and there is more room above, directly above
// it. Its height follows the rendered text; a tap outside the card closes it. Main thread only.

#include <memory>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextView.h"

class NSLayoutConstraint;

class FormAdditionalInfoView {
  public:
    explicit FormAdditionalInfoView(std::weak_ptr<UIView> parentView);

    // Replaces a popup already shown.
    void show(const std::string& text, const std::shared_ptr<UIView>& anchor);
    void close();

    const std::shared_ptr<RichTextView>& richTextView() const { return richTextView_; }
    // The full-size background holding the card, while shown.
    const std::shared_ptr<UIView>& activeView() const { return activeView_; }
    const std::shared_ptr<NSLayoutConstraint>& heightConstraint() const { return height_; }
    const std::shared_ptr<NSLayoutConstraint>& positionConstraint() const { return position_; }
    // Places the card below or above the anchor for the page's content height.
    void relayout(const std::shared_ptr<UIView>& container, const std::shared_ptr<UIView>& anchor);
    void contentSizeDidChange(const std::shared_ptr<UIView>& container,
                              const std::shared_ptr<UIView>& anchor);

  private:
    std::shared_ptr<UIView> makeContainer();
    std::shared_ptr<UIView> makeHeader();

    std::shared_ptr<RichTextView> richTextView_;
    ObservationToken heightObservation_;
    std::shared_ptr<UIView> activeView_;
    std::weak_ptr<UIView> parentView_;
    std::shared_ptr<NSLayoutConstraint> position_;
    std::shared_ptr<NSLayoutConstraint> height_;
    // Lives as long as its form screen; handlers hold it through this token.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
