#pragma once
// What the login and lock screens take from the current skin: the status bar's style, and the
// colour that stands out on a screen's background (for outlined buttons in the native UI).

#include <optional>
#include <string_view>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

// Light when the skin gives the label format a light tint, else the default.
UIStatusBarStyle statusBarStyleForLabelFormat(const VKTSkinLabelFormat::Key& key);
// Black on a background whose luminance is above 0.179, white otherwise. The background is the
// container's content colour, else `unstyled`: what its screen shows when the skin gives it none.
UIColor contrastColorForContainer(const VKTSkinContainerFormat::Key& key,
                                  std::string_view unstyled = "#1B2654");

// The layer border of an outlined button (the view stand-in draws no layers).
class LayerBorder {
  public:
    const std::optional<UIColor>& borderColor() const { return borderColor_; }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorder(UIColor color, CGFloat width) {
        borderColor_ = std::move(color);
        borderWidth_ = width;
    }

  private:
    std::optional<UIColor> borderColor_;
    CGFloat borderWidth_ = 0;
};
