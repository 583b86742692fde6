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

// The border of an outlined button, kept in the view's layer, where the renderer draws it.
template <class View>
class LayerBorder {
  public:
    const std::optional<UIColor>& borderColor() const { return view().layer().borderColor; }
    CGFloat borderWidth() const { return view().layer().borderWidth; }
    void setBorder(UIColor color, CGFloat width) {
        auto& layer = static_cast<View&>(*this).layer();
        layer.borderColor = std::move(color);
        layer.borderWidth = width;
    }

  private:
    const View& view() const { return static_cast<const View&>(*this); }
};
