#pragma once
// An on/off switch: a tap lifted inside an enabled switch flips it and sends valueChanged. It is
// 51 by 31 points; the track shows the on tint while on and the background while off, the thumb
// its tint. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIControl.h"

class UISwitch : public UIControl {
  public:
    using UIControl::UIControl;
    static std::shared_ptr<UISwitch> make() { return std::make_shared<UISwitch>(); }
    std::string kind() const override { return "UISwitch"; }
    void drawContent(_cairo* context, CGRect bounds) override;

    bool isOn() const { return on_; }
    // Sends no action, as on the platform.
    void setOn(bool on, bool animated = false);
    // Nothing: the platform's green.
    const std::optional<UIColor>& onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<UIColor> color) {
        onTintColor_ = std::move(color);
        setNeedsDisplay();
    }
    // Nothing: white.
    const std::optional<UIColor>& thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<UIColor> color) {
        thumbTintColor_ = std::move(color);
        setNeedsDisplay();
    }

    CGSize intrinsicContentSize() override { return {51, 31}; }
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;

  private:
    bool on_ = false;
    std::optional<UIColor> onTintColor_;
    std::optional<UIColor> thumbTintColor_;
};
